// The arm twist split as the key insertion and the twist separation use it: the entry chosen by mode
// and side, the tracking state of one track, and the reference rotation of a frame.
#pragma once

#include "editing/framebudget.h"
#include "mathematics/armtwist.h"
#include "mathematics/bezier.h"
#include "mathematics/types.h"

#include <cstdint>

namespace editing {

// Modes beyond the split's own: the twist about the vertical axis, without ratio or state.
inline constexpr std::int32_t kSplitVertical = 0xFF;

// The six tracking values of one track (all 0 at the start of a call).
using splitstate = mathematics::armtwiststate;

// What selects and feeds the splits of one track.
struct splitsetup {
    std::int32_t mode = 0;
    std::uint8_t side = 0;
    mathematics::quat axis, axis2;
    float ratio = 1.0f;
    float offset = 0.0f;
    const mathematics::quat* table = nullptr;  // reference rotation per frame, entries 0 .. last
    std::int32_t last = 0;
    bool whole = false;  // the entries that take the whole twist (ratio 1.0)
    mathematics::armtwistsettings settings;
    int fittinglevel = 3;                 // how the separated spans' curves are refitted
    mathematics::armtwistaim aim;         // the axes formed (withaim); the splits form their own unless they match
    mathematics::keypoll poll = nullptr;  // the refits' key poll (none: never interrupted)

    // Modes 0xEC and 0xEF estimate the twist from the pose and keep the state.
    bool armmode() const;
    // The arm modes with a side (the ones with a reset list, the networks and the unsure list).
    bool sided() const;
    // The split is an exact twist/swing split (not an estimate).
    bool exact() const;
    // Mode 0 composes the rotation as swing * twist; every other mode as twist * swing.
    bool swingfirst() const { return mode == 0; }
    // The frame lies in the side's PoseEstimationReset list and the networks are on: the state restarts.
    bool resetsat(std::int64_t frame) const;
};

struct sepreference;

// What the key insertion and the twist separation take of one track's splits besides the track (each adds
// its own): the mode and side (the cores'; an entry sets them), the axes, the offset (the elbows: the hinge
// angle), the reference table, the tracks a mixed track is measured against (`handed`, see sepspan.h),
// the admittance in degrees (ErrorAdmittance), the split's settings, the fitting level of the curves
// refitted (Fitting_level), the frames a pass that measures spans may measure and the refits' key poll.
struct twistsetup {
    std::int32_t mode = 0;          // 0xFF (twist about the vertical axis), 0, 3, 0xEC or 0xEF
    std::uint8_t side = 0;          // 12 (left), 3 (right) or 0
    mathematics::quat axis, axis2;  // directions in x, y, z; axis2 read in mode 0xEF only
    float offset = 0.0f;
    const mathematics::quat* table =
        nullptr;  // reference rotation per frame, entries 0 .. lastindex; none: the identity
    std::int32_t lastindex = 0;
    const sepreference* handed = nullptr;
    float admittance = 1.5f;
    mathematics::armtwistsettings twist;
    int fittinglevel = 3;
    std::int64_t measurebudget = kMeasureBudget;
    mathematics::keypoll poll = nullptr;  // none: the refits are never interrupted
};

// The setup with its axes formed, once for all the splits of its track.
splitsetup withaim(splitsetup su);

// The split's entry for a mode and side: 0 twistsep; 0xEC twistseparml, twistseparmr or (no side)
// twistseparm; 0xEF twistsephandl or twistsephandr, without a side twistsepFWD; every other mode
// twistsepFWD.
mathematics::twistsepentry splitentry(std::int32_t mode, std::uint8_t side);

// The rotation of the reference table at a frame: its entry, the index held to 0 .. last; the identity
// without a table.
mathematics::quat splitref(const splitsetup& su, std::int64_t frame);

// Where a rotation is split: the frame whose reference rotation it takes (`index`), the frame the split
// reports (a key's; -1 for a sample between keys) and whether the split moves the state on (not 0).
struct splitat {
    std::int64_t index = 0;
    std::int32_t frame = -1;
    std::uint8_t update = 0;
};

// Splits rot where `at` says with the state through the mode's entry (0xFF: the twist about the vertical
// axis).
mathematics::twistparts splitkey(const splitsetup& su, const mathematics::quat& rot, const splitat& at, splitstate& st);

// Prints the notice for mode 0xEF without a side, which falls back to the twist-first exact split.
void noteunsidedhand(const splitsetup& su);

bool finiterotation(const mathematics::quat& q);

// A part (twist or swing) that does not change over a span: the squared differences of its two ends sum
// below 1e-7.
bool constantpart(const mathematics::quat& a, const mathematics::quat& b);

// How far a sample of a span lies from half-way: (rT - 0.5)^2 + (rS - 0.5)^2 for the twist and swing
// progress, a part that does not change over the span counting as half-way (its progress is only the
// rounding noise of two equal ends).
double halfwaydistance(float rT, float rS, bool twistconstant, bool swingconstant);

}  // namespace editing
