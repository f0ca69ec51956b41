// A corrected child bone under a parent that turns: the arm under a turning shoulder P, thumb 1 under an
// inactive thumb 0.
#pragma once

#include "mathematics/quaternion.h"
#include "mathematics/types.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"
#include "posecorrection/switches.h"

#include <cstdint>

namespace posecorrection {

// A child's corrected keys hold a constant correction M in front (c = M R conj(own)), which is right only
// while the bone above it stands at the identity; where that bone turns by S, the child must take
// S M conj(S) in place of M, so it must play D(f) c(f), D = S M conj(S) conj(M), with S the parent's
// rotation at frame f (its conjugate when inverse is set: a parent whose turn the child's correction must
// go through the other way). D is constant over a child span in which the parent does not turn, and goes
// in front of its keys there. Where the parent turns, the child plays D c through keys at its own frames
// and as few more as hold it within the setup's admittance (half the angle, in degrees) at every frame,
// each span's rotation curve fitted to it. The parent's keys must not be the child's track (the child's
// keys move as keys come in). kFollowed (also for an M of the identity, a parent without keys or a child
// without keys); else the child is left as it was: kTooManyKeysToFollow when that would take more keys
// than a track holds, kTooLong when the parent turns over more than kFollowFramesMax frames in all.
// The turn a parent gives its child at a frame: D = S M conj(S) conj(M), S the parent's rotation there, or
// its conjugate (frames asked in increasing order are found fastest).
class parentturn {
public:
    parentturn(motion::keyrange parent, bool inverse, const mathematics::quat& M)
        : parent_(parent), inverse_(inverse), M_(M), conjM_(mathematics::quatconj(M)) {}
    mathematics::quat at(std::int32_t f);

private:
    motion::keyrange parent_;
    bool inverse_;
    mathematics::quat M_, conjM_;
    int hint_ = 0;
};

enum followresult : int { kFollowed, kTooManyKeysToFollow, kTooLong };
inline constexpr std::int64_t kFollowFramesMax = 1 << 20;
[[nodiscard]] int followturn(motion::vmdbonetrack& child, motion::keyrange parent, bool inverse,
                             const mathematics::quat& M, const correctionsetup& su);

// In the model the arm hangs from the shoulder through the shoulder C, which undoes the shoulder P's turn:
// the arm's world turn is SP Sh conj(SP) A. The corrected shoulder Sh conj(M) (M the arm's parent
// correction) and arm M A conj(own) keep the arm's direction only while the shoulder P stands still at
// the identity; in general the arm must take SP M conj(SP) in place of M, so every arm key of side 0
// (left) or 1 (right) gets D = SP M conj(SP) conj(M) in front of it, with the shoulder P of its own frame:
// followturn with the shoulder P as the parent, and its results.
[[nodiscard]] int followshoulderp(int side, const correctionsetup& su);

}  // namespace posecorrection
