// libFuzzer target: one command-line option argument of arbitrary bytes through both passes of the
// command-line parser (the first pass that stores and echoes, the per-file re-scan) and its quiet trial.
#include "driver/cmdline.h"
#include "driver/driverstate.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        motion::mot.reset();
        ready = true;
    }
    foundation::opt.reset();
    driver::drv.reset();
    std::string arg(reinterpret_cast<const char*>(data), size);
    arg = "-" + arg.substr(0, arg.find('\0'));  // an option argument ends at its NUL
    platform::capture_begin();
    driver::scanoptionargument(arg.c_str(), false);
    driver::scanoptionargument(arg.c_str(), true);
    (void)driver::readsasoptions(arg.c_str());
    (void)platform::capture_end();
    return 0;
}
