// The console on Windows: bytes go out as they are, and the language and code pages are the system's
// unless the environment overrides them. On a console of the test's own (where the system can give one:
// under wine only with a display) the text shows whole and the key poll takes the console's events.
#include "platform/console.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "support/support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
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
    platform::resetconsole();  // stdout is another file now
    platform::conwrite(first.data(), first.size());
    platform::conwrite(second.data(), second.size());
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    platform::resetconsole();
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

// NUL is a character device but no console: the runtime would write to it a byte at a time. The console
// gives it a buffer, which a box empties before it shows.
TEST(WindowsConsole, AnotherDeviceGetsABufferThatABoxEmpties) {
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    const int nul = _open("NUL", _O_WRONLY);
    ASSERT_GE(nul, 0);
    _dup2(nul, _fileno(stdout));
    _close(nul);
    platform::resetconsole();
    platform::conwrite("abc", 3);
    platform::conputs("def\n");
    const long waiting = static_cast<long>(stdout->_ptr - stdout->_base);
    const int size = stdout->_bufsiz;
    platform::messagebox("vmdconv test", "A box nobody answers", platform::kMbOk);
    const long afterbox = static_cast<long>(stdout->_ptr - stdout->_base);
    platform::takeshownboxes();
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    platform::resetconsole();
    EXPECT_GE(size, 1 << 16);
    EXPECT_EQ(waiting, 7);  // the runtime turns "\n" into "\r\n" only as it writes
    EXPECT_EQ(afterbox, 0);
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

// A console of the test's own for stdout and stdin, given back after the test.
class OwnConsole : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD mode = 0;
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) GTEST_SKIP() << "stdout is a console already";
        FreeConsole();  // whatever console the process was given without a screen
        if (!AllocConsole()) GTEST_SKIP() << "no console to be had";
        owned_ = true;
        out_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        in_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        if (out_ == INVALID_HANDLE_VALUE || in_ == INVALID_HANDLE_VALUE || !GetConsoleMode(out_, &mode))
            GTEST_SKIP() << "no console screen here (wine without a display)";
        std::fflush(stdout);
        savedout_ = _dup(_fileno(stdout));
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(out_), _O_TEXT);
        _dup2(fd, _fileno(stdout));  // the runtime's stdout, and the process's standard output handle
        _close(fd);
        platform::resetconsole();
        out_ = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
        savedin_ = GetStdHandle(STD_INPUT_HANDLE);
        SetStdHandle(STD_INPUT_HANDLE, in_);
    }
    void TearDown() override {
        platform::setinteractive(false);
        std::fflush(stdout);
        if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
        if (owned_) FreeConsole();  // first: wine loses the standard handles set after it otherwise
        if (savedout_ >= 0) {
            _dup2(savedout_, _fileno(stdout));
            _close(savedout_);
            SetStdHandle(STD_INPUT_HANDLE, savedin_);
        }
        platform::resetconsole();
    }
    // Row y of the screen, without its trailing blanks.
    std::u16string row(short y) const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(out_, &info);
        wchar_t buf[512] = {};
        DWORD n = 0;
        ReadConsoleOutputCharacterW(out_, buf, static_cast<DWORD>(std::min<int>(info.dwSize.X, 512)), COORD{0, y}, &n);
        std::u16string s(reinterpret_cast<const char16_t*>(buf), n);
        s.erase(s.find_last_not_of(u' ') + 1);
        return s;
    }
    HANDLE in_ = INVALID_HANDLE_VALUE;
    HANDLE out_ = INVALID_HANDLE_VALUE;

private:
    bool owned_ = false;
    int savedout_ = -1;
    HANDLE savedin_ = nullptr;
};

TEST_F(OwnConsole, WindowsJapaneseShowsWholeInTheConsolesCodePage) {
    SetConsoleOutputCP(932);
    platform::conwrite("\x8D\xB6\x98", 3);  // "左腕\ ソ", the second character split between two writes
    platform::conwrite("\x72\\ \x83\x5C\n", 6);
    SetConsoleOutputCP(65001);
    platform::conwrite("\xE5\xB7", 2);  // "左腕" in UTF-8, the first character split
    platform::conwrite("\xA6\xE8\x85\x95\n", 5);
    EXPECT_EQ(row(0), u"左腕\\ ソ");
    EXPECT_EQ(row(1), u"左腕");
    SetConsoleOutputCP(932);
}

TEST_F(OwnConsole, WindowsKeyPollTakesOneEventAPollAndPumpsWindowMessages) {
    static int dispatched = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP) ++dispatched;
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "vmdconvpolltest";
    RegisterClassA(&wc);
    const HWND w = CreateWindowA("vmdconvpolltest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    INPUT_RECORD recs[3] = {};
    recs[0].EventType = FOCUS_EVENT;
    for (int i = 1; i < 3; ++i) {
        recs[i].EventType = KEY_EVENT;
        recs[i].Event.KeyEvent.bKeyDown = i == 1;
        recs[i].Event.KeyEvent.wRepeatCount = 1;
        recs[i].Event.KeyEvent.wVirtualKeyCode = 'S';
        recs[i].Event.KeyEvent.uChar.AsciiChar = 's';
    }
    DWORD n = 0;
    FlushConsoleInputBuffer(in_);
    ASSERT_TRUE(WriteConsoleInputA(in_, recs, 3, &n));
    PostMessageA(w, WM_APP, 0, 0);
    platform::setinteractive(true);
    ASSERT_TRUE(platform::interactive());
    EXPECT_EQ(platform::readconsolekey(), -1);  // the focus event, dropped
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(platform::readconsolekey(), 's');
    EXPECT_EQ(platform::readconsolekey(), -1);  // the key going up
    EXPECT_EQ(platform::readconsolekey(), -1);  // nothing left
    DestroyWindow(w);
}

}  // namespace
