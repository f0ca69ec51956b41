// The plan of a file in whole runs: the nothing-to-convert stop (16) and what keeps a file from it, the
// automatic mix setup, the leg rescaling, the bone-name check, the twist-key and plan reports, the position
// keys of rotation bones and the start of the conversion.
#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/plansteps.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "posecorrection/posestate.h"
#include "support/driverrun.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using driver::drv;
using drivertest::key;
using drivertest::lang;
using drivertest::u8s;
using foundation::opt;

class Plan : public drivertest::DriverRun {
protected:
    std::string center(const std::string& name) { return motion(name, {key(SJ("センター"), 0, {0, 1, 0})}); }
};

TEST_F(Plan, NothingToConvertEndsTheRunWith16InBothLanguages) {
    const std::string a = center("a.vmd");
    const std::string b = center("b.vmd");
    struct Case {
        lang l;
        std::vector<std::string> args;
        std::string console;
        std::string box;
        bool whole;  // the console ends with the lines and the box holds them alone, else both begin a part
    } cases[] = {
        {lang::english,
         {a},
         "Setting of conversion: \n mixing    :  (none) \n separating:  (none) \nNo arm bone for conversion. \n \n"
         "The conversion for this file was skipped (or aborted). \n \nNo file was converted (or modified). \n\n"
         "Error code 16. \n: twist bone data already exist. \n",
         "Setting of conversion: \r\n mixing    :  (none) \r\n separating:  (none) \r\nNo bone left for conversion. \r\n"
         " \r\nThe conversion for this file was skipped (or aborted). \r\n",
         true},
        // Not the last argument: no "nothing converted" line; a mode of 1 without twist keys is no work.
        {lang::english,
         {"-LA1", "-RH1", a, b},
         "Setting of conversion: \n mixing    :  Left-arm Right-hand  (ON) \n separating:  (none) \n"
         "No arm bone for conversion. \n \nThe conversion for this file was skipped (or aborted). \n\n"
         "Error code 16. \n: twist bone data already exist. \n",
         "Setting of conversion: \r\n mixing    :  Left-arm Right-hand  (ON) \r\n separating:  (none) \r\n"
         "No bone left for conversion. \r\n \r\nThe conversion for this file was skipped (or aborted). \r\n",
         true},
        {lang::japanese,
         {a},
         u8s(u8"現在の変換 \n 統合:  (なし) \n 分離:  (なし) \nとなっており、変換すべき腕ボーンがありません. \n \n"
             u8"この VMD ファイルの変換処理をスキップ(中断)します. \n \n更新(変更)されたデータはありません. \n\n"
             u8"Error code 16. \n: twist bone data already exist. \n"),
         u8s(u8"現在の変換 \r\n 統合:  (なし) \r\n 分離:  (なし) \r\nとなっており、変換すべきボーンがありません。 \r\n"
             u8" \r\nこの VMD ファイルの変換処理をスキップ(中断)します. \r\n"),
         true},
        {lang::japanese,
         {"-LH1", a},
         u8s(u8" 統合:  左手捩  (ON) \n 分離:  (なし) \n"),
         u8s(u8"現在の変換 \r\n 統合:  左手捩  (ON) \r\n 分離:  (なし) \r\n"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        testsupport::resetallstate();
        const drivertest::runresult r = convert(c.args, c.l);
        EXPECT_EQ(r.code, 16);
        // The run stops there: no totals, no summary box, nothing written, no later file read.
        if (c.whole) {
            ASSERT_GE(r.out.size(), c.console.size());
            EXPECT_EQ(r.out.substr(r.out.size() - c.console.size()), c.console) << r.out;
        } else {
            EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
        }
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0].flags, 0x40040u);
        if (c.whole)
            EXPECT_EQ(r.boxes[0].text, c.box);
        else
            EXPECT_EQ(r.boxes[0].text.rfind(c.box, 0), 0u) << r.boxes[0].text;
        EXPECT_FALSE(fs::exists(dir.file("a-ret.vmd")));
        EXPECT_FALSE(fs::exists(dir.file("b-ret.vmd")));
    }
}

// The stop needs the box: at dialog levels without it, with -Y and after a macro script the file goes on, is
// written, and the notice says so in place of the skip lines.
TEST_F(Plan, NothingToConvertStopsOnlyWhenItsBoxWasShown) {
    const std::string a = center("a.vmd");
    const std::string skipped = "The conversion for this file was skipped (or aborted). \n \nNo file was converted "
                                "(or modified). \n\n";
    const std::string written = "This file is written, although its plan converts nothing. \n\n";
    const std::string macro = "Only macro script commands were processed. \n\n";
    struct Case {
        std::vector<std::string> args;
        bool macro;
        lang l;
        int code;
        std::size_t boxes;  // the skip box, the summary box
        std::string tail;   // the console after the setting lines
    } cases[] = {
        {{}, false, lang::english, 16, 1, skipped},
        {{"-ND1"}, false, lang::english, 16, 1, skipped},
        {{"-ND2"}, false, lang::english, 0, 0, written},
        {{"-ND9"}, false, lang::english, 0, 0, written},
        {{"-ND"}, false, lang::english, 0, 0, written},
        {{"-Y"}, false, lang::english, 0, 1, written},
        {{"-Y", "-ND1"}, false, lang::english, 0, 1, written},
        {{"-ND2"}, false, lang::japanese, 0, 0, u8s(u8"変換する処理はありませんが、このファイルを出力します. \n\n")},
        {{"-Y"}, false, lang::japaneseutf8, 0, 1, written},
        {{}, true, lang::english, 0, 2, macro},
        {{"-ND1"}, true, lang::english, 0, 1, macro},
        {{"-ND"}, true, lang::english, 0, 0, macro},
    };
    for (const Case& c : cases) {
        std::string label = c.macro ? "macro" : "";
        for (const std::string& o : c.args) label += " " + o;
        SCOPED_TRACE(label + " " + std::to_string(static_cast<int>(c.l)));
        testsupport::resetallstate();
        fs::remove(dir.file("a-ret.vmd"));
        fs::remove(dir.file("macro.ini"));
        if (c.macro) dir.write("macro.ini", "// nothing to do\n");
        std::vector<std::string> args = c.args;
        args.push_back(a);  // the last argument, before any file was written
        const drivertest::runresult r = convert(args, c.l);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_EQ(r.boxes.size(), c.boxes);
        const std::string head = c.l == lang::japanese ? u8s(u8"となっており、変換すべき腕ボーンがありません. \n \n")
                                                       : "No arm bone for conversion. \n \n";
        EXPECT_NE(r.out.find(head + c.tail), std::string::npos) << r.out;
        testsupport::parsedvmd p;
        ASSERT_EQ(output("a.vmd", p), c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(r.out.find("Conversion OK."), std::string::npos);
            continue;
        }
        // Written as it was read, and said once: no line tells of a skip.
        EXPECT_EQ(r.out.find("skipped"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("No file was converted"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(u8s(u8"スキップ")), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Conversion OK."), std::string::npos) << r.out;
        ASSERT_EQ(p.bones.size(), 1u);
        EXPECT_EQ(p.bones[0].frame, 0);
        EXPECT_EQ(p.bones[0].pos[1], 1.0f);
    }
    fs::remove(dir.file("macro.ini"));
}

// Work the writer does, and every planned step, keeps a file from the stop.
TEST_F(Plan, AnyPlannedWorkKeepsTheFileFromTheStop) {
    const std::string plain = center("a.vmd");
    const std::string ub2 = motion("u.vmd", {key(SJ("上半身2"), 0, {}, {0.1f, 0, 0})});
    const std::string neck = motion("n.vmd", {key(SJ("首"), 0, {}, {0.1f, 0, 0}), key(SJ("センター"), 0, {0, 1, 0})});
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{plain, "-ALLK2"}, 0},  {{plain, "-ALLKY=1"}, 16}, {{plain, "-ADDCY1"}, 0}, {{ub2, "-RENUB2"}, 0},
        {{plain, "-RENUB2"}, 16}, {{plain, "-IKFZT"}, 0},   {{plain, "-LA2"}, 0},    {{plain, "-PC"}, 3},
        {{neck, "-MXNEK"}, 0},   {{plain, "-MXNEK"}, 16},   {{neck}, 16},
        // -AS switches the neck mix on: that is planned work too.
        {{neck, "-AS"}, 0},
    };
    // -PC without pose files: the file is written, its pose uncorrected (3).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1 % c.args.size()]);
        testsupport::resetallstate();
        for (const char* f : {"a-ret.vmd", "u-ret.vmd", "n-ret.vmd"}) fs::remove(dir.file(f));
        const drivertest::runresult r = convert(c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
    }
}

TEST_F(Plan, AutoSetupSwitchesOnTheMixesTheTargetLacks) {
    const std::string neck = motion("n.vmd", {key(SJ("首"), 0, {}, {0.1f, 0, 0}), key(SJ("センター"), 0, {0, 1, 0})});
    drivertest::runresult r = convert({neck, "-AS"}, lang::japanese);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(u8s(u8"Auto-setup: 首 → 頭 への統合を行います. \n")), std::string::npos) << r.out;
    EXPECT_EQ(opt.MixNeckToHead, 0xFF);
    EXPECT_EQ(drv.plan.mixbits, 0x100u);
    EXPECT_TRUE(fs::exists(dir.file("n-ret.vmd")));

    // Upper body 3 without a target pose: both upper body mixes, told in English too; the full-width
    // upper body 2 keys and a VRM-less target leave the renaming as the option set it.
    const std::string ub3 = motion("u.vmd", {key(SJ("上半身3"), 0, {}, {0.1f, 0, 0}), key(SJ("上半身２"), 0),
                                             key(SJ("左腕捩"), 0), key(SJ("左肩P"), 0, {}, {0.1f, 0, 0})});
    testsupport::resetallstate();
    r = convert({ub3, "-AS", "-ND"});
    EXPECT_NE(r.out.find("Auto-setup: mixing UpperBody3 => UpperBody2. \nAuto-setup: mixing UpperBody2 => UpperBody. \n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(drv.plan.mixbits, 0x600u);
    EXPECT_EQ(opt.RemixLeftArm, 0xFF);
    EXPECT_EQ(opt.MixShoulderP, 0.0f);  // no target "Ver=": shoulder P stays
    EXPECT_EQ(opt.RenameUpperBody2, 0);

    // A target pose with UB2= and U2T=2: only upper body 3 is mixed, and upper body 2 keys are renamed.
    dir.write("trgpose.ini", "UB2= 0 12 0\r\nU2T= 2\r\nVer= 1.2\r\n");
    testsupport::resetallstate();
    r = convert({ub3, "-AS", "-PC", "-ND"}, lang::japanese);
    EXPECT_NE(r.out.find(u8s(u8"Auto-setup: 上半身3 → 上半身2 への統合を行います. \n"
                             u8"Auto-setup: 上半身2 は 全角２ へ統一します. \n")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(opt.MixUpperBody2ToUpperBody, 0);
    EXPECT_EQ(opt.RenameUpperBody2, 2);
    EXPECT_EQ(opt.MixShoulderP, 1.0f);
    fs::remove(dir.file("trgpose.ini"));
}

// Every mix of the automatic setup on its own: a motion that keys only that bone and no target pose
// switch the mix on, and the Japanese console says so (the shoulder P's needs a newer pose file, above).
TEST_F(Plan, AutoSetupKnowsEachBone) {
    struct row {
        int channel;
        const char8_t* line;
        bool (*on)();
    } rows[] = {
        {motion::NeckBone, u8"首 → 頭", [] { return opt.MixNeckToHead == 0xFF; }},
        {motion::UpperBody2, u8"上半身2 → 上半身 ", [] { return opt.MixUpperBody2ToUpperBody == 0xFF; }},
        {motion::LowerBody, u8"下半身 → センター", [] { return opt.MixLowerBodyToCenter == 1.0f; }},
        {motion::WaistBone, u8"腰 → センター", [] { return opt.MixWaistToCenter == 1.0f; }},
        {motion::GrooveBone, u8"グルーブ → センター",
         [] {
             return opt.MixGrooveToCenterX == 1.0f && opt.MixGrooveToCenterY == 1.0f && opt.MixGrooveToCenterZ == 1.0f;
         }},
        {motion::MotherCenter, u8"全ての親 → センター", [] { return opt.MixMotherToCenter == 1.0f; }},
        {motion::LeftLegIKp, u8"足IK親 → 足ＩＫ", [] { return opt.MixLegIKParentToLegIK == 1.0f; }},
        {motion::RightLegIKp, u8"足IK親 → 足ＩＫ", [] { return opt.MixLegIKParentToLegIK == 1.0f; }},
        {motion::LeftArmTwist, u8"左腕捩 → 左腕　", [] { return opt.RemixLeftArm == 0xFF; }},
        {motion::LeftHandTwist, u8"左手捩 → 左ひじ", [] { return opt.RemixLeftHand == 0xFF; }},
        {motion::RightArmTwist, u8"右腕捩 → 右腕　", [] { return opt.RemixRightArm == 0xFF; }},
        {motion::RightHandTwist, u8"右手捩 → 右ひじ", [] { return opt.RemixRightHand == 0xFF; }},
        {motion::LeftThumb0, u8"親指０ → 親指１", [] { return opt.MixThumbZero == 1.0f; }},
        {motion::RightThumb0, u8"親指０ → 親指１", [] { return opt.MixThumbZero == 1.0f; }},
    };
    for (const row& c : rows) {
        testsupport::resetallstate();
        foundation::run.jpui = -1;
        foundation::run.sjiscon = -1;
        opt.AutoSetup = 0xFF;
        motion::channel(c.channel).maxblock = 1;
        testsupport::ConsoleCapture cap;
        driver::autosetupmixes();
        EXPECT_EQ(cap.utf8(), u8s(u8"Auto-setup: ") + u8s(c.line) + u8s(u8" への統合を行います. \n"));
        EXPECT_TRUE(c.on()) << cap.utf8();
        motion::channel(c.channel).maxblock = 0;
    }
}

TEST_F(Plan, LegRescalingFromThePoseFilesLegHeights) {
    const std::string in = center("a.vmd");
    struct Case {
        const char* src;  // LTY= lines of srcpose.ini and trgpose.ini, or nothing
        const char* trg;
        std::vector<std::string> args;
        float y;  // the written center height
        const char* line;
    } cases[] = {
        {"LTY= 10\r\n", "LTY= 8\r\n", {"-KA"}, 0.8f, "KeepLegAngle: rescaling translation by 0.8 times. \n"},
        {"LTY= 10\r\n", "", {"-KA"}, 1.0f, "KeepLegAngle: rescaling translation by 1 times. \n"},
        {"LTY= 10\r\n", "LTY= nan\r\n", {"-KA"}, 1.0f, "KeepLegAngle: rescaling translation by 1 times. \n"},
        {"LTY= 1\r\n", "LTY= 40\r\n", {"-KA"}, 20.0f, "KeepLegAngle: rescaling translation by 20 times. \n"},
        // The option's scale stays, and nothing is told.
        {"LTY= 10\r\n", "LTY= 8\r\n", {"-KA", "-ALLK3"}, 3.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trg);
        testsupport::resetallstate();
        fs::remove(dir.file("a-ret.vmd"));
        dir.write("srcpose.ini", c.src);
        dir.write("trgpose.ini", c.trg);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {in, "-PC"});
        const drivertest::runresult r = convert(args);
        EXPECT_EQ(r.code, 3) << r.out;  // pose files without bone points: the pose is not corrected
        if (c.line != nullptr)
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out.find("KeepLegAngle"), std::string::npos) << r.out;
        testsupport::parsedvmd p;
        ASSERT_TRUE(output("a.vmd", p));
        ASSERT_EQ(p.bones.size(), 1u);
        EXPECT_EQ(p.bones[0].pos[1], c.y);
        // The summary names a scale other than 1 that the leg heights gave.
        const bool named = c.line != nullptr && c.y != 1.0f;
        ASSERT_FALSE(r.boxes.empty());
        EXPECT_EQ(r.boxes.back().text.find(" The XYZ translation of all the bones was multiplied by ") != std::string::npos,
                  named);
    }
    fs::remove(dir.file("srcpose.ini"));
    fs::remove(dir.file("trgpose.ini"));
}

// The factor itself: VRM units, the limits, and heights that are not numbers.
TEST_F(Plan, LegScaleFactor) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float src, trg;
        bool srcvrm, trgvrm;
        float f;
    } cases[] = {
        {10.0f, 8.0f, false, false, 0.8f},   {10.0f, 0.8f, false, true, 1.08f},     {1.0f, 0.5f, true, false, 0.05f},
        {1.0f, 25.0f, false, false, 20.0f},  {0.000001f, 8.0f, false, false, 1.0f}, {10.0f, nan, false, false, 1.0f},
        {nan, 8.0f, false, false, 1.0f},     {inf, 8.0f, false, false, 1.0f},       {10.0f, inf, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.src) + " " + std::to_string(c.trg));
        testsupport::resetallstate();
        opt.KeepAngle = 0xFF;
        config::poses.srcmodelpose.LegTopY = c.src;
        config::poses.trgmodelpose.LegTopY = c.trg;
        posecorrection::pose.srcvrm = c.srcvrm ? 0xFF : 0;
        posecorrection::pose.trgvrm = c.trgvrm ? 0xFF : 0;
        testsupport::ConsoleCapture cap;
        driver::legscalefactor();
        EXPECT_FLOAT_EQ(opt.AllKX, c.f);
        EXPECT_EQ(opt.AllKY, opt.AllKX);
        EXPECT_EQ(opt.AllKZ, opt.AllKX);
        EXPECT_EQ(drv.file.translationscale, opt.AllKX);
    }
}

TEST_F(Plan, BoneNameCheckFollowsTheFilesNamingConvention) {
    // English names: the list of every channel's name, and English names for the channels without keys.
    const std::string en =
        motion("en.vmd", {key("arm_L", 0, {}, {0.1f, 0, 0}), key("center", 0, {0, 1, 0}), key("leg_L", 0)});
    drivertest::runresult r = convert({en, "-ND"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("name of Head             bone: head  \nname of Neck             bone: neck  \n"
                         "name of Control Centerr  bone: view cnt bone  \n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("name of Left  Arm        bone: arm_L  \nname of Left  Arm Twist  bone: arm twist_L  \n"),
              std::string::npos);
    EXPECT_NE(r.out.find("name of Right Ankle      bone: ankle_R  \n\n"), std::string::npos);
    EXPECT_STREQ(motion::channel(motion::LeftArmTwist).name, "arm twist_L");
    EXPECT_STREQ(motion::channel(motion::LeftLegIK).name, "leg IK_L");
    EXPECT_STREQ(motion::channel(motion::WaistBone).name, "waist");

    // A Japanese file after it in the same run: the leg name the English file left does not count, and
    // every channel without keys gets its Japanese name, also the leg that kept the English one.
    const std::string ja = motion("ja.vmd", {key(SJ("左腕"), 0, {}, {0.1f, 0, 0}), key(SJ("センター"), 0, {0, 1, 0})});
    testsupport::resetallstate();
    r = convert({en, ja, "-ND"}, lang::japanese);
    EXPECT_NE(r.out.find(u8s(u8"左腕　ボーン名: arm_L  \n")), std::string::npos) << r.out;
    std::size_t lists = 0;
    for (std::size_t p = r.out.find(u8s(u8"頭       ボーン名: ")); p != std::string::npos;
         p = r.out.find(u8s(u8"頭       ボーン名: "), p + 1))
        ++lists;
    EXPECT_EQ(lists, 1u) << r.out;
    EXPECT_STREQ(motion::channel(motion::LeftUpperLeg).name, SJ("左足"));
    EXPECT_STREQ(motion::channel(motion::LeftArmTwist).name, SJ("左腕捩"));
    EXPECT_STREQ(motion::channel(motion::LeftLegIKp).name, SJ("左足IK親"));

    // The full-width upper body 2 counts as Japanese but is not the standard name: the list is printed.
    const std::string fw = motion("fw.vmd", {key(SJ("上半身２"), 0, {}, {0.1f, 0, 0})});
    testsupport::resetallstate();
    r = convert({fw, "-ND"}, lang::japanese);
    EXPECT_NE(r.out.find(u8s(u8"上半身2  ボーン名: 上半身２  \n")), std::string::npos) << r.out;
    EXPECT_STREQ(motion::channel(motion::HeadBone).name, SJ("頭"));
}

TEST_F(Plan, TwistKeyReportAndItsNoticeBox) {
    const std::vector<testsupport::vmdbone> twist = {key(SJ("左腕捩"), 0), key(SJ("左腕捩"), 5, {}, {0.2f, 0, 0}),
                                                     key(SJ("左腕捩"), 15, {}, {0.3f, 0, 0})};
    const std::string in = motion("tw.vmd", twist);
    struct Case {
        lang l;
        std::vector<std::string> args;
        std::string console;
        std::string box;  // the notice box, or empty when none is shown
    } cases[] = {
        {lang::english,
         {"-LA2"},
         "In the VMD, twist bone keys are found. \n   Left arm  twist  (frames 5 - 15) \n-- \n \n"
         "Processing left arm key frames only. \nChecking data structure ... \n",
         "This VMD file: \r\n  tw.vmd \r\nhas the twisted key frame data for \r\n   Left Arm Twist   (frames 5 - 15) \r\n"
         " \r\n The above bone data will be re-converted to be fit \r\n for the target model. \r\n"},
        {lang::japanese,
         {"-LA2"},
         u8s(u8"既存の捩りデータがあります. \n   左腕捩  (フレーム 5 ～ 15) \n"
             u8" これらのデータは、変換先のモデルへ合わせて再変換されます. \n \n左腕のみの処理を行っています. \n"),
         u8s(u8"この VMD ファイル: \r\n  tw.vmd \r\nには、 \r\n   左腕捩  (フレーム 5 ～ 15) \r\n"
             u8"にキーフレームデータが存在します. \r\n \r\n これらのデータは、変換先のモデルへ合わせて再変換されます. \r\n")},
        // Mixed back only: the remix switch keeps mode 1.
        {lang::english,
         {"-LA1", "-RMXLA"},
         "Processing left arm key frames only. \nOnly the mixing will be processed for: \n  Left-arm  \nbones. \n \n",
         "This VMD file: \r\n  tw.vmd \r\nhas the twisted key frame data for \r\n   Left Arm Twist   (frames 5 - 15) \r\n"
         " \r\n Above twist-bone data will be mixed with non-twisting bone data. \r\n"},
        {lang::japanese,
         {"-LA1", "-RMXLA", "-PC"},
         u8s(u8" これらの捩りデータは統合されます. \n \n左腕のみの処理を行っています. \nこのうち、 \n 左腕捩  \n"
             u8"の、統合(ミキシング)を行います. \n \n"),
         u8s(u8"この VMD ファイル: \r\n  tw.vmd \r\nには、 \r\n   左腕捩  (フレーム 5 ～ 15) \r\n"
             u8"にキーフレームデータが存在します. \r\n \r\n これらの捩りデータを統合します. \r\n")},
        // Remixed, no arm mode, pose correction on: nothing to tell, so no notice box.
        {lang::english, {"-RMX", "-PC"}, "In the VMD, twist bone keys are found. \n", ""},
        // -Y: the notice goes to the console only.
        {lang::english, {"-LA2", "-Y"}, "Processing left arm key frames only. \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        testsupport::resetallstate();
        fs::remove(dir.file("tw-ret.vmd"));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), in);
        const drivertest::runresult r = convert(args, c.l);
        // -PC without pose files: the pose is not corrected (3).
        EXPECT_EQ(r.code, std::find(args.begin(), args.end(), "-PC") != args.end() ? 3 : 0) << r.out;
        EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
        ASSERT_EQ(r.boxes.size(), c.box.empty() ? 1u : 2u);  // the notice, the summary
        if (!c.box.empty()) {
            EXPECT_EQ(r.boxes[0].text, c.box);
        }
    }

    // A twist bone that moves at frame 0 only: the Japanese box names that one frame and its rotation.
    const std::string zero = motion("z.vmd", {key(SJ("右手捩"), 0, {}, {0.2f, 0, 0})});
    testsupport::resetallstate();
    const drivertest::runresult r = convert({zero}, lang::japanese);
    ASSERT_EQ(r.boxes.size(), 2u) << r.out;
    EXPECT_EQ(r.boxes[0].text, u8s(u8"この VMD ファイル: \r\n  z.vmd \r\nには、 \r\n   右手捩  (フレーム 0) \r\n"
                                   u8"に回転のあるキーフレームデータが存在します. \r\n \r\n"
                                   u8" これらのデータは、変換先のモデルへ合わせて再変換されます. \r\n"));
}

TEST_F(Plan, ProcessedPartsLines) {
    const std::string in = center("a.vmd");
    struct Case {
        std::vector<std::string> modes;
        const char* en;
        const char8_t* ja;
    } cases[] = {
        {{"-LA2", "-LH2", "-RA2", "-RH2"}, "Processing all arm and elbow key frames. \n",
         u8"左腕、左ひじ、右腕、右ひじのすべての処理を行っています. \n"},
        {{"-RA3"}, "Processing right arm key frames only. \n", u8"右腕のみの処理を行っています. \n"},
        {{"-LA3", "-RA3"}, "Processing left arm and right arm key frames. \n", u8"左腕、右腕の処理を行っています. \n"},
        {{"-LH2", "-RA2"}, "Processing left elbow and right arm key frames. \n", u8"左ひじ、右腕の処理を行っています. \n"},
        {{"-RH3"}, "Processing right elbow key frames only. \n", u8"右ひじのみの処理を行っています. \n"},
    };
    for (const Case& c : cases)
        for (lang l : {lang::english, lang::japanese}) {
            SCOPED_TRACE(c.en);
            testsupport::resetallstate();
            fs::remove(dir.file("a-ret.vmd"));
            std::vector<std::string> args = c.modes;
            args.insert(args.end(), {in, "-ND"});
            const drivertest::runresult r = convert(args, l);
            EXPECT_NE(r.out.find(l == lang::english ? std::string(c.en) : u8s(c.ja)), std::string::npos) << r.out;
        }
}

TEST_F(Plan, PositionKeysOfRotationBonesAndTheConversionStart) {
    const std::string in =
        motion("p.vmd", {key(SJ("左腕"), 7, {0, 0.5f, 0}), key(SJ("左腕"), 9, {0.0001f, 0, 0}),
                         key(SJ("上半身3"), 3, {1, 0, 0}, {0, 0.1f, 0}), key(SJ("センター"), 0, {0, 1, 0}),
                         key(SJ("右肩P"), 1, {0, 0, -2}), key(SJ("右肩P"), 2, {0, 0, -3})});
    drivertest::runresult r = convert({in, "-LA3", "-LH3", "-WTE", "-ATE", "-ND"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(u8s(u8"  bone name = 上半身3   frame time = 3   pos (X,Y,Z) = 1 0 0   rot (X,Y,Z,W) = 0 0.1 0 0.994987 \n"
                             u8"  bone name = 右肩P   frame time = 1   pos (X,Y,Z) = 0 0 -2 \n"
                             u8"  bone name = 右肩P   frame time = 2   pos (X,Y,Z) = 0 0 -3 \n"
                             u8"  bone name = 左腕   frame time = 7   pos (X,Y,Z) = 0 0.5 0 \n"
                             u8"Checking data structure ... \n\nCorrecting all LEFT arms (upper arm and forearm). \n\n")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("frame time = 9"), std::string::npos);
    // The step counter starts again at the data check.
    EXPECT_NE(r.out.find("Checking data structure ... \n\nCorrecting all LEFT arms (upper arm and forearm). \n\n \n"
                         "Processing twist motion ... \nProcessing ... (1) \n"),
              std::string::npos)
        << r.out;

    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"-LA3", "-LH3", "-RA2", "-RH2", "-WTE", "-ATE"}, u8s(u8"\n全腕補正を行います. \n\n")},
        {{"-RA3", "-RH3", "-WTE", "-ATE"}, u8s(u8"\n(右腕のみ)全腕補正を行います. \n\n")},
        {{"-LA3", "-LH3", "-WTE"}, u8s(u8"データ構成を確認しています ... \n \n捩り分離処理を行っています ... \n")},
    };
    for (const Case& c : cases) {
        testsupport::resetallstate();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {in, "-ND"});
        r = convert(args, lang::japanese);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

}  // namespace
