// Directory search as FindFirstFile/FindNextFile/FindClose answer it on the emulated system.
//
// The pattern is a path whose last piece may hold '*' (any run of characters) and '?' (exactly one);
// both the backslash and the slash separate folders. Names are matched case-insensitively (ASCII,
// Latin-1 and full-width letters), a pattern ending in ".*" also matches a name without that part, and
// "." and ".." are listed first where they match, as the emulated system lists them. Entries come in a
// fixed order: an entry whose name equals the pattern's last piece byte for byte, then the others sorted
// by name.
#pragma once

#include <string>

namespace platform {

struct finddataW {
    std::u16string name;
    bool isdir = false;
};
struct finddataA {
    std::string name;  // Shift-JIS; '?' for a character the code page cannot hold (as a path would)
    bool isdir = false;
};

using findhandle = int;
inline constexpr findhandle kInvalidFind = -1;

// kInvalidFind when nothing matches (or the folder cannot be read).
findhandle findfirstfileW(const char16_t* pattern, finddataW* fd);
findhandle findfirstfileA(const char* pattern, finddataA* fd);  // the pattern in Shift-JIS
// False when no entry is left.
bool findnextfileW(findhandle h, finddataW* fd);
bool findnextfileA(findhandle h, finddataA* fd);
void findclose(findhandle h);

// The wildcard match itself (exposed for tests).
bool wildcardmatch(std::u16string_view name, std::u16string_view pattern);

}  // namespace platform
