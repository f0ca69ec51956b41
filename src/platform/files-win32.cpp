#include "platform/files.h"

#include "platform/files-win32.h"

#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

int g_lasterror = 0;

// Kernel handles keep their meaning in 32 bits (Windows says so for 32- and 64-bit processes sharing
// them), and INVALID_HANDLE_VALUE is -1 in both widths.
handle fromwin(HANDLE h) { return static_cast<handle>(HandleToLong(h)); }
HANDLE towin(handle h) { return LongToHandle(h); }

LPCWSTR w(const char16_t* p) { return reinterpret_cast<LPCWSTR>(p); }

handle openwide(const char16_t* wpath, DWORD access, DWORD share, DWORD disposition) {
    const HANDLE h = CreateFileW(w(wpath), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        g_lasterror = static_cast<int>(GetLastError());
        return kInvalidHandle;
    }
    return fromwin(h);
}

}  // namespace

// Narrow paths are converted exactly or not at all: a byte the ANSI code page does not map, or a lead
// byte cut off at the end, would otherwise drop out and leave the name of another file.
bool sys::widefromnarrow(const char* narrow, std::u16string& wide) {
    wide.clear();
    if (*narrow == '\0') return true;
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow, -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring buf(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow, -1, buf.data(), n);
    wide.assign(buf.begin(), buf.end() - 1);
    return true;
}

// Readers share with readers: two conversions of one motion side by side both read it, while nobody can
// write it under them. Only a file on a disk is read: a pipe, the console or another device (NUL, CON,
// COM1) is closed again at once and refused.
handle createfile_read(const char16_t* wpath) {
    const handle h = openwide(wpath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == kInvalidHandle || GetFileType(towin(h)) == FILE_TYPE_DISK) return h;
    CloseHandle(towin(h));
    g_lasterror = ERROR_ACCESS_DENIED;
    return kInvalidHandle;
}

// Writers share with nobody but a deletion: a run ended from outside deletes the temporary file it is
// writing while it is still open (interrupt-win32.cpp).
handle createfile_write(const char16_t* wpath) {
    return openwide(wpath, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_ALWAYS);
}

bool readfile(handle h, void* buf, std::uint32_t len, std::uint32_t* got) {
    DWORD n = 0;
    const BOOL ok = ReadFile(towin(h), buf, len, &n, nullptr);
    *got = n;
    if (!ok) g_lasterror = static_cast<int>(GetLastError());
    return ok != 0;
}

bool writefile(handle h, const void* buf, std::uint32_t len, std::uint32_t* written) {
    DWORD n = 0;
    const BOOL ok = WriteFile(towin(h), buf, len, &n, nullptr);
    *written = n;
    if (!ok) g_lasterror = static_cast<int>(GetLastError());
    return ok != 0;
}

bool closehandle(handle h) {
    if (!CloseHandle(towin(h))) {
        g_lasterror = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

int getlasterror() { return g_lasterror; }

std::int64_t filesize(handle h) {
    const HANDLE wh = towin(h);
    LARGE_INTEGER size;
    if (h == kInvalidHandle || GetFileType(wh) != FILE_TYPE_DISK || !GetFileSizeEx(wh, &size)) return -1;
    return size.QuadPart;
}

std::int64_t filesize(std::FILE* stream) {
    if (stream == nullptr) return -1;
    const intptr_t os = _get_osfhandle(_fileno(stream));
    return os == -1 ? -1 : filesize(fromwin(reinterpret_cast<HANDLE>(os)));
}

namespace {

// A stream opened for writing ("wb"), shared as the C runtime shares it (reading and writing) and, as
// createfile_write, for a deletion.
std::FILE* openwritestream(const std::u16string& wpath) {
    const HANDLE h =
        CreateFileW(w(wpath.c_str()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (f == nullptr) _close(fd);
    return f;
}

}  // namespace

// The narrow path in the ANSI code page, converted exactly; a '?' (a character the code page could not
// hold) names no file.
std::FILE* fopen_narrow(const char* path, const char* mode) {
    std::u16string wpath;
    if (path == nullptr || *path == '\0' || std::strchr(path, '?') != nullptr || !sys::widefromnarrow(path, wpath))
        return nullptr;
    const DWORD a = GetFileAttributesW(w(wpath.c_str()));
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
    if (std::strcmp(mode, "wb") == 0) return openwritestream(wpath);
    std::wstring wmode;
    for (const char* m = mode; *m != '\0'; ++m) wmode.push_back(static_cast<wchar_t>(*m));
    std::FILE* f = _wfopen(w(wpath.c_str()), wmode.c_str());
    if (f == nullptr || mode[0] == 'w') return f;
    // For reading a file on a disk only, as createfile_read.
    const intptr_t os = _get_osfhandle(_fileno(f));
    if (os != -1 && GetFileType(reinterpret_cast<HANDLE>(os)) == FILE_TYPE_DISK) return f;
    std::fclose(f);
    return nullptr;
}

readablefile readthroughW(const char16_t* wpath, std::int64_t limit) {
    readablefile r;
    if (wpath == nullptr || *wpath == 0) return r;
    const DWORD a = GetFileAttributesW(w(wpath));
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        r.kind = filekind::special;
        return r;
    }
    const HANDLE h =
        CreateFileW(w(wpath), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Something stands there that does not open for reading (no access, held by another, links
        // that lead round), unless nothing does.
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) {
            r.kind = filekind::unreadable;
            r.error = static_cast<int>(err);
        }
        return r;
    }
    LARGE_INTEGER size;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size)) {
        r.kind = filekind::regular;
        r.size = size.QuadPart;
    } else {
        r.kind = filekind::special;
    }
    // A file on a disk, read to its end or past limit bytes: a file that grows while it is read stops
    // there too.
    if (r.kind == filekind::regular && limit >= 0 && r.size <= limit) {
        char buf[65536];
        std::int64_t total = 0;
        while (total <= limit) {
            DWORD n = 0;
            if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
                r.kind = filekind::unreadable;
                r.error = static_cast<int>(GetLastError());
                break;
            }
            if (n == 0) break;
            total += n;
        }
        r.readbytes = total > limit ? limit + 1 : total;
    }
    CloseHandle(h);
    return r;
}

readablefile readthroughA(const char* path, std::int64_t limit) {
    std::u16string wpath;
    if (path == nullptr || *path == '\0' || std::strchr(path, '?') != nullptr || !sys::widefromnarrow(path, wpath))
        return {};
    return readthroughW(wpath.c_str(), limit);
}

readablefile readablefileW(const char16_t* wpath) { return readthroughW(wpath, -1); }

readablefile readablefileA(const char* path) { return readthroughA(path, -1); }

void failwritespastlimits() {}

}  // namespace platform
