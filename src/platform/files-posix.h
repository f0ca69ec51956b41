// What files-posix.cpp gives the emulated system's other files: its paths as the host's. Included only by
// <name>-posix.cpp files.
#pragma once

#include <cstddef>

namespace platform::sys {

// The program's wide and narrow (Shift-JIS) paths as the host's UTF-8 paths, with '/' for '\\'. False
// (and an empty result) for a path that names no file: a lone surrogate, a '?', a byte without a mapping,
// or a path longer than the buffer.
bool widepath_to_host(const char16_t* wpath, char* out, std::size_t outsize);
bool narrowpath_to_host(const char* path, char* out, std::size_t outsize);

}  // namespace platform::sys
