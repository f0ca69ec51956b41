#include "platform/console.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <algorithm>
#include <iterator>
#include <random>


namespace {

TEST(ConsoleSink, CaptureKeepsRawBytesAndFormatsInCLocale) {
    testsupport::ConsoleCapture cap;
    platform::conprintf("AddCenterX = %g \n", 1.5);
    platform::conwrite("\x83\x5C", 2);  // a trail byte 0x5C stays as it is
    EXPECT_EQ(cap.text(), std::string("AddCenterX = 1.5 \n\x83\x5C"));
    EXPECT_EQ(cap.utf8(), "AddCenterX = 1.5 \nソ");
}

TEST(ConsoleSink, LongFormattedLineIsWrittenWhole) {
    testsupport::ConsoleCapture cap;
    const std::string longtext(5000, 'x');
    platform::conprintf("[%s]", longtext.c_str());
    EXPECT_EQ(cap.text().size(), 5002u);
}

TEST(TextConversion, AsciiPassesAndJapaneseRoundTrips) {
    const std::string utf8 = "C:\\モーション~左腕.vmd";
    const std::string sjis = platform::utf8_to_sjis(utf8);
    EXPECT_EQ(sjis.substr(0, 3), "C:\\");
    EXPECT_NE(sjis.find('~'), std::string::npos);
    EXPECT_EQ(platform::sjis_to_utf8(sjis), utf8);
    EXPECT_EQ(platform::utf8_to_sjis("\xF0\x9F\x98\x80"), "?");  // no Shift-JIS code
    EXPECT_EQ(platform::utf16_to_utf8(platform::utf8_to_utf16(utf8)), utf8);
}

// Byte strings of ASCII runs of every length around lead and trail bytes, a trail byte 0x5C, bytes
// without a mapping and a lead byte cut at the end: converted as the character-by-character reading
// gives them.
TEST(TextConversion, ShiftJisToUtf8ReadsCharacterByCharacter) {
    std::mt19937 rng(37);
    const std::string pieces[] = {"\x83\x5C", "\x8D\xB6", "\x87\x90", "\xB1", "\x80", "\xA0", "\xFD", "\x85\x40", "\x81"};
    for (int round = 0; round < 2000; ++round) {
        std::string sjis;
        for (int n = static_cast<int>(rng() % 6); n >= 0; --n) {
            // The letter drawn before the count: one order of draws for every compiler.
            const auto letter = static_cast<char>('a' + rng() % 26);
            sjis.append(rng() % 40, letter);
            sjis += pieces[rng() % std::size(pieces)];
        }
        if (rng() % 2 == 0) sjis.append(rng() % 20, '~');
        std::string want;
        bool wantwhole = true;
        for (std::size_t i = 0; i < sjis.size(); ++i) {
            const auto c = static_cast<unsigned char>(sjis[i]);
            unsigned code = c;
            if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
                if (i + 1 == sjis.size()) {
                    wantwhole = false;
                    break;
                }
                code = c * 256u + static_cast<unsigned char>(sjis[++i]);
            }
            const char32_t cp = platform::sjis_to_codepoint(code);
            if (c < 0x80) {
                want += static_cast<char>(c);
            } else if (cp != 0) {
                char bytes[4];
                want.append(bytes, platform::pututf8(bytes, cp));
            } else {
                wantwhole = false;
            }
        }
        bool whole = false;
        ASSERT_EQ(platform::sjis_to_utf8(sjis, &whole), want) << round;
        EXPECT_EQ(whole, wantwhole) << round;
        const auto high = std::find_if(sjis.begin(), sjis.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
        EXPECT_EQ(platform::asciiprefix(sjis), static_cast<std::size_t>(high - sjis.begin())) << round;
    }
}

}  // namespace
