// Track fixtures for the track operation tests: building keys, and playing a track at every frame so that
// an edit can be checked to keep the motion.
#pragma once

#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackref.h"
#include "motion/vmdreader.h"
#include "motion/vmdtypes.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tracktest {

using mathematics::beziercurve;
using mathematics::quat;
using motion::vmdbonekey;

// A heap track of the channel shape, count 0.
struct worktrack {
    motion::vmdbonetrack t;
    worktrack() { t.allocate(); }
    vmdbonekey* keys() { return t.block.get(); }
    std::int32_t* count() { return &t.maxblock; }
    std::uint8_t* flags() { return t.blockflag.get(); }
    motion::trackref ref() { return {keys(), count(), flags()}; }
    motion::keyrange range() { return {keys(), *count()}; }
    vmdbonekey& operator[](int i) { return t.block[i]; }
    // Appends a key; flag 255 as for a key read from a file.
    vmdbonekey& add(std::int32_t frame, const quat& rot = {}, float x = 0, float y = 0, float z = 0,
                    const beziercurve& rc = {}, const beziercurve& pc = {}, const char* name = "bone") {
        vmdbonekey& k = t.block[t.maxblock];
        k = vmdbonekey{};
        std::snprintf(k.name, sizeof k.name, "%s", name);
        k.frame = frame;
        k.pos[0] = x;
        k.pos[1] = y;
        k.pos[2] = z;
        k.rot = rot;
        const auto b = [](const mathematics::beziercurve& c) {
            const auto low = [](float v) { return static_cast<std::uint8_t>(static_cast<int>(v)); };
            return mathematics::bezierbytes{low(c.x1), low(c.y1), low(c.x2), low(c.y2)};
        };
        motion::bzsetcurve(k.bz, motion::kCurveR, b(rc));
        for (int c = motion::kCurveX; c <= motion::kCurveZ; ++c) motion::bzsetcurve(k.bz, c, b(pc));
        t.blockflag[t.maxblock] = 255;
        ++t.maxblock;
        return k;
    }
    std::vector<std::int32_t> frames() const {
        std::vector<std::int32_t> f;
        for (int i = 0; i < t.maxblock; ++i) f.push_back(t.block[i].frame);
        return f;
    }
    std::vector<int> flagbytes() const {
        std::vector<int> f;
        for (int i = 0; i < t.maxblock; ++i) f.push_back(t.blockflag[i]);
        return f;
    }
};

// Each part of a rotation within tol of the expected one.
inline void expectquat(const quat& got, const quat& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
    EXPECT_NEAR(got.w, want.w, tol);
}

// All four curves of key index are the linear curve (20, 20, 107, 107).
inline void expectlinear(const vmdbonekey* keys, std::int32_t index) {
    for (int c = 0; c < 4; ++c) {
        const beziercurve cv = motion::vmdgetbezier(keys, index, c);
        EXPECT_EQ(cv.x1, 20.0f) << "key " << index << " curve " << c;
        EXPECT_EQ(cv.y1, 20.0f) << "key " << index << " curve " << c;
        EXPECT_EQ(cv.x2, 107.0f) << "key " << index << " curve " << c;
        EXPECT_EQ(cv.y2, 107.0f) << "key " << index << " curve " << c;
    }
}

// A rotation of angle (radians) about a unit axis.
inline quat axisangle(float ax, float ay, float az, double angle) {
    const double s = std::sin(angle / 2);
    return quat{static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
                static_cast<float>(std::cos(angle / 2))};
}

// The position the track plays at frame t on one axis: the value of the span's keys eased by the axis's
// curve of the later key; before the first key its value, after the last key its value.
inline float positionat(const vmdbonekey* keys, std::int32_t count, std::int32_t t, int axis) {
    if (t <= keys[0].frame) return keys[0].pos[axis];
    for (int i = 0; i + 1 < count; ++i) {
        if (t < keys[i + 1].frame) {
            const float L = static_cast<float>(keys[i + 1].frame - keys[i].frame);
            const float f = static_cast<float>(t - keys[i].frame) / L;
            const beziercurve c = motion::vmdgetbezier(keys, i + 1, axis);
            const float e = mathematics::bezierx2y(127.0f * f, c) / 127.0f;
            return keys[i].pos[axis] + (keys[i + 1].pos[axis] - keys[i].pos[axis]) * e;
        }
    }
    return keys[count - 1].pos[axis];
}

// The whole motion of a track, sampled at every frame from first to last.
struct motionsamples {
    std::vector<quat> rot;
    std::vector<float> pos[3];
};

inline motionsamples sample(const vmdbonekey* keys, std::int32_t count, std::int32_t first, std::int32_t last) {
    motionsamples m;
    for (std::int32_t f = first; f <= last; ++f) {
        quat q;
        motion::calqatframe(&q, 0, keys, count, f);
        m.rot.push_back(q);
        for (int a = 0; a < 3; ++a) m.pos[a].push_back(positionat(keys, count, f, a));
    }
    return m;
}

// The largest rotation difference (radians) and position difference between two samplings.
struct motiondiff {
    double rot = 0;
    double pos = 0;
    std::int32_t worstframe = 0;
};

inline motiondiff compare(const motionsamples& a, const motionsamples& b, std::int32_t first) {
    motiondiff d;
    for (std::size_t i = 0; i < a.rot.size() && i < b.rot.size(); ++i) {
        const double r = mathematics::quatangdiff(a.rot[i], b.rot[i]);
        double p = 0;
        for (int ax = 0; ax < 3; ++ax) p = std::max(p, std::fabs(static_cast<double>(a.pos[ax][i] - b.pos[ax][i])));
        if (r > d.rot || p > d.pos) d.worstframe = first + static_cast<std::int32_t>(i);
        d.rot = std::max(d.rot, r);
        d.pos = std::max(d.pos, p);
    }
    return d;
}

inline bool inframeorder(const vmdbonekey* keys, std::int32_t count) {
    for (int i = 0; i + 1 < count; ++i)
        if (keys[i].frame >= keys[i + 1].frame) return false;
    return true;
}

// Every bone of a real motion as a sorted track with one key per frame (the first of duplicates kept), by
// name; empty when the file cannot be read.
inline std::map<std::string, std::vector<vmdbonekey>> realtracks(const std::string& path) {
    std::map<std::string, std::vector<vmdbonekey>> bones;
    testsupport::ConsoleCapture quiet;
    if (motion::vmdreadtoMEMA(path.c_str()) != 0) return bones;
    for (int i = 0; i < motion::mot.actualnumdat; ++i) {
        const vmdbonekey& k = motion::mot.AllVmdBones[i];
        bones[std::string(k.name, strnlen(k.name, 15))].push_back(k);
    }
    for (auto& [name, keys] : bones) {
        std::stable_sort(keys.begin(), keys.end(),
                         [](const vmdbonekey& a, const vmdbonekey& b) { return a.frame < b.frame; });
        keys.erase(std::unique(keys.begin(), keys.end(),
                               [](const vmdbonekey& a, const vmdbonekey& b) { return a.frame == b.frame; }),
                   keys.end());
    }
    return bones;
}

}  // namespace tracktest
