// A bone track as a function of the frame, and key insertion that keeps the motion.
//
// Tracks are passed as in motion/trackops.h and must be sorted by frame with no two keys on one frame.
// Span i runs from key i to key i + 1; the curves of key i + 1 shape it. Rotations are given in w >= 0
// form.
#pragma once

#include "mathematics/bezier.h"
#include "mathematics/types.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// Entries of the driver's per-frame rotation tables (frames 0 to 131071).
inline constexpr std::int32_t kQatTableSize = 131072;

// Two key rotations (w >= 0 form) count as one when the sum of the squared differences of their four
// parts (each square and partial sum a float) is below 1e-9.
bool samekeyrotation(const mathematics::quat& a, const mathematics::quat& b);

// The span index i with t before key i + 1, the search starting at hint when 0 <= hint < count (and again
// at 0 when t lies before the key at the hint); -(count - 1) when t is at or after the last key's frame.
// A track of one key (or none) gives 0.
int vmdsearchframetimeblk(int hint, const vmdbonekey* keys, std::int32_t count, std::int32_t t);

// Fills table[f] with the rotation the track plays at frame f, for f from 0 to the last key's frame;
// entries before the first key hold its rotation. At most capacity entries are written. Returns the
// number written (last frame + 1, or capacity). An empty track gives one identity entry.
int calqattable(mathematics::quat* table, const vmdbonekey* keys, std::int32_t count,
                std::int32_t capacity = kQatTableSize);

// The frame of the last key (0 for an empty track).
std::int32_t vmdlastframe(const vmdbonekey* keys, std::int32_t count);

// The rotation at frame t into out. Returns the span index used, or count - 1 when t is at or after the
// last key's frame. Before the first key: its rotation (result 0). An empty track gives the identity.
int calqatframe(mathematics::quat* out, int hint, const vmdbonekey* keys, std::int32_t count, std::int32_t t);

// Splits the span from key k0 to key k1, L frames long, at s frames (0 < s < L), keeping the motion: kn,
// a copy of k0 that the caller made for the new key, takes the value the span has there, and kn gets the
// first part of each old curve, k1 the second: the old curve cut at the split (de Casteljau), each part
// rescaled to its own span and rounded to bytes. A rotation eased along the one arc from k0 to k1 is
// eased along parts of that same arc, so the halves play what the span played, within the rounding. A
// part whose control points leave its box is refitted from samples of the old curve instead, as many as
// the fitting level takes (its middle below level 2, two samples at level 2, three above). A channel that
// does not change over the span gets the linear curve in both keys and keeps k0's value. The refits poll
// for their abort keys with the poll given (none: they are not interrupted).
void vmdsplitspan(const vmdbonekey* k0, vmdbonekey* kn, vmdbonekey* k1, std::int64_t s, std::int64_t L,
                  int fittinglevel, mathematics::keypoll poll);

// The part from a to b frames (0 <= a < b <= L) of the span from key k0 to key k1 (L frames long) as a
// span of its own, cut as vmdsplitspan cuts: kb, the key that ends the part, gets each curve's part and,
// when b < L, the value the span has at b (kb is then a copy of a key the caller made; with b = L it may be
// k1 itself, which keeps its value). Cutting one span at several frames part by part from the span as it
// was, rather than cutting each second half again, rounds every part's curves once. A channel that does
// not change over the span gets the linear curve and keeps kb's value.
void vmdcutspan(const vmdbonekey* k0, const vmdbonekey* k1, vmdbonekey* kb, std::int64_t a, std::int64_t b,
                std::int64_t L, int fittinglevel, mathematics::keypoll poll);

// Inserts a key at frame t so that the track plays as before: the new key takes the track's value at t
// and the span it splits is cut in two as vmdsplitspan cuts it. Before the first key a rest key is put
// at frame 0 first (identity rotation, zero position, linear curves); after the last key a copy of it is
// appended. The new keys get flag 0; the flags move with their keys. hint (in and out) names the span to
// look in and afterwards the new key. Returns the number of keys added; -2 (with its message) when a key
// is already at t; -3 when t lies at or after the key that follows the hinted one. A full track adds
// nothing. Nothing changes on failure. The fitting level and the key poll are the ones the split's refits
// take.
int vmdforceinsertkeyframe(int* hint, vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, std::int32_t t,
                           int fittinglevel, mathematics::keypoll poll);

}  // namespace motion
