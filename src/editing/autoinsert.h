// Automatic key insertion before the twist separation.
//
// Once the twist of a track moves to its own bone, the twist and the rest of the rotation (the swing)
// are interpolated separately. Between two keys that looks like the input only while both progress
// together and the twist changes by less than half a turn. The insertion walks the spans of one rotation
// track, splits both end keys and the span's middle with the arm twist split (whole twist), measures how
// far the separately interpolated middle strays and how large the twist and swing steps are, and puts a
// key where a criterion fails, at the frame where twist and swing are nearest half-way; the new key
// carries the track's value there and the curves of both halves are refitted, so the motion stays.
//
// A track is a motion::trackref in frame order. The entries return the number of keys they added (a rest
// key at frame 0 included when the first key lies later), never negative; the track never passes 32767
// keys (a full track ends the insertion there, keeping what was added, and says so in the result). An
// empty track is left alone. The admittance is in degrees (the driver passes ErrorAdmittance); the twist
// axes are quats whose x, y, z give the direction. The table entries give the reference rotation of the
// elbow entries per frame (the upper arm's rotation at frames 0 .. last index; later frames use the last
// entry).
//
// The arm modes' tracking state moves on as the twist separation will move it over the finished track
// (once per key, in frame order), so that the twist measured at a key is the one the separation writes.
// In the arm modes (0xEC, 0xEF) a span that passes the criteria is also refitted as the separation will
// refit it, and its twist and swing are played together at every frame against the track as it came into
// the call; where they stray by more than the admittance, the span is split at the worst frame and tried
// again, until it holds or is one frame long (the unlimited arm's entries try the spans with the
// caller's offset, the hinge angle, which the separation takes as its offset there). The entries with a
// side take the tracks to measure against when the track came from a mix (`handed`, see sepspan.h).
// The largest measures of the spans go to the result, for the driver to keep as the run's maxima.
#pragma once

#include "editing/splitselect.h"
#include "mathematics/types.h"
#include "motion/trackref.h"

#include <cstdint>

namespace editing {

// What the insertion takes besides the track (mode 0xFF, 0, 0xEC or 0xEF): the splits' setup and the
// criteria.
struct insertsetup : twistsetup {
    float TwistAngleStepAdmittance = 140.0f;  // degrees
    float SumAngleRatioAdmittance = 5.5f;
    float SumAngleStepAdmittance = 90.0f;  // degrees
};

// What an insertion found besides the keys it added.
struct insertresult {
    bool full = false;   // the track filled up before every span held
    float maxTA = 0.0f;  // the largest twist step measured
    float maxSR = 0.0f;  // the largest sum ratio
    float maxSA = 0.0f;  // the largest sum or step angle
};

// The core, in the setup's mode on its side. out (when given) gets what was found.
int vmdautoinskeyframecore(const motion::trackref& t, const insertsetup& s, insertresult* out = nullptr);

// The entries: each fixes the mode and side, and what it does not take from the setup.
enum class autoinsert : std::uint8_t {
    vmdautoinskeyframe,     // the lower body: 0xFF about the vertical axis; no offset, no table
    vmdautoinskeyframe00,   // upper arm and forearm: the exact twist about the axis; no offset, no table
    vmdautoinskeyframeEC,   // elbows: 0xEC about the upper arm's axis, no side; no offset, no table
    vmdautoinskeyframeECL,  // 0xEC on the left and the right, with the offset and the upper arm's table
    vmdautoinskeyframeECR,
    vmdautoinskeyframeEFL,  // the sleeve mode: 0xEF, the forearm's axis as the second axis, offset, table
    vmdautoinskeyframeEFR,
    vmdautoinskeyframeECNL,  // the unlimited arm: 0xEC with a side and no table, split without the offset
    vmdautoinskeyframeECNR,  // (the check of its spans takes it: the separation splits with it)
};
// Every entry but the two sleeve entries takes axis as the second axis too.
int vmdautoinskeyframe(autoinsert entry, const motion::trackref& t, const insertsetup& s, insertresult* out = nullptr);

}  // namespace editing
