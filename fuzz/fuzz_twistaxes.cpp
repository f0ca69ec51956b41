// The learned twist-axis reader over arbitrary bytes.
#include "config/twistaxes.h"
#include "foundation/tokenstream.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    config::twist.reset();
    platform::capture_begin();
    foundation::tfopenmem(data, size);
    config::vmdsetupreadstream();
    platform::capture_end();
    return 0;
}
