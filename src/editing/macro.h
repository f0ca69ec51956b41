// The macro language of macro.ini: one command a line that copies, deletes, renames or inserts bone and
// morph keys, or changes morph values, run on AllVmdBones and AllVmdMorphs after a motion was read into
// memory and before its bone keys are distributed into the channels (professional edition only).
//
//   // comment
//   copy b NAME b NEW [from N [to M]]        copy m NAME m NEW [from N [to M]]
//   del b NAME [from N [to M]]               del m NAME [from N [to M]]
//   ren b NAME b NEW [from N [to M]]         ren m NAME m NEW [from N [to M]]
//   inskey b NAME = <x y z> (x y z w) [x1 y1 x2 y2] [R x1 y1 x2 y2] [to F]
//   inskey m NAME = VALUE [to F]
//   m NAME OP VALUE [from N [to M]]          OP: = _= ~= *= /= += -=
//
// Names are bare (up to a blank) or in double quotes; scripts are UTF-8 or Shift-JIS. Only a comment may
// follow a complete command. The interpreter echoes every command and reports its result on the console.
// A command that is not well formed, names no key, would pass the stores' capacity or would leave a value
// that is not finite changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace editing {

enum class macroencoding : std::uint8_t { sjis, utf8 };

// Runs the script at a narrow path (wide == 0) or at a wide path. -1 when the file cannot be opened,
// else 0, whatever its lines found.
[[nodiscard]] int macrorun(const char* path, const char16_t* wpath, std::uint8_t wide);
[[nodiscard]] int macrorunA(const char* path);
[[nodiscard]] int macrorunW(const char16_t* wpath);

// Runs a script held in memory, taken in the given encoding (tests and fuzzing). 0 (-1 for no bytes
// with a length).
[[nodiscard]] int macrorunmem(const void* data, std::size_t len, macroencoding enc);

// The number of slots of the morph store: morph keys after copy or inskey stay below it.
std::int32_t macromorphcapacity();

}  // namespace editing
