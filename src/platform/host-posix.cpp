#include "platform/host.h"

#include "platform/system.h"
#include "platform/terminal.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <sys/utsname.h>

namespace platform {

std::string systemname() {
    struct utsname u {};
    if (::uname(&u) != 0) return "unknown system";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

void sleepms(int ms) {
    if (ms <= 0) return;
    struct timespec ts {};
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (::nanosleep(&ts, &ts) != 0) {
    }
}

// The box is its caption and text on stderr; the answer is typed on the terminal.
int sys::messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags) {
    logbox(captionutf8, textutf8);
    const std::vector<boxbutton> buttons = boxbuttons(flags);
    const std::size_t def = defaultbuttonindex(flags, buttons.size());
    if (!interactive()) return buttons[def].id;
    for (;;) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            std::fprintf(stderr, "%s%s", i > 0 ? " " : "", buttons[i].label);
        std::fprintf(stderr, " (Enter: %s)? ", buttons[def].label);
        std::fflush(stderr);
        std::string line;
        if (!readterminalline(line)) return buttons[def].id;
        std::size_t p = 0;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p == line.size()) return buttons[def].id;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[p])));
        for (const boxbutton& b : buttons)
            if (b.key == c) return b.id;
    }
}

}  // namespace platform
