#include "platform/dialog.h"

#include "platform/system.h"
#include "platform/terminal.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string slashes(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

std::string currentfolder() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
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

}  // namespace

bool sys::isregularfile(const std::string& pathutf8) {
    struct stat st {};
    return ::stat(pathutf8.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string sys::dialogpath(const openfilerequest& req, const std::string& typedutf8) {
    const std::string typed = slashes(typedutf8);
    if (!typed.empty() && typed[0] == '/') return typed;
    std::string dir = req.initialdir.empty() ? currentfolder() : slashes(req.initialdir);
    if (!dir.empty() && dir[0] != '/') dir = currentfolder() + "/" + dir;
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir + typed;
}

// The dialog on the terminal: the request on stderr, the answer typed.
bool sys::opendialog(const openfilerequest& req, std::string& chosenutf8, unsigned& extendederror) {
    extendederror = 0;
    showdialog(req);
    for (;;) {
        if (!req.initialname.empty()) std::fprintf(stderr, "(suggested: %s)\n", req.initialname.c_str());
        std::fprintf(stderr, "File name (empty line: cancel): ");
        std::fflush(stderr);
        std::string typed;
        if (!readterminalline(typed) || typed.empty()) return false;
        const std::string full = dialogchoice(req, typed);
        if ((req.flags & 0x1000) == 0 || isregularfile(full)) {  // OFN_FILEMUSTEXIST
            chosenutf8 = full;
            return true;
        }
        std::fprintf(stderr, "%s\nFile not found.\n", full.c_str());
        std::fflush(stderr);
    }
}

}  // namespace platform
