#include "posecorrection/chainsync.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "motion/motionstate.h"
#include "motion/trackref.h"
#include "platform/console.h"
#include "posecorrection/chains.h"

#include <cstdint>

namespace posecorrection {

namespace {

// One alignment: the target chain index takes every frame of the reference chain index.
struct alignment {
    int target;
    int reference;
    bool progress;  // a progress line goes before it on the first pass
};

// Down the arm into every finger, then from every finger tip back into the shoulder.
const alignment kArmAlignments[] = {
    {1, 0, true},   {2, 1, false},  {3, 2, false},  {4, 3, true},   {5, 4, false},  {6, 5, false},
    {7, 3, true},   {8, 7, false},  {9, 8, false},  {10, 3, true},  {11, 10, false}, {12, 11, false},
    {13, 3, true},  {14, 13, false}, {15, 14, false}, {16, 3, true},  {17, 16, false}, {18, 17, false},
    {0, 6, true},   {0, 9, false},  {0, 12, false}, {0, 15, false}, {0, 18, false},
};

const alignment kLegAlignments[] = {{1, 0, false}, {2, 1, false}, {0, 2, false}};

template <std::size_t N>
void synclimb(const alignment (&rows)[N], int side, int (*chainbone)(int, int), const correctionsetup& su) {
    for (int pass = 1;; ++pass) {
        std::int64_t inserted = 0;
        for (const alignment& a : rows) {
            if (pass == 1 && a.progress && su.progress != nullptr) foundation::progressline(*su.progress);
            const motion::trackref t = motion::refof(motion::channel(bonechannel(chainbone(side, a.target))));
            const motion::trackref r = motion::refof(motion::channel(bonechannel(chainbone(side, a.reference))));
            const std::int32_t before = *t.count;
            motion::aligntrack(t, r.keys, *r.count, su.fittinglevel, su.poll);
            inserted += *t.count - before;
        }
        if (inserted == 0) return;
    }
}

}  // namespace

void vmdinsertvacantkeysLeftArm(const correctionsetup& su) { synclimb(kArmAlignments, 0, armchainbone, su); }
void vmdinsertvacantkeysRightArm(const correctionsetup& su) { synclimb(kArmAlignments, 1, armchainbone, su); }
void vmdinsertvacantkeysLeftLeg(const correctionsetup& su) { synclimb(kLegAlignments, 0, legchainbone, su); }
void vmdinsertvacantkeysRightLeg(const correctionsetup& su) { synclimb(kLegAlignments, 1, legchainbone, su); }

void vmdinsertvacantkeysAllSyetem(const correctionsetup& su) {
    vmdinsertvacantkeysLeftArm(su);
    vmdinsertvacantkeysLeftLeg(su);
    vmdinsertvacantkeysRightArm(su);
    vmdinsertvacantkeysRightLeg(su);
}

}  // namespace posecorrection
