#include "platform/terminal.h"

#include "platform/console.h"
#include "platform/system.h"

#include <cstdlib>
#include <deque>

namespace platform {

namespace {

struct TerminalState {
    std::deque<unsigned char> scripted;
    bool allowed = true;
};
TerminalState g_term;

}  // namespace

bool interactive() {
    if (!g_term.allowed) return false;
    const char* env = std::getenv(kNonInteractiveEnv);
    if (env != nullptr && env[0] != '\0' && !(env[0] == '0' && env[1] == '\0')) return false;
    return stdinisterminal();
}

void setinteractive(bool allowed) {
    g_term.allowed = allowed;
    if (!allowed) sys::restoreterminal();
}

int readconsolekey() {
    if (!g_term.scripted.empty()) {
        const unsigned char c = g_term.scripted.front();
        g_term.scripted.pop_front();
        return c == 0 ? -1 : c;
    }
    if (!interactive()) return -1;
    conflush();  // what was printed shows before the console is read
    return sys::readkey();
}

void scriptkeys(const std::string& bytes) {
    for (const char ch : bytes) g_term.scripted.push_back(static_cast<unsigned char>(ch));
}

void clearscriptedkeys() { g_term.scripted.clear(); }

}  // namespace platform
