#include "platform/fileid.h"

#include <windows.h>

namespace platform {

namespace {

LPCWSTR w(const char16_t* p) { return reinterpret_cast<LPCWSTR>(p); }

// The volume and the file index name one file, whatever path or link led to it.
struct fileidentity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const fileidentity&) const = default;
};

bool identity(HANDLE h, fileidentity& id) {
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool identityA(const char* path, fileidentity& id) {
    return identity(CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr), id);
}

bool identityW(const char16_t* path, fileidentity& id) {
    return identity(CreateFileW(w(path), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr), id);
}

}  // namespace

bool samefileA(const char* a, const char* b) {
    fileidentity ia, ib;
    return identityA(a, ia) && identityA(b, ib) && ia == ib;
}

bool samefileW(const char16_t* a, const char16_t* b) {
    fileidentity ia, ib;
    return identityW(a, ia) && identityW(b, ib) && ia == ib;
}

bool replacefileA(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }

bool replacefileW(const char16_t* from, const char16_t* to) {
    return MoveFileExW(w(from), w(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool deletefileA(const char* path) { return DeleteFileA(path) != 0; }

bool deletefileW(const char16_t* path) { return DeleteFileW(w(path)) != 0; }

bool pathexistsA(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool pathexistsW(const char16_t* path) { return GetFileAttributesW(w(path)) != INVALID_FILE_ATTRIBUTES; }

bool isdirectoryW(const char16_t* path) {
    const DWORD a = GetFileAttributesW(w(path));
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isdirectoryA(const char* path) {
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
