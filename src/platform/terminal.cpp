#include "platform/terminal.h"

#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

struct TerminalState {
    std::deque<unsigned char> scripted;
    bool rawset = false;
    struct termios saved {};
};
TerminalState g_term;

void restoreterminal() {
    if (g_term.rawset) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_term.saved);
        g_term.rawset = false;
    }
}

// Raw, no-echo input with signals kept, set once and restored at exit.
bool enterraw() {
    if (g_term.rawset) return true;
    if (::tcgetattr(STDIN_FILENO, &g_term.saved) != 0) return false;
    struct termios t = g_term.saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return false;
    g_term.rawset = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(restoreterminal);
    }
    return true;
}

}  // namespace

bool stdinisterminal() { return ::isatty(STDIN_FILENO) == 1; }

int readconsolekey() {
    if (!g_term.scripted.empty()) {
        const unsigned char c = g_term.scripted.front();
        g_term.scripted.pop_front();
        return c == 0 ? -1 : c;
    }
    if (!stdinisterminal() || !enterraw()) return -1;
    struct pollfd p {};
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return -1;
    unsigned char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1 || c == 0) return -1;
    return c;
}

void scriptkeys(const std::string& bytes) {
    for (const char ch : bytes) g_term.scripted.push_back(static_cast<unsigned char>(ch));
}

void clearscriptedkeys() { g_term.scripted.clear(); }

}  // namespace platform
