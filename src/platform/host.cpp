#include "platform/host.h"

#include "platform/system.h"

#include <cstdio>
#include <deque>

namespace platform {

namespace {

struct BoxState {
    std::vector<shownbox> shown;
    std::deque<int> answers;
};
BoxState g_boxes;

}  // namespace

std::vector<sys::boxbutton> sys::boxbuttons(unsigned flags) {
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

std::size_t sys::defaultbuttonindex(unsigned flags, std::size_t nbuttons) {
    const std::size_t i = (flags & kMbDefButton3) != 0 ? 2 : (flags & kMbDefButton2) != 0 ? 1 : 0;
    return i < nbuttons ? i : 0;
}

void sys::logbox(const std::string& captionutf8, const std::string& textutf8) {
    std::string shown;
    for (std::size_t i = 0; i < textutf8.size(); ++i) {
        if (textutf8[i] == '\r' && i + 1 < textutf8.size() && textutf8[i + 1] == '\n') continue;
        shown.push_back(textutf8[i]);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "[%s]\n%s\n", captionutf8.c_str(), shown.c_str());
    std::fflush(stderr);
}

int defaultbutton(unsigned flags) {
    const std::vector<sys::boxbutton> b = sys::boxbuttons(flags);
    return b[sys::defaultbuttonindex(flags, b.size())].id;
}

int messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags) {
    g_boxes.shown.push_back({captionutf8, textutf8, flags});
    if (!g_boxes.answers.empty()) {
        const int a = g_boxes.answers.front();
        g_boxes.answers.pop_front();
        return a == kScriptedDefault ? defaultbutton(flags) : a;
    }
    return sys::messagebox(captionutf8, textutf8, flags);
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
