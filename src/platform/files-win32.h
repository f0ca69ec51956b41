// What files-win32.cpp gives the Windows system's other files: narrow paths in UTF-16. Included only by
// <name>-win32.cpp files.
#pragma once

#include <string>

namespace platform::sys {

// A narrow path in UTF-16, exactly (false for a byte the ANSI code page does not map, or a lead byte cut
// off at the end).
bool widefromnarrow(const char* narrow, std::u16string& wide);

}  // namespace platform::sys
