// Mixing of bone tracks: the motion of one bone folded into another.
//
// Key-frame mixing composes two source tracks with the same key frames key by key into a mix track, refits
// the four curves of every mix span from samples of the exact composition and inserts keys into all three
// tracks where a span strays from it by more than an admittance. The two sources are called the arm track
// (first) and the twist track (second) in its messages, whatever bones they hold.
//
// Bone-track mixing is what the driver calls: it gives two tracks the same key frames, optionally scales
// them, mixes them and copies the result into a destination track; then, unless asked to keep them, it
// empties both sources.
//
// Tracks are passed as motion::trackrefs, whose counts are updated in place, and tracks only read as
// motion::keyranges. Angles are degrees. The composition order is 0 (the first source is the parent:
// rotation first * second, position first's + second's turned by first's rotation) or 3 (the second is
// the parent; any value other than 0 behaves as 3). Every message here is English, on the console.
// The admittances, the order, the fitting level, the frames the insertion may measure and the curve fits'
// key poll come in a mixkeysetup.
#pragma once

#include "editing/framebudget.h"
#include "mathematics/bezier.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

// Results of a refused mix: frames that do not pair up; a track at the key limit (32767) that would need
// another key.
inline constexpr int kMixUnpaired = -1;
inline constexpr int kMixKeyLimit = -2;

// ---- key-frame mixing ----------------------------------------------------------------------------------

// How a mix is held to the exact composition and how its curves are fitted.
struct mixkeysetup {
    float admittance = 1.5f;                      // half the relative angle a span may stray by, degrees
    float posadmittance = 0.06f;                  // how far a position may stray (ErrorAdmittancePosition)
    int order = 0;                                // the composition order
    int fittinglevel = 3;                         // how the curves are fitted (Fitting_level)
    std::int64_t measurebudget = kMeasureBudget;  // frames the insertion pass measures at most
    mathematics::keypoll poll = nullptr;          // the curve fits' key poll (none: never interrupted)
};

// Composes arm and twist key by key into the mix track (a track of its own; it takes the arm track's count,
// and its flag bytes are left to the caller: the keys it gains get 0), refits every span and inserts keys
// into all three tracks until every span is within the setup's admittances or one frame long. The exact
// composition is always sampled from the arm and twist tracks as they came in, so the refit of each split
// source does not feed the next split. Returns the number of keys the mix track gained (its final count
// minus its count on entry), or refuses:
//  - kMixUnpaired when the arm and twist tracks do not hold keys on the same frames, index by index: it
//    prints why, nothing changed;
//  - kMixKeyLimit when a span strays and the tracks are full, so that the mix could not keep the motion:
//    one line says so, the arm and twist tracks are given back as they came (keys, counts, flags) and the
//    mix track is left without keys.
// A caller that throws the arm and twist tracks away after the mix passes keepsources false: they are then
// left as they came (no key inserted, no curve refitted), and the mix track comes out the same, byte for
// byte.
// (Its messages name it vmdmixkeyframes and vmdmixkeyframesFWD: order 0 and 3.)
[[nodiscard]] int vmdmixkeyframescore(const motion::trackref& mix, const motion::trackref& arm,
                                      const motion::trackref& tw, const mixkeysetup& s, bool keepsources = true);

// Refits the four curves of mix key d + 1 (span d) from samples of the exact composition. 0 done; -1 done,
// but a position channel overshot its keys and was made linear; -2 refused (unequal counts or a span
// index outside the track), with its message. (Its messages name it vmdmixbeziertune and vmdmixbeziertuneFWD: order 0 and 3.)
[[nodiscard]] int vmdmixbeziertunecore(motion::vmdbonekey* mixkeys, std::int32_t mixcount, motion::keyrange arm,
                                       motion::keyrange tw, std::int32_t d, const mixkeysetup& s);

// Which frames of a mix track are measured: those of span `span` (key span to key span + 1), at the frame
// offset given (0 .. L), or at every frame 1 .. L - 1 for offset -1.
struct mixspanat {
    std::int32_t span = 0;
    std::int32_t offset = -1;
};

// How far a mix span strays from the exact composition, and where.
struct mixspanerror {
    std::int32_t frame = 0;  // errframe: a frame offset in the span
    float angle = 0.0f;      // errang, degrees
};

// Measures how far a mix span strays from the exact composition at the frames `at` names. The angle is
// half the relative angle in degrees; 90 plus the distance when a position strays by more than the setup's
// position admittance; 100 or more when the exact position turns back inside the span (charged to the frame
// before the turn). The frame is the worst frame offset, or the frame midway to the second worst when those
// lie two or more frames apart. 0 done; -1 refused with its message (*worst untouched). (Its messages name
// it vmdmixerrinblk and vmdmixerrinblkFWD: order 0 and 3.)
[[nodiscard]] int vmdmixerrinblkcore(mixspanerror* worst, motion::keyrange mix, motion::keyrange arm,
                                     motion::keyrange tw, mixspanat at, const mixkeysetup& s);

// Inserts a key at frame t into the three tracks: the arm and twist tracks are split so that their motion
// stays, the mix key is composed from the two new keys and both new mix spans are refitted. *span names
// the span that holds t (a span that starts after t is searched again from the start) and afterwards the
// span used. After the last key the three tracks get a copy of it at t with linear curves. Returns the
// keys added to the arm track (1), or with its message: -2 a key already at t; -3 t outside the span;
// -4 a span of one frame; -5 a track full (nothing changes); -6 unequal counts.
[[nodiscard]] int vmdforcemixinsertkeyframe(std::int32_t* span, const motion::trackref& mix,
                                            const motion::trackref& arm, const motion::trackref& tw,
                                            const mixkeysetup& s, std::int32_t t);

// ---- bone-track mixing ---------------------------------------------------------------------------------

// Scale factors of one source: position x, y, z and rotation angle (1.0 leaves that part as it is).
struct mixfactors {
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
    float angle = 1.0f;
};

// What the whole bone-track mix takes besides its tracks: the key-frame mixing's setup, and these.
struct mixsetup : mixkeysetup {
    mixfactors f1, f2;                 // the sources' scale factors
    bool keep = false;                 // the sources are kept (else emptied)
    std::int32_t* progress = nullptr;  // the step counter of the progress lines (none: no lines)
};

// The whole bone-track mix:
//  - a source without keys, when the other has some, is first given one neutral key (frame 0, zero
//    position, identity rotation) named as its channel is named, else with the other source's bone name,
//    so that the mix is the other source composed with no motion (with keep, the key goes on its work
//    copy and the source stays empty);
//  - "Processing ... (%d) \n" three times (the setup's counter advanced each time) around the alignment
//    of the two sources to each other, repeated while their frames differ;
//  - a scaled source (or, with keep, an empty one) goes into the mix as a scaled copy; the sources
//    themselves are never scaled;
//  - the mix (order 0 or 3) is copied into the destination, keys, count and flag bytes (all 0: every key
//    made by the program);
//  - unless keep is set, each source that is not the destination is emptied: count 0, one key left
//    holding its channel's name (or "不使用" for a track that is none of the named channels).
// The destination may be one of the sources. Returns 0. When the sources still hold different frames (a
// track reached the key limit, or duplicate frames that do not pair up), or the mixing needs a key that a
// full track cannot take, the mix is refused: the reason is printed, the result is kMixKeyLimit or
// kMixUnpaired, the destination is left as it was and the sources are given back as they came.
[[nodiscard]] int vmdmixbonescore(const motion::trackref& dst, const motion::trackref& src1,
                                  const motion::trackref& src2, const mixsetup& s);

// The entries the driver calls.
enum class mixbones : std::uint8_t {
    vmdmixbones,         // unit factors, order 0 (src1 the parent), sources emptied
    vmdmixbonesFWD,      // the same with src2 the parent (order 3)
    vmdmixbonesNoRESET,  // order 0 with the caller's factors; both sources kept (aligned to each other and,
                         // when neither is scaled, holding the keys the mixing inserted)
};
// The destination receives src1 composed with src2 by the entry, held, fitted and counted as the setup
// says: the entry fixes the order and whether the sources are kept, and only vmdmixbonesNoRESET takes the
// setup's factors.
[[nodiscard]] int vmdmixbones(mixbones entry, const motion::trackref& dst, const motion::trackref& src1,
                              const motion::trackref& src2, const mixsetup& s);

}  // namespace editing
