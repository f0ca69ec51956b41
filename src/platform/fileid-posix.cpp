#include "platform/fileid.h"

#include "platform/system.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool same(const char* ha, const char* hb) {
    struct stat sa {}, sb {};
    if (::stat(ha, &sa) != 0 || ::stat(hb, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool samefileA(const char* a, const char* b) {
    char ha[4096], hb[4096];
    if (!sys::narrowpath_to_host(a, ha, sizeof ha) || !sys::narrowpath_to_host(b, hb, sizeof hb)) return false;
    return same(ha, hb);
}

bool samefileW(const char16_t* a, const char16_t* b) {
    char ha[4096], hb[4096];
    if (!sys::widepath_to_host(a, ha, sizeof ha) || !sys::widepath_to_host(b, hb, sizeof hb)) return false;
    return same(ha, hb);
}

bool replacefileA(const char* from, const char* to) {
    char hf[4096], ht[4096];
    if (!sys::narrowpath_to_host(from, hf, sizeof hf) || !sys::narrowpath_to_host(to, ht, sizeof ht)) return false;
    return std::rename(hf, ht) == 0;
}

bool replacefileW(const char16_t* from, const char16_t* to) {
    char hf[4096], ht[4096];
    if (!sys::widepath_to_host(from, hf, sizeof hf) || !sys::widepath_to_host(to, ht, sizeof ht)) return false;
    return std::rename(hf, ht) == 0;
}

bool deletefileA(const char* path) {
    char h[4096];
    return sys::narrowpath_to_host(path, h, sizeof h) && ::unlink(h) == 0;
}

bool deletefileW(const char16_t* path) {
    char h[4096];
    return sys::widepath_to_host(path, h, sizeof h) && ::unlink(h) == 0;
}

bool pathexistsA(const char* path) {
    char h[4096];
    struct stat st {};
    return sys::narrowpath_to_host(path, h, sizeof h) && ::stat(h, &st) == 0;
}

bool pathexistsW(const char16_t* path) {
    char h[4096];
    struct stat st {};
    return sys::widepath_to_host(path, h, sizeof h) && ::stat(h, &st) == 0;
}

bool isdirectoryA(const char* path) {
    char h[4096];
    struct stat st {};
    return sys::narrowpath_to_host(path, h, sizeof h) && ::stat(h, &st) == 0 && S_ISDIR(st.st_mode);
}

bool isdirectoryW(const char16_t* path) {
    char h[4096];
    struct stat st {};
    return sys::widepath_to_host(path, h, sizeof h) && ::stat(h, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
