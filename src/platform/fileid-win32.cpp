#include "platform/fileid.h"

#include "platform/files-win32.h"

#include <io.h>
#include <string>
#include <windows.h>

namespace platform {

namespace {

LPCWSTR w(const char16_t* p) { return reinterpret_cast<LPCWSTR>(p); }

// A narrow path converted exactly from the ANSI code page; an empty result names no file.
std::u16string fromnarrow(const char* path) {
    std::u16string wide;
    if (path == nullptr || !sys::widefromnarrow(path, wide)) return {};
    return wide;
}

// The volume and the file index name one file, whatever path or link led to it.
struct fileidentity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const fileidentity&) const = default;
};

bool identity(const char16_t* path, fileidentity& id) {
    if (path == nullptr || *path == 0) return false;
    const HANDLE h = CreateFileW(w(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool readonly(const char16_t* path) {
    const DWORD a = *path != 0 ? GetFileAttributesW(w(path)) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0 && (a & FILE_ATTRIBUTE_READONLY) != 0;
}

bool stampof(HANDLE h, filestamp& out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
        return false;
    out.volume = info.dwVolumeSerialNumber;
    out.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    out.written = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                            info.ftLastWriteTime.dwLowDateTime);
    return true;
}

}  // namespace

bool samefileW(const char16_t* a, const char16_t* b) {
    fileidentity ia, ib;
    return identity(a, ia) && identity(b, ib) && ia == ib;
}

bool samefileA(const char* a, const char* b) { return samefileW(fromnarrow(a).c_str(), fromnarrow(b).c_str()); }

bool replacefileW(const char16_t* from, const char16_t* to) {
    return *from != 0 && *to != 0 && !readonly(to) && MoveFileExW(w(from), w(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool replacefileA(const char* from, const char* to) {
    return replacefileW(fromnarrow(from).c_str(), fromnarrow(to).c_str());
}

bool renamenewW(const char16_t* from, const char16_t* to) {
    return *from != 0 && *to != 0 && MoveFileExW(w(from), w(to), 0) != 0;
}

bool renamenewA(const char* from, const char* to) { return renamenewW(fromnarrow(from).c_str(), fromnarrow(to).c_str()); }

newfile createnewW(const char16_t* path) {
    if (path == nullptr || *path == 0) return newfile::failed;
    // The link itself, never where it leads: a link of that name is a name taken.
    const HANDLE h = CreateFileW(w(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        const bool taken = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ||
                           GetFileAttributesW(w(path)) != INVALID_FILE_ATTRIBUTES;  // a folder, say
        return taken ? newfile::exists : newfile::failed;
    }
    CloseHandle(h);
    return newfile::created;
}

newfile createnewA(const char* path) {
    const std::u16string wide = fromnarrow(path);
    return wide.empty() ? newfile::failed : createnewW(wide.c_str());
}

bool deletefileW(const char16_t* path) { return *path != 0 && DeleteFileW(w(path)) != 0; }

bool deletefileA(const char* path) { return deletefileW(fromnarrow(path).c_str()); }

bool pathexistsW(const char16_t* path) { return *path != 0 && GetFileAttributesW(w(path)) != INVALID_FILE_ATTRIBUTES; }

bool pathexistsA(const char* path) { return pathexistsW(fromnarrow(path).c_str()); }

bool filestampof(handle h, filestamp& out) { return h != kInvalidHandle && stampof(LongToHandle(h), out); }

bool filestampof(std::FILE* stream, filestamp& out) {
    if (stream == nullptr) return false;
    const intptr_t os = _get_osfhandle(_fileno(stream));
    return os != -1 && stampof(reinterpret_cast<HANDLE>(os), out);
}

}  // namespace platform
