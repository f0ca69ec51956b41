// The arm twist split: the rotation of one arm key split into a twist about a twist axis and the rest
// (the swing).
//
// Two plain modes split exactly (with an optional share of the twist); two arm modes estimate the twist
// of an upper-arm or elbow key from the pose itself (how far the forearm is folded, in which direction it
// is bent and how far it is turned about the axis), unwrapped against the previous frame's estimates.
// Those estimates and their validities are the caller's tracking state: six floats per track, passed by
// address to every split of that track, frame after frame in increasing frame order, and written back
// only when the update flag is set. Angles are degrees.
//
// Settings read: NeuralNet, Info.displayLevel, Sleeve mode, kSLV and the two PoseEstimationReset lists
// (foundation::opt); unsureoff, the language flags and unsureframes (foundation::run), to which the arm
// modes with a side add a line when the forearm estimate jumps by more than half a turn.
//
// Every function returns 0. swing and twist may be the same records as the inputs.
#pragma once

#include "mathematics/types.h"

#include <cstdint>

namespace mathematics {

// Modes.
inline constexpr std::int32_t kSplitPlain = 0;       // exact split, rot = swing * twist
inline constexpr std::int32_t kSplitPlainFWD = 3;    // exact split, rot = twist * swing
inline constexpr std::int32_t kSplitArm = 0xEC;      // arm estimate, rot = twist * swing
inline constexpr std::int32_t kSplitHand = 0xEF;     // arm estimate and the sleeve angle about a second axis
// Sides.
inline constexpr std::uint8_t kSideNone = 0;
inline constexpr std::uint8_t kSideLeft = 12;
inline constexpr std::uint8_t kSideRight = 3;

// The split itself. axis and axis2 give directions in x, y, z (any length; w is not read); axis2 is read
// in mode 0xEF only. ratio is the share of the twist that goes to the twist output (1.0 all of it);
// offset (arm modes) is subtracted from the arm estimate; ref is the frame's reference rotation (arm
// modes with a side); frame names the key in the unsure list and the network diagnostics.
//
// Bad input never reaches a key: an axis of zero or non-finite length gives the identity twist and rot
// (w >= 0 form) as the swing; a non-finite rot gives the identity twist and rot itself as the swing.
// Neither updates the state.
int armtwistsplit(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& axis2, float ratio,
                  float offset, const quat& ref, float* lastArm, float* valArm, float* lastHand, float* valHand,
                  float* lastSleeve, float* valSleeve, std::uint8_t update, std::int32_t mode, std::uint8_t side,
                  std::int32_t frame);

// The frame lies in the side's PoseEstimationReset list (side 12 the left list, any other the right).
bool inposeresetlist(std::uint8_t side, std::int64_t frame);

// Adds the side's line naming the frame to both copies of the unsure list (side 12 the left arm's line,
// any other the right arm's), unless the list is full or already holds that line. For spans that a
// conversion could not keep within its admittance, listed beside the estimate's jumps.
void addunsureframe(std::uint8_t side, std::int32_t frame);

// The entries with the caller's ratio (the twist separation's). Entries without a sleeve state keep a
// private one; entries without a side use the identity reference, offset 0 and frame 0.
int twistsep(quat& swing, quat& twist, const quat& rot, const quat& axis, float ratio, float* lastArm,
             float* valArm, float* lastHand, float* valHand, std::uint8_t update);
int twistsepFWD(quat& swing, quat& twist, const quat& rot, const quat& axis, float ratio, float* lastArm,
                float* valArm, float* lastHand, float* valHand, std::uint8_t update);
int twistseparm(quat& swing, quat& twist, const quat& rot, const quat& axis, float ratio, float* lastArm,
                float* valArm, float* lastHand, float* valHand, std::uint8_t update);
int twistseparml(quat& swing, quat& twist, const quat& rot, const quat& axis, float ratio, const quat& ref,
                 float* lastArm, float* valArm, float* lastHand, float* valHand, std::uint8_t update, float offset,
                 std::int32_t frame);
int twistseparmr(quat& swing, quat& twist, const quat& rot, const quat& axis, float ratio, const quat& ref,
                 float* lastArm, float* valArm, float* lastHand, float* valHand, std::uint8_t update, float offset,
                 std::int32_t frame);
int twistsephandl(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& axis2, float ratio,
                  const quat& ref, float* lastArm, float* valArm, float* lastHand, float* valHand, float* lastSleeve,
                  float* valSleeve, std::uint8_t update, float offset, std::int32_t frame);
int twistsephandr(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& axis2, float ratio,
                  const quat& ref, float* lastArm, float* valArm, float* lastHand, float* valHand, float* lastSleeve,
                  float* valSleeve, std::uint8_t update, float offset, std::int32_t frame);

// The same with the whole twist (ratio 1.0; the automatic key insertion's).
int twistsep1(quat& swing, quat& twist, const quat& rot, const quat& axis, float* lastArm, float* valArm,
              float* lastHand, float* valHand, std::uint8_t update);
int twistsepFWD1(quat& swing, quat& twist, const quat& rot, const quat& axis, float* lastArm, float* valArm,
                 float* lastHand, float* valHand, std::uint8_t update);
int twistseparm1(quat& swing, quat& twist, const quat& rot, const quat& axis, float* lastArm, float* valArm,
                 float* lastHand, float* valHand, std::uint8_t update);
int twistseparml1(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& ref, float* lastArm,
                  float* valArm, float* lastHand, float* valHand, std::uint8_t update, float offset,
                  std::int32_t frame);
int twistseparmr1(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& ref, float* lastArm,
                  float* valArm, float* lastHand, float* valHand, std::uint8_t update, float offset,
                  std::int32_t frame);
int twistsephandl1(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& axis2, const quat& ref,
                   float* lastArm, float* valArm, float* lastHand, float* valHand, float* lastSleeve,
                   float* valSleeve, std::uint8_t update, float offset, std::int32_t frame);
int twistsephandr1(quat& swing, quat& twist, const quat& rot, const quat& axis, const quat& axis2, const quat& ref,
                   float* lastArm, float* valArm, float* lastHand, float* valHand, float* lastSleeve,
                   float* valSleeve, std::uint8_t update, float offset, std::int32_t frame);

}  // namespace mathematics
