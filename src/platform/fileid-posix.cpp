#include "platform/fileid.h"

#include "platform/files-posix.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool same(const char* ha, const char* hb) {
    struct stat sa {}, sb {};
    if (::stat(ha, &sa) != 0 || ::stat(hb, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// As Windows keeps its read-only attribute: a regular file nobody may write to.
bool readonly(const char* h) {
    struct stat st {};
    return ::stat(h, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool replace(const char* hf, const char* ht) { return !readonly(ht) && std::rename(hf, ht) == 0; }

bool renamenew(const char* hf, const char* ht) {
    if (::renameat2(AT_FDCWD, hf, AT_FDCWD, ht, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system that cannot refuse the replacement itself.
    struct stat st {};
    if (::lstat(ht, &st) == 0 || errno != ENOENT) return false;
    return std::rename(hf, ht) == 0;
}

bool stampof(int fd, filestamp& out) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.volume = static_cast<std::uint64_t>(st.st_dev);
    out.index = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    out.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool hostpath(const char* path, char* out, std::size_t size) { return sys::narrowpath_to_host(path, out, size); }
bool hostpath(const char16_t* path, char* out, std::size_t size) { return sys::widepath_to_host(path, out, size); }

// f on the host paths of both paths; false when either names no file.
template <typename Ch>
bool onhostpaths(const Ch* a, const Ch* b, bool (*f)(const char*, const char*)) {
    char ha[4096], hb[4096];
    return hostpath(a, ha, sizeof ha) && hostpath(b, hb, sizeof hb) && f(ha, hb);
}

}  // namespace

bool samefileA(const char* a, const char* b) { return onhostpaths(a, b, same); }
bool samefileW(const char16_t* a, const char16_t* b) { return onhostpaths(a, b, same); }
bool replacefileA(const char* from, const char* to) { return onhostpaths(from, to, replace); }
bool replacefileW(const char16_t* from, const char16_t* to) { return onhostpaths(from, to, replace); }
bool renamenewA(const char* from, const char* to) { return onhostpaths(from, to, renamenew); }
bool renamenewW(const char16_t* from, const char16_t* to) { return onhostpaths(from, to, renamenew); }

namespace {

newfile createnew(const char* h) {
    const int fd = ::open(h, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? newfile::exists : newfile::failed;
    ::close(fd);
    return newfile::created;
}

// Anything of that name, a link as itself.
bool present(const char* h) {
    struct stat st {};
    return ::lstat(h, &st) == 0;
}

}  // namespace

newfile createnewA(const char* path) {
    char h[4096];
    return sys::narrowpath_to_host(path, h, sizeof h) ? createnew(h) : newfile::failed;
}

newfile createnewW(const char16_t* path) {
    char h[4096];
    return sys::widepath_to_host(path, h, sizeof h) ? createnew(h) : newfile::failed;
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
    return sys::narrowpath_to_host(path, h, sizeof h) && present(h);
}

bool pathexistsW(const char16_t* path) {
    char h[4096];
    return sys::widepath_to_host(path, h, sizeof h) && present(h);
}

bool filestampof(handle h, filestamp& out) { return stampof(h, out); }

bool filestampof(std::FILE* stream, filestamp& out) { return stream != nullptr && stampof(::fileno(stream), out); }

}  // namespace platform
