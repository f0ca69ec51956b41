// One span of the twist separation: how its two parts (twist and swing) are split off the input's
// interpolated rotation, the refit of their curves, and how far the refitted parts, played together,
// stray from a reference track. The separation writes spans with it; the key insertion of the arm modes
// tries each span the way the separation will write it, and splits it where it strays.
#pragma once

#include "editing/splitselect.h"
#include "mathematics/types.h"
#include "motion/curvefit.h"
#include "motion/vmdtypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace editing {

// The split of the separation. Where an exact split hands on a share of the twist (a ratio below 1), the
// whole twist's angle is known only up to a full turn, and its share would jump by half a turn wherever
// the twist passes 180 degrees, turning the arm the wrong way between two keys: the whole angle is taken
// to the turn nearest `near` (degrees; the previous key's angle, or the span's course) before its share
// is taken. `angle` gets the whole angle so taken (0 for a split that takes no share). Shares that need
// no other turn are split as they always were.
struct sharedsplit {
    mathematics::twistparts parts;
    float angle = 0.0f;
};
sharedsplit splitshare(const splitsetup& su, const mathematics::quat& rot, const splitat& at, splitstate& st,
                       const float* near);

// One span j -> j + 1 as the separation samples it: the input's rotation curve and end rotations, the
// split values written into both keys (split0 into key j, split1 into key j + 1) and the state of key j.
struct sepspan {
    const splitsetup& su;
    std::int64_t start;  // frame of key j
    std::int64_t L;
    mathematics::quat rot0, rot1;
    mathematics::beziercurve curve;
    mathematics::twistparts split0, split1;
    float angle0, angle1;  // the whole twist's angles taken at both keys (shares only)
    splitstate scratch;

    // Twist and swing progress of the split input at span fraction a (frame offset k).
    void progress(float a, std::int64_t k, float& rT, float& rS) const;
};

class sepmemo;

// Refits the rotation curves of a span that turns: the twist key's for the twist part, the input key's
// for the swing part. With `quiet` the fits print no detail line. With a memo, a span met before takes
// what its refit gave then (the fits' lines said and their key polls made again as the fits made them).
void refitsepspan(const sepspan& sp, motion::vmdbonekey& twkey, motion::vmdbonekey& inkey, bool quiet = false,
                  sepmemo* memo = nullptr);

// What a separated span is measured against: a track, or, with a parent track, the composition
// parent * track of the two played at the same frame (the elbow branch hands the arm twist to the elbow
// by a mix whose refitted curves may stray by the admittance themselves, so its spans are measured
// against the two tracks it was handed). The hints name the spans the searches start at, so that a pass
// whose frames move forward finds each at once (a frame before a hint is searched from the first key).
// The tracks are in frame order, and stay as they are while a memo of the spans measured against them is
// kept (`memo`, when the holder of the tracks gives one).
struct sepreference {
    const motion::vmdbonekey* keys = nullptr;
    std::int32_t count = 0;
    const motion::vmdbonekey* parent = nullptr;
    std::int32_t parentcount = 0;
    int hint = 0, parenthint = 0;
    sepmemo* memo = nullptr;

    mathematics::quat at(std::int32_t frame);
};

// How far a separated span strays from its reference.
struct sepdeviation {
    std::int64_t offset = 0;    // the worst frame, counted from the span's start
    float error = 0.0f;         // half the angle between the two there, degrees
    std::int64_t measured = 0;  // frames measured
};

// Plays the span's twist (from split0's to split1's on twkey's rotation curve) and swing (the same on
// inkey's) as a player does, at every frame strictly inside the span (evenly spread frames of a long
// one), composes them as the split does and compares them with the reference at the same frame. A span
// the reference's memo holds as measured with the same two curves takes what was found then.
sepdeviation measuresepspan(const sepspan& sp, const motion::vmdbonekey& twkey, const motion::vmdbonekey& inkey,
                            sepreference& ref);

// What the refits and measures of spans against one reference gave, kept for the same span met again: the
// elbow branch's key insertion tries each span the way its separation will write it, against the same
// reference, and the separation then meets most of those spans again. A span is known by the bits of
// all its refit reads: its frames, rotations, curve, split values and state, and of the split's setup
// what a split between keys reads (such a split names no frame and moves no state, so the settings of
// the unsure list and the diagnostics play no part; the reference table by its address, which its holder
// keeps as it is while the memo lives).
class sepmemo {
public:
    // One part's fitted curve and the key polls its fit made (a fit that took a key is not kept).
    struct keptfit {
        bool kept = false;
        mathematics::bezierbytes bytes;
        int polls = 0;
    };
    // The samples a refit fits each part's curve to (the end slopes and up to three points) and which
    // parts do not change over the span.
    struct samples {
        motion::halffit twist{}, swing{};
        bool twistconstant = false, swingconstant = false;
    };
    struct entry {
        bool sampled = false;  // the refit's samples of both parts
        sepmemo::samples samples;
        keptfit twistfit, swingfit;
        bool measured = false;  // the measure, with the two curves it played
        mathematics::beziercurve twistcurve, swingcurve;
        sepdeviation deviation;
        int hint = 0, parenthint = 0;  // the reference's hints after it
    };
    static constexpr std::size_t kKeyWords = 57;
    using key = std::array<std::uint32_t, kKeyWords>;

    // The span's entry (an empty one when it was not met before).
    entry& at(const sepspan& sp);

private:
    struct keyhash {
        std::size_t operator()(const key& k) const;
    };
    std::unordered_map<key, entry, keyhash> entries_;
};

}  // namespace editing
