// Fixtures of the pose-correction tests: model pose files written and read as the program reads them,
// bone channels filled key by key, and the test's own rotation arithmetic and track evaluation (in double,
// independent of the program's), so that corrected motions can be sampled at every frame and compared.
#pragma once

#include "config/modelpose.h"
#include "driver/posesteps.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "mathematics/types.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "posecorrection/posestate.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace posetest {

using mathematics::quat;
using mathematics::vec3;

// A UTF-8 literal as bytes, to compare with a capture's utf8().
inline std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// ---- Rotation arithmetic in double -------------------------------------------------------------------

struct dv {
    double x = 0, y = 0, z = 0;
};
struct dq {
    double x = 0, y = 0, z = 0, w = 1;
};

inline dv operator+(dv a, dv b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline dv operator-(dv a, dv b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline dv operator*(dv a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(dv a, dv b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline dv cross(dv a, dv b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double len(dv a) { return std::sqrt(dot(a, a)); }
inline dv unit(dv a) { return a * (1.0 / len(a)); }
inline dv mirror(dv a) { return {-a.x, a.y, a.z}; }
// to - from as the program forms it from the pose file's float points.
inline dv pointdiff(dv from, dv to) {
    auto f = [](double v) { return static_cast<float>(v); };
    return {f(f(to.x) - f(from.x)), f(f(to.y) - f(from.y)), f(f(to.z) - f(from.z))};
}

inline dq mul(dq p, dq q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}
inline dq conj(dq q) { return {-q.x, -q.y, -q.z, q.w}; }
inline dq of(const quat& q) { return {q.x, q.y, q.z, q.w}; }
inline quat tof(dq q) {
    return quat{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}
inline dq wpos(dq q) { return q.w < 0 ? dq{-q.x, -q.y, -q.z, -q.w} : q; }
inline dv rotate(dq q, dv v) {
    const dq r = mul(mul(q, dq{v.x, v.y, v.z, 0}), conj(q));
    return {r.x, r.y, r.z};
}
inline dq axisangle(dv axis, double angle) {
    const dv a = unit(axis);
    const double s = std::sin(angle / 2);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle / 2)};
}
// The shortest arc from direction s onto direction t (both any length, not opposite).
inline dq arc(dv s, dv t) {
    s = unit(s);
    t = unit(t);
    const dv c = cross(s, t);
    const double w = 1.0 + dot(s, t);
    const double n = std::sqrt(dot(c, c) + w * w);
    return {c.x / n, c.y / n, c.z / n, w / n};
}
// The angle between two rotations, q and -q being the same rotation.
inline double rotangle(dq a, dq b) {
    const double d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) /
                     std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w) * (b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w));
    return 2.0 * std::acos(std::min(1.0, d));
}
inline dq slerp(dq a, dq b, double f) {
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 1.0 - 1e-12) return a;
    const double th = std::acos(std::min(1.0, d));
    const double ka = std::sin((1 - f) * th) / std::sin(th), kb = std::sin(f * th) / std::sin(th);
    return {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
}

inline dq randomrot(std::mt19937& rng, double maxangle) {
    std::normal_distribution<double> n(0.0, 1.0);
    std::uniform_real_distribution<double> u(-maxangle, maxangle);
    // The angle first: the draws keep one order whatever order a compiler evaluates arguments in.
    const double angle = u(rng);
    const dv axis{n(rng), n(rng), n(rng)};
    return axisangle(axis, angle);
}

// ---- The motion as a function of the frame (the VMD format's own rule) --------------------------------

// y of the curve (0,0)-(x1,y1)-(x2,y2)-(1,1) at x, all on the 0..1 scale, the curve parameter found by
// bisection.
inline double bezier(double x1, double y1, double x2, double y2, double x) {
    auto at = [](double p1, double p2, double t) {
        const double s = 1 - t;
        return 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (at(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return at(y1, y2, (lo + hi) / 2);
}

// The rotation curve of a key: x1 from byte 33 (as the format's readers take it), the rest from row 0.
inline void rotationcurve(const std::uint8_t* bz, double c[4]) {
    c[0] = bz[33] / 127.0;
    c[1] = bz[7] / 127.0;
    c[2] = bz[11] / 127.0;
    c[3] = bz[15] / 127.0;
}

// The rotation a frame-sorted track plays at a frame: the first key's before it, the last key's after
// it, and between two keys the shortest-arc slerp eased by the later key's rotation curve.
inline dq playat(const motion::vmdbonekey* keys, std::int32_t count, std::int32_t frame) {
    if (count <= 0) return dq{};
    if (frame <= keys[0].frame) return of(keys[0].rot);
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (frame < keys[i + 1].frame) {
            const double f = static_cast<double>(frame - keys[i].frame) / (keys[i + 1].frame - keys[i].frame);
            double c[4];
            rotationcurve(keys[i + 1].bz, c);
            return slerp(of(keys[i].rot), of(keys[i + 1].rot), bezier(c[0], c[1], c[2], c[3], f));
        }
    }
    return of(keys[count - 1].rot);
}
// The same for one position axis, eased by that axis's curve.
inline double positionat(const motion::vmdbonekey* keys, std::int32_t count, std::int32_t frame, int axis) {
    if (count <= 0) return 0;
    if (frame <= keys[0].frame) return keys[0].pos[axis];
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (frame < keys[i + 1].frame) {
            const double f = static_cast<double>(frame - keys[i].frame) / (keys[i + 1].frame - keys[i].frame);
            const std::uint8_t* bz = keys[i + 1].bz;
            const double x1 = (axis == 2 ? bz[32] : bz[axis]) / 127.0;
            const double e = bezier(x1, bz[4 + axis] / 127.0, bz[8 + axis] / 127.0, bz[12 + axis] / 127.0, f);
            return keys[i].pos[axis] + (keys[i + 1].pos[axis] - keys[i].pos[axis]) * e;
        }
    }
    return keys[count - 1].pos[axis];
}

inline dq playat(int ch, std::int32_t frame) {
    const motion::vmdbonetrack& t = motion::channel(ch);
    return playat(t.block.get(), t.maxblock, frame);
}

// ---- Channels ------------------------------------------------------------------------------------------

struct key {
    std::int32_t frame;
    dq rot;
    int curve[4] = {20, 20, 107, 107};  // the rotation curve; positions linear
    float pos[3] = {0, 0, 0};
};

// Replaces a channel's keys (flag 255 each, named with the channel's standard name).
inline void setkeys(int ch, const std::vector<key>& keys) {
    motion::vmdbonetrack& t = motion::channel(ch);
    t.maxblock = 0;
    t.allocate();
    for (const key& k : keys) {
        motion::vmdbonekey& b = t.block[t.maxblock];
        b = motion::vmdbonekey{};
        const char* name = motion::fixedname(ch, 0);
        std::snprintf(b.name, sizeof b.name, "%s", name ? name : "bone");
        b.frame = k.frame;
        for (int a = 0; a < 3; ++a) b.pos[a] = k.pos[a];
        b.rot = tof(k.rot);
        const auto low = [&k](int p) { return static_cast<std::uint8_t>(k.curve[p]); };
        motion::bzsetcurve(b.bz, motion::kCurveR, {low(0), low(1), low(2), low(3)});
        for (int c = motion::kCurveX; c <= motion::kCurveZ; ++c)
            motion::bzsetcurve(b.bz, c, mathematics::bezierbytes{});
        t.blockflag[t.maxblock] = 255;
        ++t.maxblock;
    }
}

inline std::vector<std::int32_t> framesof(int ch) {
    const motion::vmdbonetrack& t = motion::channel(ch);
    std::vector<std::int32_t> f;
    for (std::int32_t i = 0; i < t.maxblock; ++i) f.push_back(t.block[i].frame);
    return f;
}

// A few keys of random rotations with random eased curves at the given frames.
inline std::vector<key> randomkeys(std::mt19937& rng, const std::vector<std::int32_t>& frames, double maxangle) {
    std::uniform_int_distribution<int> c(0, 127);
    std::vector<key> keys;
    for (const std::int32_t f : frames) {
        key k{f, randomrot(rng, maxangle)};
        k.curve[0] = c(rng);
        k.curve[1] = c(rng);
        k.curve[2] = c(rng);
        k.curve[3] = c(rng);
        keys.push_back(k);
    }
    return keys;
}

// ---- Model pose files ----------------------------------------------------------------------------------

struct posefile {
    std::string type;  // the Type= value; empty writes no Type= line
    std::map<std::string, dv> points;
    std::string extra;  // further raw lines

    std::string text() const {
        std::string s = "Model=test\r\n";
        if (!type.empty()) s += "Type=" + type + "\r\n";
        char line[160];
        for (const auto& [k, v] : points) {
            std::snprintf(line, sizeof line, "%s= %.9g %.9g %.9g\r\n", k.c_str(), v.x, v.y, v.z);
            s += line;
        }
        return s + extra;
    }
};

// Writes the file and reads it into the source (which 0) or target (which -1) record; the reader's lines
// are not kept.
inline void loadpose(const testsupport::TempDir& dir, const posefile& p, int which) {
    const std::string path = dir.write(which == 0 ? "srcpose.ini" : "trgpose.ini", p.text());
    testsupport::ConsoleCapture quiet;
    ASSERT_EQ(config::modelposereadA(path.c_str(), which), 0);
}

// The directions of one side's bones in a model, as offsets from the bone's head: the file's points are
// built from them.
struct limbshape {
    dv shoulder{1, 0.05, 0}, arm{0.8, -0.6, 0.05}, elbow{0.9, -0.4, -0.1}, hand{1, -0.3, 0.05};
    dv thumb[3] = {{0.5, -0.3, -0.6}, {0.6, -0.2, -0.5}, {0.7, -0.1, -0.4}};
    dv finger[4][3] = {{{1, -0.3, -0.1}, {1, -0.4, -0.1}, {1, -0.5, -0.1}},
                       {{1, -0.3, 0}, {1, -0.4, 0}, {1, -0.5, 0}},
                       {{1, -0.3, 0.1}, {1, -0.4, 0.1}, {1, -0.5, 0.1}},
                       {{1, -0.3, 0.2}, {1, -0.4, 0.2}, {1, -0.5, 0.2}}};
    dv upperleg{0.05, -1, 0}, lowerleg{0, -1, 0.05}, foot{0, -0.3, -1};

    // Every direction turned by a random rotation of at most maxangle (radians).
    limbshape perturbed(std::mt19937& rng, double maxangle) const {
        limbshape s = *this;
        auto p = [&](dv& d) { d = rotate(randomrot(rng, maxangle), d); };
        p(s.shoulder), p(s.arm), p(s.elbow), p(s.hand);
        for (dv& d : s.thumb) p(d);
        for (auto& f : s.finger)
            for (dv& d : f) p(d);
        p(s.upperleg), p(s.lowerleg), p(s.foot);
        return s;
    }
};

// The points of a whole model: the left side from the shape, the right side mirrored. A PMX thumb's
// bones run proximal-intermediate-distal-tip, a VRM thumb's wrist-proximal-intermediate-distal.
inline std::map<std::string, dv> modelpoints(const limbshape& s, bool vrmthumb) {
    std::map<std::string, dv> p;
    auto side = [&](const std::string& L, bool right) {
        auto put = [&](const std::string& k, dv v) { p[L + k] = right ? mirror(v) : v; };
        auto at = [&](const std::string& k) { return right ? mirror(p[L + k]) : p[L + k]; };
        put("SL", {0.5, 15, 0});
        put("UA", at("SL") + unit(s.shoulder) * 1.0);
        put("LA", at("UA") + unit(s.arm) * 3.0);
        put("W", at("LA") + unit(s.elbow) * 2.5);
        put("HT", at("W") + unit(s.hand) * 1.2);
        const char* fk[4] = {"I", "M", "R", "L"};
        for (int f = 0; f < 4; ++f) {
            const std::string F = fk[f];
            put(F + "P", at("W") + dv{0.6, -0.1, -0.15 + 0.1 * f});
            put(F + "I", at(F + "P") + unit(s.finger[f][0]) * 0.4);
            put(F + "D", at(F + "I") + unit(s.finger[f][1]) * 0.3);
            put(F + "T", at(F + "D") + unit(s.finger[f][2]) * 0.25);
        }
        if (vrmthumb) {
            put("TP", at("W") + unit(s.thumb[0]) * 0.3);
            put("TI", at("TP") + unit(s.thumb[1]) * 0.3);
            put("TD", at("TI") + unit(s.thumb[2]) * 0.3);
        } else {
            put("TP", at("W") + dv{0.2, -0.1, -0.2});
            put("TI", at("TP") + unit(s.thumb[0]) * 0.3);
            put("TD", at("TI") + unit(s.thumb[1]) * 0.3);
            put("TT", at("TD") + unit(s.thumb[2]) * 0.3);
        }
        put("UL", {1, 10, 0});
        put("LL", at("UL") + unit(s.upperleg) * 4.0);
        put("F", at("LL") + unit(s.lowerleg) * 4.0);
        put("FT", at("F") + unit(s.foot) * 1.0);
    };
    side("L", false);
    side("R", true);
    return p;
}

// The fixture: a clean program, a folder for the pose files, pose correction on.
class PoseTest : public testsupport::CleanState {
protected:
    void SetUp() override {
        CleanState::SetUp();
        foundation::opt.PoseCorrection = 1;
    }
    void load(const posefile& src, const posefile& trg) {
        loadpose(dir, src, 0);
        loadpose(dir, trg, -1);
    }
    testsupport::TempDir dir;
};

// The correction's setup as the run's settings give it now (the options the tests set).
inline posecorrection::correctionsetup settings() { return driver::posesettings(); }

inline const posecorrection::bonecorrection& corr(int b) { return posecorrection::pose.bonecorrtable[b]; }

// Two rotations agree up to sign within tol (radians).
inline ::testing::AssertionResult samerot(dq got, dq want, double tol) {
    const double a = rotangle(got, want);
    if (a <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "angle " << a << " got (" << got.x << " " << got.y << " " << got.z << " "
                                         << got.w << ") want (" << want.x << " " << want.y << " " << want.z << " "
                                         << want.w << ")";
}

}  // namespace posetest
