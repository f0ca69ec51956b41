// The sorted copy: a VMD file copied with the records of every section in frame order.
#pragma once

#include <cstdint>

namespace motion {

// Results: 0 copied (also when the input ends after or inside a section); -1 the input or the output
// cannot be opened, or memory cannot be had; 1 a show/IK key switches 128 or more IK bones; 2 an illegal
// header or a negative count; 4 a write error (also a failed final flush or close). Records are copied as
// they are, numbers that are not finite too: a line tells how many there were.
std::int32_t vmdsortcopy(const char* outpath, const char16_t* woutpath, const char* inpath,
                         const char16_t* winpath, std::uint8_t wide);
std::int32_t vmdsortcopyA(const char* outpath, const char* inpath);
std::int32_t vmdsortcopyW(const char16_t* woutpath, const char16_t* winpath);

}  // namespace motion
