// The converted-file writer: reads the input VMD file a second time and writes the converted motion.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// Results: 0 written; -1 AllVmdBones missing or unusable, or a file cannot be opened; 2 illegal header in
// the input, or an input that is not the file the reader read as it was then (another file, another size
// or a later write: nothing is written); 4 write error (also a failed final flush or close).
int vmdmixcopy_org(const char* outpath, const char16_t* woutpath, const char* inpath, const char16_t* winpath,
                   std::uint8_t wide);
int vmdmixcopyA(const char* outpath, const char* inpath);
int vmdmixcopyW(const char16_t* woutpath, const char16_t* winpath);

// Writes key index as one 111-byte bone record (name bytes after the terminator as zeros). 0, or 4 with
// "Cannot write to file at %06X \n" when the WR channel is closed.
int vmdwritekey(const vmdbonekey* keys, std::int32_t index);
// The same with the position written as (kx * x, ky * y, kz * z); the key is not changed.
int vmdwritekeyscaled(const vmdbonekey* keys, std::int32_t index, float kx, float ky, float kz);

}  // namespace motion
