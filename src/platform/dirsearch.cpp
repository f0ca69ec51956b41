#include "platform/dirsearch.h"

#include "platform/system.h"

#include <map>
#include <vector>

namespace platform {

namespace {

struct Search {
    std::vector<sys::direntry> entries;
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

findhandle startsearch(const std::u16string& pattern) {
    Search s;
    if (!sys::findentries(pattern, s.entries) || s.entries.empty()) return kInvalidFind;
    const findhandle h = ++g_search.serial;
    g_search.open[h] = std::move(s);
    return h;
}

const sys::direntry* takenext(findhandle h) {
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
    const findhandle h = startsearch(pattern);
    if (h != kInvalidFind && !findnextfileW(h, fd)) {
        findclose(h);
        return kInvalidFind;
    }
    return h;
}

findhandle findfirstfileA(const char* pattern, finddataA* fd) {
    std::u16string wide;
    if (pattern == nullptr || !sys::widefromnarrow(pattern, wide)) return kInvalidFind;
    const findhandle h = startsearch(wide);
    if (h != kInvalidFind && !findnextfileA(h, fd)) {
        findclose(h);
        return kInvalidFind;
    }
    return h;
}

bool findnextfileW(findhandle h, finddataW* fd) {
    const sys::direntry* e = takenext(h);
    if (e == nullptr) return false;
    if (fd != nullptr) {
        fd->name = e->name;
        fd->isdir = e->isdir;
    }
    return true;
}

bool findnextfileA(findhandle h, finddataA* fd) {
    const sys::direntry* e = takenext(h);
    if (e == nullptr) return false;
    if (fd != nullptr) {
        fd->name = sys::narrowform(e->name);
        fd->isdir = e->isdir;
    }
    return true;
}

void findclose(findhandle h) { g_search.open.erase(h); }

}  // namespace platform
