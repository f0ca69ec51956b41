#include "platform/console.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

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

// What the terminal (stdout) receives for the bytes written, outside any capture.
std::string onterminal(const std::string& first, const std::string& second) {
    char name[] = "/tmp/vmdconv-console-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return "(no temporary file)";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    platform::conwrite(first.data(), first.size());
    platform::conwrite(second.data(), second.size());
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fd);
    const std::string shown = testsupport::readfile(name);
    ::unlink(name);
    return shown;
}

TEST(ConsoleSink, TerminalShowsShiftJisAsUtf8UnlessTheConsoleIsNot932) {
    ::unsetenv(platform::kConsoleCpEnv);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // "左腕\" with the second character split between two writes; the trail byte 0x5C stays inside it.
    const std::string a = "\x8D\xB6\x98";
    const std::string b = "\x72\\ \x83\x5C\n";
    EXPECT_EQ(onterminal(a, b), "\xE5\xB7\xA6\xE8\x85\x95\\ \xE3\x82\xBD\n");  // 左腕\ ソ
    ::setenv("LC_ALL", "ja_JP.SJIS", 1);  // a terminal that shows Shift-JIS itself
    EXPECT_EQ(onterminal(a, b), a + b);
    ::unsetenv("LC_ALL");
    ::setenv(platform::kConsoleCpEnv, "65001", 1);
    EXPECT_EQ(onterminal(a, b), a + b);
    ::unsetenv(platform::kConsoleCpEnv);
}

TEST(EmulatedSystem, LanguageAndCodePageFollowEnvironment) {
    ::setenv(platform::kLangIdEnv, "", 1);
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(platform::userlangid(), 1041);
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(platform::userlangid(), 1033);
    ::setenv(platform::kLangIdEnv, "1041", 1);
    EXPECT_EQ(platform::userlangid(), 1041);
    ::unsetenv(platform::kLangIdEnv);
    ::unsetenv("LC_ALL");
    ::unsetenv(platform::kConsoleCpEnv);
    EXPECT_EQ(platform::consoleoutputcp(), 932);
    ::setenv(platform::kConsoleCpEnv, "65001", 1);
    EXPECT_EQ(platform::consoleoutputcp(), 65001);
    ::unsetenv(platform::kConsoleCpEnv);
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
