#include "mathematics/quaternion.h"

#include "mathematics/memo.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace mathematics {

namespace {

// The vector part (x, y, z) of the product p q; w is left as it was.
inline void productvector(quat& r, const quat& p, const quat& q) {
    const xfloat px = p.x, py = p.y, pz = p.z, pw = p.w;
    const xfloat qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    r.x = tofloat(px * qw + pw * qx + py * qz - pz * qy);
    r.y = tofloat(py * qw + pw * qy + pz * qx - px * qz);
    r.z = tofloat(pz * qw + pw * qz + px * qy - py * qx);
}

// Formed in place where it is used: the calls cost a good part of so short a body.
__attribute__((always_inline)) inline quat product(const quat& p, const quat& q) {
    quat r;
    productvector(r, p, q);
    r.w = tofloat(static_cast<xfloat>(p.w) * q.w - static_cast<xfloat>(p.x) * q.x - static_cast<xfloat>(p.y) * q.y -
                  static_cast<xfloat>(p.z) * q.z);
    return r;
}

xfloat veclength(xfloat x, xfloat y, xfloat z) { return std::sqrt(x * x + y * y + z * z); }

bool isidentity(const quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

bool iszero(const vec3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// 2 asin(|xyz|), the length taken as 1 when it is 1 or more.
xfloat rotationangle(const quat& q) {
    xfloat s = veclength(q.x, q.y, q.z);
    if (s >= 1.0) s = 1.0;
    return 2.0 * std::asin(s);
}

}  // namespace

quat quatwpos(const quat& q) {
    if (q.w < 0.0f) return quat{-q.x, -q.y, -q.z, -q.w};
    return q;
}

quat quatconj(const quat& q) { return quat{-q.x, -q.y, -q.z, q.w}; }

void quatmul(quat& out, const quat& p, const quat& q) { out = product(p, q); }

void quatmulw(quat& out, const quat& p, const quat& q) { out = quatwpos(product(p, q)); }

void veccross(vec3& out, const vec3& u, const vec3& v) {
    const xfloat ux = u.x, uy = u.y, uz = u.z, vx = v.x, vy = v.y, vz = v.z;
    vec3 r;
    r.x = tofloat(uy * vz - uz * vy);
    r.y = tofloat(uz * vx - ux * vz);
    r.z = tofloat(ux * vy - uy * vx);
    r.w = 0.0f;
    out = r;
}

void quatfromvecs(quat& out, const vec3& u, const vec3& v) {
    const xfloat ux = u.x, uy = u.y, uz = u.z, vx = v.x, vy = v.y, vz = v.z;
    const xfloat cx = uy * vz - uz * vy;
    const xfloat cy = uz * vx - ux * vz;
    const xfloat cz = ux * vy - uy * vx;
    const xfloat s = veclength(cx, cy, cz);
    const xfloat d = ux * vx + uy * vy + uz * vz;
    if (s < 1e-6) {
        // Parallel or opposite: no turn either way (the opposite case keeps its w = -1 marker).
        out = quat{0.0f, 0.0f, 0.0f, d < 0.0 ? -1.0f : 1.0f};
        return;
    }
    const xfloat sine = d >= 1.0 ? 0.0 : std::sqrt((1.0 - d) * 0.5);
    const xfloat cosine = d <= -1.0 ? 0.0 : std::sqrt((d + 1.0) * 0.5);
    out = quat{tofloat(cx / s * sine), tofloat(cy / s * sine), tofloat(cz / s * sine), tofloat(cosine)};
}

void quattwistsplit(quat& swing, quat& twist, const quat& rot, const vec3& axis, unsigned char order) {
    const xfloat len = veclength(axis.x, axis.y, axis.z);
    if (!(len > 0.0) || !std::isfinite(len)) {
        // No direction to twist about (a zero or broken axis): all of rot is swing.
        const quat sw = quatwpos(rot);
        twist = quat{};
        swing = sw;
        return;
    }
    const vec3 n{tofloat(axis.x / len), tofloat(axis.y / len),
                 tofloat(axis.z / len), 0.0f};
    quat r;
    quatfromvecs(r, n, vec3{0.0f, 1.0f, 0.0f, 0.0f});
    const quat q = quatwpos(rot);
    xfloat y;
    xfloat w;
    if (r.w == -1.0f) {
        // The axis points (almost) along -Y, where no rotation onto +Y is formed: the twist component
        // is the projection of the rotation's vector part on the axis itself.
        y = tofloat(static_cast<xfloat>(q.x) * n.x + static_cast<xfloat>(q.y) * n.y +
                               static_cast<xfloat>(q.z) * n.z);
        w = q.w;
    } else {
        // rot seen in the frame where the axis is +Y.
        const quat qp = product(r, product(q, quatconj(r)));
        y = qp.y;
        w = qp.w;
    }
    const xfloat m = std::sqrt(w * w + y * y);
    quat tw;
    if (m < 1e-6) {
        tw = quat{};
    } else {
        y /= m;
        w /= m;
        if (w < 0.0) {
            y = -y;
            w = -w;
        }
        tw = quat{tofloat(y * n.x), tofloat(y * n.y), tofloat(y * n.z),
                  tofloat(w)};
    }
    quat sw;
    if (order != 0)
        quatmulw(sw, quatconj(tw), rot);  // rot = twist * swing
    else
        quatmulw(sw, rot, quatconj(tw));  // rot = swing * twist
    twist = tw;
    swing = sw;
}

void quattwistsplity(quat& swing, quat& twist, const quat& rot) {
    quattwistsplit(swing, twist, rot, vec3{0.0f, 1.0f, 0.0f, 0.0f}, 0xFF);
}

quatarc quatarcof(const quat& q1, const quat& q2) {
    quatarc r;
    r.a = quatwpos(q1);
    const quat b = quatwpos(q2);
    quat d;
    quatmulw(d, b, quatconj(r.a));
    const xfloat s = veclength(d.x, d.y, d.z);
    // The same rotation twice: the relative rotation has no axis, and every fraction stays at q1.
    r.still = !(s > 0.0);
    if (!r.still) {
        r.ux = d.x / s;
        r.uy = d.y / s;
        r.uz = d.z / s;
        r.half = atan2xy(d.w, tofloat(s));
    }
    return r;
}

void quatslerpalong(quat& out, float f, const quatarc& r) {
    if (r.still) {
        out = r.a;
        return;
    }
    const xfloat h = r.half * f;
    const xfloat sh = std::sin(h);
    const quat dp{tofloat(r.ux * sh), tofloat(r.uy * sh), tofloat(r.uz * sh), tofloat(std::cos(h))};
    quatmulw(out, dp, r.a);
}

namespace {

// The arc of a slerp from q1 to q2, from the memo when the same two were slerped lately.
const quatarc& slerparc(const quat& q1, const quat& q2) {
    if (memo.arcs.empty()) memo.arcs.resize(std::size_t{1} << MathMemo::kArcBits);
    std::uint32_t key[8];
    std::memcpy(key, &q1, sizeof q1);
    std::memcpy(key + 4, &q2, sizeof q2);
    std::uint64_t w[4];
    std::memcpy(w, key, sizeof w);
    std::uint64_t h = ((w[0] * 0x9E3779B97F4A7C15u) ^ w[1]) * 0xC2B2AE3D27D4EB4Fu;
    h ^= ((w[2] * 0xBF58476D1CE4E5B9u) ^ w[3]) * 0x94D049BB133111EBu;
    h ^= h >> 31;
    h *= 0x9E3779B97F4A7C15u;
    MathMemo::arcslot& r = memo.arcs[static_cast<std::size_t>(h >> (64 - MathMemo::kArcBits))];
    if (r.used && std::memcmp(r.key, key, sizeof key) == 0) return r.arc;
    std::memcpy(r.key, key, sizeof key);
    r.used = true;
    r.arc = quatarcof(q1, q2);
    return r.arc;
}

}  // namespace

void quatslerp(quat& out, float f, const quat& q1, const quat& q2) { quatslerpalong(out, f, slerparc(q1, q2)); }

float atan2xy(float fx, float fy) {
    const xfloat x = fx, y = fy;
    if (x == 0.0 && y == 0.0) return 0.0f;  // no angle; the callers never ask for it
    xfloat a;
    if (std::fabs(x) > std::fabs(y)) {
        if (x >= 0.0)
            a = std::atan(y / x);
        else if (y >= 0.0)
            a = kPi - std::atan(y / (-x));
        else
            a = std::atan(y / x) - kPi;
    } else {
        if (y >= 0.0)
            a = kHalfPi - std::atan(x / y);
        else
            a = std::atan(x / (-y)) - kHalfPi;
    }
    return tofloat(a);
}

float quatsignedang(const quat& q, const quat& reference) {
    const quat a = quatwpos(q);
    const quat r = quatwpos(reference);
    const xfloat ang = rotationangle(a);
    const xfloat dot = static_cast<xfloat>(a.x) * r.x + static_cast<xfloat>(a.y) * r.y +
                       static_cast<xfloat>(a.z) * r.z;
    return tofloat(dot < 0.0 ? -ang : ang);
}

float quatangdiff(const quat& a, const quat& b) {
    // The angle of b a* (w made positive) takes the length of its vector part alone, which turning the
    // sign of the whole quaternion keeps: w is not formed.
    quat d;
    productvector(d, quatwpos(b), quatconj(quatwpos(a)));
    return tofloat(rotationangle(d));
}

void quatratio(float& out, const quat& q, const quat& a, const quat& b) {
    const float d1 = quatangdiff(q, a);
    const float d2 = quatangdiff(q, b);
    const float sum = d1 + d2;
    out = sum < 1e-7f ? 0.0f : d1 / sum;
}

vec3 quatrotate(const quat& q, const vec3& v) {
    const quat r = product(q, product(quat{v.x, v.y, v.z, 0.0f}, quatconj(q)));
    return vec3{r.x, r.y, r.z, 0.0f};
}

void posecompose(quat& outrot, vec3& outpos, const quat& q1, const vec3& p1, const quat& q2, const vec3& p2,
                 int order) {
    quat r;
    if (isidentity(q2))
        r = q1;
    else if (isidentity(q1))
        r = q2;
    else if (order == 0)
        quatmulw(r, q1, q2);
    else
        quatmulw(r, q2, q1);

    // The parent's position plus the child's position turned by the parent's rotation.
    const quat& parentrot = order == 0 ? q1 : q2;
    const vec3& parentpos = order == 0 ? p1 : p2;
    const vec3& childpos = order == 0 ? p2 : p1;
    vec3 p;
    if (iszero(childpos)) {
        p = parentpos;
    } else {
        const vec3 c = isidentity(parentrot) ? childpos : quatrotate(parentrot, childpos);
        p.x = parentpos.x + c.x;
        p.y = parentpos.y + c.y;
        p.z = parentpos.z + c.z;
    }
    outrot = r;
    outpos.x = p.x;
    outpos.y = p.y;
    outpos.z = p.z;
}

void vecnormalize(vec3& v) {
    // Each product is added in xfloat and every partial sum is rounded to float.
    float sum = tofloat(static_cast<xfloat>(v.x) * v.x);
    sum = tofloat(sum + static_cast<xfloat>(v.y) * v.y);
    sum = tofloat(sum + static_cast<xfloat>(v.z) * v.z);
    if (sum < 1e-12f) return;
    const float len = tofloat(std::sqrt(static_cast<xfloat>(sum)));
    v.x = v.x / len;
    v.y = v.y / len;
    v.z = v.z / len;
}

void veccopy(vec3& dst, const vec3& src) { dst = vec3{src.x, src.y, src.z, 0.0f}; }

void vecsub(vec3& out, const vec3& a, const vec3& b) { out = vec3{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

}  // namespace mathematics
