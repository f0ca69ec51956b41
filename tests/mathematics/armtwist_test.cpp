// The arm twist split: the exact modes against the split's own definition, the arm modes' estimate built
// from poses of known fold, bend and forearm turn, the tracking state, the unsure list and bad input.
#include "mathematics/armtwist.h"

#include "mathematics/neuralnet.h"
#include "mathematics/quaternion.h"
#include "mathtest.h"
#include "platform/console.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>

using namespace mathematics;
using mathtest::axisangle;
using mathtest::samerot;

namespace {

constexpr double kRad = 3.141592653589793 / 180.0;
const quat kX{1, 0, 0, 0};
const quat kId{0, 0, 0, 1};

struct state {
    float arm = 0, varm = 0, hand = 0, vhand = 0, sleeve = 0, vsleeve = 0;
    bool operator==(const state&) const = default;
};

// The settings the splits below run with, and the unsure list they add to (the fixture starts both
// afresh).
armtwistsettings settings;
foundation::unsurelist unsure;

armtwiststate tracking(const state& s) { return {s.arm, s.varm, s.hand, s.vhand, s.sleeve, s.vsleeve}; }
state fromtracking(const armtwiststate& t) {
    return {t.lastArm, t.valArm, t.lastHand, t.valHand, t.lastSleeve, t.valSleeve};
}

// A split as the tests ask for it: its kind and input, with the tests' defaults (frame 10, second axis X,
// the identity reference).
struct call {
    std::int32_t mode = kSplitPlain;
    std::uint8_t side = kSideNone;
    quat axis = kX;
    std::uint8_t update = 0;
    std::int32_t frame = 10;
    float ratio = 1.0f, offset = 0.0f;
    quat axis2 = kX, ref = kId;
    const armtwistaim* aim = nullptr;
};

// The split with a state record.
twistparts split(const quat& rot, const call& c, state& s) {
    armtwiststate t = tracking(s);
    const twistparts p =
        armtwistsplit(rot, {c.mode, c.side},
                      armtwistinput{c.axis, c.axis2, c.ratio, c.offset, c.ref, c.frame, c.update, c.aim}, t, settings);
    s = fromtracking(t);
    return p;
}

// A pose seen along the twist axis X: the forearm turned by theta about the axis, then folded by phi away
// from it in bend direction u (degrees). On the left side the split measures tang = theta, angfold = phi
// and the bend angle u.
quat pose(double theta, double phi, double u) {
    const quat t = axisangle(1, 0, 0, theta * kRad);
    const quat b = axisangle(0, static_cast<float>(std::cos(u * kRad)), static_cast<float>(std::sin(u * kRad)),
                             phi * kRad);
    quat r;
    quatmul(r, b, t);
    return r;
}

// The signed angle (degrees) of a twist about the unit axis n.
double twistangle(const quat& tw, const vec3& n) {
    const double s = tw.x * n.x + tw.y * n.y + tw.z * n.z;
    return 2.0 * std::atan2(s, static_cast<double>(tw.w)) / kRad;
}

class ArmTwist : public testsupport::CleanState {
protected:
    void SetUp() override {
        CleanState::SetUp();
        unsure = foundation::unsurelist{};
        settings = armtwistsettings{};
        settings.unsure = &unsure;
    }
};

}  // namespace

// The exact modes split every rotation into a twist about the axis and a swing that turns nothing about
// it, whatever the axis (also along -X and -Y, where the reference rotation is a half turn), in both
// orders, and a ratio keeps its share of the twist.
TEST_F(ArmTwist, ExactModesSplitAboutAnyAxis) {
    std::mt19937 rng(11);
    std::vector<vec3> axes = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (int i = 0; i < 20; ++i) axes.push_back(mathtest::randomdir(rng));
    for (const vec3& n : axes) {
        const quat axis{n.x * 3.0f, n.y * 3.0f, n.z * 3.0f, 7.0f};  // any length; w is not read
        for (int i = 0; i < 30; ++i) {
            const quat rot = mathtest::randomrot(rng);
            state s;
            const auto [sw0, tw0] = split(rot, {.axis = axis, .update = 0xFF}, s);
            const auto [sw3, tw3] = split(rot, {.mode = kSplitPlainFWD, .axis = axis, .update = 0xFF}, s);
            quat ref, reft;
            quattwistsplit(ref, reft, rot, n, 0xFF);
            EXPECT_TRUE(samerot(tw0, reft, 2e-5)) << n.x << " " << n.y << " " << n.z;
            EXPECT_TRUE(samerot(tw3, tw0, 0.0));
            quat back;
            quatmul(back, sw0, tw0);
            EXPECT_TRUE(samerot(back, rot, 2e-5));
            quatmul(back, tw3, sw3);
            EXPECT_TRUE(samerot(back, rot, 2e-5));
            EXPECT_GE(tw0.w, 0.0f);
            // Half the twist with ratio 0.5.
            const auto [swh, twh] = split(rot, {.axis = axis, .frame = 0, .ratio = 0.5f}, s);
            EXPECT_NEAR(twistangle(twh, n), twistangle(tw0, n) / 2, 1e-3);
            quatmul(back, swh, twh);
            EXPECT_TRUE(samerot(back, rot, 2e-5));
            EXPECT_EQ(s, state{});  // the exact modes keep the state as it was
        }
    }
    // A turn purely about the axis is all twist; 90 degrees at ratio 0.5 gives 45 and 45.
    state s;
    const quat turn = axisangle(0, 0, -1, 1.2);
    const twistparts whole = split(turn, {.axis = quat{0, 0, -2, 0}}, s);
    EXPECT_TRUE(samerot(whole.twist, turn));
    EXPECT_TRUE(samerot(whole.swing, kId));
    const twistparts half =
        split(axisangle(0, 1, 0, 90 * kRad), {.axis = quat{0, 1, 0, 0}, .frame = 0, .ratio = 0.5f}, s);
    EXPECT_TRUE(samerot(half.twist, axisangle(0, 1, 0, 45 * kRad)));
    EXPECT_TRUE(samerot(half.swing, axisangle(0, 1, 0, 45 * kRad)));
}

// Each entry is the split in its mode on its side: the entries without a side split with the identity
// reference, offset 0 and frame 0, and all but the hand entries with the same axis twice and a sleeve
// state of their own (the caller's stays).
TEST_F(ArmTwist, EntriesFixModeAndSide) {
    struct row {
        twistsepentry entry;
        std::int32_t mode;
        std::uint8_t side;
    } rows[] = {
        {twistsepentry::twistsep, kSplitPlain, kSideNone},      {twistsepentry::twistsepFWD, kSplitPlainFWD, kSideNone},
        {twistsepentry::twistseparm, kSplitArm, kSideNone},     {twistsepentry::twistseparml, kSplitArm, kSideLeft},
        {twistsepentry::twistseparmr, kSplitArm, kSideRight},   {twistsepentry::twistsephandl, kSplitHand, kSideLeft},
        {twistsepentry::twistsephandr, kSplitHand, kSideRight},
    };
    nninit();
    settings.neuralnet = true;
    settings.unsure = nullptr;
    std::mt19937 rng(17);
    for (const row& r : rows) {
        const bool hand = r.mode == kSplitHand, sided = r.side != kSideNone;
        armtwiststate got{30.0f, 0.5f, -20.0f, 0.9f, 77.0f, 0.4f}, want = got;
        for (std::int32_t f = 1; f < 40; ++f) {
            const vec3 n = mathtest::randomdir(rng);
            const armtwistinput in{
                quat{n.x, n.y, n.z, 0}, quat{0, 0, 1, 0}, 0.7f, 12.0f, mathtest::randomrot(rng), f, 0xFF};
            armtwistinput fixed = in;
            if (!hand) fixed.axis2 = in.axis;
            if (!sided) {
                fixed.offset = 0.0f;
                fixed.ref = kId;
                fixed.frame = 0;
            }
            armtwiststate own = want;
            if (!hand) own.lastSleeve = own.valSleeve = 0.0f;
            const quat rot = mathtest::randomrot(rng);
            const twistparts p1 = twistsep(r.entry, rot, in, got, settings);
            const twistparts p2 = armtwistsplit(rot, {r.mode, r.side}, fixed, own, settings);
            const quat &sw1 = p1.swing, &tw1 = p1.twist, &sw2 = p2.swing, &tw2 = p2.twist;
            if (!hand) {
                own.lastSleeve = want.lastSleeve;
                own.valSleeve = want.valSleeve;
            }
            want = own;
            EXPECT_EQ(std::memcmp(&sw1, &sw2, sizeof sw1), 0) << static_cast<int>(r.entry) << " " << f;
            EXPECT_EQ(std::memcmp(&tw1, &tw2, sizeof tw1), 0) << static_cast<int>(r.entry) << " " << f;
            EXPECT_EQ(fromtracking(got), fromtracking(want)) << static_cast<int>(r.entry) << " " << f;
        }
        if (!hand) {
            EXPECT_EQ(got.lastSleeve, 77.0f);
        }
    }
}

// Bad input never reaches a key: a zero or broken axis (either axis in the hand mode) and a broken
// rotation give the identity twist and keep the state, even with the update flag.
TEST_F(ArmTwist, BadInputGivesTheIdentityTwistAndKeepsTheState) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const quat rot = quat{-0.2f, 0.5f, -0.1f, -0.8366600f};
    struct row {
        quat rot, axis, axis2;
        bool rotkept;  // the swing is rot as passed (a broken rot), else rot in w >= 0 form
    } rows[] = {
        {rot, quat{0, 0, 0, 1}, kX, false},
        {rot, quat{nan, 0, 1, 0}, kX, false},
        {rot, quat{inf, 0, 0, 0}, kX, false},
        {rot, kX, quat{0, 0, 0, 0}, false},  // read by the hand mode only
        {quat{nan, 0, 0, 1}, kX, kX, true},
        {quat{0, inf, 0, 0}, kX, kX, true},
    };
    for (const row& r : rows) {
        for (const std::int32_t mode : {kSplitPlain, kSplitPlainFWD, kSplitArm, kSplitHand}) {
            for (const std::uint8_t side : {kSideNone, kSideLeft, kSideRight}) {
                if (&r == &rows[3] && mode != kSplitHand) continue;
                state s{30, 0.5f, 40, 0.6f, 5, 0.7f};
                const state before = s;
                const auto [sw, tw] =
                    split(r.rot, {.mode = mode, .side = side, .axis = r.axis, .update = 0xFF, .axis2 = r.axis2}, s);
                EXPECT_TRUE(mathtest::samequat(tw, kId)) << mode;
                EXPECT_EQ(s, before) << mode;
                if (r.rotkept)
                    EXPECT_EQ(std::memcmp(&sw, &r.rot, sizeof sw), 0) << mode;
                else
                    EXPECT_TRUE(mathtest::samequat(sw, quatwpos(r.rot))) << mode;
            }
        }
    }
}

// Axes formed once split as each split forms them itself, bit for bit and with the same state, broken
// axes included; an aim formed from other axes is not taken.
TEST_F(ArmTwist, AxesFormedOnceSplitAlike) {
    std::mt19937 rng(11);
    nninit();
    settings.neuralnet = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto random = [&rng] {
        const vec3 n = mathtest::randomdir(rng);
        return quat{2.0f * n.x, 2.0f * n.y, 2.0f * n.z, 0.5f};
    };
    const quat axes[][2] = {{random(), random()},
                            {quat{-1, 0, 0, 0}, random()},
                            {random(), quat{0, 0, 0, 1}},
                            {quat{nan, 1, 0, 0}, random()}};
    const armtwistaim other = armtwistaimof(random(), random());
    const auto bits = [](const twistparts& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); };
    for (const auto& a : axes) {
        const armtwistaim aim = armtwistaimof(a[0], a[1]);
        for (const std::int32_t mode : {kSplitPlain, kSplitPlainFWD, kSplitArm, kSplitHand}) {
            for (const std::uint8_t side : {kSideNone, kSideLeft, kSideRight}) {
                state own, formed, stale;
                for (int f = 0; f < 40; ++f) {
                    call c{.mode = mode,
                           .side = side,
                           .axis = a[0],
                           .update = 0xFF,
                           .frame = f,
                           .ratio = 0.5f,
                           .offset = 15.0f,
                           .axis2 = a[1],
                           .ref = mathtest::randomrot(rng)};
                    const quat rot = mathtest::randomrot(rng);
                    const twistparts want = split(rot, c, own);
                    c.aim = &aim;
                    EXPECT_EQ(bits(split(rot, c, formed)), bits(want)) << mode << " " << int(side) << " " << f;
                    c.aim = &other;
                    EXPECT_EQ(bits(split(rot, c, stale)), bits(want)) << mode << " " << int(side) << " " << f;
                    EXPECT_EQ(formed, own);
                    EXPECT_EQ(stale, own);
                }
            }
        }
    }
}

// The arm modes split exactly too (twist * swing is the rotation), whatever the estimate, and never
// turn the twist by more than 178 degrees times the ratio.
TEST_F(ArmTwist, ArmModesRecomposeTheRotation) {
    std::mt19937 rng(5);
    nninit();
    settings.neuralnet = true;
    for (const std::int32_t mode : {kSplitArm, kSplitHand}) {
        for (const std::uint8_t side : {kSideNone, kSideLeft, kSideRight}) {
            state s;
            const vec3 n = mathtest::randomdir(rng);
            const quat axis{n.x, n.y, n.z, 0};
            for (int f = 0; f < 200; ++f) {
                const quat rot = mathtest::randomrot(rng);
                const float ratio = f % 3 == 0 ? 0.5f : 1.0f;
                const auto [sw, tw] = split(rot,
                                            {.mode = mode,
                                             .side = side,
                                             .axis = axis,
                                             .update = 0xFF,
                                             .frame = f,
                                             .ratio = ratio,
                                             .offset = 15.0f,
                                             .axis2 = quat{0.3f, 0.1f, 0.9f, 0},
                                             .ref = mathtest::randomrot(rng)},
                                            s);
                quat back;
                quatmul(back, tw, sw);
                EXPECT_TRUE(samerot(back, rot, 3e-5));
                EXPECT_LE(std::fabs(twistangle(tw, n)), 178.0 * ratio + 1e-3);
                for (const float v : {s.arm, s.varm, s.hand, s.vhand, s.sleeve, s.vsleeve})
                    ASSERT_TRUE(std::isfinite(v));
                EXPECT_GE(s.varm, 0.0f);
                EXPECT_LE(s.varm, 1.0f);
                EXPECT_GE(s.vhand, 0.0f);
                EXPECT_LE(s.vhand, 1.0f);
            }
        }
    }
    EXPECT_GE(unsure.count, 0);
    EXPECT_LE(unsure.count, 31);
}

// The forearm turn inside -45..120 is taken as it is and trusted; outside it a weak previous value gives
// the plain rule (tang + 360 below -145), a strong one unwraps towards the previous value.
TEST_F(ArmTwist, ForearmTurnIsUnwrappedAgainstThePreviousFrame) {
    struct row {
        double theta;
        state in;
        float hand, vhand;  // lastHand and valHand after an updated split
    } rows[] = {
        {60, {}, 60, 1.0f},
        {-44.9, {}, -44.9f, 1.0f},          // inside the safe range
        {119.9, {}, 119.9f, 1.0f},
        {-45.1, {}, -45.1f, 0.0f},          // outside, weak: taken, validity shrinks
        {-150, {}, 210, 0.0f},              // weak, below -145: one turn on
        {170, {0, 0, -170, 0.9f}, -190, 0.98f},   // strong: the nearer of the unwrapped values
        {-170, {0, 0, 170, 0.9f}, 190, 0.98f},
        {150, {0, 0, 150 + 360, 0.5f}, 510, 0.58f},
        {150, {0, 0, -100, 0.5f}, -210, 0.58f},
        {150, {0, 0, 100, 0.5f}, 150, 0.58f},
        {150, {0, 0, 900, 0.5f}, 150, 0.0525f},   // nothing near: taken, and trusted less
    };
    for (const row& r : rows) {
        state s = r.in;
        split(pose(r.theta, 30, 20), {.mode = kSplitArm, .side = kSideLeft, .update = 0xFF}, s);
        EXPECT_NEAR(s.hand, r.hand, 2e-3) << r.theta;
        EXPECT_NEAR(s.vhand, r.vhand, 1e-5) << r.theta;
    }
    // Neither the vote nor anything left over from another call reaches the split without a side.
    nninit();
    state a, b;
    split(pose(60, 40, 20), {.mode = kSplitArm, .side = kSideLeft, .update = 0xFF}, a);  // runs the networks
    settings.neuralnet = true;
    a = state{};
    split(pose(-150, 30, 20), {.mode = kSplitArm, .update = 0xFF}, a);
    settings.neuralnet = false;
    split(pose(-150, 30, 20), {.mode = kSplitArm, .update = 0xFF}, b);
    EXPECT_EQ(a, b);
}

// The final angle: a forearm that is hardly folded takes 90/210 of its turn; a folded one takes the bend
// direction less the offset, clamped to 178 degrees; the bend direction of a forearm folded straight
// back (no direction at all) is the previous estimate.
TEST_F(ArmTwist, ArmEstimateFromFoldAndBend) {
    struct row {
        double theta, phi, u;
        state in;
        float offset, ratio;
        double twist;  // degrees about the axis
    } rows[] = {
        {70, 2, 50, {}, 0, 1, 30},                  // fold below 3: 70 * 90 / 210
        {70, 2, 50, {}, 0, 0.5f, 15},
        {60, 40, 50, {}, 10, 1, 40},                // folded: bend 50 less offset 10
        {60, 40, 170, {}, -30, 1, 178},             // 200 is clamped to 178, never wrapped to -160
        {60, 40, 170, {}, -30, 0.5f, 89},
        {60, 180, 90, {400, 0.5f, 0, 0}, 0, 1, 40},  // folded back: the previous 400, wrapped to 40
        {60, 180, 90, {400, 0, 0, 0}, 0, 1, 0},      // ... and 0 without a valid one
    };
    for (const row& r : rows) {
        for (const std::uint8_t update : {std::uint8_t{0}, std::uint8_t{0xFF}}) {
            state s = r.in;
            const twistparts p = split(
                pose(r.theta, r.phi, r.u),
                {.mode = kSplitArm, .side = kSideLeft, .update = update, .ratio = r.ratio, .offset = r.offset}, s);
            EXPECT_NEAR(twistangle(p.twist, vec3{1, 0, 0, 0}), r.twist, 2e-3) << r.theta << " " << r.phi << " " << r.u;
            if (!update) {
                EXPECT_EQ(s, r.in);
            }
        }
    }
    // Folded straight back (bent about Z) the forearm's turn is still measured as it is, not mirrored.
    state s;
    split(pose(60, 180, 90), {.mode = kSplitArm, .side = kSideLeft, .update = 0xFF}, s);
    EXPECT_NEAR(s.hand, 60.0f, 2e-3);
}

// The sleeve angle: the turn about the first axis once the turn about the second is taken out; written
// to lastSleeve, and used for the final angle by the sleeve modes only.
TEST_F(ArmTwist, SleeveAngleInTheHandMode) {
    const quat rot = axisangle(1, 0, 0, 50 * kRad);
    const quat axis2{0, 0, 1, 0};
    struct row {
        std::uint8_t sleevemode;
        double twist;
    } rows[] = {{0, 50.0 * 90 / 210}, {1, 50}, {2, 50}};
    for (const row& r : rows) {
        settings.sleevemode = r.sleevemode;
        settings.kSLV = 1.0f;
        state s;
        const twistparts p = split(rot, {.mode = kSplitHand, .side = kSideLeft, .update = 0xFF, .axis2 = axis2}, s);
        EXPECT_NEAR(s.sleeve, 50.0f, 2e-3);
        EXPECT_NEAR(s.vsleeve, 1.0f, 1e-6);
        EXPECT_NEAR(twistangle(p.twist, vec3{1, 0, 0, 0}), r.twist, 2e-3) << int(r.sleevemode);
    }
}

// A safe-range turn more than 180.01 degrees away from the previous one lists the frame before it, in
// both copies, in the user's language; never at frame 0, for a frame in the side's reset list, while
// the list is switched off, or beyond 31 lines.
TEST_F(ArmTwist, UnsureFramesListTheJumps) {
    auto jump = [](std::uint8_t side, std::int32_t frame, float previous) {
        state s{0, 0, previous, 1.0f, 0, 0};
        split(pose(100, 30, 20), {.mode = kSplitArm, .side = side, .frame = frame}, s);
    };
    foundation::unsurelist& u = unsure;
    jump(kSideLeft, 25, 100 + 180.5f);
    jump(kSideRight, 7, 100 - 200.0f);
    jump(kSideLeft, 9, 100 + 179.0f);  // not far enough
    jump(kSideLeft, 0, 400);           // frame 0
    ASSERT_EQ(u.count, 2);
    EXPECT_STREQ(u.console[0], "Left arm (between shoulder and wrist): frame 24 (and before)");
    EXPECT_STREQ(u.dialog[0], u.console[0]);
    EXPECT_STREQ(u.console[1], "Right arm (between shoulder and wrist): frame 6 (and before)");

    const std::int32_t resetl[] = {40};
    settings.resetleft = {resetl, 1};
    jump(kSideLeft, 40, 400);
    jump(kSideRight, 40, 400);  // the left list does not hold for the right arm
    EXPECT_EQ(u.count, 3);
    settings.unsure = nullptr;
    jump(kSideLeft, 50, 400);
    EXPECT_EQ(u.count, 3);
    settings.unsure = &unsure;
    // Other modes and no side list nothing.
    state s{0, 0, 400, 1, 0, 0};
    split(pose(100, 30, 20), {.mode = kSplitArm, .frame = 60}, s);
    split(pose(100, 30, 20), {.side = kSideLeft, .frame = 60}, s);
    EXPECT_EQ(u.count, 3);

    settings.japanese = true;
    jump(kSideLeft, 70, 400);
    testsupport::ConsoleCapture cap;
    platform::conputs(u.console[3]);
    EXPECT_EQ(cap.utf8(), "(L)左腕-左手首間: フレーム 69 付近(手前)");

    for (int f = 0; f < 40; ++f) jump(kSideRight, 100 + f, 400);
    EXPECT_EQ(u.count, 31);
    EXPECT_EQ(u.console[30][127], '\0');
}

// With the networks and the display level on, the arm modes with a side print the network cases of the
// frame; without either, or without a side, nothing is printed.
TEST_F(ArmTwist, NetworkDiagnostics) {
    nninit();
    settings.neuralnet = true;
    auto sweep = [](std::uint8_t side) {
        testsupport::ConsoleCapture cap;
        std::mt19937 rng(3);
        state s;
        for (int f = 0; f < 200; ++f) {
            // One order of the draws for every compiler: the upper arm's rotation first.
            const quat upper = mathtest::randomrot(rng);
            split(mathtest::randomrot(rng), {.mode = kSplitArm, .side = side, .update = 0xFF, .frame = f, .ref = upper},
                  s);
        }
        return cap.utf8();
    };
    EXPECT_EQ(sweep(kSideLeft), "");  // display level 0
    settings.diagnostics = true;
    EXPECT_EQ(sweep(kSideNone), "");
    const std::string out = sweep(kSideLeft);
    ASSERT_NE(out, "");
    const std::regex line(
        R"( (foutP|foutM|-0\.2|-0\.05)[^\n]* - 左ひじ F=\d+ tang=[ -]*\d+\.\d \(real=[ -]*\d+\.\d\(\d\.\d\d\)\)\n)");
    std::string rest = out;
    for (std::smatch m; std::regex_search(rest, m, line, std::regex_constants::match_continuous);)
        rest = m.suffix().str();
    EXPECT_EQ(rest, "") << out;
    EXPECT_NE(sweep(kSideRight).find("右ひじ F="), std::string::npos);
}
