// Quaternion and vector primitives.
//
// Free functions: they read no setting and print nothing. None keeps state but the slerp, which keeps
// the arcs it turned along lately in the memo (memo.h), changing no result. Results go to
// out-parameters, but for those of the angle functions and of the functions that return a quat or vec3.
// Inputs are taken to be unit quaternions; nothing here normalises a quaternion. Angles are radians.
//
// The w >= 0 form: a quaternion whose w is below 0 has all four components negated (w = 0 and w = -0.0
// stay as they are). q and -q are the same rotation. quatmulw and every function that says so return
// their result in this form; quatmul keeps the sign the product gives.
//
// Products and sums are formed in xfloat and every stored component is rounded to float32.
#pragma once

#include "mathematics/types.h"

namespace mathematics {

// out = p * q (Hamilton product). out may be p or q.
void quatmul(quat& out, const quat& p, const quat& q);
// out = p * q in w >= 0 form. out may be p or q.
void quatmulw(quat& out, const quat& p, const quat& q);
// out = u x v, fourth float 0. out may be u or v.
void veccross(vec3& out, const vec3& u, const vec3& v);
// The shortest-arc rotation taking unit direction u onto unit direction v. Directions closer than 1e-6
// in the cross product give no turn: (0, 0, 0, 1) when they agree, (0, 0, 0, -1) when they are opposite.
void quatfromvecs(quat& out, const vec3& u, const vec3& v);
// Splits rot into its twist about axis (x, y, z; its length need not be 1) and the remaining swing, both
// in w >= 0 form. order != 0: rot = twist * swing; order == 0: rot = swing * twist. An axis of zero or
// non-finite length gives the identity twist and rot (w >= 0 form) as the swing.
void quattwistsplit(quat& swing, quat& twist, const quat& rot, const vec3& axis, unsigned char order);
// quattwistsplit about (0, 1, 0) with rot = twist * swing.
void quattwistsplity(quat& swing, quat& twist, const quat& rot);
// The rotation the fraction f of the way from q1 to q2 along the shorter arc, w >= 0 form. f is not
// clamped. When q1 and q2 are the same rotation the result is q1 (w >= 0 form).
void quatslerp(quat& out, float f, const quat& q1, const quat& q2);
// The arc a slerp from q1 to q2 turns along: q1 in w >= 0 form, the unit axis of the turn from it to q2
// and half its angle; still: the two are the same rotation (no axis). Formed once, it serves every fraction.
struct quatarc {
    quat a;
    xfloat ux = 0.0, uy = 0.0, uz = 0.0, half = 0.0;
    bool still = true;
};
quatarc quatarcof(const quat& q1, const quat& q2);
// quatslerp along an arc formed by quatarcof(q1, q2): the rotation quatslerp(out, f, q1, q2) gives.
void quatslerpalong(quat& out, float f, const quatarc& arc);
// Angle of the vector (x, y) in (-pi, pi]; note the argument order (x first). (0, 0) gives 0.
float atan2xy(float x, float y);
// Rotation angle of q in [-pi, pi], negative when its axis points against the reference's axis.
float quatsignedang(const quat& q, const quat& reference);
// Angle in [0, pi] of the relative rotation between a and b.
float quatangdiff(const quat& a, const quat& b);
// out = the fraction at which q lies between a and b (0 at a, 1 at b); 0 when q is at both.
void quatratio(float& out, const quat& q, const quat& a, const quat& b);
// Composition of two rotation-plus-position transforms. order 0: (q1, p1) is the parent; otherwise
// (q2, p2) is. Only x, y, z of outpos are written. The outputs must not be the inputs.
void posecompose(quat& outrot, vec3& outpos, const quat& q1, const vec3& p1, const quat& q2, const vec3& p2, int order);

// The vector v rotated by q: the x, y, z of q * ((v, 0) * conj(q)), both products plain.
vec3 quatrotate(const quat& q, const vec3& v);
// q in w >= 0 form.
quat quatwpos(const quat& q);
// (-x, -y, -z, w).
quat quatconj(const quat& q);

// Normalises x, y, z in place; a record whose squared length is below 1e-12 is left as it is. The fourth
// float is not touched.
void vecnormalize(vec3& v);
void veccopy(vec3& dst, const vec3& src);
// out = a - b in x, y, z, fourth float 0. out may be a or b.
void vecsub(vec3& out, const vec3& a, const vec3& b);

// A point held as three floats (a key's position) in a vec3 record.
inline vec3 vecfrom(const float* p) { return vec3{p[0], p[1], p[2], 0.0f}; }

}  // namespace mathematics
