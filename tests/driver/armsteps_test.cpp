// The arm steps on channels set up by the test: the remix's branches and lines, the separation's lines and
// its per-frame tables (arms keyed past the tables' last frame, arms without keys), the key renaming and
// the separation reports.
#include "config/twistaxes.h"
#include "driver/armsteps.h"
#include "driver/driverstate.h"
#include "driver/twiststeps.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "plansetup.h"
#include "support/armplay.h"
#include "support/support.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using armplay::rot;
using driver::drv;
using foundation::opt;
using foundation::run;
using motion::channel;

rot about(double x, double y, double z, double degrees) { return armplay::axisangle(x, y, z, degrees); }

// The built-in axes as directions.
const rot kLAT{0.22654, -0.158278, 0, 0};
const rot kLHT{0.288649, -0.247435, -0.000899802, 0};

class ArmSteps : public testsupport::CleanState {
protected:
    void SetUp() override {
        CleanState::SetUp();
        config::installpresetaxes();
        drivertest::setplan({});  // no arm part mixed or separated
    }
    // A channel holding keys at the frames, turning as given, its keys and the channel named `name`.
    void put(int ch, const std::vector<std::pair<int, rot>>& keys, const char* name) {
        motion::vmdbonetrack& t = channel(ch);
        std::memset(t.name, 0, sizeof t.name);
        std::memcpy(t.name, name, std::strlen(name));
        t.maxblock = 0;
        t.allocate();
        for (const auto& [frame, r] : keys) {
            motion::vmdbonekey& k = t.block[t.maxblock];
            k = motion::vmdbonekey{};
            std::memcpy(k.name, name, std::min<std::size_t>(std::strlen(name), 15));
            k.frame = frame;
            k.rot = armplay::toquat(r);
            for (int row = 0; row < 4; ++row)
                for (int j = 0; j < 16; ++j) {
                    static const int p[16] = {20, 20, 20, 20, 20, 20, 20, 20, 107, 107, 107, 107, 107, 107, 107, 107};
                    k.bz[16 * row + j] = static_cast<std::uint8_t>(j + row < 16 ? p[j + row] : 0);
                }
            t.blockflag[t.maxblock] = 255;
            ++t.maxblock;
        }
    }
    // The whole left arm (upper arm to wrist) at a frame, played from the channels.
    static rot leftarm(double frame) {
        rot r;
        for (int ch :
             {motion::LeftArm, motion::LeftArmTwist, motion::LeftElbow, motion::LeftHandTwist, motion::LeftWrist})
            r = armplay::mul(r, armplay::play(channel(ch).block.get(), channel(ch).maxblock, frame));
        return r;
    }
    // From the arm twist's first key on, the whole arm strays by at most twice the admittance for each
    // of its three fitted bones (upper arm, elbow, and the wrist whose twist moves).
    static void expectkept(const std::vector<rot>& before) {
        for (int f = 5; f <= 35; ++f)
            EXPECT_LT(armplay::angle(before[static_cast<std::size_t>(f)], leftarm(f)), 3 * 2.0 * opt.ErrorAdmittance)
                << f;
    }
    // A left arm whose bones all turn: the twist bones with motion of their own.
    void leftarmwithtwistbones() {
        put(motion::LeftArm, {{0, about(0, 0, 1, 10)}, {20, about(0.3, -0.2, 1, 40)}}, SJ("左腕"));
        put(motion::LeftArmTwist, {{5, about(kLAT.x, kLAT.y, kLAT.z, 30)}}, SJ("左腕捩"));
        put(motion::LeftElbow, {{0, about(0, 1, 0, 20)}, {10, about(0.1, 1, 0, 70)}}, SJ("左ひじ"));
        put(motion::LeftHandTwist, {{0, about(kLHT.x, kLHT.y, kLHT.z, -20)}, {30, about(kLHT.x, kLHT.y, kLHT.z, 25)}},
            SJ("左手捩"));
        put(motion::LeftWrist, {{0, about(0, 0, 1, 5)}, {15, about(kLHT.x, kLHT.y, kLHT.z + 0.5, 60)}}, SJ("左手首"));
    }
};

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string lines(const char* progress, int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += std::string(progress) + "(" + std::to_string(i) + ") \n";
    return s;
}

}  // namespace

// The wrist's twist and both twist bones go back into the arm: the wrist's twist composed with the hand
// twist that carries motion, then each twist bone into its arm bone; the whole arm plays as before and the
// twist bones and the remix track end empty. English and Japanese lines.
TEST_F(ArmSteps, RemixGathersTheTwistIntoTheArmBones) {
    for (const bool japanese : {false, true}) {
        testsupport::resetallstate();
        SetUp();
        run.jpui = run.sjiscon = japanese ? -1 : 0;
        leftarmwithtwistbones();
        opt.WristToElbow_autocorrect = 0xFF;
        drivertest::setplan({.leftarm = 1, .lefthand = 2}, 5);
        std::vector<rot> before;
        for (int f = 0; f <= 35; ++f) before.push_back(leftarm(f));

        testsupport::ConsoleCapture cap;
        driver::remixarms();
        const char* p = japanese ? SJ("処理中 ... ") : "Processing ... ";
        // The wrist (1), its twist into the hand twist (2, and the mix's own 3 to 5), the arm twist into the
        // arm (6 to 9), the hand twist into the elbow (10 to 13).
        EXPECT_EQ(cap.text(), std::string(" \n") +
                                  (japanese ? SJ("統合処理を行っています ... \n") : "Mixing motion ... \n") +
                                  lines(p, 1, 13));
        EXPECT_EQ(drv.file.twistkeybits, 5);
        EXPECT_EQ(drv.plan.twistmixbits, 5);
        EXPECT_EQ(channel(motion::LeftArmTwist).maxblock, 0);
        EXPECT_EQ(channel(motion::LeftHandTwist).maxblock, 0);
        EXPECT_EQ(drv.scratch.remixtracks[0].maxblock, 0);
        expectkept(before);
    }
}

// A hand twist without motion takes the wrist's twist as a copy, which makes it a twist bone with motion
// to be mixed; the remix track is emptied. A side whose wrist has no keys has no wrist step at all.
TEST_F(ArmSteps, WristTwistWithoutHandTwistAndWithoutWrist) {
    leftarmwithtwistbones();
    put(motion::LeftHandTwist, {}, SJ("左手捩"));
    put(motion::RightElbow, {{0, about(0, 1, 0, 30)}}, SJ("右ひじ"));
    put(motion::RightHandTwist, {{0, rot{}}}, SJ("右手捩"));
    opt.WristToElbow_autocorrect = 0xFF;
    drivertest::setplan({.leftarm = 1, .lefthand = 3, .righthand = 3}, 1);
    std::vector<rot> before;
    for (int f = 0; f <= 35; ++f) before.push_back(leftarm(f));

    testsupport::ConsoleCapture cap;
    driver::remixarms();
    // The left wrist (1), copied (2), the arm twist into the arm (3 to 6), the hand twist into the elbow
    // (7 to 10); nothing of the right side, whose wrist has no keys.
    EXPECT_EQ(cap.text(), " \nMixing motion ... \n" + lines("Processing ... ", 1, 10));
    EXPECT_EQ(drv.file.twistkeybits, 5);
    EXPECT_EQ(drv.plan.twistmixbits, 5);
    EXPECT_EQ(drv.scratch.remixtracks[0].maxblock, 0);
    EXPECT_STREQ(drv.scratch.remixtracks[0].block[0].name, SJ("左腕混"));
    EXPECT_EQ(channel(motion::RightHandTwist).maxblock, 1);
    expectkept(before);
}

// The separation's lines at display level 1: the upper arms' and forearms' added keys always in
// Japanese, the elbow branch's in the language of the run.
TEST_F(ArmSteps, SeparationLines) {
    for (const bool japanese : {false, true}) {
        testsupport::resetallstate();
        SetUp();
        run.jpui = run.sjiscon = japanese ? -1 : 0;
        put(motion::LeftArm, {{0, about(0, 0, 1, 10)}, {20, about(kLAT.x, kLAT.y, kLAT.z + 0.3, 140)}}, SJ("左腕"));
        put(motion::LeftElbow, {{0, about(0, 1, 0, 20)}, {30, about(0.1, 1, 0, 70)}}, SJ("左ひじ"));
        opt.Keyframe_autoinsert = 0xFF;
        opt.ArmToElbow_autocorrect = 0xFF;
        drivertest::setplan({.leftarm = 3, .lefthand = 3});
        opt.Info_displayLevel = 1;
        testsupport::ConsoleCapture cap;
        driver::separatetwist();
        const std::string out = cap.utf8();
        const std::string heading =
            japanese ? u8s(u8"捩り分離処理を行っています ... \n") : "Processing twist motion ... \n";
        EXPECT_EQ(out.find(" \n" + heading), 0u) << out;
        std::size_t at = 0;
        for (const std::string& line :
             {heading, u8s(u8"  左腕　 追加 "),
              japanese ? u8s(u8"  左ひじ 追加 ") : std::string("  Left-Elbow  added "), u8s(u8"  左ひじ 追加 ")}) {
            const std::size_t p = out.find(line, at);
            EXPECT_NE(p, std::string::npos) << line << "\n" << out;
            if (p != std::string::npos) at = p + line.size();
        }
        EXPECT_FLOAT_EQ(opt.kLA, 1.0f);
    }
}

// The elbow branch reads the upper arm's rotation at every frame up to the arm's last key: the tables are
// filled to their last entry for an arm keyed past it (later frames read that entry), and an arm without
// keys has the identity at frame 0, which every frame reads; the arm plays as before at the elbow's keys,
// within the admittance of its two fitted bones.
TEST_F(ArmSteps, RotationTablesCoverEveryFrame) {
    put(motion::LeftArm, {{0, about(0, 0, 1, 10)}, {2000000, about(0.2, 0, 1, 50)}}, SJ("左腕"));
    const std::vector<int> frames = {0, 70000, 131071, 1000000, 2000000};
    std::vector<std::pair<int, rot>> elbow;
    for (std::size_t i = 0; i < frames.size(); ++i)
        elbow.push_back({frames[i], armplay::mul(about(kLAT.x, kLAT.y, kLAT.z, 40.0 * i), about(0, 0, 1, 60))});
    put(motion::LeftElbow, elbow, SJ("左ひじ"));
    put(motion::RightElbow, {{0, about(0, 1, 0, 30)}, {100, about(0, 1, 0.3, 80)}}, SJ("右ひじ"));
    opt.ArmToElbow_autocorrect = 0xFF;
    opt.Keyframe_autoinsert = 0xFF;
    drivertest::setplan({.leftarm = 3, .rightarm = 3});
    std::vector<rot> before;
    for (int f : frames) before.push_back(leftarm(f));
    {
        testsupport::ConsoleCapture quiet;
        driver::separatetwist();
    }
    EXPECT_EQ(drv.scratch.leftarmlastframe, 2000000);
    const motion::vmdbonetrack& arm = channel(motion::LeftArm);
    for (int f : {0, 65536, 131071}) {
        const mathematics::quat& q = drv.scratch.leftarmqattab[f];
        EXPECT_LT(armplay::angle(armplay::of(q), armplay::play(arm.block.get(), arm.maxblock, f)), 1e-3) << f;
    }
    EXPECT_EQ(drv.scratch.rightarmlastframe, 0);
    EXPECT_LT(armplay::angle(armplay::of(drv.scratch.rightarmqattab[0]), rot{}), 1e-6);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_LT(armplay::angle(before[i], leftarm(frames[i])), 2 * 2.0 * opt.ErrorAdmittance) << frames[i];
    EXPECT_GT(channel(motion::RightArmTwist).maxblock, 0);
}

// Every key of the arm, leg and IK channels gets its channel's name, cut to 15 bytes without the lead
// byte of a cut character; upper body 2 as -RENUB2 asks; then the maxima and the per-arm counts.
TEST_F(ArmSteps, KeyNamesAndReports) {
    put(motion::LeftArm, {{0, rot{}}, {5, rot{}}}, "whatever");
    std::memcpy(channel(motion::LeftArm).name, "abcdefghijklmn\x8D\x82", 16);  // a character cut at byte 15
    put(motion::RightLegIK, {{0, rot{}}}, "x");
    std::memcpy(channel(motion::RightLegIK).name, "abcdefghijklmnop", 16);
    put(motion::LeftHandTwist, {{0, rot{}}}, SJ("左手捩"));
    channel(motion::LeftHandTwist).maxblock = 0;
    std::strcpy(channel(motion::LeftHandTwist).name, "other");
    put(motion::UpperBody2, {{0, rot{}}}, SJ("上半身2"));
    run.maxTA = 188.04f;
    run.maxSR = 19.0f;
    run.maxSA = 342.0f;

    struct Case {
        std::uint8_t rename;
        const char* ub2;
    } cases[] = {{1, SJ("上半身2")}, {2, SJ("上半身２")}, {3, SJ("上半身２")}, {0, SJ("上半身２")}};
    for (const Case& c : cases) {
        opt.RenameUpperBody2 = c.rename;
        testsupport::ConsoleCapture cap;
        driver::renamekeys();
        EXPECT_EQ(cap.text(), "\n");
        EXPECT_EQ(std::string(channel(motion::UpperBody2).block[0].name, 16),
                  std::string(c.ub2) + std::string(16 - std::strlen(c.ub2), '\0'))
            << int(c.rename);
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::string(channel(motion::LeftArm).block[i].name, 16), std::string("abcdefghijklmn\0\0", 16));
    EXPECT_EQ(std::string(channel(motion::RightLegIK).block[0].name, 16), std::string("abcdefghijklmno\0", 16));
    EXPECT_STREQ(channel(motion::LeftHandTwist).block[0].name, SJ("左手捩"));

    drivertest::setplan({.leftarm = 2, .righthand = 2});
    opt.Info_displayLevel = 1;
    opt.conv_from_Frame = 3;
    channel(motion::LeftArm).reccnt = 2;
    channel(motion::RightElbow).reccnt = 7;
    testsupport::ConsoleCapture cap;
    driver::renamekeys();
    EXPECT_EQ(cap.text(),
              "\n (max TA 188.0 detected) \n (max SR 19.00 detected) \n (max SA 342.0 detected) \n\n"
              "  => between start(3) and end(9999999) frame time, \n"
              "     Left  arm   count = 2 \n     Right elbow count = 7 \n\n"
              "     Left  arm  twist count = 0 \n     Right hand twist count = 0 \n\n");
}

// A twist bone the mixing cannot pair with its arm bone (two arm keys on one frame) stays where it is, both
// as they came, the refusal said; and its part is not separated, which would rebuild the twist bone from
// the arm bone alone.
TEST_F(ArmSteps, ARefusedRemixLeavesThePartWhole) {
    put(motion::LeftArm,
        {{0, about(0, 0, 1, 10)}, {10, about(0, 0, 1, 20)}, {10, about(0, 0, 1, 25)}, {20, about(0, 0, 1, 40)}},
        SJ("左腕"));
    put(motion::LeftArmTwist,
        {{0, about(kLAT.x, kLAT.y, kLAT.z, 30)}, {10, about(kLAT.x, kLAT.y, kLAT.z, 60)}, {20, rot{}}}, SJ("左腕捩"));
    drivertest::setplan({.leftarm = 2}, 1);
    testsupport::ConsoleCapture cap;
    driver::remixarms();
    EXPECT_NE(cap.text().find("err: vmdmixbones( ) ("), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("Not mixed: [LeftArmTwist] (key frames that cannot be paired); the bones keep their "
                              "own keys. \n"),
              std::string::npos)
        << cap.text();
    EXPECT_EQ(drv.plan.refusedbits, 0x800u);
    EXPECT_EQ(drv.plan.sepLeftArm, 0);
    EXPECT_EQ(channel(motion::LeftArm).maxblock, 4);  // as it came
    EXPECT_EQ(channel(motion::LeftArmTwist).maxblock, 3);
    driver::separatetwist();
    const motion::vmdbonetrack& t = channel(motion::LeftArmTwist);
    ASSERT_GE(t.maxblock, 3);
    EXPECT_LT(armplay::angle(armplay::play(t.block.get(), t.maxblock, 10), about(kLAT.x, kLAT.y, kLAT.z, 60)), 1e-3);
}
