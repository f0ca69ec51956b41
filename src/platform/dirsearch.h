// Directory search: FindFirstFileW/A, FindNextFileW/A, FindClose.
//
// The pattern is a path whose last piece may hold '*' (any run of characters) and '?' (exactly one);
// both the backslash and the slash separate folders. On Windows the system matches and orders the
// entries. The emulated system matches names case-insensitively (ASCII, Latin-1 and full-width letters),
// a pattern ending in ".*" also matches a name without that part, and "." and ".." are listed first
// where they match; then come an entry whose name equals the pattern's last piece byte for byte and the
// others sorted by name.
#pragma once

#include <string>

namespace platform {

struct finddataW {
    std::u16string name;
    bool isdir = false;
};
struct finddataA {
    std::string name;  // the narrow code page; '?' for a character it cannot hold (as a path would)
    bool isdir = false;
};

using findhandle = int;
inline constexpr findhandle kInvalidFind = -1;

// kInvalidFind when nothing matches (or the folder cannot be read).
findhandle findfirstfileW(const char16_t* pattern, finddataW* fd);
findhandle findfirstfileA(const char* pattern, finddataA* fd);  // the pattern in the narrow code page
// False when no entry is left.
bool findnextfileW(findhandle h, finddataW* fd);
bool findnextfileA(findhandle h, finddataA* fd);
void findclose(findhandle h);

// The emulated system's wildcard match (exposed for tests).
bool wildcardmatch(std::u16string_view name, std::u16string_view pattern);

}  // namespace platform
