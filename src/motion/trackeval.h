// A bone track as a function of the frame, and key insertion that keeps the motion.
//
// Tracks are passed as in motion/trackops.h and must be sorted by frame with no two keys on one frame.
// Span i runs from key i to key i + 1; the curves of key i + 1 shape it. Rotations are given in w >= 0
// form.
#pragma once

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

// The rotation at offset o frames after key i, into out (one rotation). Inside span i it is the
// Bezier-eased slerp of the span; an offset before key i or past key i + 1 is looked up at its frame
// (before key 0: key 0's rotation). Returns count - 1 when i is the last key (out gets its rotation),
// else 0. An empty track gives the identity.
int calqatframeinblk_org(mathematics::quat* out, const vmdbonekey* keys, std::int32_t count, std::int32_t i,
                         std::int32_t o);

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
// a copy of k0 that the caller made for the new key, takes the value the span has there, and the curves
// of kn (the first part) and of k1 (the second part) are refitted from samples of the old curve. A channel
// that does not change over the span gets the linear curve in both keys and keeps k0's value.
int vmdsplitspan(const vmdbonekey* k0, vmdbonekey* kn, vmdbonekey* k1, std::int64_t s, std::int64_t L);

// Inserts a key at frame t so that the track plays as before: the new key takes the track's value at t
// and the curves of the span it splits are refitted on both sides. Before the first key a rest key is put
// at frame 0 first (identity rotation, zero position, linear curves); after the last key a copy of it is
// appended. The new keys get flag 0; the flags move with their keys. hint (in and out) names the span to
// look in and afterwards the new key. Returns the number of keys added; -2 (with its message) when a key
// is already at t; -3 when t lies at or after the key that follows the hinted one. A full track adds
// nothing. Nothing changes on failure.
int vmdforceinsertkeyframe(int* hint, vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, std::int32_t t);

}  // namespace motion
