// The corrected arm under a turning shoulder P.
#pragma once

#include "motion/vmdtypes.h"
#include "posecorrection/switches.h"

#include <cstdint>

namespace posecorrection {

// In the model the arm hangs from the shoulder through the shoulder C, which undoes the shoulder P's turn:
// the arm's world turn is SP Sh conj(SP) A. The corrected shoulder Sh conj(M) (M the arm's parent
// correction) and arm M A conj(own) keep the arm's direction only while the shoulder P stands still at
// the identity; in general the arm must take SP M conj(SP) in place of M, so every arm key of side 0
// (left) or 1 (right) gets D = SP M conj(SP) conj(M) in front of it, with the shoulder P of its own frame.
// D is constant over an arm span in which the shoulder P does not turn. Where it turns, the arm plays the
// compensated rotation through keys at its own frames and as few more as hold it within the setup's
// admittance (half the angle, in degrees) at every frame, each span's rotation curve fitted to it.
// kFollowed; else the arm is left as it was: kTooManyKeysToFollow when that would take more keys than a
// track holds, kTooLong when the shoulder P turns over more than kFollowFramesMax frames in all.
enum followresult : int { kFollowed, kTooManyKeysToFollow, kTooLong };
inline constexpr std::int64_t kFollowFramesMax = 1 << 20;
[[nodiscard]] int followshoulderp(int side, const correctionsetup& su);
// The same for another track of the side's arm (its keys as corrected), under the side's shoulder P.
[[nodiscard]] int followshoulderp(int side, motion::vmdbonetrack& arm, const correctionsetup& su);

}  // namespace posecorrection
