// The token stream over arbitrary bytes: every reader, in an order and with buffer sizes taken from
// the input, until the bytes run out.
#include "foundation/tokenstream.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    platform::capture_begin();  // "Integer too Large." and its twin
    const unsigned seed = data[0];
    const int bufsize = data[1] % 40;  // small buffers, 0 included, so that tokens and lines fill them
    foundation::tfopenmem(data + 2, size - 2);
    foundation::tfsetnolead((seed & 0x80) != 0);
    std::vector<char> buf(bufsize > 0 ? bufsize : 1);
    char* b = bufsize > 0 ? buf.data() : nullptr;
    std::int32_t i32 = 0;
    float f = 0;
    for (unsigned round = seed; foundation::tfpeekc() >= 0; ++round) {
        switch (round % 12) {
            case 0: foundation::tfgetint(&i32); break;
            case 1: foundation::tfgetlong(&i32); break;
            case 2: foundation::tfgetfloat(&f); break;
            case 3: foundation::tfgettoken(b, bufsize); break;
            case 4: foundation::tfgetquoted(b, bufsize); break;
            case 5: foundation::tfgetline(b, bufsize); break;
            case 6: foundation::tfskipsep(); break;
            case 7: foundation::tfskipspace(); break;
            case 8: foundation::tflineno(); break;
            default: break;
        }
        foundation::tfgetc();  // progress whatever the reader did
    }
    foundation::tfgetc();
    foundation::tfclose();
    platform::capture_end();
    return 0;
}
