// Model pose files: the key=value lines, the presence bytes per read, and the standard edition's
// srcpose.ini read back by the professional edition.
#include "config/modelpose.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "motion/motionstate.h"
#include "support/support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using config::modelpose;
using config::poses;
namespace pose = config::pose;
using testsupport::ConsoleCapture;

class ModelPoseFile : public testsupport::CleanState {
protected:
    // Writes a pose file and reads it into the side `which`; returns the console text after the
    // "Reading" line.
    std::string read(const std::string& bytes, int which = 0) {
        const std::string path = dir.write("pose.ini", bytes);
        ConsoleCapture cap;
        EXPECT_EQ(config::modelposereadA(path.c_str(), which), 0);
        const std::string out = cap.text();
        const std::string head = "Reading : " + path + " \n";
        EXPECT_EQ(out.compare(0, head.size(), head), 0);
        return out.substr(std::min(out.size(), head.size()));
    }
    testsupport::TempDir dir;
};

void expectpoint(const modelpose& p, pose::key k, float x, float y, float z) {
    EXPECT_TRUE(p.given(k)) << "point " << k;
    EXPECT_FLOAT_EQ(p.point[k].x, x);
    EXPECT_FLOAT_EQ(p.point[k].y, y);
    EXPECT_FLOAT_EQ(p.point[k].z, z);
    EXPECT_EQ(p.point[k].w, 0.0f);
}

TEST_F(ModelPoseFile, KeysFillTheirPointsAndEcho) {
    const std::string out = read("  lat= 0.1 0.2 0.3\r\nLLKP= 1 2 3\r\nLLK= 4 5 6\r\nLW=1 2 3\r\n# note\r\nU2T= 258\r\n"
                                 "LTY= 9.5\r\nVer= 1.5 \r\n");
    const modelpose& p = poses.srcmodelpose;
    expectpoint(p, pose::LAT, 0.1f, 0.2f, 0.3f);
    expectpoint(p, pose::LLKP, 1, 2, 3);
    expectpoint(p, pose::LLK, 4, 5, 6);
    expectpoint(p, pose::LW, 1, 2, 3);
    EXPECT_FALSE(p.given(pose::LHT));
    EXPECT_EQ(p.UB2Type, 2);
    EXPECT_EQ(p.LegTopY, 9.5f);
    EXPECT_EQ(p.IniVer, 1.5f);
    EXPECT_EQ(p.IniVerGiven, 0xFF);
    EXPECT_EQ(out,
              " LeftArmTwist= 0.1 0.2 0.3 \n LeftLegIKp= 1 2 3 \n LeftLegIK= 4 5 6 \n LeftWrist= 1 2 3 \n # note \n"
              " UB2Type= 258 \n LegTopY= 9.5 \n IniVer= 1.5 \n  \n");
    EXPECT_FALSE(poses.trgmodelpose.given(pose::LAT));
}

TEST_F(ModelPoseFile, NamesAndTypes) {
    // Quotes right after the key are stripped; with a blank before them they stay.
    read("Model=\"Alice\"\nType=PMX");
    EXPECT_STREQ(poses.srcmodelpose.Model, "Alice");
    EXPECT_STREQ(poses.srcmodelpose.Type, "PMX");
    EXPECT_EQ(poses.srcmodelpose.TypeW[2], u'X');
    read("Model= \"Bob\"", -1);
    EXPECT_STREQ(poses.trgmodelpose.Model, " \"Bob\"");
    // A lone quote is not stripped.
    read("Model=\"");
    EXPECT_STREQ(poses.srcmodelpose.Model, "\"");
    // UTF-8 half-width katakana become single Shift-JIS bytes. The echo is in the console's own code,
    // whatever the file's and the language: Shift-JIS, UTF-8 on a UTF-8 console (a UTF-8 name printed as
    // it stands on a Shift-JIS console would show as other characters).
    EXPECT_EQ(read("Model=\"ｱｲ\""), " Model= \xB1\xB2 \n");
    EXPECT_STREQ(poses.srcmodelpose.ModelSJ, "\xB1\xB2");
    EXPECT_EQ(read("Model=初音ミク\r\nType=PMX"), std::string(" Model= ") + SJ("初音ミク") + " \n Type= PMX \n");
    foundation::run.conoutcp = 65001;
    EXPECT_EQ(read("Model=初音ミク"), " Model= 初音ミク \n");
    EXPECT_EQ(read(std::string("Model=") + SJ("初音ミク")), " Model= 初音ミク \n");
    foundation::run.conoutcp = 932;
    foundation::run.jpui = foundation::run.sjiscon = -1;
    EXPECT_EQ(read("Model=ﾐｸ"), " Model= \xD0\xB8 \n");
    // A file saved as Shift-JIS: the name is taken as it stands, in all three forms.
    read(std::string("Model=\"") + SJ("初音ミク") + "\"");
    EXPECT_STREQ(poses.srcmodelpose.ModelSJ, SJ("初音ミク"));
    EXPECT_EQ(std::u16string(poses.srcmodelpose.ModelW), u"初音ミク");
}

TEST_F(ModelPoseFile, LinesThatCannotBeReadAreNamedAndLeaveTheFieldAbsent) {
    // A key whose value is not there in full, or is not a finite number, is named with its line number
    // and counted; no point of inf or nan reaches the pose correction, and an earlier line of the key does
    // not stand in for it. LegTopY keeps its value.
    read("LTY= 2.5\n");
    EXPECT_EQ(read("CTR= 1 2 3\n\nCTR= 1 x 3\nVer=abc\nU2T=\nLUA= 1 inf 0\nRUA= nan 0 0\nLF= 1e39 0 0\nLTY= -inf\n"
                   "LW= 1 2\nRW=1,2,3\nHED= 1 2 3\n"),
              " Center= 1 2 3 \n Line 3: CTR= cannot be read: CTR= 1 x 3 \n Line 4: Ver= cannot be read: Ver=abc \n"
              " Line 5: U2T= cannot be read: U2T= \n Line 6: LUA= cannot be read: LUA= 1 inf 0 \n"
              " Line 7: RUA= cannot be read: RUA= nan 0 0 \n Line 8: LF= cannot be read: LF= 1e39 0 0 \n"
              " Line 9: LTY= cannot be read: LTY= -inf \n Line 10: LW= cannot be read: LW= 1 2 \n"
              " Line 11: RW= cannot be read: RW=1,2,3 \n Head= 1 2 3 \n  \n");
    const modelpose& p = poses.srcmodelpose;
    EXPECT_EQ(p.badlines, 9);
    for (const pose::key k : {pose::CTR, pose::LUA, pose::RUA, pose::LF, pose::LW, pose::RW})
        EXPECT_FALSE(p.given(k)) << "point " << k;
    EXPECT_TRUE(p.given(pose::HED));
    EXPECT_TRUE(p.holdsdata());
    EXPECT_EQ(p.IniVerGiven, 0);
    EXPECT_EQ(p.LegTopY, 2.5f);
    // Every read starts counting again.
    read("HED= 1 2 3");
    EXPECT_EQ(p.badlines, 0);
}

// Past a screenful of lines that cannot be read, one line counts the rest; every one is still counted.
TEST_F(ModelPoseFile, AScreenfulOfLinesThatCannotBeRead) {
    std::string text, expected;
    for (int i = 1; i <= 30; ++i) {
        text += "LUA= x\n";
        if (i <= 24) expected += " Line " + std::to_string(i) + ": LUA= cannot be read: LUA= x \n";
    }
    EXPECT_EQ(read(text), expected + "  \n  (6 more lines like these were not shown.) \n");
    EXPECT_EQ(poses.srcmodelpose.badlines, 30);
}

TEST_F(ModelPoseFile, FilesThatAreNotTextInUTF8OrShiftJIS) {
    // A UTF-8 byte-order mark does not swallow the first line.
    EXPECT_EQ(read("\xEF\xBB\xBFLUA= 1 2 3\r\nLLA= 4 5 6\r\n"), " LeftArm= 1 2 3 \n LeftElbow= 4 5 6 \n  \n");
    expectpoint(poses.srcmodelpose, pose::LUA, 1, 2, 3);
    // UTF-16: its first line holds zero bytes; nothing of the file is read.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("LUA= 1 2 3\r\nLLA= 4 5 6\r\n")) utf16 += std::string(1, c) + '\0';
    EXPECT_EQ(read(utf16), " Line 1 holds a zero byte (UTF-16 or not text): the rest of the file is not read. \n");
    EXPECT_FALSE(poses.srcmodelpose.holdsdata());
    EXPECT_EQ(poses.srcmodelpose.badlines, 1);
    // An empty file and a model name alone hold no pose data.
    read("");
    EXPECT_FALSE(poses.srcmodelpose.holdsdata());
    read("Model=m\r\nType=PMX\r\n");
    EXPECT_FALSE(poses.srcmodelpose.holdsdata());
    EXPECT_EQ(poses.srcmodelpose.badlines, 0);
}

TEST_F(ModelPoseFile, RereadingGivesTheSameRecord) {
    const std::string text = "Model=\"m\"\r\nMTH= 0 0 0\r\nRF= 1 0.5 -2\r\nU2T= 1\r\n";
    read(text);
    const modelpose first = poses.srcmodelpose;
    read(text);
    const modelpose& again = poses.srcmodelpose;
    EXPECT_STREQ(again.Model, first.Model);
    EXPECT_EQ(again.UB2Type, first.UB2Type);
    for (int k = 0; k < pose::kCount; ++k) {
        EXPECT_EQ(again.has[k], first.has[k]) << k;
        EXPECT_EQ(again.point[k].x, first.point[k].x) << k;
        EXPECT_EQ(again.point[k].y, first.point[k].y) << k;
        EXPECT_EQ(again.point[k].z, first.point[k].z) << k;
    }
    EXPECT_FALSE(poses.srcmodelpose.given(pose::HED));
    // The wide-path entry names its path in its "Reading" line too.
    const std::string wide = dir.write("wide.ini", "HED= 1 2 3\n");
    const std::u16string wpath(wide.begin(), wide.end());  // an ASCII temporary path
    {
        ConsoleCapture cap;
        EXPECT_EQ(config::modelposereadW(wpath.c_str(), -1), 0);
        EXPECT_EQ(cap.text(), "Reading : " + wide + " \n Head= 1 2 3 \n  \n");
    }
    expectpoint(poses.trgmodelpose, pose::HED, 1, 2, 3);
    // A missing file: -1 and nothing more.
    ConsoleCapture cap;
    EXPECT_EQ(config::modelposereadA(dir.file("none.ini").c_str(), 0), -1);
    EXPECT_EQ(cap.text(), "Reading : " + dir.file("none.ini") + " \n");
}

TEST_F(ModelPoseFile, LinesLongerThanTheReaderTakesAreNamedAndSkippedWhole) {
    // The reader takes 253 characters of a line. A longer line is named with the file and its number and
    // skipped, never read in pieces: a comment's tail would read as a key, a key line's tail as another.
    const std::string comment = "# " + std::string(251, '-') + "LLA= 4.35 12.0 0.6 ";  // 272 characters
    const std::string twokeys = "LUA= 1 2 3" + std::string(243, ' ') + "HED= 7 8 9";   // 263 characters
    const std::string fits = "RW= 4 5 6" + std::string(244, ' ');                     // 253: read
    const std::string blanktail = "LW= 1 2 3" + std::string(400, ' ');                  // only blanks beyond
    const std::string skipped = " pose.ini line %d: longer than 253 characters; the line is skipped. \n";
    auto said = [&](int line) {
        char buf[128];
        std::snprintf(buf, sizeof buf, skipped.c_str(), line);
        return std::string(buf);
    };
    const modelpose& p = poses.srcmodelpose;

    std::string out = read("LLA= 4 5 6\r\n" + comment + "\r\nLW=1 2 3\r\n");
    EXPECT_EQ(out, " LeftElbow= 4 5 6 \n" + said(2) + " LeftWrist= 1 2 3 \n  \n");
    expectpoint(p, pose::LLA, 4, 5, 6);  // the comment's tail did not replace it
    EXPECT_EQ(p.badlines, 1);

    // A key line too long is that key's line that could not be read: an earlier one does not stand in.
    out = read("LUA= 9 9 9\n" + twokeys + "\n" + fits + "\n" + blanktail + "\nCTR= 1 x\n");
    EXPECT_EQ(out, " LeftArm= 9 9 9 \n" + said(2) + " RightWrist= 4 5 6 \n LeftWrist= 1 2 3 \n"
                   " Line 5: CTR= cannot be read: CTR= 1 x \n  \n");
    EXPECT_FALSE(p.given(pose::LUA));
    EXPECT_FALSE(p.given(pose::HED));
    expectpoint(p, pose::RW, 4, 5, 6);
    expectpoint(p, pose::LW, 1, 2, 3);
    EXPECT_EQ(p.badlines, 2);

    // 20,000 characters without a line end, and at the end of the file: one line each, nothing read of them.
    out = read(std::string(20000, 'x') + "\nHED= 1 2 3\n" + std::string(300, '7'));
    EXPECT_EQ(out, said(1) + " Head= 1 2 3 \n" + said(3));
    EXPECT_EQ(p.badlines, 2);
    EXPECT_TRUE(p.given(pose::HED));
}

TEST_F(ModelPoseFile, StandardEditionPoseFileReadsBackAsTheSourceModel) {
    std::memcpy(motion::mot.vmdmodelread, SJ("初音ミク"), std::strlen(SJ("初音ミク")));
    motion::channel(motion::LeftArmTwist).learnrec = {0.3f, -0.4f, 0.0f, 0.866f};
    motion::channel(motion::LeftHandTwist).learnrec = {-0.6f, 0.0f, 0.8f, 0.1f};
    motion::channel(motion::RightArmTwist).learnrec = {0.3f, 0.4f, 0.0f, 0.866f};
    motion::channel(motion::RightHandTwist).learnrec = {0.0f, 0.0f, -1.0f, 0.0f};
    const std::string path = dir.file("srcpose.ini");
    {
        ConsoleCapture cap;
        ASSERT_EQ(config::srcposewriteA(path.c_str()), 0);
        EXPECT_EQ(cap.text(), "Checking ... \nOK. \nWriting to  : " + path + " \nOK. \n");
    }
    EXPECT_EQ(testsupport::readfile(path),
              "Model=\"初音ミク\"\r\nType=\"VMD-ext\"\r\nVer= 1.21640 \r\n  LAT= 0.6 -0.8 0 \r\n  LWT= 0.6 0 -0.8 \r\n"
              "  RAT= -0.6 -0.8 0 \r\n  RWT= 0 0 1 \r\n");
    {
        ConsoleCapture quiet;
        ASSERT_EQ(config::modelposereadA(path.c_str(), 0), 0);
    }
    const modelpose& p = poses.srcmodelpose;
    EXPECT_STREQ(p.Type, "VMD-ext");
    EXPECT_STREQ(p.ModelSJ, SJ("初音ミク"));
    EXPECT_FLOAT_EQ(p.IniVer, 1.2164f);
    expectpoint(p, pose::LAT, 0.6f, -0.8f, 0.0f);
    expectpoint(p, pose::LWT, 0.6f, 0.0f, -0.8f);
    expectpoint(p, pose::RAT, -0.6f, -0.8f, 0.0f);
    expectpoint(p, pose::RWT, 0.0f, 0.0f, 1.0f);
    for (int k = 0; k < pose::kCount; ++k) {
        if (k != pose::LAT && k != pose::LWT && k != pose::RAT && k != pose::RWT) {
            EXPECT_FALSE(p.given(static_cast<pose::key>(k))) << "point " << k;
        }
    }

    // A lead byte the header's 20 bytes cut off follows the converted name as it was read.
    std::memset(motion::mot.vmdmodelread, 0, sizeof motion::mot.vmdmodelread);
    std::memcpy(motion::mot.vmdmodelread, (std::string(SJ("初音")) + "\x83").c_str(), 5);
    {
        ConsoleCapture quiet;
        ASSERT_EQ(config::srcposewriteA(path.c_str()), 0);
    }
    EXPECT_EQ(testsupport::readfile(path).rfind("Model=\"初音\x83\"\r\n", 0), 0u);

    // An empty model name leaves the Model line out; an unusable recording makes no file.
    std::memset(motion::mot.vmdmodelread, 0, sizeof motion::mot.vmdmodelread);
    ConsoleCapture quiet;
    ASSERT_EQ(config::srcposewriteA(path.c_str()), 0);
    EXPECT_EQ(testsupport::readfile(path).rfind("Type=\"VMD-ext\"\r\n", 0), 0u);
    motion::channel(motion::LeftArmTwist).learnrec = {0.001f, 0.0f, 0.0f, 1.0f};
    const std::string other = dir.file("other.ini");
    EXPECT_EQ(config::srcposewriteA(other.c_str()), 3);
    EXPECT_FALSE(std::filesystem::exists(other));
}

}  // namespace
