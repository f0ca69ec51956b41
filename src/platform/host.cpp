#include "platform/host.h"

#include "platform/terminal.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <deque>
#include <sys/utsname.h>

namespace platform {

namespace {

struct BoxState {
    std::vector<shownbox> shown;
    std::deque<int> answers;
};
BoxState g_boxes;

}  // namespace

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

namespace {

struct Button {
    int id;
    char key;
    const char* label;
};

std::vector<Button> buttonsof(unsigned flags) {
    switch (flags & 0xF) {
        case kMbOkCancel: return {{kIdOk, 'o', "[O]K"}, {kIdCancel, 'c', "[C]ancel"}};
        case kMbAbortRetryIgnore:
            return {{kIdAbort, 'a', "[A]bort"}, {kIdRetry, 'r', "[R]etry"}, {kIdIgnore, 'i', "[I]gnore"}};
        case kMbYesNoCancel: return {{kIdYes, 'y', "[Y]es"}, {kIdNo, 'n', "[N]o"}, {kIdCancel, 'c', "[C]ancel"}};
        case kMbYesNo: return {{kIdYes, 'y', "[Y]es"}, {kIdNo, 'n', "[N]o"}};
        case kMbRetryCancel: return {{kIdRetry, 'r', "[R]etry"}, {kIdCancel, 'c', "[C]ancel"}};
        default: return {{kIdOk, 'o', "[O]K"}};
    }
}

std::size_t defaultindex(unsigned flags, std::size_t nbuttons) {
    const std::size_t i = (flags & kMbDefButton3) != 0 ? 2 : (flags & kMbDefButton2) != 0 ? 1 : 0;
    return i < nbuttons ? i : 0;
}

}  // namespace

int defaultbutton(unsigned flags) {
    const std::vector<Button> b = buttonsof(flags);
    return b[defaultindex(flags, b.size())].id;
}

int messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags) {
    g_boxes.shown.push_back({captionutf8, textutf8, flags});
    std::string shown;
    for (std::size_t i = 0; i < textutf8.size(); ++i) {
        if (textutf8[i] == '\r' && i + 1 < textutf8.size() && textutf8[i + 1] == '\n') continue;
        shown.push_back(textutf8[i]);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "[%s]\n%s\n", captionutf8.c_str(), shown.c_str());
    std::fflush(stderr);
    if (!g_boxes.answers.empty()) {
        const int a = g_boxes.answers.front();
        g_boxes.answers.pop_front();
        return a;
    }
    const std::vector<Button> buttons = buttonsof(flags);
    const std::size_t def = defaultindex(flags, buttons.size());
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
        for (const Button& b : buttons)
            if (b.key == c) return b.id;
    }
}

std::vector<shownbox> takeshownboxes() {
    std::vector<shownbox> v;
    v.swap(g_boxes.shown);
    return v;
}

void scriptboxanswer(int answer) { g_boxes.answers.push_back(answer); }

void clearboxes() {
    g_boxes.shown.clear();
    g_boxes.answers.clear();
}

}  // namespace platform
