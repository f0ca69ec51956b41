// Interpolation of a two-bone chain: the exact composition of two bones' interpolated motions at any
// point of a span, expressed as progress between the composed transforms at the span's two keys.
#pragma once

#include "mathematics/types.h"

namespace mathematics {

// Channel order of the progress, t and curve arrays.
inline constexpr int kChanR = 0;
inline constexpr int kChanX = 1;
inline constexpr int kChanY = 2;
inline constexpr int kChanZ = 3;

// The span runs from key d to key d + 1 of both tracks; s is its fraction (0 at key d, 1 at key d + 1).
// The first bone is called the arm bone, the second the twist bone. Each bone brings its rotations
// (w >= 0 form) and positions at both keys and the four curves of key d + 1 as arrays indexed R, X, Y, Z.
// order 0 makes the arm bone the parent (arm * twist, arm position + twist position turned by the arm
// rotation); any other value makes the twist bone the parent.
//
// Outputs: the composed motion's progress (R, X, Y, Z) between the composed key transforms, unclamped;
// the composed rotation and position at s (x, y, z written); per bone the eased progress, the rotation
// and position (fourth float 0) at s, and the curve parameter t used for each channel. Returns 0.
int vmdinterpchain(float progress[4], quat& crot, vec3& cpos,
                   float armprog[4], quat& armrot, vec3& armpos, float armt[4],
                   float twprog[4], quat& twrot, vec3& twpos, float twt[4],
                   float s,
                   const quat& armrot0, const quat& armrot1, const vec3& armpos0, const vec3& armpos1,
                   const float ax1[4], const float ay1[4], const float ax2[4], const float ay2[4],
                   const quat& twrot0, const quat& twrot1, const vec3& twpos0, const vec3& twpos1,
                   const float tx1[4], const float ty1[4], const float tx2[4], const float ty2[4],
                   int order);

}  // namespace mathematics
