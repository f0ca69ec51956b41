// Every string conversion over arbitrary bytes, each into a buffer of exactly its documented worst
// case, so that a write past it is caught.
#include "foundation/bonewords.h"
#include "foundation/encoding.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::capture_begin();  // the conversions' diagnostics

    // Narrow input: the bytes up to the first zero, as a zero-ended string in an exact-size block.
    std::size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    std::vector<char> src(data, data + n);
    src.push_back('\0');
    const char* s = src.data();

    std::vector<char> u8(n * 3 + 1);
    foundation::sjis2utf8str(u8.data(), s);
    std::vector<char> back(std::strlen(u8.data()) + 1);
    foundation::utf82sjisstr(back.data(), u8.data());

    std::vector<char> sj(n + 1);
    foundation::utf82sjisstr(sj.data(), s);
    std::vector<char16_t> ws(n + 1);
    foundation::sjis2unistr(ws.data(), s);
    std::vector<char> eng(n * 9 / 2 + 2 + 1);
    foundation::bonenamejp2eng(eng.data(), s);

    std::vector<char> cut(src);
    foundation::sjiscutlastlead(cut.data());

    platform::capture_end();
    return 0;
}
