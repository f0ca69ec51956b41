// Interpolation of a two-bone chain: the exact composition of two bones' interpolated motions at any
// point of a span, expressed as progress between the composed transforms at the span's two keys.
#pragma once

#include "mathematics/quaternion.h"
#include "mathematics/types.h"

namespace mathematics {

// Channel order of the progress, t and curve arrays.
inline constexpr int kChanR = 0;
inline constexpr int kChanX = 1;
inline constexpr int kChanY = 2;
inline constexpr int kChanZ = 3;

// The span runs from key d to key d + 1 of both tracks; s is its fraction (0 at key d, 1 at key d + 1).
// The first bone is called the arm bone, the second the twist bone.
//
// One bone over the span: its rotations (w >= 0 form) and positions at both keys and the four curves of
// key d + 1 as arrays indexed R, X, Y, Z.
struct chainbone {
    quat rot0, rot1;
    vec3 pos0, pos1;
    float x1[4], y1[4], x2[4], y2[4];
};

// One bone at s: per channel the eased progress and the curve parameter t used, and its rotation and
// position (fourth float 0).
struct chainbonepoint {
    float prog[4];
    quat rot;
    vec3 pos;
    float t[4];
};

// The chain at s: the composed motion's progress (R, X, Y, Z) between the composed key transforms,
// unclamped; the composed rotation and position; and each bone at s.
struct chainpoint {
    float progress[4];
    quat rot;
    vec3 pos;
    chainbonepoint arm, twist;
};

// What playing one span frame by frame finds again at every frame, handed along from frame to frame: the
// curve parameters found last per bone and channel (negative: none), where the next solves start; each
// bone's rotation arc once formed; and the composed transforms at the span's two keys once formed. They
// change no result, only what it costs. One record serves one span (the same two bones) only.
struct chainhints {
    float arm[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float twist[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    bool armarc = false, twistarc = false;  // the arcs below are formed
    quatarc armrot, twistrot;
    bool keyed = false;  // c0, c1, pd, pd1 hold the span's composed keys
    quat c0, c1;
    vec3 pd, pd1;
};

// order 0 makes the arm bone the parent (arm * twist, arm position + twist position turned by the arm
// rotation); any other value makes the twist bone the parent. hints (when given) start the solves and
// are updated.
chainpoint vmdinterpchain(float s, const chainbone& arm, const chainbone& twist, int order,
                          chainhints* hints = nullptr);

// The chain at s as vmdinterpchain gives it, bit for bit, but for the composed progress, which is not
// formed (left 0): for a caller that reads only the transforms.
chainpoint vmdinterpchainpose(float s, const chainbone& arm, const chainbone& twist, int order,
                              chainhints* hints = nullptr);

}  // namespace mathematics
