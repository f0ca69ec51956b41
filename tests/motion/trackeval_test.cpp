// Track evaluation (span search, rotation at a frame, per-frame tables) and key insertion that keeps the
// motion.
#include "motion/trackeval.h"

#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/trackops.h"
#include "motion/vmdreader.h"
#include "support/mixeval.h"
#include "support/support.h"
#include "support/tracksample.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using mathematics::beziercurve;
using mathematics::quat;
using motion::vmdbonekey;
using tracktest::axisangle;
using tracktest::expectquat;
using tracktest::worktrack;

constexpr int kLevel = 3;  // the run's default fitting level

class TrackEval : public testsupport::CleanState {};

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
        const float e = mathematics::bezierx2y(127.0f * t / 100.0f, {64, 0, 63, 127}) / 127.0f;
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
    motion::calqatframe(&q, 0, shortspan.keys(), 2, 0);
    EXPECT_EQ(std::memcmp(&q, &a, sizeof q), 0);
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

// Each entry of the table is the frame played alone, bit for bit, over eased and linear spans, a span
// that does not turn, two keys on one frame and the frames before the first key.
TEST_F(TrackEval, TableIsEveryFramePlayedAlone) {
    const quat a = axisangle(1, 0, 0, 0.4), b = axisangle(0, 1, 0.3f, 1.9), c = axisangle(0.2f, 0, 1, -2.5);
    worktrack t;
    t.add(2, a);
    t.add(5, b, 0, 0, 0, beziercurve{100, 10, 30, 120});
    t.add(5, c);
    t.add(9, c, 0, 0, 0, beziercurve{90, 5, 20, 127});
    t.add(14, a, 0, 0, 0, beziercurve{64, 0, 64, 127});
    t.add(15, b);
    t.add(40, c, 0, 0, 0, beziercurve{10, 120, 110, 7});
    std::vector<quat> table(64);
    ASSERT_EQ(motion::calqattable(table.data(), t.keys(), *t.count()), 41);
    for (int f = 0; f <= 40; ++f) {
        quat q;
        motion::calqatframe(&q, 0, t.keys(), *t.count(), f);
        EXPECT_EQ(std::memcmp(&table[f], &q, sizeof q), 0) << "frame " << f;
    }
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
                worktrack tr;
                tr.add(0, axisangle(0, 1, 0, 0.2), 1, 2, 3);
                tr.add(k0, axisangle(0, 1, 0, 0.2), 1, 2, 3);
                tr.add(k0 + L, axisangle(0.6f, 0.8f, 0, 1.7), -4, 12, 3.5f, sh.c, sh.c);
                tr.add(k0 + L + 10, axisangle(0, 0, 1, 0.1), 0, 0, 0);
                tr.flags()[1] = 7;
                const auto before = tracktest::sample(tr.keys(), *tr.count(), 0, k0 + L + 20);
                int hint = 1;
                ASSERT_EQ(
                    motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), k0 + s, level, nullptr),
                    1);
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

TEST_F(TrackEval, InsertionRefusesAnOccupiedFrameAndAStaleHintWithoutChangingAnything) {
    worktrack tr;
    tr.add(0, axisangle(1, 0, 0, 0.1));
    tr.add(10, axisangle(1, 0, 0, 0.5), 1, 1, 1, beziercurve{64, 0, 64, 127});
    tr.add(20, axisangle(1, 0, 0, 0.9), 2, 2, 2);
    worktrack orig;
    for (int i = 0; i < 3; ++i) orig.add(0) = tr[i];
    struct {
        int hint;
        std::int32_t t;
        int result;
        const char* message;
    } cases[] = {
        {0, 10, -2, "Cannot insert [10] frame between [0](blk0)-[10](blk1). \n"},
        {1, 10, -2, "Cannot insert [10] frame between [10](blk1)-[20](blk2). \n"},
        {2, 20, -2, "Cannot insert [20] frame between [20](blk2)-[20](blk3). \n"},
        {0, 15, -3, "Assert fail: Cannot insert [15] frame between [0](blk0)-[10](blk1). \n"},
    };
    for (const auto& c : cases) {
        testsupport::ConsoleCapture cap;
        int hint = c.hint;
        EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), c.t, kLevel, nullptr),
                  c.result);
        EXPECT_EQ(cap.text(), c.message);
        EXPECT_EQ(hint, c.hint);
        ASSERT_EQ(*tr.count(), 3);
        EXPECT_EQ(std::memcmp(tr.keys(), orig.keys(), 3 * sizeof(vmdbonekey)), 0);
        EXPECT_EQ(tr.flagbytes(), (std::vector<int>{255, 255, 255}));
    }
}

TEST_F(TrackEval, AHintPastTheSpanOfTheFrameSearchesAgainAndInsertsInFrameOrder) {
    for (int hint0 : {2, 3}) {
        worktrack tr;
        tr.add(0, axisangle(1, 0, 0, 0.1));
        tr.add(10, axisangle(1, 0, 0, 0.5), 1, 1, 1, beziercurve{64, 0, 64, 127}, beziercurve{10, 50, 90, 120});
        tr.add(20, axisangle(0, 1, 0, 0.9), 2, 4, 2, beziercurve{0, 127, 0, 127}, beziercurve{64, 0, 64, 127});
        tr.add(30, axisangle(0, 0, 1, 0.3), 0, 0, 0);
        const auto before = tracktest::sample(tr.keys(), 4, 0, 35);
        int hint = hint0;
        EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), 15, kLevel, nullptr), 1)
            << hint0;
        EXPECT_EQ(hint, 2);
        ASSERT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 10, 15, 20, 30})) << hint0;
        EXPECT_EQ(tr.flagbytes(), (std::vector<int>{255, 255, 0, 255, 255}));
        const auto d = tracktest::compare(before, tracktest::sample(tr.keys(), 5, 0, 35), 0);
        EXPECT_LT(d.rot, 0.03 * 1.3) << d.worstframe;
        EXPECT_LT(d.pos, 0.03 * 3) << d.worstframe;
    }
}

TEST_F(TrackEval, InsertionIntoASpanThatDoesNotMoveRepeatsTheKeyWithLinearCurves) {
    worktrack tr;
    const quat a = axisangle(0, 0, 1, 0.4);
    tr.add(0, a, 1, 2, 3);
    tr.add(30, a, 1, 2, 3, beziercurve{64, 0, 64, 127}, beziercurve{0, 127, 0, 127});
    int hint = 0;
    EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), 12, kLevel, nullptr), 1);
    ASSERT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 12, 30}));
    EXPECT_EQ(std::memcmp(&tr[1].rot, &a, sizeof a), 0);
    EXPECT_EQ(tr[1].pos[0], 1.0f);
    EXPECT_EQ(tr[1].pos[1], 2.0f);
    EXPECT_EQ(tr[1].pos[2], 3.0f);
    for (int k : {1, 2}) tracktest::expectlinear(tr.keys(), k);
}

TEST_F(TrackEval, InsertionAfterTheLastKeyAppendsACopyWithLinearCurves) {
    worktrack tr;
    tr.add(0);
    tr.add(10, axisangle(0, 1, 0, 0.3), 4, 5, 6, beziercurve{64, 0, 64, 127}, beziercurve{10, 50, 90, 120}, "arm");
    int hint = 1;
    EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), 25, kLevel, nullptr), 1);
    EXPECT_EQ(hint, 2);
    ASSERT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 10, 25}));
    EXPECT_EQ(tr.flagbytes(), (std::vector<int>{255, 255, 0}));
    EXPECT_STREQ(tr[2].name, "arm");
    EXPECT_EQ(std::memcmp(&tr[2].rot, &tr[1].rot, sizeof(quat)), 0);
    EXPECT_EQ(std::memcmp(tr[2].pos, tr[1].pos, sizeof tr[1].pos), 0);
    tracktest::expectlinear(tr.keys(), 2);
    // Only the hint of the last key appends: an earlier one lies before the span of t.
    hint = 0;
    EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), 40, kLevel, nullptr), -3);
    EXPECT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 10, 25}));
}

TEST_F(TrackEval, InsertionBeforeTheFirstKeyPutsARestKeyAtFrameZero) {
    const quat a = axisangle(1, 0, 0, 0.8);
    auto make = [&](worktrack& tr) {
        tr.add(20, a, 5, 6, 7, beziercurve{64, 0, 64, 127}, beziercurve{64, 0, 64, 127}, "leg");
        tr.add(40, axisangle(1, 0, 0, 1.2), 1, 1, 1);
    };
    worktrack atzero;
    make(atzero);
    int hint = 0;
    EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, atzero.keys(), atzero.count(), atzero.flags(), 0, kLevel, nullptr),
              1);
    EXPECT_EQ(hint, 0);
    ASSERT_EQ(atzero.frames(), (std::vector<std::int32_t>{0, 20, 40}));
    EXPECT_EQ(atzero.flagbytes(), (std::vector<int>{0, 255, 255}));
    EXPECT_STREQ(atzero[0].name, "leg");
    expectquat(atzero[0].rot, quat{}, 0.0f);
    EXPECT_EQ(atzero[0].pos[0], 0.0f);
    tracktest::expectlinear(atzero.keys(), 0);

    // Between frame 0 and the old first key: the rest key, then the key at t splitting the span from the
    // rest key, which plays as the rest key alone does.
    worktrack inside;
    make(inside);
    hint = 1;  // past the span that holds t: searched again
    EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, inside.keys(), inside.count(), inside.flags(), 8, kLevel, nullptr),
              2);
    EXPECT_EQ(hint, 1);
    ASSERT_EQ(inside.frames(), (std::vector<std::int32_t>{0, 8, 20, 40}));
    EXPECT_EQ(inside.flagbytes(), (std::vector<int>{0, 0, 255, 255}));
    const auto d = tracktest::compare(tracktest::sample(atzero.keys(), 3, 0, 45),
                                      tracktest::sample(inside.keys(), 4, 0, 45), 0);
    EXPECT_LT(d.rot, 0.03 * 0.8);
    EXPECT_LT(d.pos, 0.03 * 7);

    // A negative frame gets a copy of the first key: the track holds that value before it anyway.
    worktrack negative;
    make(negative);
    const auto before = tracktest::sample(negative.keys(), 2, -10, 45);
    EXPECT_EQ(
        motion::vmdforceinsertkeyframe(&hint, negative.keys(), negative.count(), negative.flags(), -5, kLevel, nullptr),
        1);
    EXPECT_EQ(negative.frames(), (std::vector<std::int32_t>{-5, 20, 40}));
    const auto dn = tracktest::compare(before, tracktest::sample(negative.keys(), 3, -10, 45), -10);
    EXPECT_EQ(dn.rot, 0.0);
    EXPECT_EQ(dn.pos, 0.0);
}

TEST_F(TrackEval, AFullTrackRefusesEveryInsertionAndKeepsItsKeys) {
    worktrack tr;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) tr.add(10 + 2 * i, axisangle(0, 0, 1, 0.001 * i), i * 0.1f);
    const std::vector<std::int32_t> frames = tr.frames();
    for (std::int32_t t : {13, 0, 5, 10 + 2 * motion::kTrackMaxKeys}) {
        testsupport::ConsoleCapture cap;
        const int given = t > 100 ? motion::kTrackMaxKeys - 1 : 1;
        int hint = given;
        EXPECT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), t, kLevel, nullptr), 0) << t;
        EXPECT_NE(cap.text().find("  block memory over capacity. (32767+"), std::string::npos) << t;
        EXPECT_EQ(*tr.count(), motion::kTrackMaxKeys);
        EXPECT_EQ(hint, given);
    }
    EXPECT_EQ(tr.frames(), frames);
    EXPECT_EQ(tr[1].frame, 12);
}

TEST_F(TrackEval, HalvesThatDoNotMoveGetTheLinearCurve) {
    // Split points whose eased value is 0 or 127 within float precision: the flat half has no box to
    // rescale into and gets the linear curve; the motion stays.
    struct {
        beziercurve c;
        std::int32_t s;
        int flatkey;  // the key whose R curve must be linear: 1 the new key (left half), 2 the next one
    } cases[] = {
        {{127, 0, 127, 0}, 1, 1},
        {{0, 127, 0, 127}, 999, 2},
    };
    for (const auto& c : cases) {
        worktrack tr;
        tr.add(0, axisangle(0, 1, 0, 0.0));
        tr.add(1000, axisangle(0, 1, 0, 1.0), 0, 0, 0, c.c);
        const auto before = tracktest::sample(tr.keys(), 2, 0, 1000);
        int hint = 0;
        ASSERT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), c.s, kLevel, nullptr), 1);
        const beziercurve flat = motion::vmdgetbezier(tr.keys(), c.flatkey, motion::kCurveR);
        EXPECT_EQ(flat.x1, 20.0f);
        EXPECT_EQ(flat.y2, 107.0f);
        EXPECT_TRUE(std::isfinite(tr[1].rot.w));
        const auto d = tracktest::compare(before, tracktest::sample(tr.keys(), 3, 0, 1000), 0);
        EXPECT_LT(d.rot, 0.03);
    }
}

// A half that stays in its own box is the old curve's own part and needs no fit; one that leaves it is
// refitted from samples that the fitting level chooses, and the detail line shows them.
TEST_F(TrackEval, FittingLevelChoosesTheSamplesOfAHalfThatLeavesItsBox) {
    // (0, 107, 0, 0) jumps at once and lags behind later: its first half leaves the box, its second does
    // not; the mirror curve the other way round.
    const beziercurve lag{0, 107, 0, 0}, mirror{127, 127, 127, 20};
    struct {
        int level;
        beziercurve c;
        const char* line;
    } cases[] = {
        {1, lag, "  L ka=217.807  (cx,cy)=(63.5,"}, {3, lag, "(cx,cy)=(31.75,"},
        {2, lag, "(cx,cy)=(31.75,"},  // the first lies nearer the middle
        {1, mirror, "  R ka="},      {2, mirror, "(cx,cy)=(95.25,"},  // the first lies farther from it
    };
    for (const auto& c : cases) {
        testsupport::resetallstate();
        foundation::opt.Info_displayLevel = 1;
        worktrack tr;
        tr.add(0);
        tr.add(40, axisangle(0, 1, 0, 1.0), 3, 0, 0, c.c, c.c);
        testsupport::ConsoleCapture cap;
        int hint = 0;
        ASSERT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), 20, c.level, nullptr), 1);
        const std::string out = cap.text();
        // R and X change, one half of each is fitted: two lines.
        int lines = 0;
        for (std::size_t p = 0; (p = out.find(" \n", p)) != std::string::npos; p += 2) ++lines;
        EXPECT_EQ(lines, 2) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << c.level << "\n" << out;
    }
    // Display level 0 prints nothing; halves in their boxes print nothing at any level.
    for (int level : {0, 1}) {
        testsupport::resetallstate();
        foundation::opt.Info_displayLevel = static_cast<std::int8_t>(level);
        worktrack tr;
        tr.add(0);
        tr.add(40, axisangle(0, 1, 0, 1.0), 3, 0, 0, level == 0 ? lag : beziercurve{64, 0, 64, 127});
        testsupport::ConsoleCapture cap;
        int hint = 0;
        motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), 20, kLevel, nullptr);
        EXPECT_EQ(cap.text(), "") << level;
    }
}

// Steep, S-shaped and lagging curves cut again and again: the halves of a cut are the old curve's own parts,
// so a key put into every other frame, or a span halved until its parts are one or two frames long, plays
// the old motion within the rounding of the curves to bytes. Played by the tests' own player.
TEST_F(TrackEval, RepeatedSplitsOfExtremeCurvesKeepTheMotionWithinRounding) {
    const beziercurve curves[] = {{0, 127, 0, 127}, {127, 0, 127, 0},  {64, 0, 64, 127}, {127, 0, 107, 0},
                                  {10, 90, 30, 127}, {90, 0, 110, 60}, {0, 64, 64, 127}, {40, 10, 90, 117}};
    const double turn = 1.7;  // radians; positions travel 16 units on y
    for (const beziercurve& c : curves) {
        for (const bool halving : {false, true}) {
            worktrack tr;
            tr.add(0, axisangle(0, 1, 0, 0.2), 1, -4, 3);
            tr.add(60, axisangle(0.6f, 0.8f, 0, 0.2 + turn), -4, 12, 3.5f, c, c);
            const worktrack orig = [&] {
                worktrack o;
                o.add(0) = tr[0];
                o.add(0) = tr[1];
                return o;
            }();
            if (halving) {
                // As the key insertion splits a span: at its middle, then each half at its middle again.
                for (bool again = true; again;) {
                    again = false;
                    for (int i = 0; i + 1 < *tr.count(); ++i) {
                        const std::int32_t L = tr[i + 1].frame - tr[i].frame;
                        if (L < 3) continue;
                        int hint = i;
                        ASSERT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(),
                                                                 tr[i].frame + L / 2, kLevel, nullptr),
                                  1);
                        again = true;
                        ++i;
                    }
                }
            } else {
                worktrack ref;
                for (std::int32_t f = 0; f <= 60; f += 2) ref.add(f);
                motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), *ref.count(), kLevel,
                                               nullptr);
                ASSERT_EQ(*tr.count(), 31);
            }
            double rot = 0, pos = 0;
            for (std::int64_t f = 0; f <= 60; ++f) {
                const mixtest::pose a = mixtest::play(orig.t.block.get(), 2, f);
                const mixtest::pose b = mixtest::play(tr.keys(), *tr.count(), f);
                rot = std::max(rot, 2.0 * mixtest::halfangle(a, b));
                pos = std::max(pos, mixtest::distance(a, b));
            }
            // One step of the byte scale of the span (1/127 of its turn and travel) for parts each cut once
            // from the span; halves halved again round the rounded halves, half a step more.
            const std::string what = "(" + std::to_string(c.x1) + ", " + std::to_string(c.y1) + ", " +
                                     std::to_string(c.x2) + ", " + std::to_string(c.y2) + ")" +
                                     (halving ? " halved" : " aligned");
            const double steps = halving ? 1.5 : 1.0;
            EXPECT_LE(rot, steps * turn * 57.29578 / 127.0) << what;
            EXPECT_LE(pos, steps * 16.0 / 127.0) << what;
        }
    }
}

// ---- real motions -------------------------------------------------------------------------------------------

using tracktest::realtracks;

// The largest turn and move of any span of a track, the scale of the fitting tolerance.
void spanscale(const worktrack& tr, double& rot, double& pos) {
    rot = pos = 0;
    for (int i = 0; i + 1 < tr.t.maxblock; ++i) {
        rot = std::max(rot, static_cast<double>(mathematics::quatangdiff(tr.t.block[i].rot, tr.t.block[i + 1].rot)));
        for (int a = 0; a < 3; ++a)
            pos = std::max(pos, std::fabs(static_cast<double>(tr.t.block[i + 1].pos[a] - tr.t.block[i].pos[a])));
    }
}

TEST_F(TrackEval, RealMotionsKeepTheirMotionThroughInsertionAndAlignment) {
    for (const char* file : {"physics_toggle_test_yyb10th.vmd", "vmdgadgets_gunner.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        testsupport::resetallstate();
        const auto bones = realtracks(path);
        ASSERT_FALSE(bones.empty()) << file;
        // The reference of the alignment: the track with the most keys.
        const std::vector<vmdbonekey>* busiest = &bones.begin()->second;
        for (const auto& [name, keys] : bones)
            if (keys.size() > busiest->size()) busiest = &keys;

        int inserted = 0;
        for (const auto& [name, keys] : bones) {
            if (keys.size() < 2) continue;
            worktrack tr, aligned;
            for (const auto& k : keys) tr.add(0) = k;
            for (const auto& k : keys) aligned.add(0) = k;
            double rscale, pscale;
            spanscale(tr, rscale, pscale);
            const std::int32_t last = std::max(keys.back().frame, busiest->back().frame) + 2;
            const std::int32_t first = std::max(0, keys.front().frame);  // the rest key changes what lies before
            const auto before = tracktest::sample(tr.keys(), *tr.count(), first, last);

            // A key in the middle of every span of two frames or more, last span first.
            for (int i = *tr.count() - 2; i >= 0; --i) {
                const std::int32_t L = tr[i + 1].frame - tr[i].frame;
                if (L < 2) continue;
                int hint = i;
                ASSERT_EQ(motion::vmdforceinsertkeyframe(&hint, tr.keys(), tr.count(), tr.flags(), tr[i].frame + L / 2,
                                                         kLevel, nullptr),
                          1);
                ++inserted;
            }
            ASSERT_TRUE(tracktest::inframeorder(tr.keys(), *tr.count())) << name;
            const auto d = tracktest::compare(before, tracktest::sample(tr.keys(), *tr.count(), first, last), first);
            EXPECT_LE(d.rot, 0.03 * rscale + 1e-4) << file << " bone " << name << " frame " << d.worstframe;
            EXPECT_LE(d.pos, 0.03 * pscale + 1e-4) << file << " bone " << name << " frame " << d.worstframe;

            motion::vmdforcealignkeyframes(aligned.keys(), aligned.count(), aligned.flags(), busiest->data(),
                                           static_cast<std::int32_t>(busiest->size()), kLevel, nullptr);
            ASSERT_TRUE(tracktest::inframeorder(aligned.keys(), *aligned.count())) << name;
            const auto da = tracktest::compare(before, tracktest::sample(aligned.keys(), *aligned.count(), first, last), first);
            EXPECT_LE(da.rot, 0.03 * rscale + 1e-4) << file << " aligned bone " << name << " frame " << da.worstframe;
            EXPECT_LE(da.pos, 0.03 * pscale + 1e-4) << file << " aligned bone " << name << " frame " << da.worstframe;
        }
        EXPECT_GT(inserted, 0) << file;
    }
}

}  // namespace
