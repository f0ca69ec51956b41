// Twist separation: the twist of a rotation track (upper arm, elbow, wrist or lower body) moves into a
// twist track.
//
// Every key rotation of the input track is split into a twist about the twist axis (times the ratio),
// which becomes the rotation of a key of the same frame in the twist track, and the rest (the swing),
// which stays in the input track. Because the twist and the swing of an interpolated rotation are not
// the interpolations of the keys' twists and swings, the rotation curve of every span is refitted twice,
// once for each part, from samples of the exact split of the input's interpolated rotation. The twist
// track is emptied and rebuilt (its old first key's rotation, when that key lies at or after
// conv from Frame, is folded into the new first key); position curves are not touched, twist keys carry
// the positions and position curves of the input keys they were copied from.
//
// Tracks are motion::trackrefs; the input's count is only read. Every entry returns the twist track's
// count minus its count on entry. The arm entries with a side take the hinge angle as offset and the
// upper arm's rotation per frame (entries 0 .. last index; later frames use the last).
// Composition: mode 0 keeps rotation = swing * twist (the twist bone is the child), the other modes
// rotation = twist * swing (the twist bone is the parent).
//
// The arm entries with a side (whose twist is an estimate) play each refitted span at every frame against
// the input, and list a span whose parts stray from it by more than the admittance (half the angle, in
// degrees) in the split's unsure list (when its settings name one), naming its worst frame: a span the key
// insertion could not split until it held, or any such span without it; not a span that ends on a frame of
// the side's reset list. They take the tracks to measure against when the track came from a mix (`handed`,
// see sepspan.h).
#pragma once

#include "editing/splitselect.h"
#include "mathematics/types.h"
#include "motion/trackref.h"

#include <cstdint>

namespace editing {

using mathematics::quat;

// What the separation takes besides its two tracks (mode 0xFF: no ratio; 0, 3, 0xEC or 0xEF): the splits'
// setup (the admittance is what the arm entries with a side hold each span to), the twist keys' name, the
// share of the twist the twist track takes, and conv from Frame.
struct tunesetup : twistsetup {
    const char* name = "";
    float ratio = 1.0f;
    std::int32_t fromframe = 0;  // an old first twist key from this frame on is folded in
};

// The core, in the setup's mode on its side.
int vmdaxistunecore(const motion::trackref& in, const motion::trackref& tw, const tunesetup& s);

// The entries: each fixes the mode and side, and what it does not take from the setup.
enum class axistune : std::uint8_t {
    vmdaxistune,     // the lower body: 0xFF, the whole twist about the vertical axis; no offset, no table
    vmdaxistune00,   // the exact split about the axis, swing-first (mode 0)
    vmdaxistuneFWD,  // and twist-first (mode 3); no offset, no table
    vmdaxistuneEC,   // elbows into the arm twist: 0xEC about the upper arm's axis, no side; no offset or table
    vmdaxistuneECL,  // 0xEC on the left and the right, with the offset and the upper arm's table
    vmdaxistuneECR,
    vmdaxistuneEFL,  // the sleeve mode: 0xEF, the forearm's axis as the second axis, offset, table
    vmdaxistuneEFR,
    vmdaxistuneECNL,  // the unlimited arm: 0xEC with a side and the offset, but no table
    vmdaxistuneECNR,
};
// Every entry but the two sleeve entries takes axis as the second axis too.
int vmdaxistune(axistune entry, const motion::trackref& in, const motion::trackref& tw, const tunesetup& s);

}  // namespace editing
