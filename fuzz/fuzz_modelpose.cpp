// The model pose reader over arbitrary bytes, into the source or the target side by the first byte.
#include "config/modelpose.h"
#include "foundation/tokenstream.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int which = (data[0] & 1) != 0 ? -1 : 0;
    config::poses.reset();
    platform::capture_begin();
    foundation::tfopenmem(data + 1, size - 1);
    config::modelposereadstream(which, "pose.ini");
    platform::capture_end();
    return 0;
}
