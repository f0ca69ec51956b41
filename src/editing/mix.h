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
// Tracks are passed as (keys, &count, flags); counts passed by address are updated in place. Angles are
// degrees. The composition order is 0 (the first source is the parent: rotation first * second, position
// first's + second's turned by first's rotation) or 3 (the second is the parent; any value other than 0
// behaves as 3). Every message here is English, on the console.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

using motion::vmdbonekey;

// Results of a refused mix: frames that do not pair up; a track at the key limit (32767) that would need
// another key.
inline constexpr int kMixUnpaired = -1;
inline constexpr int kMixKeyLimit = -2;

// ---- key-frame mixing ----------------------------------------------------------------------------------

// Composes arm and twist key by key into the mix track (a track of its own; it takes the arm track's count,
// and its flag bytes are left to the caller: the keys it gains get 0), refits every span and inserts keys
// into all three tracks until every span is within the admittance (half the relative angle, in degrees,
// and ErrorAdmittancePosition) or one frame long. The exact composition is always sampled from the arm and
// twist tracks as they came in, so the refit of each split source does not feed the next split. Returns
// the number of keys the mix track gained (its final count minus its count on entry), or refuses:
//  - kMixUnpaired when the arm and twist tracks do not hold keys on the same frames, index by index: it
//    prints why, nothing changed;
//  - kMixKeyLimit when a span strays and the tracks are full, so that the mix could not keep the motion:
//    one line says so, the arm and twist tracks are given back as they came (keys, counts, flags) and the
//    mix track is left without keys.
// A caller that throws the arm and twist tracks away after the mix passes keepsources false: they are then
// left as they came (no key inserted, no curve refitted), and the mix track comes out the same, byte for
// byte.
int vmdmixkeyframescore(vmdbonekey* mixkeys, std::int32_t* mixcount, std::uint8_t* mixflags, vmdbonekey* armkeys,
                        std::int32_t* armcount, std::uint8_t* armflags, vmdbonekey* twkeys, std::int32_t* twcount,
                        std::uint8_t* twflags, float admittance, int order, bool keepsources = true);
// Order 0 and order 3.
int vmdmixkeyframes(vmdbonekey* mixkeys, std::int32_t* mixcount, std::uint8_t* mixflags, vmdbonekey* armkeys,
                    std::int32_t* armcount, std::uint8_t* armflags, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags, float admittance);
int vmdmixkeyframesFWD(vmdbonekey* mixkeys, std::int32_t* mixcount, std::uint8_t* mixflags, vmdbonekey* armkeys,
                       std::int32_t* armcount, std::uint8_t* armflags, vmdbonekey* twkeys, std::int32_t* twcount,
                       std::uint8_t* twflags, float admittance);

// Refits the four curves of mix key d + 1 (span d) from samples of the exact composition. 0 done; -1 done,
// but a position channel overshot its keys and was made linear; -2 refused (unequal counts or a span
// index outside the track), with its message.
int vmdmixbeziertunecore(vmdbonekey* mixkeys, std::int32_t mixcount, const vmdbonekey* armkeys,
                         std::int32_t armcount, const vmdbonekey* twkeys, std::int32_t twcount, std::int32_t d,
                         int order);
int vmdmixbeziertune(vmdbonekey* mixkeys, std::int32_t mixcount, const vmdbonekey* armkeys, std::int32_t armcount,
                     const vmdbonekey* twkeys, std::int32_t twcount, std::int32_t d);
int vmdmixbeziertuneFWD(vmdbonekey* mixkeys, std::int32_t mixcount, const vmdbonekey* armkeys,
                        std::int32_t armcount, const vmdbonekey* twkeys, std::int32_t twcount, std::int32_t d);

// Measures how far mix span d strays from the exact composition: at the frame offset given (0 .. L), or
// at every frame 1 .. L - 1 for offset -1. errang is half the relative angle in degrees; 90 plus the
// distance when a position strays by more than ErrorAdmittancePosition; 100 or more when the exact
// position turns back inside the span (charged to the frame before the turn). errframe is the worst frame
// offset, or the frame midway to the second worst when those lie two or more frames apart. 0 done; -1
// refused with its message (outputs untouched).
int vmdmixerrinblkcore(std::int32_t* errframe, float* errang, const vmdbonekey* mixkeys, std::int32_t mixcount,
                       const vmdbonekey* armkeys, std::int32_t armcount, const vmdbonekey* twkeys,
                       std::int32_t twcount, std::int32_t d, std::int32_t offset, int order);
int vmdmixerrinblk(std::int32_t* errframe, float* errang, const vmdbonekey* mixkeys, std::int32_t mixcount,
                   const vmdbonekey* armkeys, std::int32_t armcount, const vmdbonekey* twkeys, std::int32_t twcount,
                   std::int32_t d, std::int32_t offset);
int vmdmixerrinblkFWD(std::int32_t* errframe, float* errang, const vmdbonekey* mixkeys, std::int32_t mixcount,
                      const vmdbonekey* armkeys, std::int32_t armcount, const vmdbonekey* twkeys,
                      std::int32_t twcount, std::int32_t d, std::int32_t offset);

// Inserts a key at frame t into the three tracks: the arm and twist tracks are split so that their motion
// stays, the mix key is composed from the two new keys and both new mix spans are refitted. *span names
// the span that holds t (a span that starts after t is searched again from the start) and afterwards the
// span used. After the last key the three tracks get a copy of it at t with linear curves. Returns the
// keys added to the arm track (1), or with its message: -2 a key already at t; -3 t outside the span;
// -4 a span of one frame; -5 a track full (nothing changes); -6 unequal counts.
int vmdforcemixinsertkeyframe(std::int32_t* span, vmdbonekey* mixkeys, std::int32_t* mixcount,
                              std::uint8_t* mixflags, vmdbonekey* armkeys, std::int32_t* armcount,
                              std::uint8_t* armflags, vmdbonekey* twkeys, std::int32_t* twcount,
                              std::uint8_t* twflags, float admittance, std::int32_t t, int order);

// ---- bone-track mixing ---------------------------------------------------------------------------------

// Scale factors of one source: position x, y, z and rotation angle (1.0 leaves that part as it is).
struct mixfactors {
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
    float angle = 1.0f;
};

// The whole bone-track mix:
//  - a source without keys, when the other has some, is first given one neutral key (frame 0, zero
//    position, identity rotation) named as its channel is named, else with the other source's bone name,
//    so that the mix is the other source composed with no motion (with keep, the key goes on its work
//    copy and the source stays empty);
//  - "Processing ... (%d) \n" three times (proccnt advanced each time) around the alignment of the two
//    sources to each other, repeated while their frames differ;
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
int vmdmixbonescore(vmdbonekey* dstkeys, std::int32_t* dstcount, std::uint8_t* dstflags, vmdbonekey* src1keys,
                    std::int32_t* src1count, std::uint8_t* src1flags, vmdbonekey* src2keys, std::int32_t* src2count,
                    std::uint8_t* src2flags, const mixfactors& f1, const mixfactors& f2, float admittance, int order,
                    std::uint8_t keep);

// Unit factors, order 0, sources emptied: the destination receives src1 composed with src2, src1 acting as
// the parent.
int vmdmixbones(vmdbonekey* dstkeys, std::int32_t* dstcount, std::uint8_t* dstflags, vmdbonekey* src1keys,
                std::int32_t* src1count, std::uint8_t* src1flags, vmdbonekey* src2keys, std::int32_t* src2count,
                std::uint8_t* src2flags, float admittance);
// The same with src2 acting as the parent (order 3).
int vmdmixbonesFWD(vmdbonekey* dstkeys, std::int32_t* dstcount, std::uint8_t* dstflags, vmdbonekey* src1keys,
                   std::int32_t* src1count, std::uint8_t* src1flags, vmdbonekey* src2keys, std::int32_t* src2count,
                   std::uint8_t* src2flags, float admittance);
// Order 0 with the caller's factors (src1 x, y, z, angle, then src2's); both sources are kept (aligned to
// each other and, when neither is scaled, holding the keys the mixing inserted).
int vmdmixbonesNoRESET(vmdbonekey* dstkeys, std::int32_t* dstcount, std::uint8_t* dstflags, vmdbonekey* src1keys,
                       std::int32_t* src1count, std::uint8_t* src1flags, vmdbonekey* src2keys,
                       std::int32_t* src2count, std::uint8_t* src2flags, float s1x, float s1y, float s1z,
                       float s1angle, float s2x, float s2y, float s2z, float s2angle, float admittance);

}  // namespace editing
