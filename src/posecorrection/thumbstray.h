// How far a corrected thumb points from where the source's pointed while its thumb 0 is inactive.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>
#include <vector>

namespace posecorrection {

// The worst angle (degrees) and the frame it is met at.
struct straying {
    double degrees = 0.0;
    std::int32_t frame = 0;
};

// An inactive thumb 0 keeps its key rotations (and the two models' rest difference) while thumb 1 takes
// the wrist's correction through thumb 0's turns. Given the side's thumb 0, 1 and 2 keys as they were
// before the correction (source[0..2]) and the channels as corrected, measures at every frame from the
// thumb's first key to its last (at most 131,072 frames, evenly spread over a longer thumb) how far
// thumbs 1 and 2, where they hold keys, point from where the source's bones pointed, below a wrist that
// points where the source's pointed (bones whose directions both pose files gave); the worst of them.
straying thumbstray(int side, const std::vector<motion::vmdbonekey> (&source)[3]);

}  // namespace posecorrection
