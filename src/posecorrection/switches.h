// What the pose correction takes besides the model poses and the motion: the per-bone switches of both
// sides, the thumb-0 rules that the setup, the per-bone step and the chain correction share, and the
// settings of the mode, the angles and the keys the correction adds. The driver builds it from the run's
// settings; nothing here reads them.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>
#include <vector>

namespace posecorrection {

// Each side's upper arm as the correction made it before it followed the shoulder P (left, right), and
// whether it followed: the arm the conversion must keep is that arm with the shoulder P's turn taken
// exactly, frame by frame, where its keys hold it only within the admittance.
struct unfollowedarms {
    std::vector<motion::vmdbonekey> keys[2];
    bool followed[2] = {};
};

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

struct correctionsetup {
    bool on = false;           // the correction is asked for: without it the step changes nothing
    bool fullcapture = false;  // chain by chain, key index by key index (full capture)
    sideswitches side[2]{};    // left, right
    // A thumb 0 whose points a PMX or VRM pose lacks takes its direction from the model type's thumb-0
    // angles (about y, then z; degrees).
    bool forcethumbzero = false;
    float pmxthumbzero[2] = {55.6f, 36.5f};
    float vrmthumbzero[2] = {18.7f, 38.2f};
    // The VRM models' arm angles, left and right, in degrees.
    float vrmarmsrc[2] = {30.0f, 30.0f};
    float vrmarmtrg[2] = {30.0f, 30.0f};
    // The admittance (half the angle, degrees) that the arm under a turning shoulder P is held to, that
    // the line of a straying thumb and the chain correction's cross axes measure by; and the fitting level
    // of the curves of the keys the correction adds.
    float admittance = 1.5f;
    int fittinglevel = 3;
    std::int32_t* progress = nullptr;  // the step counter of the progress lines (none: no lines)
    unfollowedarms* keptarms = nullptr;  // where the step keeps the arms before they follow (none: not kept)

    // Thumb 0 of a side takes part in the correction: its switch is on or an added rotation is set. An
    // inactive thumb 0 keeps its own key rotations and turns with the corrected wrist; thumb 1 then takes
    // the wrist's correction.
    bool thumbzeroactive(int s) const { return side[s].thumbzero != 0 || side[s].addrotset(); }
};

}  // namespace posecorrection
