// The console on Windows: bytes go out as they are, and the language and code pages are the system's
// unless the environment overrides them.
#include "platform/console.h"
#include "support/support.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// What stdout receives for the bytes written, outside any capture.
std::string onconsole(const std::string& first, const std::string& second) {
    testsupport::TempDir dir;
    const std::string path = dir.file("stdout.txt");
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return "(no file)";
    _dup2(_fileno(f), _fileno(stdout));
    platform::conwrite(first.data(), first.size());
    platform::conwrite(second.data(), second.size());
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    std::fclose(f);
    return testsupport::readfile(path);
}

TEST(WindowsConsole, BytesGoOutAsTheyAre) {
    // "左腕\" with the second character split between two writes; the trail byte 0x5C stays inside it.
    const std::string a = "\x8D\xB6\x98";
    const std::string b = "\x72\\ \x83\x5C";
    testsupport::unsetenv(platform::kConsoleCpEnv);
    EXPECT_EQ(onconsole(a, b), a + b);
    testsupport::setenv(platform::kConsoleCpEnv, "65001");
    EXPECT_EQ(onconsole(a, b), a + b);
    testsupport::unsetenv(platform::kConsoleCpEnv);
}

TEST(WindowsSystem, LanguageAndCodePagesAreTheSystemsUnlessOverridden) {
    testsupport::unsetenv(platform::kLangIdEnv);
    testsupport::unsetenv(platform::kConsoleCpEnv);
    EXPECT_EQ(platform::userlangid(), GetUserDefaultLangID());
    const UINT cp = GetConsoleOutputCP();
    EXPECT_EQ(platform::consoleoutputcp(), static_cast<int>(cp != 0 ? cp : GetOEMCP()));
    for (const int c : {0x41, 0x5C, 0x81, 0x92, 0xA0, 0xE0, 0xFD})
        EXPECT_EQ(platform::isdbcslead(static_cast<unsigned char>(c)), IsDBCSLeadByte(static_cast<BYTE>(c)) != 0) << c;
    if (GetACP() == 932) {
        EXPECT_TRUE(platform::isdbcslead(0x92));
        EXPECT_FALSE(platform::isdbcslead(0xA0));
    }
    testsupport::setenv(platform::kLangIdEnv, "1033");
    testsupport::setenv(platform::kConsoleCpEnv, "65001");
    EXPECT_EQ(platform::userlangid(), 1033);
    EXPECT_EQ(platform::consoleoutputcp(), 65001);
    testsupport::unsetenv(platform::kLangIdEnv);
    testsupport::unsetenv(platform::kConsoleCpEnv);
}

}  // namespace
