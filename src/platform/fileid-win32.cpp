#include "platform/fileid.h"

#include "platform/system.h"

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

}  // namespace

bool samefileW(const char16_t* a, const char16_t* b) {
    fileidentity ia, ib;
    return identity(a, ia) && identity(b, ib) && ia == ib;
}

bool samefileA(const char* a, const char* b) { return samefileW(fromnarrow(a).c_str(), fromnarrow(b).c_str()); }

bool replacefileW(const char16_t* from, const char16_t* to) {
    return *from != 0 && *to != 0 && MoveFileExW(w(from), w(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool replacefileA(const char* from, const char* to) {
    return replacefileW(fromnarrow(from).c_str(), fromnarrow(to).c_str());
}

bool deletefileW(const char16_t* path) { return *path != 0 && DeleteFileW(w(path)) != 0; }

bool deletefileA(const char* path) { return deletefileW(fromnarrow(path).c_str()); }

bool pathexistsW(const char16_t* path) { return *path != 0 && GetFileAttributesW(w(path)) != INVALID_FILE_ATTRIBUTES; }

bool pathexistsA(const char* path) { return pathexistsW(fromnarrow(path).c_str()); }

bool isdirectoryW(const char16_t* path) {
    const DWORD a = *path != 0 ? GetFileAttributesW(w(path)) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isdirectoryA(const char* path) { return isdirectoryW(fromnarrow(path).c_str()); }

}  // namespace platform
