// The emulated system's console (POSIX): what the terminal shows, and the language and code pages
// that the environment sets.
#include "platform/console.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

TEST(EmulatedConsole, TerminalShowsShiftJisAsUtf8UnlessTheConsoleIsNot932) {
    testsupport::unsetenv(platform::kConsoleCpEnv);
    testsupport::setenv("LC_ALL", "C.UTF-8");
    // "左腕\" with the second character split between two writes; the trail byte 0x5C stays inside it.
    const std::string a = "\x8D\xB6\x98";
    const std::string b = "\x72\\ \x83\x5C\n";
    EXPECT_EQ(onterminal(a, b), "\xE5\xB7\xA6\xE8\x85\x95\\ \xE3\x82\xBD\n");  // 左腕\ ソ
    EXPECT_EQ(onterminal(a, "\x72\\\n"), "\xE5\xB7\xA6\xE8\x85\x95\\\n");  // the trail byte in a write of ASCII
    testsupport::setenv("LC_ALL", "ja_JP.SJIS");  // a terminal that shows Shift-JIS itself
    EXPECT_EQ(onterminal(a, b), a + b);
    testsupport::unsetenv("LC_ALL");
    testsupport::setenv(platform::kConsoleCpEnv, "65001");
    EXPECT_EQ(onterminal(a, b), a + b);
    testsupport::unsetenv(platform::kConsoleCpEnv);
}

TEST(EmulatedConsole, TerminalShowsTheSameTextWhereverTheWritesSplitIt) {
    testsupport::unsetenv(platform::kConsoleCpEnv);
    testsupport::setenv("LC_ALL", "C.UTF-8");
    // Runs of ASCII longer and shorter than a machine word around Japanese, a trail byte 0x5C, a lead
    // byte last but one.
    const std::string utf8 = "Left arm 左腕 moved 0123456789abcdefghijklmnopqrstuvwxyz ソ\\ x 腕\n";
    const std::string sjis = platform::utf8_to_sjis(utf8);
    for (std::size_t cut = 0; cut <= sjis.size(); ++cut)
        EXPECT_EQ(onterminal(sjis.substr(0, cut), sjis.substr(cut)), utf8) << "cut at " << cut;
    testsupport::unsetenv("LC_ALL");
}

TEST(EmulatedSystem, LanguageAndCodePageFollowEnvironment) {
    testsupport::setenv(platform::kLangIdEnv, "");
    testsupport::setenv("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(platform::userlangid(), 1041);
    testsupport::setenv("LC_ALL", "C");
    EXPECT_EQ(platform::userlangid(), 1033);
    testsupport::setenv(platform::kLangIdEnv, "1041");
    EXPECT_EQ(platform::userlangid(), 1041);
    testsupport::unsetenv(platform::kLangIdEnv);
    testsupport::unsetenv("LC_ALL");
    testsupport::unsetenv(platform::kConsoleCpEnv);
    EXPECT_EQ(platform::consoleoutputcp(), 932);
    testsupport::setenv(platform::kConsoleCpEnv, "65001");
    EXPECT_EQ(platform::consoleoutputcp(), 65001);
    testsupport::unsetenv(platform::kConsoleCpEnv);
}

}  // namespace
