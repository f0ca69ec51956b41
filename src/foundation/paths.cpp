#include "foundation/paths.h"

#include "foundation/encoding.h"

#include <string>

namespace foundation {

namespace {

// Where the pieces of a path are: the last separator and the last dot after it (npos when none), and
// the length. The narrow form steps over the trail byte of a double-byte character.
struct Shape {
    std::size_t len = 0;
    std::size_t lastsep = std::string::npos;
    std::size_t lastdot = std::string::npos;
    bool endsintrail = false;  // the last unit is the second byte of a double-byte character
};

template <typename C>
Shape shape(const C* s) {
    Shape r;
    std::size_t i = 0;
    while (s[i] != 0) {
        if (systemlead(s[i]) && s[i + 1] != 0) {
            i += 2;
            r.endsintrail = true;
            continue;
        }
        r.endsintrail = false;
        if (s[i] == C('\\') || s[i] == C('/')) {
            r.lastsep = i;
            r.lastdot = std::string::npos;
        } else if (s[i] == C('.')) {
            r.lastdot = i;
        }
        ++i;
    }
    r.len = i;
    return r;
}

// Copies n units of src into dst (capacity cap) and ends it; empty when it does not fit.
template <typename C>
void copyn(C* dst, const C* src, std::size_t n, std::size_t cap) {
    if (dst == nullptr || cap == 0) return;
    if (n + 1 > cap) {
        dst[0] = 0;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
}

template <typename C>
void getdir(C* dst, const C* src, std::size_t cap) {
    const Shape s = shape(src);
    copyn(dst, src, s.lastsep == std::string::npos ? 0 : s.lastsep + 1, cap);
}

template <typename C>
int getext(C* dst, const C* src, std::size_t cap) {
    const Shape s = shape(src);
    if (s.lastdot == std::string::npos) {
        copyn(dst, src, 0, cap);
        return 0;
    }
    copyn(dst, src + s.lastdot, s.len - s.lastdot, cap);
    return -1;
}

template <typename C>
void getfname(C* dst, const C* src, std::size_t cap) {
    const Shape s = shape(src);
    const std::size_t from = s.lastsep == std::string::npos ? 0 : s.lastsep + 1;
    copyn(dst, src + from, s.len - from, cap);
}

template <typename C>
void cutdirsep(C* path) {
    if (path == nullptr) return;
    // Cut to 259 units, never between the two bytes of a double-byte character.
    std::size_t i = 0;
    while (path[i] != 0 && i < kMaxPath - 1) {
        const std::size_t step = (systemlead(path[i]) && path[i + 1] != 0) ? 2 : 1;
        if (i + step > kMaxPath - 1) break;
        i += step;
    }
    path[i] = 0;
    const Shape s = shape(path);
    const std::size_t n = s.len;
    if (n == 0 || s.endsintrail) return;
    const C last = path[n - 1];
    if (last != C('\\') && last != C('/')) return;
    if (n == 1) return;                       // the separator is the whole path
    if (n == 3 && path[1] == C(':')) return;  // a drive root
    path[n - 1] = 0;
}

template <typename C>
int prefixcmpi(const C* text, const C* prefix) {
    if (prefix == nullptr) return 0;
    if (text == nullptr) return prefix[0] == 0 ? 0 : -1;
    auto up = [](C c) { return (c >= C('a') && c <= C('z')) ? static_cast<C>(c - 0x20) : c; };
    for (std::size_t i = 0; prefix[i] != 0; ++i)
        if (text[i] == 0 || up(text[i]) != up(prefix[i])) return -1;
    return 0;
}

}  // namespace

void getdirW(char16_t* dst, const char16_t* src, std::size_t cap) { getdir(dst, src, cap); }
void getdirA(char* dst, const char* src, std::size_t cap) { getdir(dst, src, cap); }
int getextW(char16_t* dst, const char16_t* src, std::size_t cap) { return getext(dst, src, cap); }
int getextA(char* dst, const char* src, std::size_t cap) { return getext(dst, src, cap); }
void getfnameW(char16_t* dst, const char16_t* src, std::size_t cap) { getfname(dst, src, cap); }
void getfnameA(char* dst, const char* src, std::size_t cap) { getfname(dst, src, cap); }
void cutdirsepW(char16_t* path) { cutdirsep(path); }
void cutdirsepA(char* path) { cutdirsep(path); }

int prefixcmpiW(const char16_t* text, const char16_t* prefix) { return prefixcmpi(text, prefix); }
int prefixcmpiA(const char* text, const char* prefix) { return prefixcmpi(text, prefix); }
int strheadcmpi(const char* text, const char* prefix) { return prefixcmpi(text, prefix); }

}  // namespace foundation
