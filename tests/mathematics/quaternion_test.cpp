// Quaternion and vector primitives: products and their sign rule, shortest arcs, twist/swing splits,
// slerp, angles and the composition of rotation-plus-position transforms.
#include "mathematics/quaternion.h"
#include "mathematics/memo.h"
#include "mathtest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace mathematics;
using mathtest::samequat;
using mathtest::samerot;

namespace {

vec3 rotate(const quat& q, const vec3& v) { return quatrotate(q, v); }

double dist(const vec3& a, const vec3& b) {
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), std::fabs(a.z - b.z));
}

double dot3(const quat& q, const vec3& n) { return q.x * n.x + q.y * n.y + q.z * n.z; }

}  // namespace

TEST(QuatProduct, HamiltonRulesAndSignForm) {
    const quat i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0}, id{};
    quat r;
    quatmul(r, i, j);
    EXPECT_TRUE(samequat(r, k));
    quatmul(r, j, i);
    EXPECT_TRUE(samequat(r, (quat{0, 0, -1, 0})));
    quatmul(r, i, i);
    EXPECT_TRUE(samequat(r, (quat{0, 0, 0, -1})));  // plain product keeps the sign
    quatmulw(r, i, i);
    EXPECT_TRUE(samequat(r, (quat{-0.0f, -0.0f, -0.0f, 1})));

    // The identity on either side gives the other factor, a negative w included; quatmulw flips it.
    const quat neg{0.6f, 0.0f, 0.0f, -0.8f};
    quatmul(r, id, neg);
    EXPECT_TRUE(samequat(r, neg));
    quatmul(r, neg, id);
    EXPECT_TRUE(samequat(r, neg));
    quatmulw(r, neg, id);
    EXPECT_TRUE(samequat(r, (quat{-0.6f, -0.0f, -0.0f, 0.8f})));

    // w = 0 stays as it is in the w >= 0 form.
    quatmulw(r, quat{0, 0, 0, -1}, i);
    EXPECT_EQ(r.w, 0.0f);
    EXPECT_EQ(r.x, -1.0f);
}

TEST(QuatProduct, ComposesRotationsAndMayWriteIntoAnInput) {
    std::mt19937 rng(11);
    for (int n = 0; n < 200; ++n) {
        const quat p = mathtest::randomrot(rng), q = mathtest::randomrot(rng);
        const vec3 v = mathtest::randomdir(rng);
        quat pq;
        quatmul(pq, p, q);
        EXPECT_LT(dist(rotate(pq, v), rotate(p, rotate(q, v))), 1e-5);
        quat a = p;
        quatmulw(a, a, q);  // out is the first input
        EXPECT_TRUE(samerot(a, pq));
        EXPECT_GE(a.w, 0.0f);
        quat b = q;
        quatmulw(b, p, b);  // out is the second input
        EXPECT_TRUE(samequat(a, b));
    }
}

TEST(QuatFromVecs, ShortestArc) {
    const vec3 x{1, 0, 0, 0}, y{0, 1, 0, 0};
    quat r;
    quatfromvecs(r, x, x);
    EXPECT_TRUE(samequat(r, quat{}));
    quatfromvecs(r, x, vec3{-1, 0, 0, 0});
    EXPECT_TRUE(samequat(r, (quat{0, 0, 0, -1})));  // opposite directions: no turn, w = -1
    quatfromvecs(r, x, y);
    EXPECT_NEAR(r.w, std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(r.z, std::sqrt(0.5), 1e-7);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);

    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        const vec3 u = mathtest::randomdir(rng), v = mathtest::randomdir(rng);
        quatfromvecs(r, u, v);
        EXPECT_GE(r.w, 0.0f);
        EXPECT_LT(dist(rotate(r, u), v), 1e-5);
        // The shortest arc turns about u x v: its axis has no part along u or v.
        EXPECT_NEAR(dot3(r, u), 0.0, 1e-6);
        EXPECT_NEAR(dot3(r, v), 0.0, 1e-6);
    }
}

// rot = twist * swing (order != 0) or swing * twist (order 0); the twist turns about the axis and the
// swing about an axis perpendicular to it.
TEST(QuatTwistSplit, RecomposesInBothOrders) {
    std::mt19937 rng(5);
    for (int n = 0; n < 300; ++n) {
        const quat rot = mathtest::randomrot(rng);
        vec3 axis = mathtest::randomdir(rng);
        const float scale = 0.5f + static_cast<float>(n % 4);  // the axis need not be of unit length
        const vec3 n1 = axis;
        axis.x *= scale;
        axis.y *= scale;
        axis.z *= scale;
        for (unsigned char order : {static_cast<unsigned char>(0), static_cast<unsigned char>(0xFF)}) {
            quat swing, twist, back;
            quattwistsplit(swing, twist, rot, axis, order);
            EXPECT_GE(twist.w, 0.0f);
            EXPECT_GE(swing.w, 0.0f);
            if (order != 0)
                quatmul(back, twist, swing);
            else
                quatmul(back, swing, twist);
            EXPECT_TRUE(samerot(back, rot, 1e-5)) << "order " << int(order);
            // Twist vector part parallel to the axis, swing vector part perpendicular to it.
            const double tl = std::sqrt(twist.x * twist.x + twist.y * twist.y + twist.z * twist.z);
            EXPECT_NEAR(std::fabs(dot3(twist, n1)), tl, 1e-5);
            EXPECT_NEAR(dot3(swing, n1), 0.0, 1e-5);
        }
    }
}

TEST(QuatTwistSplit, PureTwistPureSwingAndIdentity) {
    const vec3 axis{0.6f, 0.0f, 0.8f, 0.0f};
    quat swing, twist;
    quattwistsplit(swing, twist, quat{}, axis, 0);
    EXPECT_TRUE(samerot(twist, quat{}, 0));
    EXPECT_TRUE(samerot(swing, quat{}, 0));

    // A rotation about the axis (given with w < 0) is its own twist in w >= 0 form.
    const quat about = mathtest::axisangle(0.6f, 0.0f, 0.8f, 4.0);  // w < 0
    ASSERT_LT(about.w, 0.0f);
    quattwistsplit(swing, twist, about, axis, 0xFF);
    EXPECT_TRUE(samerot(twist, about, 1e-6));
    EXPECT_GE(twist.w, 0.0f);
    EXPECT_TRUE(samerot(swing, quat{}, 1e-6));

    // A rotation about a perpendicular axis, a half turn included, is all swing.
    for (double ang : {0.7, 3.14159265358979}) {
        const quat perp = mathtest::axisangle(0.0f, 1.0f, 0.0f, ang);
        quattwistsplit(swing, twist, perp, axis, 0);
        EXPECT_TRUE(samerot(twist, quat{}, 1e-6)) << ang;
        EXPECT_TRUE(samerot(swing, perp, 1e-6)) << ang;
    }
}

// With the axis along -Y the twist of a rotation about that axis is the rotation itself, not its
// inverse; the same holds about +Y through quattwistsplity.
TEST(QuatTwistSplit, AxisOppositeToReference) {
    const quat about = mathtest::axisangle(0.0f, 1.0f, 0.0f, 0.9);
    quat swing, twist;
    quattwistsplit(swing, twist, about, vec3{0.0f, -2.0f, 0.0f, 0.0f}, 0);
    EXPECT_TRUE(samerot(twist, about, 1e-6));
    EXPECT_TRUE(samerot(swing, quat{}, 1e-6));

    quattwistsplity(swing, twist, about);
    EXPECT_TRUE(samerot(twist, about, 1e-6));

    std::mt19937 rng(8);
    for (int n = 0; n < 50; ++n) {
        const quat rot = mathtest::randomrot(rng);
        quat s1, t1, s2, t2;
        quattwistsplit(s1, t1, rot, vec3{0.0f, -1.0f, 0.0f, 0.0f}, 0xFF);
        quattwistsplity(s2, t2, rot);
        EXPECT_TRUE(samerot(t1, t2, 1e-6));  // about -Y and about +Y: the same twist
        EXPECT_TRUE(samerot(s1, s2, 1e-6));
    }
}

// An axis without a direction (as a broken twist-axis setting may give) leaves all of the rotation to
// the swing instead of spreading NaN through both outputs.
TEST(QuatTwistSplit, AxisWithoutDirection) {
    const float inf = std::numeric_limits<float>::infinity();
    const quat rot{0.6f, 0.0f, 0.0f, -0.8f};
    for (const vec3 axis : {vec3{}, vec3{inf, 0, 0, 0}, vec3{std::nanf(""), 1, 0, 0}}) {
        for (unsigned char order : {static_cast<unsigned char>(0), static_cast<unsigned char>(1)}) {
            quat swing{9, 9, 9, 9}, twist{9, 9, 9, 9};
            quattwistsplit(swing, twist, rot, axis, order);
            EXPECT_TRUE(samequat(twist, quat{})) << axis.x << " order " << int(order);
            EXPECT_TRUE(samequat(swing, (quat{-0.6f, -0.0f, -0.0f, 0.8f})))
                << axis.x << " order " << int(order);
        }
    }
}

TEST(QuatSlerp, EndsShorterArcAndEvenAngles) {
    std::mt19937 rng(21);
    for (int n = 0; n < 200; ++n) {
        const quat a = mathtest::randomrot(rng), b = mathtest::randomrot(rng);
        const quat negb{-b.x, -b.y, -b.z, -b.w};
        quat r, r2;
        quatslerp(r, 0.0f, a, b);
        EXPECT_TRUE(samerot(r, a, 1e-6));
        EXPECT_GE(r.w, 0.0f);
        quatslerp(r, 1.0f, a, b);
        EXPECT_TRUE(samerot(r, b, 1e-5));
        const float f = static_cast<float>(n % 7) / 6.0f;
        quatslerp(r, f, a, b);
        quatslerp(r2, f, a, negb);
        EXPECT_TRUE(samerot(r, r2, 1e-6));
        // The angle grows evenly along the shorter arc.
        const double total = quatangdiff(a, b);
        EXPECT_NEAR(quatangdiff(a, r), f * total, 2e-5);
        EXPECT_NEAR(quatangdiff(r, b), (1 - f) * total, 2e-5);
    }
}

TEST(QuatSlerp, HalfTurnApartAndEqualInputs) {
    const quat a{};
    const quat b{0.0f, 0.0f, 1.0f, 0.0f};  // half a turn about Z
    quat r;
    quatslerp(r, 0.5f, a, b);
    EXPECT_TRUE(samerot(r, mathtest::axisangle(0, 0, 1, 1.5707963267948966), 1e-6));

    // The same rotation twice (also as w = 0 with opposite signs) gives the first input, never NaN.
    const quat q{0.0f, 0.6f, 0.0f, 0.8f};
    const quat half{1.0f, 0.0f, 0.0f, 0.0f};
    const quat halfneg{-1.0f, 0.0f, 0.0f, -0.0f};
    for (float f : {0.0f, 0.3f, 1.0f, 2.5f}) {
        quatslerp(r, f, q, q);
        EXPECT_TRUE(samequat(r, q)) << f;
        quatslerp(r, f, half, halfneg);
        EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z) || std::isnan(r.w)) << f;
        EXPECT_TRUE(samerot(r, half, 1e-6)) << f;
    }
}

// The slerp takes the arc between two rotations met lately from the memo: its bits are the same whatever
// was slerped before (a fresh memo, or one filled by many other arcs, some of them between one rotation
// and itself, also with the other sign), and the same along the arc formed once by the caller.
TEST(QuatSlerp, ResultsDoNotDependOnWhatWasSlerpedBefore) {
    std::mt19937 rng(29);
    struct arc {
        quat a, b;
        float f;
    };
    std::vector<arc> arcs;
    for (int n = 0; n < 3000; ++n) {
        const quat a = n % 50 == 0 ? quat{0.0f, 0.0f, 0.0f, 1.0f} : mathtest::randomrot(rng);
        quat b = n % 7 == 0 ? a : mathtest::randomrot(rng);
        if (n % 11 == 0) b = quat{-b.x, -b.y, -b.z, -b.w};
        if (n % 13 == 0) b = quat{-a.x, -a.y, -a.z, -a.w};
        arcs.push_back(arc{a, b, static_cast<float>(n % 9) / 8.0f});
    }
    const auto bits = [](const quat& q) {
        std::array<std::uint32_t, 4> r;
        std::memcpy(r.data(), &q, sizeof q);
        return r;
    };
    std::vector<std::array<std::uint32_t, 4>> cold;
    for (const arc& c : arcs) {
        memo.reset();
        quat r, along;
        quatslerp(r, c.f, c.a, c.b);
        cold.push_back(bits(r));
        quatslerpalong(along, c.f, quatarcof(c.a, c.b));
        ASSERT_EQ(bits(along), bits(r)) << cold.size();
    }
    // Each arc at every fraction in turn (the memo holds it), then all of them again from the last.
    for (std::size_t i = 0; i < arcs.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            quat r;
            quatslerp(r, arcs[i].f, arcs[i].a, arcs[i].b);
            ASSERT_EQ(bits(r), cold[i]) << i;
        }
    for (std::size_t i = arcs.size(); i-- > 0;) {
        quat r;
        quatslerp(r, arcs[i].f, arcs[i].a, arcs[i].b);
        ASSERT_EQ(bits(r), cold[i]) << i;
    }
}

TEST(Angles, Atan2xy) {
    struct row {
        float x, y;
        double expect;
    };
    const row rows[] = {
        {-1.0f, 0.0f, 3.141592653589793},   {0.0f, 1.0f, 1.5707963267948966},
        {0.0f, -1.0f, -1.5707963267948966}, {1.0f, 0.0f, 0.0},
        {-1.0f, -1e-30f, -3.141592653589793}, {0.0f, 0.0f, 0.0},
    };
    for (const row& k : rows) EXPECT_NEAR(atan2xy(k.x, k.y), k.expect, 1e-6) << k.x << ", " << k.y;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> d(-5.0f, 5.0f);
    for (int n = 0; n < 500; ++n) {
        const float x = d(rng), y = d(rng);
        EXPECT_NEAR(atan2xy(x, y), std::atan2(y, x), 1e-6) << x << ", " << y;
    }
}

TEST(Angles, SignedAngleDifferenceAndRatio) {
    const quat id{};
    const quat z60 = mathtest::axisangle(0, 0, 1, 1.0471975511965976);
    const quat z60neg{-z60.x, -z60.y, -z60.z, -z60.w};
    const quat refz{0, 0, 1, 0}, refnegz{0, 0, -1, 0};
    EXPECT_EQ(quatsignedang(id, refz), 0.0f);
    EXPECT_NEAR(quatsignedang(z60, refz), 1.0471975, 1e-6);
    EXPECT_NEAR(quatsignedang(z60neg, refz), 1.0471975, 1e-6);  // w >= 0 form first
    EXPECT_NEAR(quatsignedang(z60, refnegz), -1.0471975, 1e-6);
    EXPECT_NEAR(quatsignedang(z60, id), 1.0471975, 1e-6);  // a dot product of 0 counts as positive
    EXPECT_NEAR(quatsignedang(quat{0, 0, 1, 0}, refz), 3.1415927, 1e-6);

    EXPECT_NEAR(quatangdiff(id, z60), 1.0471975, 1e-6);
    EXPECT_NEAR(quatangdiff(z60neg, id), 1.0471975, 1e-6);
    EXPECT_NEAR(quatangdiff(quat{1, 0, 0, 0}, quat{-1, 0, 0, 0}), 0.0, 1e-6);

    float r = -1.0f;
    quatratio(r, z60, z60, z60);
    EXPECT_EQ(r, 0.0f);
    const quat z15 = mathtest::axisangle(0, 0, 1, 0.2617993877991494);
    quatratio(r, z15, id, z60);
    EXPECT_NEAR(r, 0.25, 1e-6);
}

// The angle between two rotations, whatever the signs of their quaternions, is the one the dot product
// of the unit quaternions gives: 2 acos |a . b| (for any pair, turned either way).
TEST(Angles, AngleDifferenceOfAnyPairMatchesTheDotProduct) {
    std::mt19937 rng(44);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        double c[2][4];
        for (auto& q : c) {
            double len = 0.0;
            for (double& v : q) {
                v = g(rng);
                len += v * v;
            }
            for (double& v : q) v /= std::sqrt(len);
        }
        const quat a{static_cast<float>(c[0][0]), static_cast<float>(c[0][1]), static_cast<float>(c[0][2]),
                     static_cast<float>(c[0][3])};
        const quat b{static_cast<float>(c[1][0]), static_cast<float>(c[1][1]), static_cast<float>(c[1][2]),
                     static_cast<float>(c[1][3])};
        const double dot = std::fabs(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                                     static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w);
        const double want = 2.0 * std::acos(std::fmin(dot, 1.0));
        // Near no turn and near a half turn the angle's asin form and the dot product's acos form part by
        // float rounding.
        const double tol = want < 1e-2 || want > 3.1315 ? 2e-3 : 2e-5;
        ASSERT_NEAR(quatangdiff(a, b), want, tol) << i;
        ASSERT_NEAR(quatangdiff(b, a), want, tol) << i;
    }
}

TEST(PoseCompose, BothOrdersAndShortcuts) {
    const quat id{};
    const vec3 p1{1, 2, 3, 0}, p2{-4, 0.5f, 2, 0};
    quat r;
    vec3 p{9, 9, 9, 7};
    posecompose(r, p, id, p1, id, p2, 0);
    EXPECT_TRUE(samequat(r, id));
    EXPECT_EQ(p.x, -3.0f);
    EXPECT_EQ(p.y, 2.5f);
    EXPECT_EQ(p.z, 5.0f);
    EXPECT_EQ(p.w, 7.0f);  // only x, y, z are written

    // The identity shortcuts copy the other rotation with its sign.
    const quat negw{0.6f, 0, 0, -0.8f};
    posecompose(r, p, negw, p1, id, p2, 0);
    EXPECT_TRUE(samequat(r, negw));
    posecompose(r, p, id, p1, negw, p2, 1);
    EXPECT_TRUE(samequat(r, negw));

    std::mt19937 rng(13);
    for (int n = 0; n < 100; ++n) {
        const quat q1 = mathtest::randomrot(rng), q2 = mathtest::randomrot(rng);
        const vec3 a = mathtest::randomdir(rng), b = mathtest::randomdir(rng);
        const vec3 v = mathtest::randomdir(rng);
        // Order 0: (q1, p1) is the parent: the composed transform takes v to q1 (q2 v + b) + a.
        posecompose(r, p, q1, a, q2, b, 0);
        vec3 inner = rotate(q2, v);
        inner = vec3{inner.x + b.x, inner.y + b.y, inner.z + b.z, 0};
        vec3 outer = rotate(q1, inner);
        vec3 want{outer.x + a.x, outer.y + a.y, outer.z + a.z, 0};
        vec3 got = rotate(r, v);
        EXPECT_LT(dist(vec3{got.x + p.x, got.y + p.y, got.z + p.z, 0}, want), 1e-5);
        EXPECT_GE(r.w, 0.0f);
        // Any other order: (q2, p2) is the parent.
        posecompose(r, p, q1, a, q2, b, 2);
        inner = rotate(q1, v);
        inner = vec3{inner.x + a.x, inner.y + a.y, inner.z + a.z, 0};
        outer = rotate(q2, inner);
        want = vec3{outer.x + b.x, outer.y + b.y, outer.z + b.z, 0};
        got = rotate(r, v);
        EXPECT_LT(dist(vec3{got.x + p.x, got.y + p.y, got.z + p.z, 0}, want), 1e-5);
    }
}

TEST(VecRecords, NormaliseAndFourthFloat) {
    vec3 v{3, 0, 4, 5};
    vecnormalize(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    EXPECT_EQ(v.w, 5.0f);  // left alone
    // Every partial sum of the squares is rounded once: a squared term rounded to float on its own first
    // would move this result by one unit in the last place.
    vec3 r{-1.88243878f, -0.672535419f, -0.926635742f, 0};
    vecnormalize(r);
    EXPECT_EQ(r.x, -0.854372144f);
    EXPECT_EQ(r.y, -0.305239946f);
    EXPECT_EQ(r.z, -0.420567065f);
    for (const vec3 tiny : {vec3{0, 0, 0, 2}, vec3{1e-7f, 0, 0, 2}}) {
        vec3 t = tiny;
        vecnormalize(t);
        EXPECT_EQ(t.x, tiny.x);
        EXPECT_EQ(t.y, tiny.y);
        EXPECT_EQ(t.z, tiny.z);
    }
    vec3 a{1, 2, 3, 9};
    vecsub(a, a, vec3{0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(a.x, 0.5f);
    EXPECT_EQ(a.z, 2.5f);
    EXPECT_EQ(a.w, 0.0f);
    vec3 c{0, 0, 0, 3};
    veccross(c, vec3{1, 0, 0, 0}, vec3{0, 1, 0, 0});
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.w, 0.0f);
    veccopy(c, vec3{1, 2, 3, 4});
    EXPECT_EQ(c.w, 0.0f);
}
