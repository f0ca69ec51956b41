// Twist separation: what the twist track and the input track hold afterwards, the curves of spans that
// do not turn, the old twist keys, the middle frame of a span, the state's restarts, and bad input.
#include "support/armplay.h"

#include "editing/sepspan.h"
#include "editing/twistsep.h"
#include "foundation/keypoll.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "mathematics/neuralnet.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "platform/terminal.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using armplay::axisangle;
using armplay::mul;
using armplay::rot;
using armplay::track;
using mathematics::quat;

const quat kAxis{0.0f, 2.0f, 0.0f, 0.0f};

rot twistby(double degrees) { return axisangle(0, 1, 0, degrees); }

// The separation's setup at the default settings: named "twist", about the axis, the splits adding to the
// run's unsure list.
editing::tunesetup setup(const quat& axis, float ratio = 1.0f, std::int32_t fromframe = 0) {
    editing::tunesetup s;
    s.axis = axis;
    s.axis2 = axis;
    s.name = "twist";
    s.ratio = ratio;
    s.fromframe = fromframe;
    s.twist.unsure = &foundation::run.unsureframes;
    return s;
}

int tune(track& in, track& tw, float ratio = 1.0f, std::int32_t fromframe = 0) {
    return editing::vmdaxistune(editing::axistune::vmdaxistune00, in.ref(), tw.ref(), setup(kAxis, ratio, fromframe));
}

double angleof(const quat& q) { return armplay::angle(armplay::of(q), rot{}); }

mathematics::beziercurve rcurve(const motion::vmdbonekey& k) { return motion::bzcurve(k.bz, motion::kCurveR); }

class TwistSep : public testsupport::CleanState {};

}  // namespace

// One key: the twist track gets one key with its twist (times the old first twist key's rotation when
// that key lay at or after conv from Frame), named, flagged and copied from the input key; the input key
// keeps the swing.
TEST_F(TwistSep, OneKeyAndTheOldFirstTwistKey) {
    struct row {
        std::int32_t oldframe;  // -1: no old twist keys
        std::int32_t from;
        bool folded;
    } rows[] = {{-1, 0, false}, {0, 0, true}, {12, 5, true}, {3, 5, false}};
    for (const row& r : rows) {
        testsupport::resetallstate();
        track in, tw;
        motion::vmdbonekey& k = in.add(7, mul(axisangle(1, 0, 0, 30), twistby(50)), "arm");
        k.bz[2] = 0x63;
        k.bz[3] = 0x0F;
        in.flags[0] = 0;
        if (r.oldframe >= 0) {
            tw.add(r.oldframe, twistby(20), "old");
            tw.add(r.oldframe + 40, twistby(70), "old");
        }
        const std::int32_t entry = tw.count;
        EXPECT_EQ(tune(in, tw, 1.0f, r.from), 1 - entry);
        ASSERT_EQ(tw.count, 1);
        EXPECT_EQ(tw.keys[0].frame, 7);
        EXPECT_STREQ(tw.keys[0].name, "twist");
        EXPECT_EQ(tw.flags[0], 0);
        EXPECT_EQ(tw.keys[0].bz[2], 0x63);
        EXPECT_NEAR(angleof(tw.keys[0].rot), r.folded ? 70.0 : 50.0, 1e-3) << r.oldframe;
        EXPECT_NEAR(armplay::angle(armplay::of(in.keys[0].rot), axisangle(1, 0, 0, 30)), 0.0, 1e-3);
    }
}

// A turn purely about the axis goes to the twist track (all of it, or the ratio's share), the input
// keeps the rest; spans that do not turn keep both curves, a twist that does not change gets the linear
// curve while the swing's is refitted.
TEST_F(TwistSep, WhatEachTrackKeeps) {
    for (const float ratio : {1.0f, 0.5f}) {
        track in, tw;
        in.add(0, twistby(0));
        in.add(10, twistby(60), "arm", {64, 0, 64, 127});
        in.add(20, twistby(120), "arm", {30, 60, 90, 110});
        EXPECT_EQ(tune(in, tw, ratio), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(angleof(tw.keys[i].rot), 60.0 * i * ratio, 1e-3);
            EXPECT_NEAR(angleof(in.keys[i].rot), 60.0 * i * (1 - ratio), 1e-3);
        }
        if (ratio == 1.0f) {
            EXPECT_EQ(rcurve(in.keys[1]).x1, 20.0f);  // nothing left to turn: linear
            EXPECT_EQ(rcurve(in.keys[1]).y2, 107.0f);
        }
    }

    track in, tw;
    in.add(0, mul(axisangle(1, 0, 0, 10), twistby(40)));
    in.add(10, mul(axisangle(1, 0, 0, 10), twistby(40)), "arm", {64, 0, 64, 127});  // no turn
    in.add(20, mul(axisangle(1, 0, 0, 70), twistby(40)), "arm", {64, 0, 64, 127});  // the swing only
    tune(in, tw);
    EXPECT_EQ(rcurve(tw.keys[1]).x1, 64.0f);
    EXPECT_EQ(rcurve(tw.keys[1]).y1, 0.0f);
    EXPECT_EQ(rcurve(in.keys[1]).x1, 64.0f);
    EXPECT_EQ(rcurve(in.keys[1]).y2, 127.0f);
    EXPECT_EQ(rcurve(tw.keys[2]).x1, 20.0f);
    EXPECT_EQ(rcurve(tw.keys[2]).y2, 107.0f);
    EXPECT_NE(rcurve(in.keys[2]).x1, 20.0f);
}

// The middle fit point of a span lies at its middle frame: of an even span its half, of an odd one the
// candidate nearer half-way in twist and swing progress.
TEST_F(TwistSep, MiddleFrameOfASpan) {
    foundation::opt.Info_displayLevel = 1;
    editing::tunesetup su = setup(kAxis);
    su.fittinglevel = 1;
    struct row {
        std::int32_t length;
        int x1, y1, x2, y2;
        const char* point;
    } rows[] = {{4, 40, 10, 90, 120, "(cx,cy)=(63.5,"}, {5, 10, 70, 50, 125, "(cx,cy)=(50.8,"},
                {5, 70, 2, 120, 50, "(cx,cy)=(76.2,"}};
    for (const row& r : rows) {
        track in, tw;
        in.add(0, twistby(0));
        in.add(r.length, twistby(80), "arm", armplay::curvebytes(r.x1, r.y1, r.x2, r.y2));
        testsupport::ConsoleCapture cap;
        editing::vmdaxistune(editing::axistune::vmdaxistune00, in.ref(), tw.ref(), su);
        const std::string out = cap.text();
        EXPECT_EQ(out.rfind("  X  ka=", 0), 0u) << out;
        EXPECT_NE(out.find(r.point), std::string::npos) << r.length << " " << r.x1 << ": " << out;
    }
}

// The arm modes' state restarts at a frame of the side's reset list, with the networks on: a forearm
// turn followed to 260 degrees is forgotten at frame 40, and the turn back to 60 at frame 50 is no jump.
// Nor is the span into a listed frame, which the restart makes stray, listed among the spans that stray
// (without the key insertion the others are listed with frames of their own); the jump check and the span
// check both pass over a listed frame, with the networks or without.
TEST_F(TwistSep, ResetListRestartsTheState) {
    // Poses seen along the axis X whose forearm turns by theta (degrees) on the left side.
    auto pose = [](double theta) {
        return mul(axisangle(0, std::cos(0.35), std::sin(0.35), 30), axisangle(1, 0, 0, theta));
    };
    const double turns[] = {100, 100, 170, 230, 260, 60};  // followed up to 260 degrees, then back to 60
    // The frames the unsure list names (the jump at frame 50 is named as frame 49).
    auto listed = [&](std::int32_t mode, bool nn, std::int32_t reset) {
        testsupport::resetallstate();
        mathematics::nninit();
        editing::tunesetup su = setup(quat{1, 0, 0, 0});
        su.mode = mode;
        su.side = 12;
        su.twist.neuralnet = nn;
        const std::int32_t frames[] = {reset};
        if (reset >= 0) su.twist.resetleft = {frames, 1};
        track in, tw;
        for (int i = 0; i < 6; ++i) in.add(i * 10, pose(turns[i]));
        editing::vmdaxistunecore(in.ref(), tw.ref(), su);
        std::set<int> named;
        const std::string prefix = "Left arm (between shoulder and wrist): frame ";
        for (int i = 0; i < foundation::run.unsureframes.count; ++i) {
            const std::string line = foundation::run.unsureframes.console[i];
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            named.insert(std::atoi(line.c_str() + prefix.size()));
        }
        return named;
    };
    // Unlisted: the span 20-30 strays, the jump at 50 and the span into it.
    EXPECT_EQ(listed(0xEC, true, -1), (std::set<int>{25, 44, 49}));
    // Listed at 40: the estimate restarts there, the turn back is no jump; the span 30-40 into the
    // restart strays, and is not named.
    for (const std::int32_t mode : {0xEC, 0xEF}) EXPECT_EQ(listed(mode, true, 40), (std::set<int>{25})) << mode;
    // Without the networks the list restarts nothing: a frame listed at 40 leaves the jump at 50 named,
    // one listed at 50 quiets the jump and the span into it.
    EXPECT_EQ(listed(0xEC, false, 40), (std::set<int>{25, 44, 49}));
    EXPECT_EQ(listed(0xEC, false, 50), (std::set<int>{25}));
    EXPECT_TRUE(listed(0, true, -1).empty());  // the exact modes list nothing
}

// Bad input: an empty input empties the twist track; a broken rotation keeps what it had, takes the
// identity twist and keeps its spans' curves, and nothing broken reaches another key; the hand mode
// without a side says so.
TEST_F(TwistSep, BadInput) {
    track in, tw;
    tw.add(0, twistby(10));
    tw.add(5, twistby(10));
    EXPECT_EQ(tune(in, tw), -2);
    EXPECT_EQ(tw.count, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    in.add(0, twistby(0));
    motion::vmdbonekey& b = in.add(10, twistby(30), "arm", {64, 0, 64, 127});
    b.rot = quat{nan, 0, 0, 1};
    in.add(20, twistby(60), "arm", {30, 60, 90, 110});
    in.add(20, twistby(90));  // a duplicate frame: the end values, curves kept
    in.add(30, twistby(120));
    EXPECT_EQ(tune(in, tw), 5);
    EXPECT_TRUE(std::isnan(in.keys[1].rot.x));
    EXPECT_NEAR(angleof(tw.keys[1].rot), 0.0, 1e-6);
    EXPECT_EQ(rcurve(in.keys[1]).x1, 64.0f);
    EXPECT_EQ(rcurve(tw.keys[2]).x1, 30.0f);
    for (int i = 0; i < 5; ++i) {
        if (i == 1) continue;
        EXPECT_TRUE(std::isfinite(in.keys[i].rot.w) && std::isfinite(tw.keys[i].rot.w)) << i;
    }
    EXPECT_NEAR(angleof(tw.keys[3].rot), 90.0, 1e-3);

    track h, ht;
    h.add(0, twistby(0));
    testsupport::ConsoleCapture cap;
    editing::tunesetup su = setup(kAxis);
    su.mode = 0xEF;
    su.side = 0;
    editing::vmdaxistunecore(h.ref(), ht.ref(), su);
    EXPECT_EQ(cap.text(), "assert 0xEF 0x00 \n");
}

namespace {

// A span of the plain split, keys at frames 0 and L, as the separation refits it.
struct madespan {
    editing::splitsetup su;
    quat rot0, rot1;
    std::int64_t L;
    mathematics::beziercurve curve;

    editing::sepspan span() const {
        editing::splitstate st;
        const editing::twistparts p0 = editing::splitkey(su, rot0, editing::splitat{0}, st);
        const editing::twistparts p1 = editing::splitkey(su, rot1, editing::splitat{L}, st);
        return editing::sepspan{su, 0, L, rot0, rot1, curve, p0, p1, 0.0f, 0.0f, {}};
    }
};

// The span's refit, with the keys scripted for its key polls (and a memo when given): the two curves, the
// console text, and whether the keys were taken (or there were none).
struct refitted {
    mathematics::beziercurve twist, swing;
    std::string said;
    bool taken;
};
refitted refit(const madespan& m, const char* keys, editing::sepmemo* memo) {
    platform::clearscriptedkeys();
    foundation::keys.reset();
    platform::scriptkeys(keys);
    motion::vmdbonekey tk{}, ik{};
    testsupport::ConsoleCapture cap;
    editing::refitsepspan(m.span(), tk, ik, false, memo);
    const bool taken = foundation::pollkey() == 0;
    platform::clearscriptedkeys();
    foundation::keys.reset();
    return {rcurve(tk), rcurve(ik), cap.text(), taken};
}

bool same(const refitted& a, const refitted& b) {
    return std::memcmp(&a.twist, &b.twist, sizeof a.twist) == 0 &&
           std::memcmp(&a.swing, &b.swing, sizeof a.swing) == 0 && a.said == b.said;
}

}  // namespace

// A span refitted again from a memo gives the curves and the lines its fits gave, and makes their key
// polls as they made them: a key that is no abort key is taken and changes nothing, an abort key ends the
// fit where it would have ended it. Shown on a span whose fit searches long enough to poll.
TEST_F(TwistSep, SpanMetAgainPollsAsItsFitsDid) {
    foundation::opt.Info_displayLevel = 1;
    // A half turn of twist after a turn about Z, on a curve that rises at once: its fits search past 64
    // rounds.
    madespan m{{}, armplay::toquat(axisangle(0, 0, 1, 35)), armplay::toquat(twistby(-170)), 7, {0, 84, 43, 127}};
    m.su.axis = m.su.axis2 = kAxis;
    ASSERT_TRUE(refit(m, "x", nullptr).taken);
    const refitted full = refit(m, "", nullptr);
    const refitted aborted = refit(m, "s", nullptr);
    ASSERT_FALSE(same(full, aborted));
    EXPECT_NE(full.said.find("  X  ka="), std::string::npos) << full.said;

    struct row {
        const char* first;  // the keys of the fits that fill the memo
        const char* again;  // and of the refit from it
        const refitted& want;
    } rows[] = {{"", "", full}, {"", "x", full}, {"", "s", aborted}, {"s", "", full}, {"s", "s", aborted}};
    for (const row& r : rows) {
        editing::sepmemo memo;
        EXPECT_TRUE(same(refit(m, r.first, &memo), *r.first ? aborted : full)) << r.first;
        const refitted again = refit(m, r.again, &memo);
        EXPECT_TRUE(same(again, r.want)) << r.first << " then " << r.again << ": " << again.said;
        EXPECT_TRUE(again.taken) << r.first << " then " << r.again;
    }
}
