#include "platform/files.h"

#include "platform/files-posix.h"
#include "platform/system.h"
#include "platform/textconv.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

int g_lasterror = 0;

int windows_error(int err) {
    switch (err) {
        case ENOENT: return kErrorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return kErrorAccessDenied;
        case ENOSPC: return 112;  // ERROR_DISK_FULL
        case EMFILE: return 4;    // ERROR_TOO_MANY_OPEN_FILES
        case ELOOP: return kErrorCantResolveFilename;
        case EAGAIN: return kErrorSharingViolation;  // an open that would wait: a lease another holds
        default: return 31;       // ERROR_GEN_FAILURE
    }
}

// The error of a read that failed with err: one that would wait (a file that has nothing to give yet) is
// a device not ready.
int readerror(int err) { return err == EAGAIN ? kErrorNotReady : windows_error(err); }

// A path the host can use: wide paths and narrow paths both end up as UTF-8. Backslashes are folder
// separators on the emulated system, so they become slashes here.
std::string host_path(std::string utf8) {
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return utf8;
}

std::size_t wlen(const char16_t* w) {
    std::size_t n = 0;
    while (w[n] != 0) ++n;
    return n;
}

// The error of an open of path that failed with errno.
void openfailed(const std::string& path) {
    const int err = errno;
    g_lasterror = windows_error(err);
    // As on the emulated system: a missing folder on the way is a path not found, a missing file in an
    // existing folder a file not found.
    if (err == ENOENT) {
        const std::size_t cut = path.rfind('/');
        struct stat dst {};
        if (cut != std::string::npos && cut > 0 &&
            (::stat(path.substr(0, cut).c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)))
            g_lasterror = kErrorPathNotFound;
    }
}

handle open_host(const std::string& path, int flags) {
    if (path.empty()) {
        g_lasterror = kErrorPathNotFound;
        return kInvalidHandle;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        openfailed(path);
        return kInvalidHandle;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        g_lasterror = kErrorAccessDenied;
        return kInvalidHandle;
    }
    return fd;
}

// Opens a host path for reading, and only a regular file, without ever waiting: a pipe (whose open would
// wait for a writer), a device, a socket or a folder is refused before it is opened, and again by what the
// open gives (it may have changed in between). So is a name led through a link of the process file system
// (/dev/stdin, /dev/fd/N, /proc/self/fd/N), which names a handle the process holds, not a file. The file
// stays non-blocking: a read of a file that has nothing to give yet (/proc/kmsg) fails at once. The open
// file descriptor, or -1 with the error set (kErrorAccessDenied for what is no regular file); the kind of
// what was found (unreadable for an open that failed but for a missing file or folder), and the size of
// a regular file.
int openregular(const std::string& path, filekind& kind, std::int64_t* size) {
    kind = filekind::none;
    if (path.empty()) {
        g_lasterror = kErrorPathNotFound;
        return -1;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        kind = filekind::special;
        g_lasterror = kErrorAccessDenied;
        return -1;
    }
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG))  // a kernel without openat2
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP) {  // a link of the process file system on the way, or links that never end
            const int at = ::open(path.c_str(), O_PATH | O_CLOEXEC);
            if (at >= 0) {
                ::close(at);
                kind = filekind::special;
                g_lasterror = kErrorAccessDenied;
                return -1;
            }
        }
        errno = err;
        openfailed(path);
        if (g_lasterror != kErrorFileNotFound && g_lasterror != kErrorPathNotFound) kind = filekind::unreadable;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        kind = filekind::special;
        g_lasterror = kErrorAccessDenied;
        return -1;
    }
    kind = filekind::regular;
    if (size != nullptr) *size = static_cast<std::int64_t>(st.st_size);
    return fd;
}

// The arguments the host holds in Shift-JIS bytes (files-posix.h), in host form: each one's path, and the
// path without its extension, with which the names made from it begin.
struct bytename {
    std::string path, stem;
};
std::vector<bytename> g_bytenames;

bool hashighbyte(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Shift-JIS bytes as a host path: a backslash is a folder separator, a trail byte 0x5C is not.
std::string host_sjispath(std::string_view sjis) {
    std::string out(sjis);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < out.size())
            ++i;
        else if (c == '\\')
            out[i] = '/';
    }
    return out;
}

bool present(const std::string& h) {
    struct stat st {};
    return ::lstat(h.c_str(), &st) == 0;
}

bool folderpresent(const std::string& h) {
    const std::size_t cut = h.rfind('/');
    if (cut == std::string::npos) return true;  // the current folder
    struct stat st {};
    return ::stat(cut == 0 ? "/" : h.substr(0, cut).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which host form of a path names its file: the host names files in UTF-8, but a file unpacked from a
// Japanese archive keeps the Shift-JIS bytes of its name. The bytes for an argument given in them; else
// the UTF-8 form when something of that name exists, the bytes when something of theirs does; and for a
// new file the bytes when it is a name made from such an argument (an output beside it) or when only
// their folder exists. nullptr (no form given) names no file.
const std::string* hostform(const std::string* utf8, const std::string* sjis) {
    if (sjis == nullptr || (utf8 != nullptr && *utf8 == *sjis)) return utf8;
    for (const bytename& b : g_bytenames)
        if (*sjis == b.path) return sjis;
    if (utf8 != nullptr && present(*utf8)) return utf8;
    if (present(*sjis)) return sjis;
    for (const bytename& b : g_bytenames)
        if (sjis->compare(0, b.stem.size(), b.stem) == 0) return sjis;
    if (utf8 != nullptr && !folderpresent(*utf8) && folderpresent(*sjis)) return sjis;
    return utf8;
}

bool puthost(const std::string* p, char* out, std::size_t outsize) {
    if (p == nullptr || p->size() + 1 > outsize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, p->c_str(), p->size() + 1);
    return true;
}

}  // namespace

void sys::notebytenames(const std::vector<std::string>& paths) {
    g_bytenames.clear();
    for (const std::string& p : paths) {
        bytename b{host_sjispath(p), {}};
        const std::size_t dot = b.path.rfind('.');
        const std::size_t sep = b.path.rfind('/');
        b.stem =
            b.path.substr(0, dot != std::string::npos && (sep == std::string::npos || dot > sep) ? dot : b.path.size());
        if (hashighbyte(b.stem)) g_bytenames.push_back(std::move(b));
    }
}

bool sys::widepath_to_host(const char16_t* wpath, char* out, std::size_t outsize) {
    if (wpath == nullptr || outsize == 0) return false;
    const std::u16string_view w(wpath, wlen(wpath));
    bool whole = true;  // a lone surrogate names no file
    const std::string utf8 = host_path(utf16_to_utf8(w, &whole));
    if (!hashighbyte(utf8)) return puthost(whole ? &utf8 : nullptr, out, outsize);
    // The Shift-JIS form only when it reads back as the same text.
    const std::string sjis = utf16_to_sjis(w);
    const bool exact = sjis_to_utf16(sjis) == w;
    const std::string sjishost = host_sjispath(sjis);
    return puthost(hostform(whole ? &utf8 : nullptr, exact ? &sjishost : nullptr), out, outsize);
}

bool sys::narrowpath_to_host(const char* path, char* out, std::size_t outsize) {
    if (path == nullptr || outsize == 0) return false;
    if (std::strchr(path, '?') != nullptr) {  // a character the code page could not hold
        out[0] = '\0';
        return false;
    }
    // A byte without a mapping (or a lead byte cut off at the end) would be dropped from the UTF-8 form,
    // which could then name another file: such a path has none, and names only what its bytes name.
    bool whole = true;
    const std::string utf8 = host_path(sjis_to_utf8(path, &whole));
    const std::string sjishost = host_sjispath(path);
    return puthost(hostform(whole ? &utf8 : nullptr, &sjishost), out, outsize);
}

handle createfile_read(const char16_t* wpath) {
    char host[4096];
    if (!sys::widepath_to_host(wpath, host, sizeof host)) {
        g_lasterror = kErrorPathNotFound;
        return kInvalidHandle;
    }
    filekind kind;
    const int fd = openregular(host, kind, nullptr);
    return fd >= 0 ? fd : kInvalidHandle;
}

handle createfile_write(const char16_t* wpath) {
    char host[4096];
    if (!sys::widepath_to_host(wpath, host, sizeof host)) {
        g_lasterror = kErrorPathNotFound;
        return kInvalidHandle;
    }
    return open_host(host, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

bool readfile(handle h, void* buf, std::uint32_t len, std::uint32_t* got) {
    *got = 0;
    for (;;) {
        const ssize_t n = ::read(h, buf, len);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            g_lasterror = readerror(errno);
            return false;
        }
        *got = static_cast<std::uint32_t>(n);
        return true;
    }
}

bool writefile(handle h, const void* buf, std::uint32_t len, std::uint32_t* written) {
    *written = 0;
    const auto* p = static_cast<const char*>(buf);
    while (*written < len) {
        const ssize_t n = ::write(h, p + *written, len - *written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            g_lasterror = windows_error(errno);
            return false;
        }
        if (n == 0) break;
        *written += static_cast<std::uint32_t>(n);
    }
    return true;
}

bool closehandle(handle h) {
    if (::close(h) != 0) {
        g_lasterror = windows_error(errno);
        return false;
    }
    return true;
}

int getlasterror() { return g_lasterror; }

std::int64_t filesize(handle h) {
    struct stat st {};
    if (h < 0 || ::fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t filesize(std::FILE* stream) { return stream != nullptr ? filesize(::fileno(stream)) : -1; }

std::FILE* fopen_narrow(const char* path, const char* mode) {
    char host[4096];
    if (!sys::narrowpath_to_host(path, host, sizeof host) || host[0] == '\0') return nullptr;
    filekind kind;
    const int fd = mode[0] != 'w' ? openregular(host, kind, nullptr)
                                  : ::open(host, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) ::close(fd);
    return f;
}

namespace {

// What a host path is for reading; with limit >= 0, a regular file of at most limit bytes by its size is
// read through (to its end, or past limit bytes).
readablefile lookat(const char* host, std::int64_t limit) {
    readablefile r;
    const int fd = openregular(host, r.kind, &r.size);
    if (fd < 0) {
        if (r.kind == filekind::unreadable) r.error = g_lasterror;
        return r;
    }
    if (limit >= 0 && r.size <= limit) {
        char buf[65536];
        std::int64_t total = 0;
        while (total <= limit) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.kind = filekind::unreadable;
                r.error = readerror(errno);
                break;
            }
            if (n == 0) break;
            total += n;
        }
        r.readbytes = total > limit ? limit + 1 : total;
    }
    ::close(fd);
    return r;
}

}  // namespace

readablefile readablefileA(const char* path) { return readthroughA(path, -1); }

readablefile readablefileW(const char16_t* wpath) { return readthroughW(wpath, -1); }

readablefile readthroughA(const char* path, std::int64_t limit) {
    char host[4096];
    if (!sys::narrowpath_to_host(path, host, sizeof host)) return {};
    return lookat(host, limit);
}

readablefile readthroughW(const char16_t* wpath, std::int64_t limit) {
    char host[4096];
    if (!sys::widepath_to_host(wpath, host, sizeof host)) return {};
    return lookat(host, limit);
}

void failwritespastlimits() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
