// Run-wide state of the pose correction: the correction rotations derived from the source and target
// model poses (posecnvsetup), the model types and the two models' twist axes. reset() gives what a fresh
// program start has: every record zero.
#pragma once

#include "mathematics/types.h"

#include <cstdint>

namespace posecorrection {

// The 44 corrected limb bones, in table order (the order of the per-bone correctors).
enum bone : int {
    bLeftShoulder, bLeftArm, bLeftElbow, bLeftWrist,
    bRightShoulder, bRightArm, bRightElbow, bRightWrist,
    bLeftThumb0, bLeftThumb1, bLeftThumb2, bLeftIndex1, bLeftIndex2, bLeftIndex3,
    bLeftMiddle1, bLeftMiddle2, bLeftMiddle3, bLeftRing1, bLeftRing2, bLeftRing3,
    bLeftLittle1, bLeftLittle2, bLeftLittle3,
    bRightThumb0, bRightThumb1, bRightThumb2, bRightIndex1, bRightIndex2, bRightIndex3,
    bRightMiddle1, bRightMiddle2, bRightMiddle3, bRightRing1, bRightRing2, bRightRing3,
    bRightLittle1, bRightLittle2, bRightLittle3,
    bLeftUpperLeg, bLeftLowerLeg, bLeftFoot, bRightUpperLeg, bRightLowerLeg, bRightFoot,
    kBoneCount
};

// The bone channel (motion::channelid) a bone's keys live in.
int bonechannel(int b);

// The correction of one limb bone. A key rotation R of the bone becomes parent * R * conj(own).
struct bonecorrection {
    mathematics::quat own{0.0f, 0.0f, 0.0f, 0.0f};     // source bone direction onto the target's
    mathematics::quat parent{0.0f, 0.0f, 0.0f, 0.0f};  // the chain parent's correction as the correctors apply it
    mathematics::vec3 srcdir;                          // the directions own came from, as last formed (any length)
    mathematics::vec3 trgdir;
};

// Why the last setup left a bone's own correction at the identity although its switch asks for it.
enum uncorrected : std::uint8_t {
    kCorrected = 0,  // derived from the two models' directions (or its switch is off)
    kNoPoseData,     // a pose file lacks the points (or twist axis) the bone's direction comes from
    kUnusable,       // the directions are of zero length, not finite, or point against each other
    kNotForTypes,    // the model types have no such correction (shoulders need two PMX models, thumbs a
                     // PMX or VRM model; a learned VMD-type file serves the arms and elbows only)
    kCannotFollow,   // the arm cannot follow the shoulder P (more keys than a track holds, or too long a
                     // turn); said by its own line
    kThumbStrays,    // the thumb below an inactive thumb 0 strays past twice the admittance (thumb 1
                     // could not follow thumb 0's turns as an arm its shoulder P); said by its own line
};

// The rows of the pose-correction step, one per line it prints: per side (left rows 0-9, right 10-19)
// the shoulder, arm, elbow, wrist, thumb, thumb 0, index, middle, ring and little finger; then per side
// (left 20-22, right 23-25) the upper leg, knee and ankle.
inline constexpr int kPoseRows = 26;

// How the pose-correction step turned a bone's keys.
enum turnedby : std::uint8_t {
    kNotTurned = 0,
    kTurnedPerBone,  // every key by its corrector (and an arm after its shoulder P)
    kTurnedByChain,  // the chain correction of full capture, key index by key index along the chain
};

// Twist-axis slots, in the order of LAT, LHT, RAT, RHT.
enum twistslot : int { kLeftArmAxis, kLeftHandAxis, kRightArmAxis, kRightHandAxis, kTwistSlots };

inline constexpr int kTrunkEntries = 9;  // head, neck, upper body 3, 2, 1, groove, center, lower body, waist

struct PoseState {
    bonecorrection bonecorrtable[kBoneCount];
    mathematics::quat trunk[kTrunkEntries]{};

    // Model types from the Type= lines: 0 or 0xFF, recomputed by every setup.
    std::uint8_t srcpmx = 0, srcvrm = 0, trgpmx = 0, trgvrm = 0;

    // The models' twist axes (w = 0). A slot is meaningful only while its flag says this setup set it
    // (from the pose file's key or, for a VRM model, from its arm angle); otherwise it keeps an old value.
    mathematics::vec3 srctwistaxes[kTwistSlots];
    mathematics::vec3 trgtwistaxes[kTwistSlots];
    std::uint8_t srctwistset[kTwistSlots] = {};
    std::uint8_t trgtwistset[kTwistSlots] = {};

    // The VRM arm angles in radians: source left, right; target left, right.
    float aSL = 0.0f, aSR = 0.0f, aTL = 0.0f, aTR = 0.0f;

    // Thumb 1 formed a direction in the current setup: [side 0 left, 1 right][model 0 source, 1 target].
    // A direction stored by an earlier setup never stands in for a missing one.
    std::uint8_t thumb1formed[2][2] = {};

    // The thumb bones (bit 0 thumb 0, 1 thumb 1, 2 thumb 2) of each side whose source and target
    // directions this setup formed: only those are stored in srcdir and trgdir for this file.
    std::uint8_t thumbformed[2] = {};

    // Per bone, why its correction could not be made (uncorrected); kCorrected when it was.
    std::uint8_t why[kBoneCount] = {};
    // Per row of the step, why a bone it asks for was left uncorrected so that the file ends with 3
    // (kNoPoseData, kUnusable, kCannotFollow, kThumbStrays); kCorrected for a row done, not asked for, or
    // beyond the model types. Cleared by every setup, set by the step.
    std::uint8_t rowwhy[kPoseRows] = {};
    // Per bone, how the current file's pose-correction step turned its keys (turnedby); kNotTurned until
    // it ran.
    std::uint8_t turned[kBoneCount] = {};
    // Per bone, the step's keys of it follow the turns of the bone above it (followturn): the arm its
    // shoulder P's, thumb 1 an inactive thumb 0's. Set by the step.
    std::uint8_t followed[kBoneCount] = {};

    void reset() { *this = PoseState{}; }
};

extern PoseState pose;

}  // namespace posecorrection
