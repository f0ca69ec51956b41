// Every string conversion over arbitrary bytes, each into a buffer of exactly its documented worst
// case, so that a write past it is caught.
#include "foundation/bonewords.h"
#include "foundation/encoding.h"
#include "foundation/runstate.h"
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
    std::vector<char16_t> w8(n * 7 / 4 + 2 + 2);
    foundation::utf82unistr(w8.data(), s);
    std::vector<char16_t> ws(n + 1);
    foundation::sjis2unistr(ws.data(), s);
    std::vector<char> u16(n * 2 + 2);
    foundation::sjis2utf16str(u16.data(), s);
    std::vector<char> eng(n * 9 / 2 + 2 + 1);
    foundation::bonenamejp2eng(eng.data(), s);

    std::vector<char> cut(src);
    foundation::sjiscutlastlead(cut.data());

    // An append after a prefix of up to 600 bytes (beyond the 520 searched) in the console's encoding.
    const std::size_t pre = n > 0 ? data[0] * 600u / 255u : 0;
    std::vector<char> msg(pre + n * 3 + 1, 'p');
    msg[pre] = '\0';
    foundation::run.jpui = foundation::run.sjiscon = (n > 1 && (data[1] & 1)) ? -1 : 0;
    foundation::strcatmsg(msg.data(), s);
    foundation::run.jpui = foundation::run.sjiscon = 0;

    // Wide input: the bytes as UTF-16 units up to the first zero unit.
    std::vector<char16_t> wide;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0) break;
        wide.push_back(u);
    }
    wide.push_back(0);
    const std::size_t wn = wide.size() - 1;
    std::vector<char> wu8(wn * 3 + 1);
    foundation::uni2utf8str(wu8.data(), wide.data());
    std::vector<char> wsj(wn * 2 + 1);
    foundation::uni2sjisstr(wsj.data(), wide.data());
    std::vector<char16_t> wcopy(wn + 1 + wn + 1);
    foundation::unistrcpy(wcopy.data(), wide.data());
    foundation::unistrcat(wcopy.data(), wide.data());
    foundation::unistrlen(wcopy.data());

    platform::capture_end();
    return 0;
}
