// The reports and questions before the plan, in whole runs: upper body 2 keyed under both spellings, the
// keys-exist report, the show/IK keys and IK switches, the arm modes raised by moving twist bones and the
// model-name replacement.
#include "driver/driverstate.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "support/driverrun.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using drivertest::key;
using drivertest::lang;
using drivertest::u8s;
using foundation::opt;
using platform::kIdCancel;
using platform::kIdNo;
using platform::kIdYes;

class Reports : public drivertest::DriverRun {
protected:
    // Upper body 2 under both spellings, sorted by frame interleaved: ASCII-digit keys at 0 and 10, full-width
    // keys at 0, 5 and 20. The first `normalnz` ASCII-digit and `extnz` full-width keys turn the bone.
    std::string ub2motion(int normalnz, int extnz, const std::string& name = "ub2.vmd") {
        std::vector<testsupport::vmdbone> b;
        const int nf[] = {0, 10}, ef[] = {0, 5, 20};
        for (int i = 0; i < 2; ++i) b.push_back(key(SJ("上半身2"), nf[i], {}, {i < normalnz ? 0.1f : 0.0f, 0, 0}));
        for (int i = 0; i < 3; ++i) b.push_back(key(SJ("上半身２"), ef[i], {}, {0, i < extnz ? 0.2f : 0.0f, 0}));
        return motion(name, b);
    }
    // Bone name -> frames of its keys in the written file.
    std::map<std::string, std::vector<int>> framesof(const std::string& input) {
        testsupport::parsedvmd p;
        std::map<std::string, std::vector<int>> m;
        if (!output(input, p)) return m;
        for (const auto& b : p.bones) m[b.name].push_back(b.frame);
        return m;
    }
    std::map<std::string, std::vector<int>> onlynormal() { return {{SJ("上半身2"), {0, 10}}}; }
    std::map<std::string, std::vector<int>> onlyext() { return {{SJ("上半身２"), {0, 5, 20}}}; }
    std::map<std::string, std::vector<int>> both() { return {{SJ("上半身2"), {0, 10}}, {SJ("上半身２"), {0, 5, 20}}}; }
};

TEST_F(Reports, UpperBody2QuestionsInBothLanguages) {
    const std::string in = ub2motion(1, 3);
    platform::scriptboxanswer(kIdYes);
    drivertest::runresult r = convert({in, "-Y"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Upper body 2 (ext.code) bone data exist. \n"
                         "\nBoth Upper body 2 (normal) and (ext.code) bone data exist. \n"
                         "  Upper body 2 (normal): 2 keys  (non-zero keys 1) \n"
                         "  Upper body 2 (ext.code): 3 keys  (non-zero keys 3) \n"
                         "Do you like to delete Upper body 2 (ext.code) data? (Y/N/Cancel) \n"
                         " => YES \nUpper body 2 (ext.code) data deleted. \n\n"),
              std::string::npos)
        << r.out;
    ASSERT_FALSE(r.boxes.empty());
    EXPECT_EQ(r.boxes[0].caption, "Tandelio");
    EXPECT_EQ(r.boxes[0].text, "This VMD file: \r\n  ub2.vmd \r\nwas found to have \r\n"
                               "both Upper body 2 (normal) and (ext.code) bone data. \r\n \r\n"
                               "Do you like to delete Upper body 2 (ext.code) data? \r\n");
    EXPECT_EQ(framesof("ub2.vmd"), onlynormal());

    testsupport::resetallstate();
    fs::remove(dir.file("ub2-ret.vmd"));
    platform::scriptboxanswer(kIdNo);
    platform::scriptboxanswer(kIdNo);
    r = convert({in, "-Y"}, lang::japanese);
    EXPECT_NE(r.out.find(u8s(u8"上半身２(全角) ボーンが存在します.  \n"
                             u8"\n上半身2 (半角)と上半身２(全角)が混在しています. \n"
                             u8"  上半身2 (半角): 2 個  (うち 1 個:回転or移動あり) \n"
                             u8"  上半身２(全角): 3 個  (うち 3 個:回転or移動あり) \n"
                             u8"上半身２(全角) を消去しますか？ (Y/N/Cancel) \n"
                             u8" => NO \n\n"
                             u8"上半身２(全角) のデータが残った状態です. \n代わりに \n"
                             u8"上半身2 (半角) を消去しますか？ (Y/N/Cancel) \n"
                             u8" => NO \n上半身2 (半角)と上半身２(全角): どちらも消去せず続行します. \n\n")),
              std::string::npos)
        << r.out;
    ASSERT_GE(r.boxes.size(), 2u);
    EXPECT_EQ(r.boxes[0].text, u8s(u8"この VMD ファイル: \r\n  ub2.vmd \r\nには、 \r\n"
                                   u8"上半身2 (半角)と上半身２(全角)が混在しています. \r\n \r\n"
                                   u8"上半身２(全角) を消去しますか？ (Y/N/Cancel) \r\n"));
    EXPECT_EQ(r.boxes[1].text, u8s(u8"上半身２(全角) のデータが残った状態です. \r\n \r\n代わりに \r\n"
                                   u8"上半身2 (半角) を消去しますか？ (Y/N/Cancel) \r\n"));
    EXPECT_EQ(framesof("ub2.vmd"), both());
}

TEST_F(Reports, UpperBody2AnswersDecideWhichSetGoes) {
    const std::string in = ub2motion(1, 3);
    struct Case {
        std::vector<int> answers;
        std::vector<std::string> args;
        const char* lines;
        std::map<std::string, std::vector<int>> left;
    } cases[] = {
        {{kIdNo, kIdYes}, {"-Y"}, " => NO \n\nUpper body 2 (ext.code) is remaining. \n\n"
                                  "Do you like to delete Upper body 2 (normal) data instead? (Y/N/Cancel) \n"
                                  " => YES \nUpper body 2 (normal) data deleted. \n\n",
         onlyext()},
        // Nobody answers: each box takes the answer that keeps the set carrying more of the motion.
        {{}, {"-Y"}, " => NO \n\nUpper body 2 (ext.code) is remaining.", onlyext()},
        // -ND1 still asks; -ND2 decides by the same rule without a box.
        {{kIdYes}, {"-Y", "-ND1"}, " => YES \nUpper body 2 (ext.code) data deleted.", onlynormal()},
        {{}, {"-ND2"}, " => NO \n\nUpper body 2 (ext.code) is remaining.", onlyext()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        testsupport::resetallstate();
        fs::remove(dir.file("ub2-ret.vmd"));
        for (int a : c.answers) platform::scriptboxanswer(a);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), in);
        const drivertest::runresult r = convert(args);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
        EXPECT_EQ(framesof("ub2.vmd"), c.left);
    }
    // The unanswered boxes offer the rule's answer as their default button.
    testsupport::resetallstate();
    const drivertest::runresult r = convert({in, "-Y"});
    ASSERT_GE(r.boxes.size(), 2u);
    EXPECT_EQ(r.boxes[0].flags, 0x40043u | platform::kMbDefButton2);
    EXPECT_EQ(r.boxes[1].flags, 0x40043u);
}

// Without a box the set with more moving keys stays; a tie deletes the full-width set.
TEST_F(Reports, UpperBody2WithoutBoxesKeepsTheMovingSet) {
    struct Case {
        int normalnz, extnz;
        bool extdeleted;
    } cases[] = {{2, 0, true}, {0, 3, false}, {1, 1, true}, {0, 0, true}, {1, 3, false}, {2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.normalnz) + "/" + std::to_string(c.extnz));
        testsupport::resetallstate();
        fs::remove(dir.file("ub2-ret.vmd"));
        const std::string in = ub2motion(c.normalnz, c.extnz);
        const drivertest::runresult r = convert({in, "-ND2"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_EQ(framesof("ub2.vmd"), c.extdeleted ? onlynormal() : onlyext());
        EXPECT_EQ(r.out.find("=> Cancel"), std::string::npos);
    }
}

// Cancel in either box ends the run with 16: this file and the ones after it are not written, a file before
// it stays written, and no totals or summary follow.
TEST_F(Reports, UpperBody2CancelEndsTheRunWith16) {
    const std::string in = ub2motion(1, 1);
    const std::string other = motion("other.vmd", {key(SJ("センター"), 0, {0, 1, 0})});
    const std::string tail = " => Cancel \n\nError code 16. \n: twist bone data already exist. \n";
    struct Case {
        std::vector<int> answers;
        std::vector<std::string> args;
        lang l;
        bool otherwritten;
    } cases[] = {
        {{kIdCancel}, {in, other, "-Y"}, lang::english, false},
        {{kIdNo, kIdCancel}, {in, other, "-Y"}, lang::english, false},
        {{kIdCancel}, {other, in, "-Y"}, lang::english, true},
        {{kIdNo, kIdCancel}, {in, "-ND1"}, lang::japanese, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.answers.size()));
        testsupport::resetallstate();
        for (const char* f : {"ub2-ret.vmd", "other-ret.vmd"}) fs::remove(dir.file(f));
        for (int a : c.answers) platform::scriptboxanswer(a);
        const drivertest::runresult r = convert(c.args, c.l);
        EXPECT_EQ(r.code, 16) << r.out;
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        EXPECT_EQ(r.boxes.size(), c.answers.size());  // the questions only: no summary box
        for (const auto& b : r.boxes) EXPECT_EQ(b.flags & ~0x300u, 0x40043u);  // whatever the default button
        EXPECT_FALSE(fs::exists(dir.file("ub2-ret.vmd")));
        testsupport::parsedvmd p;
        EXPECT_EQ(output("other.vmd", p), c.otherwritten);
        if (c.otherwritten) {
            EXPECT_EQ(p.bones.size(), 1u);
        }
    }
}

TEST_F(Reports, UpperBody2UnderOneSpellingAsksNothing) {
    struct Case {
        const char* name;
        bool line;
    } cases[] = {{SJ("上半身２"), true}, {SJ("上半身2"), false}, {"upper body2", false}};
    for (const Case& c : cases) {
        testsupport::resetallstate();
        const std::string in = motion("one.vmd", {key(c.name, 0, {}, {0.1f, 0, 0}), key(c.name, 9)});
        const drivertest::runresult r = convert({in, "-Y"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.find("Upper body 2 (ext.code) bone data exist. \n") != std::string::npos, c.line) << r.out;
        EXPECT_EQ(r.out.find("Both Upper body 2"), std::string::npos);
        EXPECT_EQ(r.boxes.size(), 1u);  // the summary only
        fs::remove(dir.file("one-ret.vmd"));
    }
}

TEST_F(Reports, KeysExistReportInEveryLanguageMode) {
    const std::string in = motion("k.vmd", {key(SJ("左腕捩"), 0, {}, {0.2f, 0, 0}), key(SJ("首"), 0, {}, {0, 0.1f, 0}),
                                            key(SJ("左足ＩＫ"), 0, {0, 1, 0}), key(SJ("左足ＩＫ"), 5),
                                            key(SJ("左足IK親"), 0), key(SJ("右腕ＩＫ"), 0, {1, 0, 0})});
    struct Case {
        lang l;
        std::string lines;
    } cases[] = {
        {lang::english, "Left Arm Twist    keys exist. \nNeck bone         keys exist. \n"
                        "Righ Arm-assigned IK  keys exist. \nLeft Leg-assigned IK  keys exist. \nShow-and-IKs 0 \n"},
        {lang::japanese, u8s(u8"左腕捩   のキーが存在します. \n首       のキーが存在します. \n右腕ＩＫ のキーが存在します. \n"
                             u8"左足ＩＫ のキーが存在します. (2) \n左足IK親 のゼロのキーが存在します. (1) \nShow-and-IKs 0 \n")},
        // A Japanese user on a UTF-8 console: English texts, the IK bones' own names in English words.
        {lang::japaneseutf8, "Left Arm Twist    keys exist. \nNeck bone         keys exist. \n"
                             "Right Arm IK      keys exist. \nLeft Leg IK       keys exist. \nShow-and-IKs 0 \n"},
    };
    for (const Case& c : cases) {
        testsupport::resetallstate();
        const drivertest::runresult r = convert({in, "-ND"}, c.l);
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
        EXPECT_EQ(driver::drv.file.twistkeybits, 1);
    }
}

// A moving twist bone raises its arm part to mode 2 unless its remix switch is on; the raised mode stays for
// the later files of the run.
TEST_F(Reports, MovingTwistBonesRaiseTheirArmModesForTheRestOfTheRun) {
    const std::string twist = motion("t.vmd", {key(SJ("左腕捩"), 0), key(SJ("左腕捩"), 10, {}, {0.3f, 0, 0}),
                                               key(SJ("右手捩"), 4, {}, {0.2f, 0, 0})});
    const std::string plain = motion("p.vmd", {key(SJ("左腕"), 0, {}, {0.1f, 0, 0})});
    drivertest::runresult r = convert({"-LA0", "-RMXRH", twist, plain, "-ND"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(opt.LeftArm_mode, 2);
    EXPECT_EQ(opt.RightHand_mode, 0);  // its remix switch keeps it
    std::size_t n = 0;
    for (std::size_t p = r.out.find("Processing left arm key frames only. \n"); p != std::string::npos;
         p = r.out.find("Processing left arm key frames only. \n", p + 1))
        ++n;
    EXPECT_EQ(n, 2u) << r.out;
}

TEST_F(Reports, IKSwitchesTurnLegIKOffInTheShowIKKeys) {
    // No show/IK key: one is made at frame 0 with the named entries off.
    const std::string none = motion("n.vmd", {key(SJ("センター"), 0, {0, 1, 0})});
    drivertest::runresult r = convert({none, "-IKFZL"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Show-and-IKs 0 \n=> Show-and-IKs 1 \n  0: fr=0  onoff=1  numIK=2 \n"
                         "    0: Left Leg IK = 0 \n    1: Right Leg IK = 0 \n"),
              std::string::npos)
        << r.out;
    testsupport::parsedvmd p;
    ASSERT_TRUE(output("n.vmd", p));
    ASSERT_EQ(p.showiks.size(), 1u);
    EXPECT_EQ(p.showiks[0].frame, 0);
    EXPECT_EQ(p.showiks[0].show, 1);
    const std::vector<std::pair<std::string, std::uint8_t>> two = {{SJ("左足ＩＫ"), 0}, {SJ("右足ＩＫ"), 0}};
    EXPECT_EQ(p.showiks[0].ik, two);

    testsupport::resetallstate();
    fs::remove(dir.file("n-ret.vmd"));
    r = convert({none, "-IKFZL", "-IKFZT", "-IKFZLP"});
    ASSERT_TRUE(output("n.vmd", p));
    ASSERT_EQ(p.showiks.size(), 1u);
    const std::vector<std::pair<std::string, std::uint8_t>> six = {
        {SJ("左足ＩＫ"), 0}, {SJ("左つま先ＩＫ"), 0}, {SJ("左足IK親"), 0},
        {SJ("右足ＩＫ"), 0}, {SJ("右つま先ＩＫ"), 0}, {SJ("右足IK親"), 0}};
    EXPECT_EQ(p.showiks[0].ik, six);

    // Keys that switch the IK on: the named entries go off, sorted by frame, the others stay.
    testsupport::vmdshowik late, early;
    late.frame = 30;
    late.ik = {{SJ("左足ＩＫ"), 1}, {SJ("右つま先ＩＫ"), 1}, {SJ("右足IK親"), 1}};
    early.frame = 0;
    early.show = 0;
    early.ik = {{SJ("右足ＩＫ"), 1}};
    const std::string on = motion("on.vmd", {key(SJ("センター"), 0, {0, 1, 0})}, {late, early});
    for (lang l : {lang::english, lang::japanese}) {
        testsupport::resetallstate();
        fs::remove(dir.file("on-ret.vmd"));
        r = convert({on, "-IKFZL", "-IKFZT", "-ND"}, l);
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string want =
            l == lang::english
                ? std::string("Show-and-IKs 2 \n  0: fr=0  onoff=0  numIK=1 \n    0: Right Leg IK = 1 => 0  IK set to OFF. \n"
                              "  1: fr=30  onoff=1  numIK=3 \n    0: Left Leg IK = 1 => 0  IK set to OFF. \n"
                              "    1: Right Toe IK = 1 => 0  IK set to OFF. \n    2: Right Leg IKParent = 1 \n")
                : u8s(u8"Show-and-IKs 2 \n  0: fr=0  onoff=0  numIK=1 \n    0: 右足ＩＫ = 1 => 0  IKをOFFしました. \n"
                      u8"  1: fr=30  onoff=1  numIK=3 \n    0: 左足ＩＫ = 1 => 0  IKをOFFしました. \n"
                      u8"    1: 右つま先ＩＫ = 1 => 0  IKをOFFしました. \n    2: 右足IK親 = 1 \n");
        EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
        ASSERT_TRUE(output("on.vmd", p));
        ASSERT_EQ(p.showiks.size(), 2u);
        const std::vector<std::pair<std::string, std::uint8_t>> offs = {
            {SJ("左足ＩＫ"), 0}, {SJ("右つま先ＩＫ"), 0}, {SJ("右足IK親"), 1}};
        EXPECT_EQ(p.showiks[1].ik, offs);
        EXPECT_EQ(p.showiks[0].ik, (std::vector<std::pair<std::string, std::uint8_t>>{{SJ("右足ＩＫ"), 0}}));
    }
}

TEST_F(Reports, ModelNameReplacedByTheTargetModels) {
    const std::string in = motion("m.vmd", {key(SJ("センター"), 0, {0, 1, 0})});
    struct Case {
        std::string trgpose;  // trgpose.ini (UTF-8), or empty for none
        std::vector<std::string> args;
        std::string model;  // the written model name, Shift-JIS
        std::string line;   // on the Japanese console, or empty when none is printed
    } cases[] = {
        {"Model=\"Target\"\r\n", {"-MNREP"}, "Target", u8s(u8"置換モデル名: Target \n")},
        // 19 ASCII bytes and a two-byte character across the 20-byte limit: the half character goes.
        {"Model=\"" + std::string(19, 'a') + u8s(u8"あい") + "\"\r\n",
         {"-MNREP", "-D4"},
         std::string(19, 'a'),
         "(>20 kanji-trancated) "},
        {"Model=\"Target\"\r\n", {}, "model", ""},
        {"", {"-MNREP"}, "model", u8s(u8"置換モデル名:  \n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        testsupport::resetallstate();
        fs::remove(dir.file("m-ret.vmd"));
        fs::remove(dir.file("trgpose.ini"));
        if (!c.trgpose.empty()) dir.write("trgpose.ini", c.trgpose);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {in, "-PC", "-ND"});
        const drivertest::runresult r = convert(args, lang::japanese);
        EXPECT_EQ(r.code, 3) << r.out;  // pose files without bone points: the pose is not corrected
        testsupport::parsedvmd p;
        ASSERT_TRUE(output("m.vmd", p));
        EXPECT_EQ(p.modelname, c.model);
        if (!c.line.empty()) {
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find(u8s(u8"置換モデル名")), std::string::npos);
        }
    }
}

}  // namespace
