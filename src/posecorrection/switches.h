// The per-bone pose-correction switches of one side, and the thumb-0 rules that the setup, the per-bone
// step and the chain correction share.
#pragma once

#include "mathematics/types.h"

#include <cstdint>

namespace posecorrection {

struct sideswitches {
    std::uint8_t shoulder, arm, elbow, wrist;
    std::uint8_t thumbzero;  // the thumb-0 correction switch
    std::uint8_t thumb;      // thumb joints 0-2 (the finger switch)
    std::uint8_t finger[4];  // index, middle, ring, little
    std::uint8_t upperleg, lowerleg, foot;
    float addrot[3];  // the added thumb-0 rotation about x, y, z in degrees

    // One of the added thumb-0 rotations is set (any value but exactly 0.0).
    bool addrotset() const { return addrot[0] != 0.0f || addrot[1] != 0.0f || addrot[2] != 0.0f; }
};

// The switches of side 0 (left) or 1 (right) as the options hold them now.
sideswitches switchesof(int side);

// Thumb 0 of a side takes part in the correction: its switch is on or an added rotation is set. An
// inactive thumb 0 keeps its own rotation and only follows the corrected wrist; thumb 1 takes the wrist's
// correction only when thumb 0 has no keys to carry it.
bool thumbzeroactive(int side);

// The parent correction the keys of bone b take (the setup's parent of the bone), except for thumb 1
// after an inactive thumb 0 that holds keys: thumb 0 carries the wrist's correction there, so thumb 1
// takes thumb 0's own correction (the identity) and the wrist's correction reaches the thumb once.
mathematics::quat keyparent(int b);

}  // namespace posecorrection
