#include "platform/dirsearch.h"

#include "platform/textconv.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

struct Entry {
    std::string utf8;
    bool isdir;
};

struct Search {
    std::vector<Entry> entries;
    std::size_t next = 0;
};

struct SearchState {
    std::map<findhandle, Search> open;
    findhandle serial = 0;
};
SearchState g_search;

char16_t fold(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width a-z
    return c;
}

bool matchat(std::u16string_view n, std::u16string_view p) {
    // Iterative wildcard match with one backtrack point for the last '*'.
    std::size_t i = 0, j = 0, star = std::u16string_view::npos, mark = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == u'?' || fold(p[j]) == fold(n[i]))) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == u'*') {
            star = j++;
            mark = i;
        } else if (star != std::u16string_view::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == u'*') ++j;
    return j == p.size();
}

findhandle startsearch(const std::string& patternutf8) {
    std::string pat = patternutf8;
    for (char& c : pat)
        if (c == '\\') c = '/';
    const std::size_t cut = pat.rfind('/');
    std::string dir = cut == std::string::npos ? std::string(".") : pat.substr(0, cut + 1);
    const std::string last = cut == std::string::npos ? pat : pat.substr(cut + 1);
    if (last.empty()) return kInvalidFind;
    const std::u16string wlast = utf8_to_utf16(last);

    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return kInvalidFind;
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
    Search s;
    for (auto* part : {&dots, &exact, &rest}) s.entries.insert(s.entries.end(), part->begin(), part->end());
    if (s.entries.empty()) return kInvalidFind;
    const findhandle h = ++g_search.serial;
    g_search.open[h] = std::move(s);
    return h;
}

const Entry* takenext(findhandle h) {
    const auto it = g_search.open.find(h);
    if (it == g_search.open.end() || it->second.next >= it->second.entries.size()) return nullptr;
    return &it->second.entries[it->second.next++];
}

}  // namespace

bool wildcardmatch(std::u16string_view name, std::u16string_view pattern) {
    if (matchat(name, pattern)) return true;
    // "name.*" also finds "name" (and "*.*" finds every name).
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
        return matchat(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

findhandle findfirstfileW(const char16_t* pattern, finddataW* fd) {
    if (pattern == nullptr) return kInvalidFind;
    bool whole = true;  // a lone surrogate matches no name
    const std::string utf8 = utf16_to_utf8(pattern, &whole);
    if (!whole) return kInvalidFind;
    const findhandle h = startsearch(utf8);
    if (h != kInvalidFind && !findnextfileW(h, fd)) {
        findclose(h);
        return kInvalidFind;
    }
    return h;
}

findhandle findfirstfileA(const char* pattern, finddataA* fd) {
    if (pattern == nullptr) return kInvalidFind;
    bool whole = true;  // a byte without a mapping would drop out and search for another name
    const std::string utf8 = sjis_to_utf8(pattern, &whole);
    if (!whole) return kInvalidFind;
    const findhandle h = startsearch(utf8);
    if (h != kInvalidFind && !findnextfileA(h, fd)) {
        findclose(h);
        return kInvalidFind;
    }
    return h;
}

bool findnextfileW(findhandle h, finddataW* fd) {
    const Entry* e = takenext(h);
    if (e == nullptr) return false;
    if (fd != nullptr) {
        fd->name = utf8_to_utf16(e->utf8);
        fd->isdir = e->isdir;
    }
    return true;
}

bool findnextfileA(findhandle h, finddataA* fd) {
    const Entry* e = takenext(h);
    if (e == nullptr) return false;
    if (fd != nullptr) {
        fd->name = utf8_to_sjispath(e->utf8);
        fd->isdir = e->isdir;
    }
    return true;
}

void findclose(findhandle h) { g_search.open.erase(h); }

}  // namespace platform
