// The mix steps in whole runs: their progress and failure lines, the names of the keys they make, the
// switch bytes of the keys they keep, refused mixes that leave the motion as it was, the forced thumb 0
// and the arm-twist premix of the pose correction; and the target model's name step.
#include "support/driverrun.h"

#include "config/modelpose.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/posesteps.h"
#include "posecorrection/posestate.h"
#include "support/posefiles.h"

#include <cmath>

namespace {

using drivertest::DriverRun;
using drivertest::key;
using drivertest::lang;
using drivertest::u8s;
using testsupport::vmdbone;

class MixSteps : public DriverRun {
protected:
    static std::vector<vmdbone> keysof(const testsupport::parsedvmd& p, const std::string& name) {
        return drivertest::keysof(p.bones, name);
    }
};

TEST_F(MixSteps, ProgressLinesCountEveryMixInBothLanguages) {
    const std::string in =
        motion("neck.vmd", {key(SJ("首"), 0, {}, {0.2f, 0, 0}), key(SJ("首"), 10, {}, {0.0f, 0.3f, 0}),
                            key(SJ("頭"), 5, {}, {0.1f, 0, 0})});
    // The step's own line, then the mixing's three.
    drivertest::runresult r = convert({in, "-MXNEK"});
    EXPECT_NE(r.out.find("Checking data structure ... \nProcessing ... (1) \nProcessing ... (2) \nProcessing ... (3) \n"
                         "Processing ... (4) \n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Processing ... (5)"), std::string::npos) << r.out;
    testsupport::resetallstate();
    r = convert({in, "-MXNEK"}, lang::japanese);
    EXPECT_NE(r.out.find(u8s(u8"処理中 ... (1) \n処理中 ... (2) \n処理中 ... (3) \n処理中 ... (4) \n")),
              std::string::npos)
        << r.out;
}

TEST_F(MixSteps, MadeKeysTakeTheFilesOwnBoneNames) {
    // Only the neck keyed: the head is made for the mix and named as the file names its bones.
    const struct {
        const char* neck;
        const char* head;
    } cases[] = {{SJ("首"), SJ("頭")}, {"neck", "head"}};
    for (const auto& c : cases) {
        testsupport::resetallstate();
        const std::string in = motion(std::string(c.head) == "head" ? "en.vmd" : "ja.vmd",
                                      {key(c.neck, 0, {}, {0.2f, 0, 0}), key(c.neck, 10, {}, {0.0f, 0.3f, 0}),
                                       key(c.neck == std::string("neck") ? "upper body" : SJ("上半身"), 0)});
        const drivertest::runresult r = convert({in, "-MXNEK"});
        testsupport::parsedvmd out;
        ASSERT_TRUE(output(std::string(c.head) == "head" ? "en.vmd" : "ja.vmd", out)) << r.out;
        const std::vector<vmdbone> head = keysof(out, c.head);
        ASSERT_EQ(head.size(), 2u) << r.out;
        EXPECT_NEAR(head[1].rot[1], 0.3f, 1e-5);
        EXPECT_TRUE(keysof(out, c.neck).empty());
    }
}

TEST_F(MixSteps, KeptKeysKeepTheirSwitchBytes) {
    // Head keys that turn physics off (0x63 0x0F in bytes 2 and 3) keep them through the neck's mix; the
    // keys the mix adds take those of the head key before them.
    vmdbone h0 = key(SJ("頭"), 0, {}, {0.1f, 0, 0}), h20 = key(SJ("頭"), 20, {}, {0.0f, 0.2f, 0});
    h0.bz[2] = 0x63;
    h0.bz[3] = 0x0F;
    const std::string in =
        motion("sw.vmd", {h0, h20, key(SJ("首"), 0, {}, {0.2f, 0, 0}), key(SJ("首"), 10, {}, {0.0f, 0.3f, 0})});
    const drivertest::runresult r = convert({in, "-MXNEK"});
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("sw.vmd", out)) << r.out;
    const std::vector<vmdbone> head = keysof(out, SJ("頭"));
    ASSERT_GE(head.size(), 3u);
    for (const vmdbone& k : head) {
        SCOPED_TRACE(k.frame);
        const bool off = k.frame < 20;
        EXPECT_EQ(k.bz[2], off ? 0x63 : h20.bz[2]);
        EXPECT_EQ(k.bz[3], off ? 0x0F : h20.bz[3]);
    }
}

TEST_F(MixSteps, RefusedMixesLeaveTheMotionAsItWas) {
    // Upper body 2 keyed on one frame under its name and under its alias: both keys stay (they are two
    // bones to a player) and cannot be paired with the upper body's keys: the mix is refused, the offset
    // the step added goes again and the upper body 2 keeps its keys. The same for the lower body in the
    // trunk mixing: every trunk channel is given back. The lower body is then written under one name, its
    // Japanese one (as many keys carry each), the key of the other name on that frame left out; upper body
    // 2 keeps both spellings unless a renaming is asked for.
    const std::string in =
        motion("dup.vmd", {key(SJ("上半身"), 0, {}, {0.1f, 0, 0}), key(SJ("上半身"), 10, {}, {0.2f, 0, 0}),
                           key(SJ("上半身2"), 5, {}, {0.0f, 0.2f, 0}), key("upper body2", 5, {}, {0.0f, 0.3f, 0}),
                           key(SJ("センター"), 0, {1, 2, 3}), key(SJ("センター"), 10, {2, 2, 3}, {0.0f, 0.1f, 0}),
                           key(SJ("下半身"), 5, {}, {0.2f, 0, 0}), key("lower body", 5, {}, {0.3f, 0, 0})});
    const drivertest::runresult r = convert({in, "-MXUB2", "-UBDH=2", "-MXLBTC=1"});
    EXPECT_NE(r.out.find("err: vmdmixbones( ) (-1) \n"), std::string::npos) << r.out;
    for (const char* bones : {"[UpperBody2]", "[LowerBody]"}) {
        const std::string line = std::string("Not mixed: ") + bones +
                                 " (key frames that cannot be paired); the bones keep their own keys. \n";
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find("  1 key renamed to its bone's name, keyed under another of its names, and left out: it met "
                         "a key of that name on the same frame, which is kept. \n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.code, 3);
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("dup.vmd", out)) << r.out;
    for (const char* name : {SJ("上半身2"), "upper body2", SJ("下半身"), SJ("上半身")}) {
        const std::vector<vmdbone> k = keysof(out, name);
        ASSERT_EQ(k.size(), name == std::string(SJ("上半身")) ? 2u : 1u) << name;
        for (const vmdbone& b : k) EXPECT_EQ(b.pos[1], 0.0f);
    }
    EXPECT_TRUE(keysof(out, "lower body").empty());
    const std::vector<vmdbone> center = keysof(out, SJ("センター"));
    ASSERT_EQ(center.size(), 2u);
    EXPECT_EQ(center[1].pos[0], 2.0f);
    EXPECT_EQ(center[1].rot[1], 0.1f);
}

TEST_F(MixSteps, PoseCorrectionForcesThumb0AndPremixesTheTwist) {
    // A thumb 0 without motion gets a key for the correction to turn; the moving arm twist is folded into
    // the arm first, its bit cleared for the arm remix. The moving twist bone raises the left arm to mode 2,
    // so the separation then hands a share of the turn back to the twist bone: arm x arm twist keeps it.
    const std::string in =
        motion("pc.vmd", {key(SJ("左腕"), 0, {}, {0.1f, 0, 0}), key(SJ("左腕捩"), 0, {}, {0.3f, 0, 0}),
                          key(SJ("左親指０"), 0), key(SJ("右親指１"), 0, {}, {0.2f, 0, 0})});
    dir.write("srcpose.ini", testsupport::completeposefile());
    dir.write("trgpose.ini", testsupport::completeposefile());
    const drivertest::runresult r = convert({in, "-PC", "-FPCTZ"});
    EXPECT_NE(r.out.find("Force-LeftThumb0-added. \nForce-RightThumb0-added. \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Processing ... (1) \nProcessing ... (2) \nProcessing ... (3) \nProcessing ... (4) \n"
                         "Corrected Left Shoulder bone angles. \n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(driver::drv.file.twistkeybits & 1, 0);
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("pc.vmd", out)) << r.out;
    const std::vector<vmdbone> arm = keysof(out, SJ("左腕")), twist = keysof(out, SJ("左腕捩"));
    ASSERT_EQ(arm.size(), 1u);
    ASSERT_EQ(twist.size(), 1u);
    // (0.1, 0, 0, w1) (0.3, 0, 0, w2): one turn about x of both angles.
    const double a = 2 * std::asin(0.1) + 2 * std::asin(0.3);
    const float* p = arm[0].rot;
    const float* q = twist[0].rot;
    const double x = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
    const double y = p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0];
    const double z = p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3];
    const double w = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
    const double sgn = w < 0 ? -1 : 1;
    EXPECT_NEAR(sgn * x, std::sin(a / 2), 1e-5);
    EXPECT_NEAR(y, 0.0, 1e-5);
    EXPECT_NEAR(z, 0.0, 1e-5);
    EXPECT_EQ(keysof(out, SJ("右親指０")).size(), 1u);
}

TEST_F(MixSteps, TargetModelNameWithoutTheSetupFile) {
    using driver::drv;
    config::TwistAxes& t = config::twist;
    config::modelpose& trg = config::poses.trgmodelpose;
    std::snprintf(trg.ModelSJ, sizeof trg.ModelSJ, "%s", SJ("ミク"));
    // The setup file's name stays; a target pose file not read this time changes nothing.
    for (const auto& [setupread, poseread] : {std::pair<int, int>{0xFF, 0xFF}, {0, 0}}) {
        drv.start.setupread = static_cast<std::uint8_t>(setupread);
        drv.file.targetposeread = static_cast<std::uint8_t>(poseread);
        driver::targetmodelname();
        EXPECT_STREQ(t.setupmodelname, "");
    }
    drv.start.setupread = 0;
    drv.file.targetposeread = 0xFF;
    driver::targetmodelname();
    EXPECT_STREQ(t.setupmodelname, SJ("ミク"));
    EXPECT_EQ(t.setupmodelnameW[0], u'ミ');
    // A VRM target without a name yet gets the preset's; one with a name keeps the pose file's.
    posecorrection::pose.trgvrm = 0xFF;
    driver::targetmodelname();
    EXPECT_STREQ(t.setupmodelname, SJ("ミク"));
    t.setupmodelname[0] = '\0';
    driver::targetmodelname();
    EXPECT_STREQ(t.setupmodelname, "VRMQuillsight3.3");
    EXPECT_EQ(t.setupmodelnameW[15], u'3');
}

}  // namespace
