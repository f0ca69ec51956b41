// The converted-file writer: reads the input VMD file a second time and writes the converted motion.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// Results: 0 written; -1 AllVmdBones missing or unusable, or a file cannot be opened; 2 illegal header in
// the input, or an input that is not the file the reader read as it was then (another file, another size
// or a later write: nothing is written); 3 the file would hold a number that is not finite (a line names
// the bone or section and the frame; bone and morph keys are checked before anything is opened, the
// camera, light and self-shadow records as they are copied, when the output is left unfinished); 4 write
// error (also a failed final flush or close). A motion the reader took from memory is read again from
// those bytes, whatever the input paths.
int vmdmixcopy_org(const char* outpath, const char16_t* woutpath, const char* inpath, const char16_t* winpath,
                   std::uint8_t wide);
int vmdmixcopyA(const char* outpath, const char* inpath);
int vmdmixcopyW(const char16_t* woutpath, const char16_t* winpath);

}  // namespace motion
