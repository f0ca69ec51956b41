// The emulated system's console input on a real terminal (a pseudo-terminal stands in for the user's):
// the key poll reads without waiting or echo and gives the terminal back, message boxes and the dialog
// read answers.
#include "platform/dialog.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "support/support.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    bool ok() const { return slave >= 0; }
    void type(const std::string& s) const { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    tcflag_t lflag() const {
        struct termios t {};
        ::tcgetattr(slave, &t);
        return t.c_lflag;
    }
};

// Puts the pseudo-terminal on stdin and a file on stderr for the test's time, and lets the platform
// talk with the terminal.
class EmulatedTerminal : public testsupport::CleanState {
protected:
    Pty pty;
    testsupport::TempDir dir;
    int savedin = -1;
    int savederr = -1;
    std::string errpath;

    void SetUp() override {
        testsupport::CleanState::SetUp();
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
        savedin = ::dup(STDIN_FILENO);
        savederr = ::dup(STDERR_FILENO);
        errpath = dir.file("stderr.txt");
        const int err = ::open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(pty.slave, STDIN_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
        platform::setinteractive(true);
    }
    void TearDown() override {
        platform::setinteractive(false);  // gives the terminal back
        if (savedin >= 0) {
            ::dup2(savedin, STDIN_FILENO);
            ::close(savedin);
        }
        if (savederr >= 0) {
            ::dup2(savederr, STDERR_FILENO);
            ::close(savederr);
        }
        testsupport::CleanState::TearDown();
    }
    // Polls until a key arrives (the pseudo-terminal may take a moment) or a second has passed.
    static int waitkey() {
        for (int i = 0; i < 100; ++i) {
            const int c = platform::readconsolekey();
            if (c >= 0) return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
};

TEST_F(EmulatedTerminal, KeyPollReadsOneByteWithoutWaitingOrEcho) {
    EXPECT_TRUE(platform::interactive());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::readconsolekey(), -1);  // nothing typed: no wait
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    const tcflag_t raw = pty.lflag();
    EXPECT_EQ(raw & (ICANON | ECHO), 0u);
    EXPECT_NE(raw & ISIG, 0u);  // Ctrl+C still ends the program
    pty.type("xy");             // no newline needed
    EXPECT_EQ(waitkey(), 'x');
    EXPECT_EQ(waitkey(), 'y');
}

TEST_F(EmulatedTerminal, MessageBoxReadsTheAnswerInTheTerminalsNormalMode) {
    platform::readconsolekey();  // the key poll has put the terminal into raw mode
    pty.type("maybe\nn\n");
    EXPECT_EQ(platform::messagebox("Caption", "line one\r\nline two", platform::kMbYesNo), platform::kIdNo);
    EXPECT_NE(pty.lflag() & ECHO, 0u);
    pty.type("\n");
    EXPECT_EQ(platform::messagebox("C", "t", platform::kMbYesNoCancel | platform::kMbDefButton2), platform::kIdNo);
    pty.type("C\n");
    EXPECT_EQ(platform::messagebox("C", "t", platform::kMbOkCancel), platform::kIdCancel);
    const std::string shown = testsupport::readfile(errpath);
    EXPECT_NE(shown.find("[Caption]\nline one\nline two\n"), std::string::npos) << shown;
}

TEST_F(EmulatedTerminal, DialogReadsAPathAndAnEmptyLineCancels) {
    const std::string motion = dir.write("m.vmd", "x");
    platform::openfilerequest req;
    req.title = "Open MMD Motion File";
    req.initialdir = dir.path().string();
    req.defext = "vmd";
    req.flags = 0x1800;
    std::string chosen;
    pty.type("missing\nm\n");
    EXPECT_TRUE(platform::getopenfilename(req, chosen));
    EXPECT_EQ(chosen, motion);
    pty.type("\n");
    EXPECT_FALSE(platform::getopenfilename(req, chosen));
    EXPECT_EQ(platform::commdlgextendederror(), 0u);
    const std::string shown = testsupport::readfile(errpath);
    EXPECT_NE(shown.find("[Open MMD Motion File]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("File not found."), std::string::npos) << shown;
}

// A program in raw mode gives the terminal back when it ends, also when Ctrl+C ends it.
TEST(EmulatedTerminalRestore, AtExitAndOnCtrlC) {
    for (const bool ctrlc : {false, true}) {
        Pty pty;
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
        const tcflag_t before = pty.lflag();
        ASSERT_NE(before & ECHO, 0u);
        std::fflush(nullptr);  // the child's exit must not write the parent's buffered output again
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setsid();
            ::ioctl(pty.slave, TIOCSCTTY, 0);
            ::dup2(pty.slave, STDIN_FILENO);
            platform::setinteractive(true);
            platform::readconsolekey();
            if ((pty.lflag() & ECHO) != 0) std::_Exit(4);  // never went raw
            if (!ctrlc) std::exit(0);
            for (int i = 0; i < 500; ++i) {
                platform::readconsolekey();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::_Exit(3);  // Ctrl+C never arrived
        }
        for (int i = 0; ctrlc && i < 200 && (pty.lflag() & ECHO) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ctrlc) pty.type("\x03");
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (ctrlc) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(pty.lflag() & (ECHO | ICANON), before & (ECHO | ICANON)) << (ctrlc ? "Ctrl+C" : "exit");
    }
}

}  // namespace
