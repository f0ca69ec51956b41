#include "platform/dirsearch.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace platform {

// The folder read whole and the matches put in the emulated order: "." and "..", an entry named exactly
// as the pattern's last piece, then the others sorted by name.
bool sys::findentries(const std::u16string& pattern, std::vector<direntry>& out) {
    bool whole = true;  // a lone surrogate matches no name
    std::string pat = utf16_to_utf8(pattern, &whole);
    if (!whole) return false;
    for (char& c : pat)
        if (c == '\\') c = '/';
    const std::size_t cut = pat.rfind('/');
    std::string dir = cut == std::string::npos ? std::string(".") : pat.substr(0, cut + 1);
    const std::string last = cut == std::string::npos ? pat : pat.substr(cut + 1);
    if (last.empty()) return false;
    const std::u16string wlast = utf8_to_utf16(last);

    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    struct Entry {
        std::string utf8;
        bool isdir;
    };
    std::vector<Entry> dots, exact, rest;
    const bool root = dir == "/";
    while (const struct dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!wildcardmatch(utf8_to_utf16(name), wlast)) continue;
        const bool dot = name == "." || name == "..";
        if (dot && root) continue;
        std::string full = dir;
        if (full.back() != '/') full.push_back('/');
        full += name;
        struct stat st {};
        const bool isdir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (dot)
            dots.push_back({name, true});
        else if (name == last)
            exact.push_back({name, isdir});
        else
            rest.push_back({name, isdir});
    }
    ::closedir(d);
    std::sort(dots.begin(), dots.end(), [](const Entry& a, const Entry& b) { return a.utf8.size() < b.utf8.size(); });
    std::sort(rest.begin(), rest.end(), [](const Entry& a, const Entry& b) { return a.utf8 < b.utf8; });
    for (auto* part : {&dots, &exact, &rest})
        for (const Entry& e : *part) out.push_back({utf8_to_utf16(e.utf8), e.isdir});
    return true;
}

}  // namespace platform
