#include "platform/dialog.h"

#include "platform/terminal.h"

#include <cstdio>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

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

std::string slashes(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

bool isregularfile(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string currentfolder() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

// The typed name as a full path: relative names are taken in the dialog's folder; a name without an
// extension gets the default one when that file exists.
std::string resolve(const openfilerequest& req, std::string typed) {
    typed = slashes(typed);
    std::string full;
    if (!typed.empty() && typed[0] == '/') {
        full = typed;
    } else {
        std::string dir = req.initialdir.empty() ? currentfolder() : slashes(req.initialdir);
        if (!dir.empty() && dir[0] != '/') dir = currentfolder() + "/" + dir;
        if (!dir.empty() && dir.back() != '/') dir.push_back('/');
        full = dir + typed;
    }
    const std::size_t name = full.rfind('/') + 1;
    if (!req.defext.empty() && full.find('.', name) == std::string::npos && !isregularfile(full) &&
        isregularfile(full + "." + req.defext))
        full += "." + req.defext;
    return full;
}

void showdialog(const openfilerequest& req) {
    std::fflush(stdout);
    std::fprintf(stderr, "[%s]\n", req.title.c_str());
    std::fprintf(stderr, "Folder: %s\n", req.initialdir.empty() ? currentfolder().c_str() : req.initialdir.c_str());
    const std::size_t sel = req.filterindex > 0 ? static_cast<std::size_t>(req.filterindex - 1) : 0;
    for (std::size_t i = 0; i < req.filters.size(); ++i)
        std::fprintf(stderr, "%s %s\n", i == sel ? "*" : " ", req.filters[i].first.c_str());
    std::fflush(stderr);
}

// The next answer: from the script, else from the terminal. False: nothing more to take (a cancel).
bool nextanswer(const openfilerequest& req, bool scripted, std::string& typed) {
    if (scripted) {
        if (g_dialog.script.empty() || g_dialog.script.front().failure) return false;
        typed = g_dialog.script.front().typed;
        g_dialog.script.pop_front();
        return true;
    }
    if (!req.initialname.empty()) std::fprintf(stderr, "(suggested: %s)\n", req.initialname.c_str());
    std::fprintf(stderr, "File name (empty line: cancel): ");
    std::fflush(stderr);
    return readterminalline(typed);
}

}  // namespace

bool getopenfilename(const openfilerequest& req, std::string& chosenutf8) {
    chosenutf8.clear();
    g_dialog.lasterror = 0;
    g_dialog.shown.push_back(req);
    const bool scripted = !g_dialog.script.empty();
    if (scripted && g_dialog.script.front().failure) {
        g_dialog.lasterror = g_dialog.script.front().code;
        g_dialog.script.pop_front();
        return false;
    }
    if (!scripted && !interactive()) return false;
    if (!scripted) showdialog(req);
    for (;;) {
        std::string typed;
        if (!nextanswer(req, scripted, typed) || typed.empty()) return false;
        const std::string full = resolve(req, typed);
        if ((req.flags & 0x1000) == 0 || isregularfile(full)) {  // OFN_FILEMUSTEXIST
            chosenutf8 = full;
            return true;
        }
        if (!scripted) {
            std::fprintf(stderr, "%s\nFile not found.\n", full.c_str());
            std::fflush(stderr);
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
