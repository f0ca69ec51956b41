#include "platform/terminal.h"

#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

struct RawMode {
    bool set = false;
    struct termios saved {};
};
RawMode g_raw;

void restoreatexit() { sys::restoreterminal(); }

// Ctrl+C (and the other ending signals) still ends the program, with the terminal given back first.
void onendingsignal(int sig) {
    if (g_raw.set) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw.saved);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Raw, no-echo input with signals kept, set once and restored at exit.
bool enterraw() {
    if (g_raw.set) return true;
    if (::tcgetattr(STDIN_FILENO, &g_raw.saved) != 0) return false;
    struct termios t = g_raw.saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return false;
    g_raw.set = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(restoreatexit);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
                struct sigaction sa {};
                sa.sa_handler = onendingsignal;
                sigemptyset(&sa.sa_mask);
                ::sigaction(sig, &sa, nullptr);
            }
        }
    }
    return true;
}

}  // namespace

void sys::restoreterminal() {
    if (g_raw.set) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw.saved);
        g_raw.set = false;
    }
}

int sys::readkey() {
    if (!enterraw()) return -1;
    struct pollfd p {};
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return -1;
    unsigned char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1 || c == 0) return -1;
    return c;
}

bool stdinisterminal() { return ::isatty(STDIN_FILENO) == 1; }

bool readterminalline(std::string& line) {
    line.clear();
    sys::restoreterminal();
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !line.empty();
        if (c == '\n') return true;
        if (c != '\r') line.push_back(c);
        if (line.size() > 65536) return true;  // nobody types that much; stop growing
    }
}

}  // namespace platform
