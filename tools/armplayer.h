// An arm played as a player plays it, for the tests and the developer tools to measure a conversion by:
// the rotation curve of each span read from its later key's interpolation bytes, the curve's parameter
// found by bisection, slerp along the shorter arc in double precision, bones composed parent first. It is
// written on its own and stands apart from the program's track evaluation on purpose: what it checks
// must not share that evaluation's faults. So it uses neither the program's libraries nor its types; a
// caller hands keys of its own type with the accessors for their rotation and interpolation bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace armplayer {

constexpr double kDeg = 57.29577951308232;  // degrees per radian

// A rotation (unit quaternion), or a direction (w 0).
struct rot {
    double x = 0, y = 0, z = 0, w = 1;
};

inline rot mul(const rot& p, const rot& q) {
    return rot{p.x * q.w + p.w * q.x + p.y * q.z - p.z * q.y, p.y * q.w + p.w * q.y + p.z * q.x - p.x * q.z,
               p.z * q.w + p.w * q.z + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// Of length 1; a zero quaternion turns nothing.
inline rot normalised(const rot& q) {
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 0 ? rot{q.x / l, q.y / l, q.z / l, q.w / l} : rot{};
}

// The angle (degrees) of the rotation that takes a to b.
inline double angle(const rot& a, const rot& b) {
    const rot na = normalised(a), nb = normalised(b);
    const double d = std::fabs(na.x * nb.x + na.y * nb.y + na.z * nb.z + na.w * nb.w);
    return 2.0 * std::acos(std::min(1.0, d)) * kDeg;
}

inline rot slerp(const rot& a0, const rot& b0, double t) {
    const rot a = normalised(a0);
    rot b = normalised(b0);
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {
        b = rot{-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 1.0 - 1e-12) return a;
    const double th = std::acos(d), s = std::sin(th);
    const double ka = std::sin((1 - t) * th) / s, kb = std::sin(t * th) / s;
    return rot{ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
}

// The eased progress of a span at time fraction f on curve c (X 0, Y 1, Z 2, rotation 3) of its later key,
// whose 64 interpolation bytes are bz: bytes c, c + 4, c + 8 and c + 12 give x1, y1, x2, y2 on the 0..127
// box, but the x1 of Z and of the rotation come from the third row (bytes 32 and 33), as a player reads them.
inline double ease(const std::uint8_t* bz, int c, double f) {
    const double x1 = (c == 2 ? bz[32] : c == 3 ? bz[33] : bz[c]) / 127.0;
    const double y1 = bz[c + 4] / 127.0, x2 = bz[c + 8] / 127.0, y2 = bz[c + 12] / 127.0;
    auto bez = [](double t, double p1, double p2) {
        return 3 * t * (1 - t) * (1 - t) * p1 + 3 * t * t * (1 - t) * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double t = 0.5 * (lo + hi);
        (bez(t, x1, x2) < f ? lo : hi) = t;
    }
    return bez(0.5 * (lo + hi), y1, y2);
}

// The eased progress on the rotation curve.
inline double ease(const std::uint8_t* bz, double f) { return ease(bz, 3, f); }

// The rotation a track plays at a frame: before its first key the first key's, after its last the last
// key's; of keys sharing a frame the last one holds from that frame on. An empty track turns nothing.
// The keys are in frame order, each with a `frame`; rotation(key) gives its rot and curve(key) its 64
// interpolation bytes.
template <class Key, class Rotation, class Curve>
rot play(const Key* keys, std::int64_t count, double frame, Rotation rotation, Curve curve) {
    if (count <= 0) return rot{};
    const Key* after = std::upper_bound(keys, keys + count, frame, [](double f, const Key& k) { return f < k.frame; });
    const std::int64_t i = after == keys ? 0 : (after - keys) - 1;
    if (frame <= keys[0].frame || i + 1 >= count) return rotation(keys[i]);
    const double L = static_cast<double>(keys[i + 1].frame) - keys[i].frame;
    return slerp(rotation(keys[i]), rotation(keys[i + 1]), ease(curve(keys[i + 1]), (frame - keys[i].frame) / L));
}

// The vector (x, y, z) turned by the rotation r.
inline rot turn(const rot& r, double x, double y, double z) {
    const rot n = normalised(r);
    const rot v = mul(mul(n, rot{x, y, z, 0}), rot{-n.x, -n.y, -n.z, n.w});
    return rot{v.x, v.y, v.z, 0};
}

// The angle (degrees) between two directions.
inline double directionangle(const rot& a, const rot& b) {
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
    return std::acos(std::max(-1.0, std::min(1.0, c))) * kDeg;
}

// An arm chain, parent first: shoulder P, shoulder, upper arm, arm twist, elbow, hand twist, wrist; left
// [0] and right [1], under the bones' Japanese names (UTF-8).
inline constexpr int kArmBones = 7;
inline constexpr const char8_t* kArmNames[2][kArmBones] = {
    {u8"左肩P", u8"左肩", u8"左腕", u8"左腕捩", u8"左ひじ", u8"左手捩", u8"左手首"},
    {u8"右肩P", u8"右肩", u8"右腕", u8"右腕捩", u8"右ひじ", u8"右手捩", u8"右手首"}};

// The built-in twist axes (directions): left [0] and right [1], upper arm [0] and forearm [1].
inline constexpr rot kTwistAxes[2][2] = {{{0.22654, -0.158278, 0, 0}, {0.288649, -0.247435, -0.000899802, 0}},
                                         {{0.311656, 0.217746, 0, 0}, {0.154554, 0.132486, 0.000481796, 0}}};

}  // namespace armplayer
