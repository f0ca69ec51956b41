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
// A track is (keys, &count, flags) in frame order. Every entry returns the number of keys it added (a
// rest key at frame 0 included when the first key lies later), never negative; the track never passes
// 32767 keys (a full track ends the insertion there, keeping what was added, and sets *full where the
// entry takes it). An empty track is left
// alone. The admittance is in degrees (the driver passes ErrorAdmittance); the twist axes are quats whose
// x, y, z give the direction. The table entries give the reference rotation of the elbow entries per
// frame (the upper arm's rotation at frames 0 .. last index; later frames use the last entry).
//
// The arm modes' tracking state moves on as the twist separation will move it over the finished track
// (once per key, in frame order), so that the twist measured at a key is the one the separation writes.
// In the arm modes (0xEC, 0xEF) a span that passes the criteria is also refitted as the separation will
// refit it, and its twist and swing are played together at every frame against the track as it came into
// the call; where they stray by more than the admittance, the span is split at the worst frame and tried
// again, until it holds or is one frame long (the unlimited arm's entries try the spans with the hinge
// angle, ElbowHingeAngle, which the separation takes as its offset there). The entries with a side take
// the tracks to measure against when the track came from a mix (`handed`, see sepspan.h).
// Run-wide maxima of the spans measured go to foundation::run (maxTA, maxSR, maxSA).
#pragma once

#include "mathematics/types.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

using mathematics::quat;
using motion::vmdbonekey;
struct sepreference;

// The core: mode 0xFF (twist about the vertical axis), 0, 0xEC or 0xEF; side 12 (left), 3 (right) or 0.
int vmdautoinskeyframecore(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                           const quat& axis, const quat& axis2, std::int32_t mode, std::uint8_t side, float offset,
                           const quat* table, std::int32_t lastindex);

// The lower body: twist about the vertical axis.
int vmdautoinskeyframe(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags);
// Upper arm and forearm: the exact twist about the axis.
int vmdautoinskeyframe00(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                         const quat& axis, bool* full = nullptr);
// Elbow tracks, the twist estimated about the upper arm's axis: without a side; with a side, the hinge
// angle as offset and the upper arm's table; in the sleeve mode with the forearm's axis as second axis;
// the unlimited arm with a side but neither offset nor table.
int vmdautoinskeyframeEC(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                         const quat& axis);
int vmdautoinskeyframeECL(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                          const quat& axis, float offset, const quat* table, std::int32_t lastindex,
                          const sepreference* handed = nullptr, bool* full = nullptr);
int vmdautoinskeyframeECR(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                          const quat& axis, float offset, const quat* table, std::int32_t lastindex,
                          const sepreference* handed = nullptr, bool* full = nullptr);
int vmdautoinskeyframeEFL(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                          const quat& axis, const quat& axis2, float offset, const quat* table,
                          std::int32_t lastindex, const sepreference* handed = nullptr, bool* full = nullptr);
int vmdautoinskeyframeEFR(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                          const quat& axis, const quat& axis2, float offset, const quat* table,
                          std::int32_t lastindex, const sepreference* handed = nullptr, bool* full = nullptr);
int vmdautoinskeyframeECNL(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                           const quat& axis, const sepreference* handed = nullptr, bool* full = nullptr);
int vmdautoinskeyframeECNR(vmdbonekey* keys, std::int32_t* count, float admittance, std::uint8_t* flags,
                           const quat& axis, const sepreference* handed = nullptr, bool* full = nullptr);

}  // namespace editing
