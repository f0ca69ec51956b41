#include "mathematics/chain.h"

#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"

#include <algorithm>
#include <cmath>

namespace mathematics {

namespace {

// Curve parameter and eased progress of channel c at s; the search for the parameter starts at hints[c]
// (when given), which takes the parameter found. Without hints the search starts where bezierx2t starts
// one without a hint: its Newton steps settle on the parameter the roots' formulas give, or leave it to
// them, so the parameter is the same whatever the start.
void ease(float& t, float& e, float s, const chainbone& b, int c, float* hints) {
    const float x = 127.0f * s;
    if (hints != nullptr) {
        t = bezierx2t(x, b.x1[c], b.x2[c], hints[c]);
        hints[c] = t;
    } else {
        t = bezierx2t(x, b.x1[c], b.x2[c], -1.0f);
    }
    e = tofloat(bezierval(t, b.y1[c], b.y2[c]) * kInv127);
}

// One bone at s: its rotation and position, and per channel the eased progress and the curve parameter.
// arc: the bone's rotation arc, formed on the first slerp (when given; else the slerp's memo keeps it).
void interpbone(chainbonepoint& out, float s, const chainbone& b, float* hints, quatarc* arc, bool* formed) {
    quat& rot = out.rot;
    float* prog = out.prog;
    float* tt = out.t;
    float d = b.rot1.x - b.rot0.x;
    float sum = d * d;
    d = b.rot1.y - b.rot0.y;
    sum = sum + d * d;
    d = b.rot1.z - b.rot0.z;
    sum = sum + d * d;
    d = b.rot1.w - b.rot0.w;
    sum = sum + d * d;
    if (sum < 1e-9f || s <= 1e-5f) {
        rot = b.rot0;
        prog[kChanR] = tt[kChanR] = s;
    } else if (s >= 0.99999f) {
        rot = b.rot1;
        prog[kChanR] = tt[kChanR] = s;
    } else {
        ease(tt[kChanR], prog[kChanR], s, b, kChanR, hints);
        if (arc == nullptr) {
            quatslerp(rot, prog[kChanR], b.rot0, b.rot1);
        } else {
            if (!*formed) {
                *arc = quatarcof(b.rot0, b.rot1);
                *formed = true;
            }
            quatslerpalong(rot, prog[kChanR], *arc);
        }
    }

    const float p0[3] = {b.pos0.x, b.pos0.y, b.pos0.z};
    const float p1[3] = {b.pos1.x, b.pos1.y, b.pos1.z};
    float p[3];
    for (int a = 0; a < 3; ++a) {
        const int c = kChanX + a;
        if (std::fabs(p1[a] - p0[a]) < 1e-9f || s <= 1e-5f) {
            p[a] = p0[a];
            prog[c] = tt[c] = s;
        } else if (s >= 0.99999f) {
            p[a] = p1[a];
            prog[c] = tt[c] = s;
        } else {
            float e;
            ease(tt[c], e, s, b, c, hints);
            prog[c] = e;
            p[a] = tofloat(static_cast<xfloat>(p1[a]) * e + (1.0 - e) * p0[a]);
        }
    }
    out.pos = vec3{p[0], p[1], p[2], 0.0f};
}

bool isidentity(const quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

bool iszero(const vec3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

vec3 addvec(const vec3& a, const vec3& b) { return vec3{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }

// The chain at s; the composed progress only when asked for (else 0).
chainpoint chainat(float s, const chainbone& arm, const chainbone& tw, int order, chainhints* hints, bool progressed) {
    chainpoint out;
    if (hints != nullptr) {
        interpbone(out.arm, s, arm, hints->arm, &hints->armrot, &hints->armarc);
        interpbone(out.twist, s, tw, hints->twist, &hints->twistrot, &hints->twistarc);
    } else {
        interpbone(out.arm, s, arm, nullptr, nullptr, nullptr);
        interpbone(out.twist, s, tw, nullptr, nullptr, nullptr);
    }
    const quat& ar = out.arm.rot;
    const quat& tr = out.twist.rot;
    const vec3& ap = out.arm.pos;
    const vec3& tp = out.twist.pos;
    float* progress = out.progress;

    // Composed rotations at key d, at s and at key d + 1, in the chain order (those at the keys handed
    // along when the span's frames are played in turn, and formed only for the progress).
    const bool keys = progressed && !(hints != nullptr && hints->keyed);
    quat c0, c, c1;
    if (order == 0) {
        if (keys) quatmulw(c0, arm.rot0, tw.rot0);
        quatmulw(c, ar, tr);
        if (keys) quatmulw(c1, arm.rot1, tw.rot1);
    } else {
        if (keys) quatmulw(c0, tw.rot0, arm.rot0);
        quatmulw(c, tr, ar);
        if (keys) quatmulw(c1, tw.rot1, arm.rot1);
    }

    // Composed positions: the parent's position plus the child's turned by the parent's rotation.
    const chainbone& parent = order == 0 ? arm : tw;
    const chainbone& child = order == 0 ? tw : arm;
    const quat& prs = order == 0 ? ar : tr;
    const vec3& pps = order == 0 ? ap : tp;
    const vec3& cps = order == 0 ? tp : ap;
    vec3 pd, ps, pd1;
    if (iszero(child.pos0) && iszero(child.pos1)) {
        pd = parent.pos0;
        ps = pps;
        pd1 = parent.pos1;
    } else if (isidentity(parent.rot0) && isidentity(parent.rot1)) {
        pd = addvec(parent.pos0, child.pos0);
        ps = addvec(pps, cps);
        pd1 = addvec(parent.pos1, child.pos1);
    } else {
        if (keys) pd = addvec(parent.pos0, quatrotate(parent.rot0, child.pos0));
        ps = addvec(pps, quatrotate(prs, cps));
        if (keys) pd1 = addvec(parent.pos1, quatrotate(parent.rot1, child.pos1));
    }
    out.rot = c;
    out.pos = vec3{ps.x, ps.y, ps.z, 0.0f};
    if (!progressed) {
        std::fill(progress, progress + 4, 0.0f);
        return out;
    }

    if (!keys) {
        c0 = hints->c0;
        c1 = hints->c1;
        pd = hints->pd;
        pd1 = hints->pd1;
    } else if (hints != nullptr) {
        hints->keyed = true;
        hints->c0 = c0;
        hints->c1 = c1;
        hints->pd = pd;
        hints->pd1 = pd1;
    }
    quatratio(progress[kChanR], c, c0, c1);
    const float a0[3] = {pd.x, pd.y, pd.z};
    const float as[3] = {ps.x, ps.y, ps.z};
    const float a1[3] = {pd1.x, pd1.y, pd1.z};
    for (int a = 0; a < 3; ++a) {
        const float span = a1[a] - a0[a];
        progress[kChanX + a] = std::fabs(span) < 1e-9f ? s : (as[a] - a0[a]) / span;
    }
    return out;
}

}  // namespace

chainpoint vmdinterpchain(float s, const chainbone& arm, const chainbone& tw, int order, chainhints* hints) {
    return chainat(s, arm, tw, order, hints, true);
}

chainpoint vmdinterpchainpose(float s, const chainbone& arm, const chainbone& tw, int order, chainhints* hints) {
    return chainat(s, arm, tw, order, hints, false);
}

}  // namespace mathematics
