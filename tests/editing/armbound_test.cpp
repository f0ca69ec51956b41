// The bound of a converted arm: its joints (upper arm x arm twist; x elbow x hand twist; x wrist, under
// the shoulder P and the shoulder) played at every frame by the tests' own player against the arm as it
// came, after the bound held them; what it leaves alone, what it keys, the joints that keep only their
// axis's direction, a full track and the shoulder P's turn folded into the shoulder and the arm.
#include "support/armplay.h"

#include "editing/armbound.h"
#include "editing/twistsep.h"
#include "foundation/vmdoptions.h"
#include "motion/trackref.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using armplay::axisangle;
using armplay::mul;
using armplay::rot;
using armplay::track;
using editing::kArmBones;

const rot kUpperAxis = armplay::standardchain(true).upperaxis, kForeAxis = armplay::standardchain(true).foreaxis;
const mathematics::quat kLAT{0.22654f, -0.158278f, 0.0f, 0.0f}, kLHT{0.288649f, -0.247435f, -0.000899802f, 0.0f};

rot about(const rot& axis, double degrees) { return axisangle(axis.x, axis.y, axis.z, degrees); }
rot conj(const rot& r) { return rot{-r.x, -r.y, -r.z, r.w}; }

// One arm: its five bones and its parents, as tracks.
struct armset {
    track bone[kArmBones];
    track shoulderp, shoulder;

    motion::trackref ref(int b) { return motion::trackref{bone[b].keys.data(), &bone[b].count, bone[b].flags.data()}; }
    static motion::keyrange keys(const track& t) { return motion::keyrange{t.keys.data(), t.count}; }
    editing::armtracks out() {
        editing::armtracks a;
        for (int b = 0; b < kArmBones; ++b) a.bone[b] = ref(b);
        a.shoulderp = keys(shoulderp);
        a.shoulder = keys(shoulder);
        return a;
    }
    editing::armkeys in() const {
        editing::armkeys a;
        for (int b = 0; b < kArmBones; ++b) a.bone[b] = keys(bone[b]);
        a.shoulderp = keys(shoulderp);
        a.shoulder = keys(shoulder);
        return a;
    }
    // The joint ending at bone `last` at a frame, under the parents (shoulder P x shoulder x the shoulder P
    // taken back).
    rot joint(int last, double f) const {
        const rot p = shoulderp.at(f);
        rot r = mul(mul(p, shoulder.at(f)), conj(p));
        for (int b = 0; b <= last; ++b) r = mul(r, bone[b].at(f));
        return r;
    }
};

// The worst stray of each joint (whole angle, or with `direction` the angle of the axis) over frames
// from .. to.
struct strays {
    double joint[3] = {};
};
strays measure(const armset& before, const armset& after, int from, int to, bool upperdirection = false) {
    strays s;
    const int lasts[3] = {1, 3, 4};
    for (int f = from; f <= to; ++f)
        for (int j = 0; j < 3; ++j) {
            const rot a = before.joint(lasts[j], f), b = after.joint(lasts[j], f);
            const double e = j == 0 && upperdirection
                                 ? armplay::directionangle(armplay::turn(a, kUpperAxis.x, kUpperAxis.y, kUpperAxis.z),
                                                           armplay::turn(b, kUpperAxis.x, kUpperAxis.y, kUpperAxis.z))
                                 : armplay::angle(a, b);
            s.joint[j] = std::max(s.joint[j], e);
        }
    return s;
}

editing::armboundsetup setup(float bound) {
    editing::armboundsetup su;
    su.bound = bound;
    su.upperaxis = kLAT;
    su.foreaxis = kLHT;
    su.names[0] = "arm";
    su.names[2] = "elbow";
    su.names[4] = "wrist";
    return su;
}

// An arm whose upper arm swings and turns about its axis through 170 degrees in one long eased span, and
// whose elbow folds and turns: the plain split of such a span cannot follow it with one curve.
armset turningarm() {
    armset a;
    a.bone[0].add(0, mul(about(rot{0, 0, 1, 0}, 10), about(kUpperAxis, -80)), "arm");
    a.bone[0].add(40, mul(about(rot{0.3, 0, 1, 0}, 70), about(kUpperAxis, 90)), "arm", {100, 10, 30, 120});
    a.bone[2].add(0, about(rot{0, 1, 0.2, 0}, 20), "elbow");
    a.bone[2].add(30, mul(about(rot{0, 1, 0.2, 0}, 100), about(kForeAxis, 120)), "elbow", {60, 5, 80, 127});
    a.bone[4].add(0, about(rot{0, 0, 1, 0}, 15), "wrist");
    return a;
}

// The plain separation of both parts, as the twist steps leave an arm without key insertion.
void separate(armset& a) {
    editing::tunesetup su;  // the default settings (the exact split uses none of the split's)
    su.axis = kLAT;
    su.name = "armtwist";
    editing::vmdaxistune(editing::axistune::vmdaxistune00, a.bone[0].ref(), a.bone[1].ref(), su);
    su.axis = kLHT;
    su.name = "handtwist";
    editing::vmdaxistune(editing::axistune::vmdaxistune00, a.bone[2].ref(), a.bone[3].ref(), su);
}

class ArmBoundHold : public testsupport::CleanState {};

}  // namespace

// An arm that plays as it came, or strays by less than the bound, keeps every key and curve byte.
TEST_F(ArmBoundHold, AnArmThatHoldsKeepsItsKeys) {
    const armset in = turningarm();
    armset same = in;
    const editing::armboundresult r = editing::holdarmbound(same.out(), in.in(), setup(3.0f));
    EXPECT_TRUE(r.held);
    for (int b = 0; b < kArmBones; ++b) {
        EXPECT_EQ(r.added[b], 0);
        ASSERT_EQ(same.bone[b].count, in.bone[b].count);
        for (int k = 0; k < in.bone[b].count; ++k)
            EXPECT_EQ(std::memcmp(&same.bone[b].keys[k], &in.bone[b].keys[k], sizeof(motion::vmdbonekey)), 0);
    }

    armset separated = in;
    separate(separated);
    const double strayed = measure(in, separated, 0, 40).joint[1];
    ASSERT_GT(strayed, 3.0) << "the plain split strays";
    armset loose = separated;
    const editing::armboundresult l = editing::holdarmbound(loose.out(), in.in(), setup(static_cast<float>(strayed) + 0.5f));
    EXPECT_TRUE(l.held);
    for (int b = 0; b < kArmBones; ++b) EXPECT_EQ(l.added[b], 0);
}

// Where a joint strays beyond the bound its free bone (never a twist bone) takes keys, until every joint
// holds at every frame, at a wide and a narrow bound, the upper arm's joint held whole or by its axis.
TEST_F(ArmBoundHold, StrayingJointsGetKeysUntilTheyHold) {
    for (const bool direction : {false, true})
        for (const float bound : {3.0f, 0.6f}) {
            SCOPED_TRACE(testing::Message() << "bound " << bound << (direction ? " direction" : ""));
            const armset in = turningarm();
            armset out = in;
            separate(out);
            const int twists[2] = {out.bone[1].count, out.bone[3].count};
            editing::armboundsetup su = setup(bound);
            su.upperdirection = direction;
            const editing::armboundresult r = editing::holdarmbound(out.out(), in.in(), su);
            EXPECT_TRUE(r.held);
            EXPECT_GT(r.added[0] + r.added[2], 0);
            EXPECT_EQ(out.bone[1].count, twists[0]);
            EXPECT_EQ(out.bone[3].count, twists[1]);
            const strays s = measure(in, out, 0, 45, direction);
            for (const double e : s.joint) EXPECT_LE(e, bound + 0.005);
            for (int b : {0, 2}) {
                for (int k = 0; k + 1 < out.bone[b].count; ++k)
                    EXPECT_LT(out.bone[b].keys[k].frame, out.bone[b].keys[k + 1].frame);
                // The keys it made are flagged as made (0); the bone's own keep their frames and their flag.
                std::vector<std::int32_t> own, before;
                int made = 0;
                for (int k = 0; k < out.bone[b].count; ++k) {
                    if (out.bone[b].flags[k] == 255) own.push_back(out.bone[b].keys[k].frame);
                    made += out.bone[b].flags[k] == 0;
                }
                for (int k = 0; k < in.bone[b].count; ++k) before.push_back(in.bone[b].keys[k].frame);
                EXPECT_EQ(own, before);
                EXPECT_EQ(made, r.added[b]);
            }
        }
}

// A joint that keeps only the direction of its axis (the upper arm's twist moved on into the elbow) takes
// no key for a twist about that axis; the elbow below holds the whole rotation.
TEST_F(ArmBoundHold, ADirectionJointLeavesTheTwistToTheJointBelow) {
    armset in;
    in.bone[0].add(0, about(rot{0, 0, 1, 0}, 20), "arm");
    in.bone[0].add(30, about(rot{0, 0, 1, 0}, 60), "arm");
    in.bone[2].add(0, about(rot{0, 1, 0.2, 0}, 40), "elbow");
    // The converted upper arm turns about its own axis on the way (a third key, 25 degrees); the elbow
    // does not take it back.
    armset out = in;
    out.bone[0].count = 0;
    out.bone[0].add(0, about(rot{0, 0, 1, 0}, 20), "arm");
    out.bone[0].add(15, mul(about(rot{0, 0, 1, 0}, 40), about(kUpperAxis, 25)), "arm");
    out.bone[0].add(30, about(rot{0, 0, 1, 0}, 60), "arm");
    editing::armboundsetup su = setup(3.0f);
    su.upperdirection = true;
    armset held = out;
    const editing::armboundresult r = editing::holdarmbound(held.out(), in.in(), su);
    EXPECT_TRUE(r.held);
    EXPECT_EQ(r.added[0], 0);
    EXPECT_GT(r.added[2], 0);
    const strays s = measure(in, held, 0, 30, true);
    for (const double e : s.joint) EXPECT_LE(e, 3.005);

    // Held whole, the upper arm itself is mended (its own key takes the twist back); the elbow is left.
    su.upperdirection = false;
    held = out;
    const editing::armboundresult w = editing::holdarmbound(held.out(), in.in(), su);
    EXPECT_TRUE(w.held);
    EXPECT_EQ(w.added[2], 0);
    EXPECT_EQ(std::memcmp(&held.bone[2].keys[0], &out.bone[2].keys[0], sizeof(motion::vmdbonekey)), 0);
    EXPECT_LE(measure(in, held, 0, 30).joint[0], 3.005);
}

// A direction joint whose own keys point the axis away (the converted upper arm swung 40 degrees too far
// at its last key) mends them: the keys take the direction back and the spans between are measured as
// they now play, until the joint holds at every frame.
TEST_F(ArmBoundHold, ADirectionJointMendsKeysThatPointAway) {
    armset in;
    in.bone[0].add(0, about(rot{0, 0, 1, 0}, 20), "arm");
    in.bone[0].add(30, about(rot{0, 0, 1, 0}, 60), "arm", {90, 10, 40, 120});
    in.bone[0].add(50, about(rot{0, 1, 0, 0}, 30), "arm");
    in.bone[2].add(0, about(rot{0, 1, 0.2, 0}, 40), "elbow");
    armset out = in;
    out.bone[0].keys[1].rot = armplay::toquat(about(rot{0, 0, 1, 0}, 100));
    editing::armboundsetup su = setup(1.0f);
    su.upperdirection = true;
    const editing::armboundresult r = editing::holdarmbound(out.out(), in.in(), su);
    EXPECT_TRUE(r.held);
    const strays s = measure(in, out, 0, 50, true);
    for (const double e : s.joint) EXPECT_LE(e, 1.005);
}

// The shoulder P's turn folded into the shoulder and, taken back, into the arm (each key composed, the
// spans between them not): the arm's own keys hold it under its parents as it played under the shoulder P.
TEST_F(ArmBoundHold, TheShoulderPFoldIsHeldUnderTheParents) {
    armset in = turningarm();
    in.shoulderp.add(0, about(rot{0, 0, 1, 0}, 0), "shoulderP");
    in.shoulderp.add(40, about(rot{0.2, 0.3, 1, 0}, 35), "shoulderP");
    in.shoulder.add(0, about(rot{1, 0, 0.2, 0}, 10), "shoulder");
    in.shoulder.add(40, about(rot{1, 0, 0.2, 0}, -20), "shoulder");
    armset out = in;
    out.shoulderp.count = 0;
    out.shoulder.count = 0;
    out.bone[0].count = 0;
    for (const int f : {0, 40}) {
        const rot p = in.shoulderp.at(f);
        out.shoulder.add(f, mul(p, in.shoulder.at(f)), "shoulder");
        out.bone[0].add(f, mul(conj(p), in.bone[0].at(f)), "arm");
    }
    ASSERT_GT(measure(in, out, 0, 40).joint[0], 3.0) << "the fold's spans stray";
    const editing::armboundresult r = editing::holdarmbound(out.out(), in.in(), setup(3.0f));
    EXPECT_TRUE(r.held);
    EXPECT_GT(r.added[0], 0);
    for (const double e : measure(in, out, 0, 40).joint) EXPECT_LE(e, 3.005);
}

// A free bone without keys gets them, named as the setup says; one that cannot take another key (32767)
// leaves the joint straying and says so, the track never passing the limit.
TEST_F(ArmBoundHold, AnEmptyBoneGetsKeysAFullOneSaysSo) {
    armset in = turningarm();
    in.bone[4].count = 0;
    in.bone[4].add(0, about(rot{0, 0, 1, 0}, 15), "wrist");
    in.bone[4].add(20, about(rot{0, 0, 1, 0}, 75), "wrist");
    armset out = in;
    out.bone[4].count = 0;
    const editing::armboundresult r = editing::holdarmbound(out.out(), in.in(), setup(3.0f));
    EXPECT_TRUE(r.held);
    ASSERT_GT(out.bone[4].count, 0);
    EXPECT_STREQ(out.bone[4].keys[0].name, "wrist");
    EXPECT_LE(measure(in, out, 0, 40).joint[2], 3.005);

    // The arm twist turns 40 degrees between two keys of a full upper arm that stands still.
    armset full;
    for (int k = 0; k < motion::kTrackMaxKeys; ++k) full.bone[0].add(4 * k, rot{}, "arm");
    armset wrong = full;
    wrong.bone[1].add(0, rot{}, "armtwist");
    wrong.bone[1].add(2, about(kUpperAxis, 40), "armtwist");
    wrong.bone[1].add(4, rot{}, "armtwist");
    const editing::armboundresult f = editing::holdarmbound(wrong.out(), full.in(), setup(3.0f));
    EXPECT_FALSE(f.held);
    EXPECT_TRUE(f.full);
    EXPECT_NEAR(f.worst, 40.0f, 0.01f);
    EXPECT_EQ(wrong.bone[0].count, motion::kTrackMaxKeys);
}

// A long arm whose elbow rests for longer than a stretch the bound measures frame by frame (there it
// measures every second frame) and whose upper arm moves all along: both joints are held wherever they
// are measured, before, in and after the rest.
TEST_F(ArmBoundHold, AnElbowThatRestsLongIsHeldAroundTheRest) {
    armset in;
    for (int f = 0; f <= 6400; f += 8) {
        const double s = f * 0.01;
        in.bone[0].add(f,
                       mul(about(rot{0.3, 0, 1, 0}, 40 + 25 * std::sin(s)), about(kUpperAxis, 80 * std::sin(1.7 * s))),
                       "arm", {64, 0, 64, 127});
        if (f <= 400 || f >= 6000)
            in.bone[2].add(
                f, mul(about(rot{0, 1, 0.2, 0}, 60 + 30 * std::sin(1.3 * s)), about(kForeAxis, 90 * std::sin(2.1 * s))),
                "elbow", {100, 10, 30, 120});
    }
    in.bone[4].add(0, about(rot{0, 0, 1, 0}, 15), "wrist");
    armset out = in;
    separate(out);
    const editing::armboundresult r = editing::holdarmbound(out.out(), in.in(), setup(1.0f));
    EXPECT_TRUE(r.held);
    const int lasts[3] = {1, 3, 4};
    double worst[3] = {};
    for (int f = 0; f <= 6400; f += (f < 400 || f >= 6000) ? 1 : 2)
        for (int j = 0; j < 3; ++j)
            worst[j] = std::max(worst[j], armplay::angle(in.joint(lasts[j], f), out.joint(lasts[j], f)));
    for (const double e : worst) EXPECT_LE(e, 1.005);
}
