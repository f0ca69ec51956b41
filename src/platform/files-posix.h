// What files-posix.cpp gives the emulated system's other files: its paths as the host's. Included only by
// <name>-posix.cpp files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::sys {

// The program's wide and narrow (Shift-JIS) paths as the host's paths, with '/' for '\\' (a trail byte
// 0x5C stays). The host names files in UTF-8; a name unpacked from a Japanese archive keeps its Shift-JIS
// bytes, and a path is taken by those bytes when it is an argument given in them (notebytenames), when
// nothing of its UTF-8 name exists and something of the bytes' does, or, for a new file, when it begins
// with such an argument without its extension (its outputs and their temporaries) or only the bytes'
// folder exists. False (and an empty result)
// for a path that names no file: a lone surrogate, a '?', a byte without a mapping (unless the bytes name
// a file), or a path longer than the buffer.
bool widepath_to_host(const char16_t* wpath, char* out, std::size_t outsize);
bool narrowpath_to_host(const char* path, char* out, std::size_t outsize);
// The arguments given as Shift-JIS bytes: each one's path without its extension is held by the host in
// those bytes, and so is every path that begins with it. Replaces what was noted before.
void notebytenames(const std::vector<std::string>& paths);

}  // namespace platform::sys
