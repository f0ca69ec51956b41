// The option-file reader over arbitrary bytes, taken as UTF-8 or Shift-JIS by the first byte.
#include "config/setupreader.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    foundation::opt.reset();
    platform::capture_begin();
    foundation::tfopenmem(data + 1, size - 1);
    foundation::tfsetnolead(utf8);
    config::readsetupstream(utf8);
    foundation::tfclose();
    platform::capture_end();
    return 0;
}
