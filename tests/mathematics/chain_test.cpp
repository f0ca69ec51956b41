// Two-bone chain interpolation: the composed motion at any point of a span must be the composition of
// the two bones' own interpolated transforms, in both chain orders.
#include "mathematics/bezier.h"
#include "mathematics/chain.h"
#include "mathematics/quaternion.h"
#include "mathtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using namespace mathematics;
using mathtest::samerot;

namespace {

struct bone {
    quat r0, r1;
    vec3 p0, p1;
    float x1[4], y1[4], x2[4], y2[4];
};

struct result {
    float progress[4];
    quat crot;
    vec3 cpos;
    float armprog[4];
    quat armrot;
    vec3 armpos;
    float armt[4];
    float twprog[4];
    quat twrot;
    vec3 twpos;
    float twt[4];
};

// A bone's two keys as the chain takes them.
chainbone bonekeys(const bone& b) {
    chainbone c{b.r0, b.r1, b.p0, b.p1, {}, {}, {}, {}};
    std::copy(b.x1, b.x1 + 4, c.x1);
    std::copy(b.y1, b.y1 + 4, c.y1);
    std::copy(b.x2, b.x2 + 4, c.x2);
    std::copy(b.y2, b.y2 + 4, c.y2);
    return c;
}

result interp(const bone& a, const bone& t, float s, int order) {
    const chainpoint c = vmdinterpchain(s, bonekeys(a), bonekeys(t), order);
    result r{};
    std::copy(c.progress, c.progress + 4, r.progress);
    r.crot = c.rot;
    r.cpos = c.pos;
    std::copy(c.arm.prog, c.arm.prog + 4, r.armprog);
    r.armrot = c.arm.rot;
    r.armpos = c.arm.pos;
    std::copy(c.arm.t, c.arm.t + 4, r.armt);
    std::copy(c.twist.prog, c.twist.prog + 4, r.twprog);
    r.twrot = c.twist.rot;
    r.twpos = c.twist.pos;
    std::copy(c.twist.t, c.twist.t + 4, r.twt);
    return r;
}

void setcurves(bone& b, float x1, float y1, float x2, float y2) {
    for (int c = 0; c < 4; ++c) {
        b.x1[c] = x1;
        b.y1[c] = y1;
        b.x2[c] = x2;
        b.y2[c] = y2;
    }
}

vec3 randompos(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    return vec3{d(rng), d(rng), d(rng), 0.0f};
}

bone randombone(std::mt19937& rng) {
    std::uniform_int_distribution<int> c(0, 127);
    bone b;
    b.r0 = quatwpos(mathtest::randomrot(rng));
    b.r1 = quatwpos(mathtest::randomrot(rng));
    b.p0 = randompos(rng);
    b.p1 = randompos(rng);
    for (int k = 0; k < 4; ++k) {
        b.x1[k] = static_cast<float>(c(rng));
        b.y1[k] = static_cast<float>(c(rng));
        b.x2[k] = static_cast<float>(c(rng));
        b.y2[k] = static_cast<float>(c(rng));
    }
    return b;
}

double posdiff(const vec3& a, const vec3& b) {
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), std::fabs(a.z - b.z));
}

}  // namespace

// Sample every point of many spans: the composed transform equals posecompose of the two bones'
// interpolated transforms, and each bone's position follows its own curves.
TEST(ChainInterp, ComposedMotionIsTheCompositionOfTheBones) {
    std::mt19937 rng(31);
    for (int n = 0; n < 60; ++n) {
        const bone a = randombone(rng), t = randombone(rng);
        for (int order : {0, 1}) {
            for (int f = 0; f <= 30; ++f) {
                const float s = static_cast<float>(f) / 30.0f;
                const result r = interp(a, t, s, order);
                quat wantrot;
                vec3 wantpos;
                posecompose(wantrot, wantpos, r.armrot, r.armpos, r.twrot, r.twpos, order);
                EXPECT_TRUE(samerot(r.crot, wantrot, 2e-6)) << "order " << order << " s " << s;
                EXPECT_LT(posdiff(r.cpos, wantpos), 1e-4) << "order " << order << " s " << s;
                // Each bone's X position is eased along its own X curve.
                const float e =
                    s <= 1e-5f || s >= 0.99999f
                        ? s
                        : static_cast<float>(
                              bezierx2y(127.0f * s, {a.x1[kChanX], a.y1[kChanX], a.x2[kChanX], a.y2[kChanX]}) / 127.0);
                EXPECT_NEAR(r.armpos.x, a.p1.x * e + (1 - e) * a.p0.x, 1e-4) << s;
            }
        }
    }
}

TEST(ChainInterp, SpanEnds) {
    std::mt19937 rng(32);
    const bone a = randombone(rng), t = randombone(rng);
    for (int order : {0, 1}) {
        for (float s : {0.0f, 1.0f}) {
            const result r = interp(a, t, s, order);
            quat wantrot;
            vec3 wantpos;
            if (s == 0.0f)
                posecompose(wantrot, wantpos, a.r0, a.p0, t.r0, t.p0, order);
            else
                posecompose(wantrot, wantpos, a.r1, a.p1, t.r1, t.p1, order);
            EXPECT_TRUE(samerot(r.crot, wantrot, 1e-6));
            EXPECT_LT(posdiff(r.cpos, wantpos), 1e-5);
            EXPECT_TRUE(mathtest::samequat(r.armrot, s == 0.0f ? a.r0 : a.r1));
            EXPECT_TRUE(mathtest::samequat(r.twrot, s == 0.0f ? t.r0 : t.r1));
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(r.armprog[c], s);
                EXPECT_EQ(r.twprog[c], s);
                EXPECT_EQ(r.armt[c], s);
                EXPECT_EQ(r.twt[c], s);
            }
            EXPECT_NEAR(r.progress[kChanR], s, 1e-6);
            for (int c = kChanX; c <= kChanZ; ++c) EXPECT_NEAR(r.progress[c], s, 1e-5) << c;
        }
    }
}

TEST(ChainInterp, ConstantBonesAndLinearCurves) {
    std::mt19937 rng(33);
    bone a = randombone(rng), t = randombone(rng);
    a.r1 = a.r0;
    a.p1 = a.p0;
    t.r1 = t.r0;
    t.p1 = t.p0;
    for (float s : {0.2f, 0.5f, 0.9f}) {
        const result r = interp(a, t, s, 0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(r.armprog[c], s);
            EXPECT_EQ(r.twprog[c], s);
        }
        EXPECT_EQ(r.progress[kChanR], 0.0f);  // no angle to divide
        for (int c = kChanX; c <= kChanZ; ++c) EXPECT_EQ(r.progress[c], s);
    }

    // Linear curves on every channel: each bone's eased progress is s.
    bone la = randombone(rng), lt = randombone(rng);
    setcurves(la, 20, 20, 107, 107);
    setcurves(lt, 20, 20, 107, 107);
    for (int f = 1; f < 20; ++f) {
        const float s = static_cast<float>(f) / 20.0f;
        const result r = interp(la, lt, s, 1);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(r.armprog[c], s, 1e-5);
            EXPECT_NEAR(r.twprog[c], s, 1e-5);
        }
    }
}

// With a twist bone that does not turn, the composed rotation moves exactly as the arm does: its
// rotation progress is the arm's eased progress, in either chain order.
TEST(ChainInterp, RotationProgressFollowsTheMovingBone) {
    bone a{}, t{};
    a.r0 = quat{};
    a.r1 = mathtest::axisangle(0, 0, 1, 1.5);
    setcurves(a, 64, 0, 64, 127);
    const quat tw = mathtest::axisangle(0.6f, 0.8f, 0.0f, 0.7);
    t.r0 = tw;
    t.r1 = tw;
    t.p0 = t.p1 = vec3{0, 2, 0, 0};
    setcurves(t, 20, 20, 107, 107);
    for (int order : {0, 1}) {
        for (int f = 1; f < 10; ++f) {
            const float s = static_cast<float>(f) / 10.0f;
            const result r = interp(a, t, s, order);
            EXPECT_NEAR(r.progress[kChanR], r.armprog[kChanR], 2e-5) << order << " " << s;
            if (order == 0) {
                // Arm as parent with an identity twist: the composed rotation is the arm's.
                bone ti = t;
                ti.r0 = ti.r1 = quat{};
                const result ri = interp(a, ti, s, 0);
                EXPECT_TRUE(samerot(ri.crot, ri.armrot, 1e-7));
            }
        }
    }
}

// A composed position that does not move on an axis reports s there; one that overshoots its key values
// is returned unclamped.
TEST(ChainInterp, PositionProgressStillAndOvershooting) {
    // The arm turns about Y from -0.5 to 0.6 rad and carries the twist bone, 5 along X, round with it:
    // the composed point (5 cos, 0, -5 sin) passes X = 5, beyond both key values, while Y stays 0.
    bone a{}, t{};
    a.r0 = mathtest::axisangle(0, 1, 0, -0.5);
    a.r1 = mathtest::axisangle(0, 1, 0, 0.6);
    setcurves(a, 20, 20, 107, 107);
    t.p0 = t.p1 = vec3{5, 0, 0, 0};
    setcurves(t, 20, 20, 107, 107);
    for (int order : {0, 1}) {
        bone arm = a, tw = t;
        if (order != 0) std::swap(arm, tw);  // the turning bone stays the parent
        const float s = 0.5f / 1.1f;          // where the turn passes 0
        const result r = interp(arm, tw, s, order);
        EXPECT_EQ(r.progress[kChanY], s) << order;
        EXPECT_NEAR(r.cpos.x, 5.0f, 1e-3) << order;
        const double want = (5.0 - 5.0 * std::cos(0.5)) / (5.0 * std::cos(0.6) - 5.0 * std::cos(0.5));
        EXPECT_NEAR(r.progress[kChanX], want, 2e-3) << order;
        EXPECT_LT(r.progress[kChanX], -2.0f) << order;
        const double wz = (0.0 - 5.0 * std::sin(0.5)) / (-5.0 * std::sin(0.6) - 5.0 * std::sin(0.5));
        EXPECT_NEAR(r.progress[kChanZ], wz, 2e-3) << order;
    }
}

// A span played frame by frame with what each frame hands the next (the curve parameters found, the
// bones' arcs, the composed keys) gives at every frame, bit for bit, what each frame gives alone: bones
// that turn and move, still ones, a child without positions and a parent without turns, in both orders.
// The transforms alone (with or without what the frames hand along) are those bits too.
TEST(ChainInterp, FramesInTurnGiveWhatEachFrameGivesAlone) {
    std::mt19937 rng(37);
    const auto posebits = [](const chainpoint& p) {
        std::vector<std::uint32_t> v;
        for (const float f :
             {p.rot.x,         p.rot.y,         p.rot.z,     p.rot.w,       p.pos.x,       p.pos.y,       p.pos.z,
              p.arm.rot.x,     p.arm.rot.w,     p.arm.pos.y, p.arm.prog[0], p.arm.prog[2], p.twist.rot.y, p.twist.pos.z,
              p.twist.prog[0], p.twist.prog[1], p.arm.t[0],  p.arm.t[1],    p.twist.t[0],  p.twist.t[3]})
            v.push_back(std::bit_cast<std::uint32_t>(f));
        return v;
    };
    const auto bits = [&](const chainpoint& p) {
        std::vector<std::uint32_t> v = posebits(p);
        for (const float f : p.progress) v.push_back(std::bit_cast<std::uint32_t>(f));
        return v;
    };
    for (int n = 0; n < 80; ++n) {
        bone a = randombone(rng), t = randombone(rng);
        if (n % 4 == 1) t.p0 = t.p1 = vec3{};
        if (n % 4 == 2) a.r0 = a.r1 = quat{};
        if (n % 4 == 3) t.r1 = t.r0;
        const int frames = 2 + n % 40;
        for (int order : {0, 1}) {
            chainhints hints, posehints;
            for (int f = 0; f <= frames; ++f) {
                const float s = static_cast<float>(f) / static_cast<float>(frames);
                const chainpoint alone = vmdinterpchain(s, bonekeys(a), bonekeys(t), order);
                EXPECT_EQ(bits(vmdinterpchain(s, bonekeys(a), bonekeys(t), order, &hints)), bits(alone))
                    << "span " << n << " order " << order << " frame " << f;
                EXPECT_EQ(posebits(vmdinterpchainpose(s, bonekeys(a), bonekeys(t), order, &posehints)), posebits(alone))
                    << "span " << n << " order " << order << " frame " << f;
                EXPECT_EQ(posebits(vmdinterpchainpose(s, bonekeys(a), bonekeys(t), order)), posebits(alone))
                    << "span " << n << " order " << order << " frame " << f;
            }
        }
    }
}
