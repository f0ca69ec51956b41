#include "platform/host.h"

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

int messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags) {
    g_boxes.shown.push_back({captionutf8, textutf8, flags});
    std::string shown;
    for (std::size_t i = 0; i < textutf8.size(); ++i) {
        if (textutf8[i] == '\r' && i + 1 < textutf8.size() && textutf8[i + 1] == '\n') continue;
        shown.push_back(textutf8[i]);
    }
    std::fprintf(stderr, "[%s]\n%s\n", captionutf8.c_str(), shown.c_str());
    std::fflush(stderr);
    if (!g_boxes.answers.empty()) {
        const int a = g_boxes.answers.front();
        g_boxes.answers.pop_front();
        return a;
    }
    return (flags & 0xF) == 3 ? kIdYes : kIdOk;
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
