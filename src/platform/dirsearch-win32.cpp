#include "platform/dirsearch.h"

#include "platform/system.h"

#include <windows.h>

namespace platform {

// FindFirstFileW and FindNextFileW, in the order the system gives.
bool sys::findentries(const std::u16string& pattern, std::vector<direntry>& out) {
    WIN32_FIND_DATAW fd;
    const HANDLE h = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.c_str()), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    do {
        out.push_back({std::u16string(reinterpret_cast<const char16_t*>(fd.cFileName)),
                       (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return true;
}

}  // namespace platform
