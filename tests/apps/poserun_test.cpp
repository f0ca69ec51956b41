// The professional edition with the two model pose files beside it: the arm key of the written motion
// carries the correction from the source model's arm onto the target model's, and the target model's
// twist axes are used; pose files that cannot serve are said, what they cannot correct is left as it
// was and named, and the run ends with 3 once the file is written.
#include "support/driverrun.h"
#include "support/posefiles.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

namespace {

namespace fs = std::filesystem;

TEST(PoseCorrectionRun, TheWrittenArmKeyIsCorrected) {
    const fs::path built = fs::path(VMDCONV_BINARY_DIR) / "apps" / testsupport::programfile("Tandelio");
    if (!fs::exists(built)) GTEST_SKIP() << "Tandelio is not built";
    testsupport::TempDir dir;
    const fs::path prog = dir.path() / "prog";
    fs::create_directories(prog);
    fs::copy_file(built, prog / testsupport::programfile("Tandelio"));
    // Both models whole, except that the source model's left arm hangs 30 degrees lower than the target
    // model's (the later lines replace the points).
    std::FILE* f = testsupport::openfile(dir.file("prog/srcpose.ini"), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs((testsupport::completeposefile() + "LUA= 1 10 0\r\nLLA= 3.598076 8.5 0\r\n").c_str(), f);
    std::fclose(f);
    f = testsupport::openfile(dir.file("prog/trgpose.ini"), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs((testsupport::completeposefile() + "LUA= 1 10 0\r\nLLA= 4 10 0\r\nLAT= -0.9 0.1 0.5\r\nRWT= 0.8 0 0.1\r\n").c_str(),
               f);
    std::fclose(f);

    testsupport::vmddesc d;
    testsupport::vmdbone arm;
    arm.name = "\x8D\xB6\x98\x72";  // left arm (Shift-JIS)
    arm.frame = 0;
    arm.rot[0] = 0.6f;  // a turn about x
    arm.rot[3] = 0.8f;
    d.bones.push_back(arm);
    dir.write("in.vmd", testsupport::buildvmd(d));

    const testsupport::processresult r =
        testsupport::runprogram(dir.file("prog/" + testsupport::programfile("Tandelio")), {"-PC", "in.vmd"},
                                dir.file("."), {{"VMDCONV_LANGID", "1033"}, {"VMDCONV_NONINTERACTIVE", "1"}});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string& out = r.out;
    EXPECT_NE(out.find("trgpose.ini -- correctly read-in. OK. \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Corrected Left Arm bone angles. \n"), std::string::npos) << out;
    // Without vmdsetup.ini the target model's twist axes replace the built-in ones it gives.
    EXPECT_NE(out.find("LAT (0.9 -0.1 -0.5 0) \n"), std::string::npos) << out;
    EXPECT_NE(out.find("RHT (0.8 0 0.1 0) \n"), std::string::npos) << out;

    testsupport::parsedvmd written;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("in-ret.vmd")), written));
    const testsupport::vmdbone* key = nullptr;
    for (const auto& b : written.bones)
        if (b.name == arm.name) key = &b;
    ASSERT_NE(key, nullptr);
    // R conj(Q) with Q the 30-degree turn about z that lifts the source arm onto the target's:
    // (0.6, 0, 0, 0.8) (0, 0, -sin 15, cos 15).
    const double s = std::sin(3.14159265358979 / 12), c = std::cos(3.14159265358979 / 12);
    EXPECT_NEAR(key->rot[0], 0.6 * c, 1e-5);
    EXPECT_NEAR(key->rot[1], 0.6 * s, 1e-5);
    EXPECT_NEAR(key->rot[2], -0.8 * s, 1e-5);
    EXPECT_NEAR(key->rot[3], 0.8 * c, 1e-5);

    // Without the pose files the pose is not corrected, the file is written all the same, and the run
    // ends with 3.
    fs::remove(dir.file("prog/srcpose.ini"));
    fs::remove(dir.file("prog/trgpose.ini"));
    fs::remove(dir.file("in-ret.vmd"));
    const testsupport::processresult none =
        testsupport::runprogram(dir.file("prog/" + testsupport::programfile("Tandelio")), {"-PC", "in.vmd"},
                                dir.file("."), {{"VMDCONV_LANGID", "1033"}, {"VMDCONV_NONINTERACTIVE", "1"}});
    EXPECT_EQ(none.code, testsupport::exitcode(3)) << none.out;
    EXPECT_TRUE(fs::exists(dir.file("in-ret.vmd")));
}

using drivertest::key;
using drivertest::u8s;

// Pose files a user may put beside the program, one of the two at a time, with the other whole: what the
// run says, which bones it corrects and its result. The source model holds its arms 35 degrees lower than
// the target model, so that every arm bone has a correction to make.
class PoseFiles : public drivertest::DriverRun {
protected:
    // A run with -PC of the motion in, in each language: it ends with 3, the console holds line (and not
    // claim, when given), and the summary box holds box.
    struct saidrun {
        drivertest::lang language;
        std::string line, claim, box;
    };
    void expectsaid(const std::string& in, const std::vector<saidrun>& runs) {
        for (const saidrun& r : runs) {
            testsupport::resetallstate();
            fs::remove(dir.file("in-ret.vmd"));
            const drivertest::runresult run = convert({"-PC", in}, r.language);
            EXPECT_EQ(run.code, 3) << run.out;
            EXPECT_NE(run.out.find(r.line), std::string::npos) << run.out;
            if (!r.claim.empty()) {
                EXPECT_EQ(run.out.find(r.claim), std::string::npos) << run.out;
            }
            ASSERT_FALSE(run.boxes.empty());
            EXPECT_NE(run.boxes.back().text.find(r.box), std::string::npos) << run.boxes.back().text;
        }
    }
};

TEST_F(PoseFiles, WhatCannotServeIsSaidAndLeftUncorrected) {
    const std::string source = testsupport::completeposefile(35), target = testsupport::completeposefile(0);
    std::string random(600, '\0');
    std::mt19937 rng(5);
    for (char& c : random) c = static_cast<char>(rng() % 255 + 1);  // no zero byte: lines of noise
    std::string utf16 = "\xFF\xFE";
    for (const char c : target) utf16 += std::string(1, c) + '\0';
    auto replaced = [&](const std::string& key, const std::string& line) {
        const std::size_t at = target.find("\n" + key) + 1;
        return target.substr(0, at) + line + target.substr(target.find('\r', at));
    };
    // The source's points first, its model lines after them: the mark stands before a key line.
    const std::size_t points = source.find("\nLSL=") + 1;
    const std::string bom = "\xEF\xBB\xBF" + source.substr(points) + source.substr(0, points);
    const std::string arm = "Left Arm bone angles not corrected: the pose files lack its points. \n";
    const std::vector<std::string> nosrc{"Corrected", "srcpose.ini -- correctly"}, notrg{"Corrected", "trgpose.ini -- correctly"};
    const std::string notdone =
        "  Pose conversion (bone angle correction) was not done: the pose files cannot serve it. \r\n";
    const std::string skipped = "  Lines of the pose files that could not be read were skipped. \r\n";
    struct row {
        const char* name;
        bool source;  // the case's file is the source model's (else the target model's)
        std::optional<std::string> bytes;  // none: the file is not there
        std::vector<std::string> args;
        std::vector<std::string> lines;    // printed
        std::vector<std::string> missing;  // not printed
        bool armcorrected;  // the left arm's key took its correction
        bool claimed;       // the summary says a pose correction was made
        int code;
        std::vector<std::string> box;  // the summary's lines of what the pose correction left undone
    } rows[] = {
        {"missing",
         true,
         std::nullopt,
         {},
         {"srcpose.ini cannot be read: the pose is not corrected. \n"},
         nosrc,
         false,
         false,
         3,
         {notdone}},
        {"empty",
         false,
         "",
         {},
         {"trgpose.ini holds no pose data: the pose is not corrected. \n"},
         notrg,
         false,
         false,
         3,
         {notdone}},
        {"UTF-16",
         false,
         utf16,
         {},
         {" Line 1 holds a zero byte (UTF-16 or not text): the rest of the file is not read. \n",
          "trgpose.ini holds no pose data: the pose is not corrected. \n"},
         notrg,
         false,
         false,
         3,
         {notdone}},
        {"random bytes",
         true,
         random,
         {},
         {"srcpose.ini holds no pose data: the pose is not corrected. \n"},
         nosrc,
         false,
         false,
         3,
         {notdone}},
        // A line that cannot be read takes its point out: the bones it feeds are named, the others corrected.
        {"NaN",
         false,
         replaced("LUA", "LUA= nan 15.4 0.4"),
         {},
         {" Line 4: LUA= cannot be read: LUA= nan 15.4 0.4 \n", "trgpose.ini -- 1 line(s) could not be read. \n", arm,
          "Left Shoulder bone angles not corrected: the pose files lack its points. \n",
          "Corrected Left Elbow bone angles. \n"},
         {"trgpose.ini -- correctly read-in", "Corrected Left Arm"},
         false,
         true,
         3,
         {"  Not corrected [Left Shoulder][Left Arm] bone(s): the pose files lack their points. \r\n", skipped}},
        {"1e39",
         false,
         replaced("LUA", "LUA= 1e39 15.4 0.4"),
         {},
         {" Line 4: LUA= cannot be read: LUA= 1e39 15.4 0.4 \n", arm},
         {"Corrected Left Arm"},
         false,
         true,
         3,
         {"  Not corrected [Left Shoulder][Left Arm] bone(s): the pose files lack their points. \r\n", skipped}},
        {"two numbers",
         false,
         replaced("LUA", "LUA= 1.5 15.4"),
         {},
         {" Line 4: LUA= cannot be read: LUA= 1.5 15.4 \n", arm},
         {"Corrected Left Arm"},
         false,
         true,
         3,
         {skipped}},
        {"comma-separated",
         false,
         replaced("LUA", "LUA=1.5,15.4,0.4"),
         {},
         {" Line 4: LUA= cannot be read: LUA=1.5,15.4,0.4 \n", arm},
         {"Corrected Left Arm"},
         false,
         true,
         3,
         {skipped}},
        {"cut off",
         false,
         target.substr(0, target.find("LLA=") + 16),
         {},
         {" Line 5: LLA= cannot be read: LLA= 4.700000 15 \n", arm, "Corrected Left Shoulder bone angles. \n",
          "Right Foot (Ankle) bone angles not corrected: the pose files lack its points. \n"},
         {"Corrected Left Arm", "Corrected Left Elbow"},
         false,
         true,
         3,
         {"  Not corrected [Left Arm][Left Elbow][Left Wrist][Left Thumb][Left Fore finger]",
          "[Right Foot (Ankle)] "
          "bone(s): the pose files lack their points. \r\n",
          skipped}},
        {"UTF-8 byte-order mark",
         true,
         bom,
         {},
         {"srcpose.ini -- correctly read-in. OK. \n", "Corrected Left Shoulder bone angles. \n"},
         {"not corrected"},
         true,
         true,
         0,
         {}},
        {"Shift-JIS model name",
         false,
         target + "Model=\"" + SJ("初音ミク") + "\"\r\n",
         {"-MNREP"},
         {"trgpose.ini -- correctly read-in. OK. \n"},
         {"not corrected"},
         true,
         true,
         0,
         {}},
        // A UTF-8 name is echoed in the console's code, not as its bytes would read there.
        {"UTF-8 model name",
         false,
         target + "Model=\"初音ミク\"\r\n",
         {},
         {" Model= 初音ミク \n"},
         {"蛻晞浹繝溘け", "not corrected"},
         true,
         true,
         0,
         {}},
        // A comment line too long for the reader: its tail would read as the elbow's point.
        {"over-long line",
         false,
         target + "# " + std::string(251, '-') + "LLA= 4.35 12.0 0.6 \r\n",
         {},
         {" trgpose.ini line " + std::to_string(std::count(target.begin(), target.end(), '\n') + 1) +
              ": longer than 253 characters; the line is skipped. \n",
          "trgpose.ini -- 1 line(s) could not be read. \n", "Corrected Left Arm bone angles. \n"},
         {"trgpose.ini -- correctly read-in", " LeftElbow= 4.35", "not corrected"},
         true,
         true,
         3,
         {skipped}},
        {"a value that cannot be read",
         false,
         target + "Ver= x\r\n",
         {},
         {"trgpose.ini -- 1 line(s) could not be read. \n", "Corrected Left Arm bone angles. \n"},
         {"trgpose.ini -- correctly read-in", "not corrected"},
         true,
         true,
         3,
         {skipped}},
    };
    const std::string in =
        motion("in.vmd", {key(SJ("左腕"), 0, {}, {0.6f, 0, 0}), key(SJ("左ひじ"), 0, {}, {0.0f, 0.3f, 0})});
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::resetallstate();
        for (const char* f : {"in-ret.vmd", "srcpose.ini", "trgpose.ini"}) fs::remove(dir.file(f));
        if (r.bytes) dir.write(r.source ? "srcpose.ini" : "trgpose.ini", *r.bytes);
        dir.write(r.source ? "trgpose.ini" : "srcpose.ini", r.source ? target : source);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"-PC", in});
        const drivertest::runresult run = convert(args);
        EXPECT_EQ(run.code, r.code) << run.out;
        for (const std::string& l : r.lines) EXPECT_NE(run.out.find(l), std::string::npos) << l << run.out;
        for (const std::string& l : r.missing) EXPECT_EQ(run.out.find(l), std::string::npos) << l << run.out;
        // The file is written whatever the pose files held.
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("in.vmd", out)) << run.out;
        ASSERT_FALSE(run.boxes.empty());
        // The box tells what the console told: what was done, and what was not.
        const std::string& box = run.boxes.back().text;
        const bool claimed = box.find("Pose conversion (bone angle correction) was done.") != std::string::npos;
        EXPECT_EQ(claimed, r.claimed) << box;
        for (const std::string& l : r.box) EXPECT_NE(box.find(l), std::string::npos) << l << box;
        if (r.box.empty()) {
            for (const char* l : {"was not done", "Not corrected", "were skipped"})
                EXPECT_EQ(box.find(l), std::string::npos) << box;
        }
        for (const auto& b : out.bones) {
            if (b.name == SJ("左腕")) {
                EXPECT_EQ(std::fabs(b.rot[0] - 0.6f) > 1e-4f, r.armcorrected) << b.rot[0];
            }
        }
        if (r.args == std::vector<std::string>{"-MNREP"}) {
            EXPECT_EQ(out.modelname, SJ("初音ミク"));
        }
    }

    // As any failing file, the first file whose pose was not corrected in full ends the run, once written.
    testsupport::resetallstate();
    for (const char* f : {"in-ret.vmd", "srcpose.ini", "trgpose.ini"}) fs::remove(dir.file(f));
    const std::string second = motion("b.vmd", {key(SJ("左腕"), 0, {}, {0.6f, 0, 0})});
    const drivertest::runresult run = convert({"-PC", in, second});
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.out.find("Error code 3. \n: not every bone could be corrected. \n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Conversion OK."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Written with the steps named above left undone. \n\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The run stops here: 1 of the 2 files given was not converted. \n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.file("in-ret.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("b-ret.vmd")));
}

// An arm whose shoulder P turns over more frames than the arm can be measured for cannot follow it: the
// console and the summary box both say so, in either language, and the run ends with 3.
TEST_F(PoseFiles, AnArmThatCannotFollowItsShoulderPIsNamedInTheBox) {
    // The source's left shoulder rests lower than the target's: the arm takes its parent's correction.
    dir.write("srcpose.ini", testsupport::completeposefile(35) + "LSL= 0.4 15.9 0.3\r\n");
    dir.write("trgpose.ini", testsupport::completeposefile(0));
    const std::string in = motion("in.vmd", {key(SJ("左腕"), 0, {}, {0.6f, 0, 0}), key(SJ("左肩P"), 0),
                                             key(SJ("左肩P"), 2000000, {}, {0, 0, 0.2f})});
    expectsaid(in, {{drivertest::lang::english,
                     "Left Arm cannot follow the shoulder P: it turns over more than 1048576 frames. \n", "",
                     "  Not corrected [Left Arm] bone(s): the arm cannot follow the shoulder P. \r\n"},
                    {drivertest::lang::japanese,
                     u8s(u8"左腕は肩Pに合わせられません: 肩Pが 1048576 フレームを超えて動きます. \n"), "",
                     u8s(u8"  [左腕] の姿勢変換はできませんでした: 肩Pに合わせられません. \r\n")}});
}

// A thumb 1 that cannot follow the turns of an inactive thumb 0 (thumb 0 turns over more frames than it
// can be measured for) strays past twice the admittance: the console and the summary box both say so, in
// either language, the thumb is not claimed and the run ends with 3.
TEST_F(PoseFiles, AThumbThatCannotFollowItsThumbZeroIsNamedInTheBox) {
    // The source's arm hangs 35 degrees lower than the target's: the wrist's correction is no identity.
    dir.write("srcpose.ini", testsupport::completeposefile(35));
    dir.write("trgpose.ini", testsupport::completeposefile(0));
    const std::string in = motion("in.vmd", {key(SJ("左親指０"), 0), key(SJ("左親指０"), 2000000, {}, {0, 0.4f, 0}),
                                             key(SJ("左親指１"), 0, {}, {0, 0.2f, 0})});
    expectsaid(
        in, {{drivertest::lang::english, "Left Thumb: thumb 0 is not corrected and leaves the thumb up to ",
              "Corrected Left Thumb",
              "  Not corrected [Left Thumb] bone(s): thumb 0 is not corrected and the thumb strays from where the "
              "source's pointed (-PCLTZ, -PCRTZ correct thumb 0 too). \r\n"},
             {drivertest::lang::japanese, u8s(u8"左親指: 親指０は補正しないため、親指が元のモーションの向きから最大 "),
              u8s(u8"左親指を変換しました"),
              u8s(u8"  [左親指] の姿勢変換はできませんでした: 親指０を補正しないため親指が元の向きからずれます "
                  u8"(-PCLTZ, -PCRTZ で親指０も補正します). \r\n")}});
}

}  // namespace
