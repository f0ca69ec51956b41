#include "platform/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

struct TerminalState {
    std::deque<unsigned char> scripted;
    bool allowed = true;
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

// Ctrl+C (and the other ending signals) still ends the program, with the terminal given back first.
void onendingsignal(int sig) {
    if (g_term.rawset) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_term.saved);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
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

bool stdinisterminal() { return ::isatty(STDIN_FILENO) == 1; }

bool interactive() {
    if (!g_term.allowed) return false;
    const char* env = std::getenv(kNonInteractiveEnv);
    if (env != nullptr && env[0] != '\0' && !(env[0] == '0' && env[1] == '\0')) return false;
    return stdinisterminal();
}

void setinteractive(bool allowed) {
    g_term.allowed = allowed;
    if (!allowed) restoreterminal();
}

bool readterminalline(std::string& line) {
    line.clear();
    restoreterminal();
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

int readconsolekey() {
    if (!g_term.scripted.empty()) {
        const unsigned char c = g_term.scripted.front();
        g_term.scripted.pop_front();
        return c == 0 ? -1 : c;
    }
    if (!interactive() || !enterraw()) return -1;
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
