// The sorted copy: a VMD file copied with the records of every section in frame order.
#pragma once

#include <cstdint>

namespace motion {

// Results: 0 copied (also when the input ends where a section would begin); -1 the input or the output
// cannot be opened, or memory cannot be had; 1 a show/IK key switches 128 or more IK bones; 2 an illegal
// header, a negative count, or an input that ends anywhere else (inside the header, the model name or a
// count, or before the records a count promises: the reader's rule); 4 a write error (also a failed
// final flush or close). On a failure the output holds what was written before it; the caller drops it.
// Records are copied as they are, numbers that are not finite too: a line tells how many there were.
[[nodiscard]] std::int32_t vmdsortcopy(const char* outpath, const char16_t* woutpath, const char* inpath,
                                       const char16_t* winpath, std::uint8_t wide);
[[nodiscard]] std::int32_t vmdsortcopyA(const char* outpath, const char* inpath);
[[nodiscard]] std::int32_t vmdsortcopyW(const char16_t* woutpath, const char16_t* winpath);

}  // namespace motion
