// Key-frame mixing: composing key by key in either order, refitting a span's curves, measuring a span, and
// inserting a key into the three tracks.
#include "editing/mix.h"
#include "foundation/vmdoptions.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "support/mixeval.h"
#include "support/support.h"
#include "support/tracksample.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mathematics::beziercurve;
using mathematics::quat;
using motion::vmdbonekey;
using tracktest::axisangle;
using tracktest::expectlinear;
using tracktest::expectquat;
using tracktest::worktrack;

class MixKeys : public testsupport::CleanState {};

// The three tracks of a key-frame mix.
struct triple {
    worktrack mix, arm, tw;
    int level = 3;  // the fitting level (the run's default)
    editing::mixkeysetup setup(int order, float admittance = 1.5f) const {
        editing::mixkeysetup s;
        s.admittance = admittance;
        s.order = order;
        s.fittinglevel = level;
        return s;
    }
    int run(int order, float admittance = 1.5f, bool keepsources = true) {
        return editing::vmdmixkeyframescore(mix.ref(), arm.ref(), tw.ref(), setup(order, admittance), keepsources);
    }
    int insert(std::int32_t* span, std::int32_t t, int order = 0) {
        return editing::vmdforcemixinsertkeyframe(span, mix.ref(), arm.ref(), tw.ref(), setup(order), t);
    }
    int tune(std::int32_t d, int order = 0) {
        return editing::vmdmixbeziertunecore(mix.keys(), *mix.count(), arm.range(), tw.range(), d, setup(order));
    }
    int measure(editing::mixspanerror* worst, editing::mixspanat at, int order = 0) {
        return editing::vmdmixerrinblkcore(worst, mix.range(), arm.range(), tw.range(), at, setup(order));
    }
};

TEST_F(MixKeys, UnequalCountsAreRefusedWithTheBoneNames) {
    triple t;
    t.arm.add(0, {}, 0, 0, 0, {}, {}, "arm");
    t.arm.add(10, {}, 0, 0, 0, {}, {}, "arm");
    t.tw.add(0, {}, 0, 0, 0, {}, {}, "tw");
    t.mix.add(0);
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(t.run(0), -1);
    EXPECT_EQ(cap.text(), "Err: maxarmblock (2) != maxtwistblock (1) \n  arm bone name = arm \n  tws bone name = tw \n");
    EXPECT_EQ(*t.mix.count(), 1);
}

// Two keys turning steadily about different axes: every mix key is the composition of the source keys at
// its frame, in the given order, and the three tracks end with the same frames.
TEST_F(MixKeys, KeysAreComposedInTheGivenOrder) {
    for (const int order : {0, 3}) {
        triple t;
        t.arm.add(0, axisangle(0, 0, 1, 0.0), 0, 1, 0);
        t.arm.add(10, axisangle(0, 0, 1, 1.5707963), 0, 1, 0);
        t.tw.add(0, axisangle(1, 0, 0, 0.0), 1, 0, 0);
        t.tw.add(10, axisangle(1, 0, 0, 1.2), 1, 0, 0);
        *t.mix.count() = 0;
        testsupport::ConsoleCapture quiet;
        const int gained = t.run(order);
        ASSERT_EQ(gained, *t.mix.count());
        ASSERT_GT(gained, 2);  // the composed turn needs keys between the two
        EXPECT_EQ(t.mix.frames(), t.arm.frames());
        EXPECT_EQ(t.tw.frames(), t.arm.frames());
        for (int i = 0; i < *t.mix.count(); ++i) {
            const mixtest::pose a = mixtest::keypose(t.arm[i]), w = mixtest::keypose(t.tw[i]);
            const mixtest::pose want = order == 0 ? mixtest::compose(a, w) : mixtest::compose(w, a);
            const mixtest::pose got = mixtest::keypose(t.mix[i]);
            EXPECT_LE(mixtest::halfangle(want, got), 1e-3) << "order " << order << " frame " << t.mix[i].frame;
            EXPECT_LE(mixtest::distance(want, got), 1e-3) << "order " << order << " frame " << t.mix[i].frame;
        }
        // At frame 10 the arm has turned a quarter about z: as the parent it carries the twist's offset
        // (1, 0, 0) to (0, 1, 0); as the child its offset (0, 1, 0) is turned about x by the twist.
        const vmdbonekey& last = t.mix[*t.mix.count() - 1];
        if (order == 0) {
            EXPECT_NEAR(last.pos[0], 0.0f, 1e-5f);
            EXPECT_NEAR(last.pos[1], 2.0f, 1e-5f);
        } else {
            EXPECT_NEAR(last.pos[0], 1.0f, 1e-5f);
            EXPECT_NEAR(last.pos[1], static_cast<float>(std::cos(1.2)), 1e-5f);
            EXPECT_NEAR(last.pos[2], static_cast<float>(std::sin(1.2)), 1e-5f);
        }
    }
}

// The fitting level chooses the samples shown in the detail line of each fitted curve: the middle alone,
// one quarter and the middle, or both quarters and the middle. A still axis gets the linear curve, and so
// does an axis whose exact motion leaves the range of its keys, which the result reports.
TEST_F(MixKeys, RefittingFollowsTheFittingLevelAndKeepsStillAndOvershootingAxesLinear) {
    for (const int level : {1, 2, 3}) {
        foundation::opt.Info_displayLevel = 1;
        triple t;
        t.level = level;
        t.arm.add(0, axisangle(0, 1, 0, 0.0), 0, 0, 0);
        t.arm.add(20, axisangle(0, 1, 0, 1.0), 0, 0, 0, beziercurve{60, 10, 120, 90});  // a late ease
        t.tw.add(0, {}, 0, 0, 0);
        t.tw.add(20, {}, 0, 0, 0);
        for (int i = 0; i < 2; ++i) t.mix.add(t.arm[i].frame, t.arm[i].rot);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(t.tune(0), 0);
        const std::string want = level == 1 ? "(cx,cy)=(63.5," : (level == 2 ? "(cx,cy)=(95.25," : "(cx,cy)=(31.75,");
        EXPECT_NE(cap.text().find(want), std::string::npos) << level << ": " << cap.text();
        EXPECT_EQ(cap.text().find("  L ka="), cap.text().rfind("  L ka=")) << "the rotation alone is fitted";
        for (int c = motion::kCurveX; c <= motion::kCurveZ; ++c) {
            const beziercurve cv = motion::vmdgetbezier(t.mix.keys(), 1, c);
            EXPECT_EQ(cv.x1, 20.0f);
            EXPECT_EQ(cv.y2, 107.0f);
        }
    }
    foundation::opt.Info_displayLevel = 0;

    // The twist's offset turned half round by the arm: the exact x goes out and back.
    triple t;
    t.arm.add(0, {}, 0, 0, 0);
    t.arm.add(20, axisangle(0, 1, 0, 3.0), 0, 0, 0);
    t.tw.add(0, {}, 1, 0, 0);
    t.tw.add(20, {}, 1, 0, 0);
    for (int i = 0; i < 2; ++i) {
        t.mix.add(t.arm[i].frame);
        const quat r = mathematics::quatwpos(t.arm[i].rot);
        const mathematics::vec3 p = mathematics::quatrotate(r, mathematics::vec3{1, 0, 0, 0});
        t.mix[i].rot = r;
        t.mix[i].pos[0] = p.x;
        t.mix[i].pos[2] = p.z;
        motion::bzsetcurve(t.mix[i].bz, motion::kCurveZ, {50, 10, 70, 100});
    }
    EXPECT_EQ(t.tune(0), -1);
    const beziercurve z = motion::vmdgetbezier(t.mix.keys(), 1, motion::kCurveZ);
    EXPECT_EQ(z.x1, 20.0f);
    EXPECT_EQ(z.y1, 20.0f);
    EXPECT_EQ(z.x2, 107.0f);
    EXPECT_EQ(z.y2, 107.0f);
    const beziercurve x = motion::vmdgetbezier(t.mix.keys(), 1, motion::kCurveX);
    EXPECT_FALSE(x.x1 == 20.0f && x.y1 == 20.0f && x.x2 == 107.0f && x.y2 == 107.0f) << "x is fitted";
}

// A span measures half the relative angle; a span where nothing turns or moves measures 0; an exact
// position that turns back inside the span measures 100 or more at the frame before the turn.
TEST_F(MixKeys, MeasuringASpan) {
    triple t;
    t.arm.add(0);
    t.arm.add(10);
    t.tw.add(0, {}, 1, 0, 0);
    t.tw.add(10, {}, 1, 0, 0);
    t.mix.add(0, {}, 1, 0, 0);
    t.mix.add(10, {}, 1, 0, 0);
    editing::mixspanerror worst{-7, -7.0f};
    EXPECT_EQ(t.measure(&worst, {0, 0}), 0);
    EXPECT_EQ(worst.frame, 0);
    EXPECT_EQ(worst.angle, 0.0f);

    // The parent turns half round about y over ten frames; the child sits one unit out along x, so the
    // composed z goes to -1 at frame 5 and comes back.
    t.arm[1].rot = axisangle(0, 1, 0, 3.14159265);
    t.mix[1].rot = t.arm[1].rot;
    t.mix[1].pos[0] = -1;
    EXPECT_EQ(t.measure(&worst, {0, -1}), 0);
    EXPECT_EQ(worst.frame, 5);
    EXPECT_GE(worst.angle, 100.0f);

    // Offsets outside the span and span indexes outside the track are refused with their messages.
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(t.measure(&worst, {0, 11}), -1);
    EXPECT_EQ(t.measure(&worst, {-1, -1}), -1);
    EXPECT_EQ(t.measure(&worst, {1, -1}), -1);
    EXPECT_EQ(cap.text(),
              "Err: calframeN is not in ((0) 0 <= 11 <= 10 (1)). \n"
              "Err: blkno<0. (-1) \n"
              "Err: (blkno+1)>(maxmixblocknow-1). (1) \n");
}

// Inserting one key: refusals change nothing; a span index that starts after the frame is searched again;
// after the last key the three tracks get a copy of it with linear curves.
TEST_F(MixKeys, InsertingAKeyIntoTheThreeTracks) {
    triple t;
    for (const std::int32_t f : {0, 10, 30}) {
        t.arm.add(f, axisangle(0, 1, 0, 0.05 * f), 0, 0, 0, beziercurve{64, 0, 64, 127}, {}, "arm");
        t.tw.add(f, axisangle(1, 0, 0, -0.03 * f), 0.1f * f, 0, 0, beziercurve{10, 60, 90, 120});
        t.mix.add(f);
    }
    {
        testsupport::ConsoleCapture quiet;
        ASSERT_GE(t.run(0, 1000.0f), 0);  // composes and refits, inserts nothing
    }
    const auto before = t.mix.frames();
    std::int32_t span = 0;
    {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(t.insert(&span, 10), -2);
        span = 0;
        EXPECT_EQ(t.insert(&span, 12), -3);
        EXPECT_EQ(cap.text(),
                  "Cannot insert [10] frame between [0](blk0)-[10](blk1) in [arm] bone. \n"
                  "Assert fail: Cannot insert [12] frame between [0](blk0)-[10](blk1) in [arm] bone. \n");
    }
    EXPECT_EQ(t.mix.frames(), before);
    EXPECT_EQ(t.arm.frames(), before);

    span = 2;  // starts after frame 20: searched again
    EXPECT_EQ(t.insert(&span, 20), 1);
    EXPECT_EQ(span, 1);
    const std::vector<std::int32_t> four{0, 10, 20, 30};
    EXPECT_EQ(t.mix.frames(), four);
    EXPECT_EQ(t.arm.frames(), four);
    EXPECT_EQ(t.tw.frames(), four);
    EXPECT_EQ(t.arm.flagbytes(), (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(t.mix.flags()[2], 0);
    const mixtest::pose want = mixtest::compose(mixtest::keypose(t.arm[2]), mixtest::keypose(t.tw[2]));
    EXPECT_LE(mixtest::halfangle(want, mixtest::keypose(t.mix[2])), 1e-4);
    EXPECT_STREQ(t.mix[2].name, "arm");

    span = 3;
    EXPECT_EQ(t.insert(&span, 40), 1);
    EXPECT_EQ(span, 4);
    for (worktrack* w : {&t.mix, &t.arm, &t.tw}) {
        EXPECT_EQ(w->frames().back(), 40);
        expectlinear(w->keys(), 4);
        expectquat((*w)[4].rot, (*w)[3].rot, 0.0f);
    }
}

// A caller that throws the sources away after the mix has them left as they came, and gets the same mix
// track, byte for byte (the switch bytes of the keys the pass makes included), as when they are split.
TEST_F(MixKeys, SourcesThrownAwayAreNotSplitAndTheMixIsTheSame) {
    for (const int order : {0, 3}) {
        triple kept, thrown;
        for (triple* t : {&kept, &thrown}) {
            for (int i = 0; i < 12; ++i) {
                const std::int32_t f = 9 * i + (i % 3);
                const double a = 0.9 * std::sin(0.7 * i);
                vmdbonekey& k = t->arm.add(f, axisangle(0.3, 1, 0.2, a), 0.4f * i, 0, 0,
                                           beziercurve{static_cast<float>(10 * (i % 4)), 0, 100, 127}, {},
                                           "arm");
                k.bz[2] = static_cast<std::uint8_t>(i);  // a per-key switch
                k.bz[3] = static_cast<std::uint8_t>(0x0F + i);
                t->tw.add(f, axisangle(1, 0, 0, 1.3 * a), 0, 0.2f * i, 0, beziercurve{90, 10, 30, 127}, {},
                          "tw");
                t->mix.add(f);
            }
        }
        const std::vector<vmdbonekey> arm(thrown.arm.keys(), thrown.arm.keys() + *thrown.arm.count());
        const std::vector<vmdbonekey> tw(thrown.tw.keys(), thrown.tw.keys() + *thrown.tw.count());
        testsupport::ConsoleCapture quiet;
        const int gained = kept.run(order, 0.2f);
        ASSERT_GT(gained, 12) << "order " << order;  // the pass inserted keys
        EXPECT_EQ(thrown.run(order, 0.2f, false), gained);
        ASSERT_EQ(*thrown.mix.count(), *kept.mix.count());
        EXPECT_EQ(std::memcmp(thrown.mix.keys(), kept.mix.keys(), sizeof(vmdbonekey) * *kept.mix.count()), 0)
            << "order " << order;
        EXPECT_EQ(thrown.mix.flagbytes(), kept.mix.flagbytes());
        ASSERT_EQ(*thrown.arm.count(), 12);
        ASSERT_EQ(*thrown.tw.count(), 12);
        EXPECT_EQ(std::memcmp(thrown.arm.keys(), arm.data(), sizeof(vmdbonekey) * arm.size()), 0);
        EXPECT_EQ(std::memcmp(thrown.tw.keys(), tw.data(), sizeof(vmdbonekey) * tw.size()), 0);
    }
}

// A full track takes no key. The insertion changes nothing in any of the three; the mixing, once a span
// strays that the full tracks cannot split, refuses the whole mix: one line, the sources as they came
// (keys, counts, flags) and the mix without keys, in place of a mix that would not keep the motion.
TEST_F(MixKeys, FullTracksTakeNoKeyAndTheMixIsRefused) {
    triple t;
    const int n = motion::kTrackMaxKeys - 3;
    for (int i = 0; i < n; ++i) {
        // Spans of four frames, each turning by a right angle about an axis of its own.
        const double a = 1.5707963 * (i % 2);
        t.arm.add(4 * i, axisangle(0, 1, 0, a));
        t.tw.add(4 * i, axisangle(1, 0, 0, a), 0, 1, 0);
        t.mix.add(4 * i);
    }
    t.arm.flags()[5] = 0;  // a key the program made
    const std::vector<vmdbonekey> arm(t.arm.keys(), t.arm.keys() + n), tw(t.tw.keys(), t.tw.keys() + n);
    const std::vector<int> armflags = t.arm.flagbytes(), twflags = t.tw.flagbytes();
    for (const bool keepsources : {true, false}) {
        SCOPED_TRACE(keepsources);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(t.run(0, 1.5f, keepsources), editing::kMixKeyLimit);
        EXPECT_EQ(cap.text(), "  block memory over capacity. (32767+1 > 32767) \n");
        EXPECT_EQ(*t.mix.count(), 0);
        ASSERT_EQ(*t.arm.count(), n);
        ASSERT_EQ(*t.tw.count(), n);
        EXPECT_EQ(std::memcmp(t.arm.keys(), arm.data(), sizeof(vmdbonekey) * arm.size()), 0);
        EXPECT_EQ(std::memcmp(t.tw.keys(), tw.data(), sizeof(vmdbonekey) * tw.size()), 0);
        EXPECT_EQ(t.arm.flagbytes(), armflags);
        EXPECT_EQ(t.tw.flagbytes(), twflags);
        // The mix as it was before the pass: composed key by key, for the insertion below.
        *t.mix.count() = 0;
        for (int i = 0; i < n; ++i) t.mix.add(4 * i);
    }

    // The three tracks at the limit less three: three keys fit, the fourth is refused with nothing changed.
    // (A span index past the frame makes the insertion look for the span that holds it.)
    const auto insertat = [&t](std::int32_t frame) {
        std::int32_t span = *t.arm.count() - 1;
        return t.insert(&span, frame);
    };
    testsupport::ConsoleCapture quiet;
    for (const int i : {100, 110, 120}) ASSERT_EQ(insertat(4 * i + 2), 1);
    const std::vector<vmdbonekey> before(t.mix.keys(), t.mix.keys() + *t.mix.count());
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(insertat(4 * 200 + 2), -5);
    EXPECT_EQ(cap.text(), "  block memory over capacity. (32767+1 > 32767) \n");
    EXPECT_EQ(*t.mix.count(), motion::kTrackMaxKeys);
    EXPECT_EQ(std::memcmp(t.mix.keys(), before.data(), sizeof(vmdbonekey) * before.size()), 0);
}

}  // namespace
