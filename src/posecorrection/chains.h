// The four limb chains of the pose correction, as indices into the correction table: a side's arm chain
// (shoulder, arm, elbow, wrist and the fifteen finger joints) and its leg chain (upper leg, knee, ankle).
#pragma once

#include "posecorrection/posestate.h"

namespace posecorrection {

inline constexpr int kArmChainBones = 19;
inline constexpr int kLegChainBones = 3;

// Chain index i of a side's arm chain (0 left, 1 right): 0 shoulder, 1 arm, 2 elbow, 3 wrist, 4-6 thumb
// 0-2, 7-9 index, 10-12 middle, 13-15 ring, 16-18 little finger.
inline int armchainbone(int side, int i) {
    if (i < 4) return (side == 0 ? bLeftShoulder : bRightShoulder) + i;
    return (side == 0 ? bLeftThumb0 : bRightThumb0) + (i - 4);
}

// Chain index i of a side's leg chain: 0 upper leg, 1 knee, 2 ankle.
inline int legchainbone(int side, int i) { return (side == 0 ? bLeftUpperLeg : bRightUpperLeg) + i; }

}  // namespace posecorrection
