// The tests' own player of bone tracks, in double precision and apart from the program's track evaluation:
// a track's pose at any frame, two poses composed, and how far a mix strays from the composition of its
// sources, frame by frame.
#pragma once

#include "motion/vmdtypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mixtest {

using motion::vmdbonekey;

struct pose {
    double q[4] = {0, 0, 0, 1};  // x, y, z, w
    double p[3] = {0, 0, 0};
};

// Curve c of a key (X 0, Y 1, Z 2, R 3) as the file holds it: x1 of Z and R in bytes 32 and 33, the rest in
// row 0 at c + 4 k.
inline void curveof(const vmdbonekey& k, int c, double out[4]) {
    out[0] = c == 2 ? k.bz[32] : (c == 3 ? k.bz[33] : k.bz[c]);
    out[1] = k.bz[c + 4];
    out[2] = k.bz[c + 8];
    out[3] = k.bz[c + 12];
}

inline double bez(double t, double p1, double p2) {
    const double s = 1.0 - t;
    return 3.0 * s * s * t * p1 + 3.0 * s * t * t * p2 + 127.0 * t * t * t;
}

// The eased fraction (0..1) at the time fraction f (0..1) of a span: x(t) = 127 f solved by bisection (x is
// non-decreasing in t for control x values in 0..127).
inline double ease(const double c[4], double f) {
    if (f <= 0.0) return 0.0;
    if (f >= 1.0) return 1.0;
    const double x = 127.0 * f;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (bez(mid, c[0], c[2]) < x ? lo : hi) = mid;
    }
    return bez(0.5 * (lo + hi), c[1], c[3]) / 127.0;
}

inline void wpos(const vmdbonekey& k, double q[4]) {
    const double sgn = k.rot.w < 0 ? -1.0 : 1.0;
    q[0] = sgn * k.rot.x;
    q[1] = sgn * k.rot.y;
    q[2] = sgn * k.rot.z;
    q[3] = sgn * k.rot.w;
}

// Along the shorter arc (b turned round when the two lie more than half a turn apart).
inline void slerp(const double a[4], const double b0[4], double f, double out[4]) {
    double b[4] = {b0[0], b0[1], b0[2], b0[3]};
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (dot < 0) {
        for (double& v : b) v = -v;
        dot = -dot;
    }
    dot = std::min(1.0, dot);
    const double th = std::acos(dot);
    if (th < 1e-9) {
        std::copy(a, a + 4, out);
        return;
    }
    const double wa = std::sin((1 - f) * th) / std::sin(th), wb = std::sin(f * th) / std::sin(th);
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * b[i];
}

inline pose keypose(const vmdbonekey& k) {
    pose r;
    wpos(k, r.q);
    for (int a = 0; a < 3; ++a) r.p[a] = k.pos[a];
    return r;
}

// The pose a track plays at a frame: before its first key the first key's, after its last the last's;
// inside a span the later key's curves ease the way from the earlier key (with two keys on one frame the
// later one holds from that frame on). An empty track stands still at the rest pose.
inline pose play(const vmdbonekey* keys, std::int32_t count, std::int64_t frame) {
    if (count <= 0) return pose{};
    std::int32_t i = -1;
    for (std::int32_t k = 0; k < count && keys[k].frame <= frame; ++k) i = k;
    if (i < 0) return keypose(keys[0]);
    if (i == count - 1) return keypose(keys[i]);
    const vmdbonekey& a = keys[i];
    const vmdbonekey& b = keys[i + 1];
    const double f = static_cast<double>(frame - a.frame) / static_cast<double>(b.frame - a.frame);
    pose r;
    double qa[4], qb[4], c[4];
    wpos(a, qa);
    wpos(b, qb);
    curveof(b, 3, c);
    slerp(qa, qb, ease(c, f), r.q);
    for (int ax = 0; ax < 3; ++ax) {
        curveof(b, ax, c);
        r.p[ax] = a.pos[ax] + (static_cast<double>(b.pos[ax]) - a.pos[ax]) * ease(c, f);
    }
    return r;
}

inline void qmul(const double a[4], const double b[4], double o[4]) {
    o[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    o[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    o[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    o[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// The child's pose carried by the parent's: rotation parent * child, position parent's + the child's
// turned by the parent's rotation.
inline pose compose(const pose& parent, const pose& child) {
    pose r;
    qmul(parent.q, child.q, r.q);
    const double v[4] = {child.p[0], child.p[1], child.p[2], 0.0};
    const double c[4] = {-parent.q[0], -parent.q[1], -parent.q[2], parent.q[3]};
    double t[4], u[4];
    qmul(parent.q, v, t);
    qmul(t, c, u);
    for (int a = 0; a < 3; ++a) r.p[a] = parent.p[a] + u[a];
    return r;
}

// Half the angle of the relative rotation, in degrees (the mixing's own measure).
inline double halfangle(const pose& a, const pose& b) {
    double dot = 0, na = 0, nb = 0;
    for (int i = 0; i < 4; ++i) {
        dot += a.q[i] * b.q[i];
        na += a.q[i] * a.q[i];
        nb += b.q[i] * b.q[i];
    }
    const double c = std::min(1.0, std::fabs(dot) / std::sqrt(na * nb));
    return std::acos(c) * 57.29577951308232;
}

inline double distance(const pose& a, const pose& b) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::fabs(a.p[i] - b.p[i]));
    return d;
}

// A track's keys as they were.
struct snapshot {
    std::vector<vmdbonekey> keys;
    snapshot() = default;
    snapshot(const vmdbonekey* k, std::int32_t n) : keys(k, k + std::max<std::int32_t>(n, 0)) {}
    pose at(std::int64_t frame) const { return play(keys.data(), static_cast<std::int32_t>(keys.size()), frame); }
    std::int32_t first() const { return keys.empty() ? 0 : keys.front().frame; }
    std::int32_t last() const { return keys.empty() ? 0 : keys.back().frame; }
};

// The largest strays of one motion from another, at the keys of a mix track, at the middles of its spans of
// two frames or more, and at every other frame.
struct strays {
    double keyang = 0, keypos = 0;
    double midang = 0, midpos = 0;
    double otherang = 0, otherpos = 0;
    std::int64_t worstkey = 0, worstmid = 0, worstother = 0;
    double maxang() const { return std::max({keyang, midang, otherang}); }
    double maxpos() const { return std::max({keypos, midpos, otherpos}); }
};

// want(f) and got(f) give the two poses at frame f; the frames from..to are sampled and sorted by the
// keys of the mix track.
template <typename Want, typename Got>
strays measure(const vmdbonekey* mix, std::int32_t mixcount, std::int64_t from, std::int64_t to, Want want,
               Got got) {
    strays s;
    if (to < from) return s;
    std::vector<char> kind(static_cast<std::size_t>(to - from + 1), 'o');
    auto mark = [&](std::int64_t f, char k) {
        if (f >= from && f <= to) kind[static_cast<std::size_t>(f - from)] = k;
    };
    for (std::int32_t i = 0; i + 1 < mixcount; ++i) {
        const std::int64_t L = static_cast<std::int64_t>(mix[i + 1].frame) - mix[i].frame;
        if (L >= 2) mark(mix[i].frame + L / 2, 'm');
    }
    for (std::int32_t i = 0; i < mixcount; ++i) mark(mix[i].frame, 'k');
    auto note = [](double v, double& worst, std::int64_t f, std::int64_t& at) {
        if (v > worst) {
            worst = v;
            at = f;
        }
    };
    for (std::int64_t f = from; f <= to; ++f) {
        const pose w = want(f), g = got(f);
        const double a = halfangle(w, g), p = distance(w, g);
        switch (kind[static_cast<std::size_t>(f - from)]) {
            case 'k':
                note(a, s.keyang, f, s.worstkey);
                note(p, s.keypos, f, s.worstkey);
                break;
            case 'm':
                note(a, s.midang, f, s.worstmid);
                note(p, s.midpos, f, s.worstmid);
                break;
            default:
                note(a, s.otherang, f, s.worstother);
                note(p, s.otherpos, f, s.worstother);
        }
    }
    return s;
}

// The frames a mix of two sources is compared on: from the later of their first keys (before it the rest
// key that the alignment puts at frame 0 changes what a track plays) to two frames past the last key.
inline void comparedframes(const snapshot& a, const snapshot& b, std::int64_t& from, std::int64_t& to) {
    if (a.keys.empty() || b.keys.empty()) {
        const snapshot& s = a.keys.empty() ? b : a;
        from = s.first();
        to = s.last() + 2;
        return;
    }
    from = std::max(a.first(), b.first());
    to = std::max(a.last(), b.last()) + 2;
}

// How far a track strays from its own motion as it was, from a frame on.
inline void ownmotion(const snapshot& before, const vmdbonekey* keys, std::int32_t count, std::int64_t from,
                      double& ang, double& pos) {
    ang = pos = 0;
    for (std::int64_t f = from; f <= before.last() + 2; ++f) {
        const pose a = before.at(f), b = play(keys, count, f);
        ang = std::max(ang, halfangle(a, b));
        pos = std::max(pos, distance(a, b));
    }
}

}  // namespace mixtest
