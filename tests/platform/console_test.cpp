#include "platform/console.h"
#include "platform/textconv.h"
#include "support/support.h"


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

}  // namespace
