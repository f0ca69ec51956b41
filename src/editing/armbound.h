// The bound every converted arm is held to.
//
// The arm steps (the remix of the twist bones, the twist separation with its key insertion, the elbow
// branch, the wrist's twist handed to the hand twist) each refit curves within the admittance, and their
// errors could add up. So after them the arm as converted is played at every frame against the arm as it
// came to them, joint by joint: the upper arm x arm twist; x elbow x hand twist; x wrist. Where a joint
// strays by more than the bound, its free bone (the upper arm, the elbow, the wrist: never a twist bone)
// gets a key that makes the joint play the arm as it came at that frame, the curves of the spans on both
// sides are refitted to it, and they are played again, until the joint holds or its spans are one frame
// long. A span that holds is left as it is, key and curve: an arm the steps already hold keeps its keys.
// The joints are held one after another, each against the joints above it as they now play, so that
// what one fix leaves is not added to the next.
//
// A joint whose own twist a step moved into a bone below it on purpose (the elbow branch estimates the
// upper arm's twist from the elbow; the wrist's twist goes into the hand twist) keeps only the direction
// of its twist axis; the joint below it then holds the whole rotation.
//
// The arm is played under its parents, the shoulder P and the shoulder, as a model with a shoulder P
// turns it: shoulder P x shoulder x the shoulder P's turn taken back (its cancel bone) x the arm. So where
// a fold moved the shoulder P's turn into the shoulder and the arm, the arm keeps its direction under
// them, and the fold's own refit is held as well.
#pragma once

#include "editing/framebudget.h"
#include "mathematics/bezier.h"
#include "mathematics/types.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

// An arm's bones, parent first.
enum armbone : int { kArmUpper, kArmTwistBone, kArmElbow, kArmHandTwist, kArmWrist, kArmBones };

// The bones of an arm as the conversion leaves them (edited in place) and as they must play.
struct armtracks {
    motion::trackref bone[kArmBones];
    motion::keyrange shoulderp, shoulder;  // read only
};
struct armkeys {
    motion::keyrange bone[kArmBones];
    motion::keyrange shoulderp, shoulder;
    // The correction the arm's parent took (the corrected shoulder's: the pose correction turns the
    // shoulder by its conjugate and the arm by it). Under a turning shoulder P the cancel bone takes back
    // the shoulder P's turn but not this, so the corrected arm must take shoulder P x turn x conj(shoulder
    // P) x conj(turn) in front of it, frame by frame: the reference plays that exactly, the arm's keys
    // being the corrected ones before they followed the shoulder P. The identity where none.
    mathematics::quat turn{0.0f, 0.0f, 0.0f, 1.0f};
};

struct armboundsetup {
    float bound = 3.0f;  // the largest whole angle a joint may stray by, degrees
    int fittinglevel = 3;                         // how the curves of the spans on both sides of a new key are fitted
    std::int64_t measurebudget = kMeasureBudget;  // frames a pass measures at most
    mathematics::keypoll poll = nullptr;          // the curve fits' key poll (none: never interrupted)
    // The joints that keep only the direction of their twist axis (x, y, z of the quat).
    bool upperdirection = false;
    mathematics::quat upperaxis{1.0f, 0.0f, 0.0f, 0.0f};
    bool foredirection = false;
    mathematics::quat foreaxis{1.0f, 0.0f, 0.0f, 0.0f};
    // The name of the keys a free bone without keys gets.
    const char* names[kArmBones] = {};
};

struct armboundresult {
    std::int32_t added[kArmBones] = {};  // the keys each bone gained
    bool held = true;                    // false: a joint strays still
    bool full = false;                   // a bone would have passed 32767 keys
    bool budget = false;                 // the frames a pass may measure ran out
    float worst = 0.0f;                  // where not held: the worst stray left (degrees) and its frame
    std::int32_t worstframe = 0;
};

// Holds the arm `out` (its five tracks, edited in place; new keys get flag 0) to the arm `ref` as
// described above. A bone that cannot take a key it needs (32767 keys) leaves its joint straying there;
// the result says so.
[[nodiscard]] armboundresult holdarmbound(const armtracks& out, const armkeys& ref, const armboundsetup& su);

}  // namespace editing
