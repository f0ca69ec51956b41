#include "platform/dialog.h"

#include "platform/system.h"
#include "platform/terminal.h"

#include <deque>

namespace platform {

namespace {

struct Scripted {
    bool failure;
    unsigned code;
    std::string typed;
};

struct DialogState {
    std::deque<Scripted> script;
    std::vector<openfilerequest> shown;
    unsigned lasterror = 0;
};
DialogState g_dialog;

}  // namespace

std::string sys::dialogchoice(const openfilerequest& req, const std::string& typedutf8) {
    std::string full = dialogpath(req, typedutf8);
    const std::size_t name = full.find_last_of("/\\") + 1;
    if (!req.defext.empty() && full.find('.', name) == std::string::npos && !isregularfile(full) &&
        isregularfile(full + "." + req.defext))
        full += "." + req.defext;
    return full;
}

bool getopenfilename(const openfilerequest& req, std::string& chosenutf8) {
    chosenutf8.clear();
    g_dialog.lasterror = 0;
    g_dialog.shown.push_back(req);
    if (!g_dialog.script.empty() && g_dialog.script.front().failure) {
        g_dialog.lasterror = g_dialog.script.front().code;
        g_dialog.script.pop_front();
        return false;
    }
    if (g_dialog.script.empty()) {
        if (!interactive()) return false;
        return sys::opendialog(req, chosenutf8, g_dialog.lasterror);
    }
    // Scripted answers: what a person would type, through the checks the dialog makes; the dialog is
    // cancelled when they run out.
    for (;;) {
        if (g_dialog.script.empty() || g_dialog.script.front().failure) return false;
        const std::string typed = g_dialog.script.front().typed;
        g_dialog.script.pop_front();
        if (typed.empty()) return false;
        const std::string full = sys::dialogchoice(req, typed);
        if ((req.flags & 0x1000) == 0 || sys::isregularfile(full)) {  // OFN_FILEMUSTEXIST
            chosenutf8 = full;
            return true;
        }
    }
}

unsigned commdlgextendederror() { return g_dialog.lasterror; }

void scriptdialoganswer(const std::string& typedutf8) { g_dialog.script.push_back({false, 0, typedutf8}); }
void scriptdialogfailure(unsigned code) { g_dialog.script.push_back({true, code, {}}); }

void clearscripteddialogs() {
    g_dialog.script.clear();
    g_dialog.shown.clear();
    g_dialog.lasterror = 0;
}

std::vector<openfilerequest> takeshowndialogs() {
    std::vector<openfilerequest> v;
    v.swap(g_dialog.shown);
    return v;
}

}  // namespace platform
