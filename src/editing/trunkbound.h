// The bound the trunk and the feet are held to once the folds are done.
//
// Each fold refits curves within the admittance on its own, and several folds on one chain of bones add
// their errors up; a fold that changes a bone also moves the bones that ride on it. So after the folds a
// chain end (upper body 3, the head, the lower body, an upper leg, a leg IK) is played at every frame
// against the chain as it came to them, as a model plays it: each bone's pose composed under its
// parent's, at its rest point relative to the parent's. Where the chain end strays further than the
// bound, one bone of the chain, its free bone, gets a key that makes the chain end play the chain as it
// came at that frame; the curves of the spans on both sides are refitted to it, and they are played
// again, until the chain end holds or its spans are one frame long. A span that holds is left as it is,
// key and curve. This is the arm bound's way (armbound.h) for a chain of any length whose free bone may
// also take positions.
//
// A chain end is held by its turn (the whole angle to the chain as it came) and, where the free bone
// takes positions, by the place of its origin too, and by the place of a bone that rides on it (the toe IK
// on the leg IK), which a turn of the end moves by more the further it stands from it.
#pragma once

#include "editing/framebudget.h"
#include "mathematics/bezier.h"
#include "mathematics/types.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

// One bone of a chain, the chain's root first.
struct chainlink {
    motion::trackref out;      // as the steps left it (the free bone's is edited in place; new keys get flag 0)
    motion::keyrange ref;      // as it came
    mathematics::vec3 rest{};  // its rest point relative to its parent's (the root's: relative to the origin)
    // An earlier bone of the chain whose turn this one takes back (a cancel bone, without keys of its own:
    // its tracks are not read), or -1. It must not be the free bone.
    int cancels = -1;
};

struct trunkboundsetup {
    float bound = 3.0f;          // the largest whole angle the chain end may stray by, degrees
    float posbound = 0.0f;       // how far its origin may stray (model units); 0: the place is not held
    const char* name = nullptr;  // the name of the keys a free bone without keys gets
    int fittinglevel = 3;        // how the curves of the spans on both sides of a new key are fitted
    std::int64_t measurebudget = kMeasureBudget;  // frames the pass measures at most
    mathematics::keypoll poll = nullptr;          // the curve fits' key poll (none: never interrupted)
    // The last link rides on the chain end (the link before it), read as any bone: where the place is
    // held, its place is held too. It must not be the free bone.
    bool rider = false;
};

struct trunkboundresult {
    std::int32_t added = 0;  // the keys the free bone gained
    bool measured = false;   // some bone of the chain plays otherwise than it came: the chain was measured
    bool held = true;        // false: the chain end strays still
    bool full = false;       // the free bone would have passed 32767 keys
    bool budget = false;     // the frames the pass may measure ran out
    float worst = 0.0f;      // where not held: the worst stray left (1 is the bound) and its frame
    std::int32_t worstframe = 0;
};

// Holds the end of the chain links[0 .. count-1] by keys on links[free] as described above. A chain whose
// bones all play as they came holds as it did: nothing is measured.
[[nodiscard]] trunkboundresult holdtrunkbound(const chainlink* links, int count, int free, const trunkboundsetup& su);

}  // namespace editing
