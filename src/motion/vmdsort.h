// In-place sorts of key records by frame (signed), ascending, one per record kind. All six follow one
// quicksort whose pivot choice decides the order of records with equal frames (the sorts are not
// stable). Each takes (array, first, last) inclusive; last <= first leaves the range alone.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// flags: the channel's flag bytes, moved with their keys; nullptr for a bare key array.
void vmdsortbone(vmdbonekey* keys, std::int32_t first, std::int32_t last, std::uint8_t* flags = nullptr);
void vmdsortmorph(vmdmorphkey* keys, std::int32_t first, std::int32_t last);
void vmdsortcamera(vmdcamerakey* keys, std::int32_t first, std::int32_t last);
void vmdsortlight(vmdlightkey* keys, std::int32_t first, std::int32_t last);
void vmdsortshadow(vmdshadowkey* keys, std::int32_t first, std::int32_t last);
void vmdsortshowik(vmdshowikkey* keys, std::int32_t first, std::int32_t last);

// Sorts the keys of every bone channel (with their flag bytes) and the morph keys of the motion in memory.
void sortchannels();

}  // namespace motion
