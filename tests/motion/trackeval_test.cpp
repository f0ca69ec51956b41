// Track evaluation (span search, rotation at a frame, per-frame tables) and key insertion that keeps the
// motion.
#include "motion/trackeval.h"

#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/trackops.h"
#include "support/support.h"
#include "tracksample.h"

#include <cstring>
#include <vector>

namespace {

using mathematics::beziercurve;
using mathematics::quat;
using motion::vmdbonekey;
using tracktest::axisangle;
using tracktest::worktrack;

class TrackEval : public testsupport::CleanState {};

void expectquat(const quat& got, const quat& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
    EXPECT_NEAR(got.w, want.w, tol);
}

// ---- span search ----------------------------------------------------------------------------------------

TEST_F(TrackEval, SpanSearchFindsTheSpanFromAnyHint) {
    worktrack tr;
    for (int f : {0, 10, 20, 30}) tr.add(f);
    struct {
        int hint;
        std::int32_t t;
        int want;
    } cases[] = {
        {0, 0, 0},   {0, 9, 0},   {0, 10, 1},   {-5, 15, 1},  {4, 25, 2},  // hints out of range search from 0
        {2, 25, 2},  {1, 29, 2},  {0, 30, -3},  {0, 999, -3}, {3, 31, -3},
        {2, 5, 0},   {3, 12, 1},  {0, -7, 0},  // a hint past the frame searches again from the start
    };
    for (const auto& c : cases)
        EXPECT_EQ(motion::vmdsearchframetimeblk(c.hint, tr.keys(), 4, c.t), c.want) << c.hint << " " << c.t;

    worktrack one;
    one.add(10);
    EXPECT_EQ(motion::vmdsearchframetimeblk(0, one.keys(), 1, 50), 0);
    EXPECT_EQ(motion::vmdsearchframetimeblk(0, one.keys(), 1, 0), 0);
}

// ---- rotation at a frame ----------------------------------------------------------------------------------

TEST_F(TrackEval, RotationAtKeysAndOutsideTheTrackIsTheKeysOwnInPositiveForm) {
    worktrack tr;
    const quat a = axisangle(0, 0, 1, 0.5);
    const quat b{0.0f, -0.6f, 0.0f, -0.8f};  // w < 0: played as (0, 0.6, 0, 0.8)
    const quat bw{0.0f, 0.6f, 0.0f, 0.8f};
    tr.add(10, a);
    tr.add(20, b);
    quat q;
    struct {
        int hint;
        std::int32_t t;
        quat want;
        int span;
    } cases[] = {
        {0, 10, a, 0}, {0, 20, bw, 1}, {0, 500, bw, 1},  // at the keys and after the last
        {0, 3, a, 0},  {1, 3, a, 0},   {-1, -100, a, 0},  // before the first key: its rotation
    };
    for (const auto& c : cases) {
        q = quat{9, 9, 9, 9};
        EXPECT_EQ(motion::calqatframe(&q, c.hint, tr.keys(), 2, c.t), c.span) << c.t;
        expectquat(q, c.want);
    }

    worktrack one;
    one.add(7, b);
    for (std::int32_t t : {0, 7, 100}) {
        EXPECT_EQ(motion::calqatframe(&q, 0, one.keys(), 1, t), 0);
        expectquat(q, bw);
    }
    EXPECT_EQ(motion::calqatframe(&q, 0, one.keys(), 0, 5), 0);
    expectquat(q, quat{});
}

TEST_F(TrackEval, RotationInsideASpanFollowsTheCurve) {
    worktrack tr;
    const quat a = axisangle(0, 1, 0, 0.0);
    const quat b = axisangle(0, 1, 0, 1.0);
    tr.add(0, a);
    tr.add(100, b, 0, 0, 0, beziercurve{64, 0, 63, 127});  // S-shaped, symmetric: slow, fast, slow
    quat q;
    for (int t : {10, 25, 50, 75, 90}) {
        motion::calqatframe(&q, 0, tr.keys(), 2, t);
        const float e = mathematics::bezierx2y(127.0f * t / 100.0f, 64, 0, 63, 127) / 127.0f;
        expectquat(q, axisangle(0, 1, 0, e * 1.0), 2e-5f);
    }
    motion::calqatframe(&q, 0, tr.keys(), 2, 50);
    expectquat(q, axisangle(0, 1, 0, 0.5), 2e-3f);  // symmetric curve: half way at the middle
    motion::calqatframe(&q, 0, tr.keys(), 2, 10);
    EXPECT_LT(2 * std::asin(q.y), 0.1);  // eased in well below the linear 0.1
}

TEST_F(TrackEval, SpansThatDoNotTurnGiveTheFirstKeysRotation) {
    worktrack near;
    const quat a = axisangle(1, 0, 0, 0.3);
    quat b = a;
    b.x += 2e-5f;  // squared distance 4e-10, below 1e-9
    near.add(0, a);
    near.add(10, b);
    worktrack shortspan;
    shortspan.add(0, a);
    shortspan.add(1, axisangle(1, 0, 0, 1.0));
    quat q;
    for (int t = 0; t < 10; ++t) {
        motion::calqatframe(&q, 0, near.keys(), 2, t);
        EXPECT_EQ(std::memcmp(&q, &a, sizeof q), 0) << t;
    }
    motion::calqatframeinblk_org(&q, shortspan.keys(), 2, 0, 0);
    EXPECT_EQ(std::memcmp(&q, &a, sizeof q), 0);
}

TEST_F(TrackEval, SpanLookupWritesOneRotationForAnyOffset) {
    worktrack tr;
    const quat a = axisangle(0, 0, 1, 0.2), b = axisangle(0, 0, 1, 0.8), c = axisangle(0, 0, 1, 1.4);
    tr.add(10, a);
    tr.add(20, b);
    tr.add(30, c);
    quat out[3] = {quat{9, 9, 9, 9}, quat{9, 9, 9, 9}, quat{9, 9, 9, 9}};
    EXPECT_EQ(motion::calqatframeinblk_org(&out[1], tr.keys(), 3, 1, -100), 0);  // before key 0
    expectquat(out[1], a);
    EXPECT_EQ(out[0].x, 9.0f);
    EXPECT_EQ(out[2].x, 9.0f);
    quat q, want;
    motion::calqatframeinblk_org(&q, tr.keys(), 3, 1, -5);  // frame 15, in span 0
    motion::calqatframe(&want, 0, tr.keys(), 3, 15);
    expectquat(q, want);
    motion::calqatframeinblk_org(&q, tr.keys(), 3, 0, 15);  // frame 25, past span 0
    motion::calqatframe(&want, 0, tr.keys(), 3, 25);
    expectquat(q, want);
    EXPECT_EQ(motion::calqatframeinblk_org(&q, tr.keys(), 3, 2, 0), 2);  // the last key
    expectquat(q, c);
}

// ---- per-frame table --------------------------------------------------------------------------------------

TEST_F(TrackEval, TableIsIndexedByAbsoluteFrame) {
    const quat a = axisangle(1, 0, 0, 0.1), b = axisangle(1, 0, 0, 0.7), c{0, 0, -0.6f, -0.8f};
    std::vector<quat> table(10, quat{9, 9, 9, 9});

    worktrack dense;
    dense.add(0, a);
    dense.add(1, b);
    dense.add(2, c);
    EXPECT_EQ(motion::calqattable(table.data(), dense.keys(), 3), 3);
    expectquat(table[0], a);
    expectquat(table[1], b);
    expectquat(table[2], quat{0, 0, 0.6f, 0.8f});
    EXPECT_EQ(table[3].x, 9.0f);

    worktrack late;
    late.add(4, a);
    late.add(8, b);
    std::fill(table.begin(), table.end(), quat{9, 9, 9, 9});
    EXPECT_EQ(motion::calqattable(table.data(), late.keys(), 2), 9);
    for (int f = 0; f <= 4; ++f) expectquat(table[f], a);
    for (int f = 4; f <= 8; ++f) {
        quat q;
        motion::calqatframe(&q, 0, late.keys(), 2, f);
        expectquat(table[f], q);
    }
    EXPECT_EQ(table[9].x, 9.0f);
    EXPECT_EQ(motion::vmdlastframe(late.keys(), 2), 8);

    // The capacity bounds the table; an empty track gives the identity.
    std::fill(table.begin(), table.end(), quat{9, 9, 9, 9});
    EXPECT_EQ(motion::calqattable(table.data(), late.keys(), 2, 3), 3);
    EXPECT_EQ(table[3].x, 9.0f);
    EXPECT_EQ(motion::calqattable(table.data(), late.keys(), 0), 1);
    expectquat(table[0], quat{});
}

// ---- key insertion ----------------------------------------------------------------------------------------

// The table of curve shapes the insertion must keep.
struct shape {
    const char* name;
    beziercurve c;
};
const shape kShapes[] = {
    {"linear", {20, 20, 107, 107}}, {"ease-in", {64, 0, 107, 107}}, {"ease-out", {20, 20, 64, 127}},
    {"s-shaped", {64, 0, 64, 127}}, {"extreme", {0, 127, 0, 127}},  {"late", {127, 0, 127, 0}},
};

struct keyset {
    vmdbonekey key[3];
    int flag[3];
};

TEST_F(TrackEval, InsertionKeepsTheMotionForEveryShapeAndSplit) {
    const std::int32_t k0 = 10, L = 40;
    // The two finer fitting levels (3 is the default); levels 0 and 1 fit the midpoint alone and keep
    // only the coarse shape.
    for (int level : {2, 3}) {
        for (const auto& sh : kShapes) {
            for (std::int32_t s : {1, L / 2, L - 1}) {
                testsupport::resetallstate();
                foundation::opt.Fitting_level = static_cast<std::int8_t>(level);
                worktrack tr;
                tr.add(0, axisangle(0, 1, 0, 0.2), 1, 2, 3);
                tr.add(k0, axisangle(0, 1, 0, 0.2), 1, 2, 3);
                tr.add(k0 + L, axisangle(0.6f, 0.8f, 0, 1.7), -4, 12, 3.5f, sh.c, sh.c);
                tr.add(k0 + L + 10, axisangle(0, 0, 1, 0.1), 0, 0, 0);
                tr.flags()[1] = 7;
                const auto before = tracktest::sample(tr.keys(), *tr.count(), 0, k0 + L + 20);
                int hint = 1;
                ASSERT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), k0 + s), 1);
                EXPECT_EQ(hint, 2);
                EXPECT_EQ(tr.frames(), (std::vector<std::int32_t>{0, k0, k0 + s, k0 + L, k0 + L + 10}));
                EXPECT_EQ(tr.flagbytes(), (std::vector<int>{255, 7, 0, 255, 255}));
                const auto after = tracktest::sample(tr.keys(), *tr.count(), 0, k0 + L + 20);
                const auto d = tracktest::compare(before, after, 0);
                // Rotation turns 1.7 rad and positions move up to 10 over the span: within 3 % of both.
                EXPECT_LT(d.rot, 0.03 * 1.7) << sh.name << " split " << s << " level " << level << " frame "
                                             << d.worstframe;
                EXPECT_LT(d.pos, 0.03 * 10) << sh.name << " split " << s << " level " << level << " frame "
                                            << d.worstframe;
            }
        }
    }
}

}  // namespace
