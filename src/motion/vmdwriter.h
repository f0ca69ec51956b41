// The converted-file writer: reads the input VMD file a second time and writes the converted motion.
#pragma once

#include "motion/distribute.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// What the writer takes besides the motion in memory: how positions are written, the frame range the
// channels were distributed with (their keys in it are written by the channels, the others as they stand
// in AllVmdBones) and the model name.
struct writesetup {
    float scale[3] = {1.0f, 1.0f, 1.0f};  // every position, axis by axis
    float centeroffset[3] = {};           // added to the center's positions after the scale
    framerange range;
    const char* modelname = nullptr;  // written in place of the input's (20 bytes) unless null or empty
};

// Results: 0 written; -1 AllVmdBones missing or unusable, or a file cannot be opened; 2 illegal header in
// the input, or an input that is not the file the reader read as it was then (another file, another size
// or a later write: nothing is written); 3 the file would hold a number that is not finite (a line names
// the bone or section and the frame; bone and morph keys are checked before anything is opened, the
// camera, light and self-shadow records as they are copied, when the output is left unfinished); 4 write
// error (also a failed final flush or close). A motion the reader took from memory is read again from
// those bytes, whatever the input paths.
[[nodiscard]] int vmdmixcopy_org(const char* outpath, const char16_t* woutpath, const char* inpath,
                                 const char16_t* winpath, std::uint8_t wide, const writesetup& su);
[[nodiscard]] int vmdmixcopyA(const char* outpath, const char* inpath, const writesetup& su = {});
[[nodiscard]] int vmdmixcopyW(const char16_t* woutpath, const char16_t* winpath, const writesetup& su = {});

}  // namespace motion
