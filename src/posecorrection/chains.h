// The four limb chains of the pose correction, as indices into the correction table: a side's arm chain
// (shoulder, arm, elbow, wrist and the fifteen finger joints) and its leg chain (upper leg, knee, ankle).
#pragma once

#include "posecorrection/posestate.h"

#include <initializer_list>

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

// The bone a bone hangs from in its chain: the wrist for thumb 0 and the first joint of every finger, the
// bone before it otherwise; -1 for the shoulders and upper legs, which hang from the trunk.
inline int chainparent(int b) {
    for (const int side : {0, 1}) {
        const int shoulder = side == 0 ? bLeftShoulder : bRightShoulder;
        const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
        const int upperleg = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
        if (b == shoulder || b == upperleg) return -1;
        if ((b > shoulder && b <= shoulder + 3) || (b > upperleg && b <= upperleg + 2)) return b - 1;
        if (b >= thumb0 && b < thumb0 + 15) {
            const int joint = (b - thumb0) % 3;  // thumb 0-2 and each finger's joints 1-3 run in threes
            return joint == 0 ? shoulder + 3 : b - 1;
        }
    }
    return -1;
}

}  // namespace posecorrection
