// The per-bone pose-correction switches of one side, and the thumb-0 rules that the setup, the per-bone
// step and the chain correction share.
#pragma once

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
// inactive thumb 0 keeps its own key rotations and turns with the corrected wrist; thumb 1 then takes the
// wrist's correction.
bool thumbzeroactive(int side);

}  // namespace posecorrection
