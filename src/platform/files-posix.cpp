#include "platform/files.h"

#include "platform/files-posix.h"
#include "platform/system.h"
#include "platform/textconv.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
        default: return 31;       // ERROR_GEN_FAILURE
    }
}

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

handle open_host(const std::string& path, int flags) {
    if (path.empty()) {
        g_lasterror = kErrorPathNotFound;
        return kInvalidHandle;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        g_lasterror = windows_error(errno);
        // As on the emulated system: a missing folder on the way is a path not found, a missing file in
        // an existing folder a file not found.
        if (errno == ENOENT) {
            const std::size_t cut = path.rfind('/');
            struct stat dst {};
            if (cut != std::string::npos && cut > 0 &&
                (::stat(path.substr(0, cut).c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)))
                g_lasterror = kErrorPathNotFound;
        }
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

}  // namespace

bool sys::widepath_to_host(const char16_t* wpath, char* out, std::size_t outsize) {
    if (wpath == nullptr || outsize == 0) return false;
    bool whole = true;  // a lone surrogate names no file
    const std::string p = host_path(utf16_to_utf8(std::u16string_view(wpath, wlen(wpath)), &whole));
    if (!whole || p.size() + 1 > outsize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, p.c_str(), p.size() + 1);
    return true;
}

bool sys::narrowpath_to_host(const char* path, char* out, std::size_t outsize) {
    if (path == nullptr || outsize == 0) return false;
    if (std::strchr(path, '?') != nullptr) {  // a character the code page could not hold
        out[0] = '\0';
        return false;
    }
    // A byte without a mapping (or a lead byte cut off at the end) would be dropped from the host path,
    // which could then name another file: such a path names none.
    bool whole = true;
    const std::string p = host_path(sjis_to_utf8(path, &whole));
    if (!whole || p.size() + 1 > outsize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, p.c_str(), p.size() + 1);
    return true;
}

handle createfile_read(const char16_t* wpath) {
    char host[4096];
    if (!sys::widepath_to_host(wpath, host, sizeof host)) {
        g_lasterror = kErrorPathNotFound;
        return kInvalidHandle;
    }
    return open_host(host, O_RDONLY);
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
            g_lasterror = windows_error(errno);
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
    struct stat st {};
    if (::stat(host, &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    if (mode[0] != 'w') return std::fopen(host, mode);
    const int fd = ::open(host, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) ::close(fd);
    return f;
}

void failwritespastlimits() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
