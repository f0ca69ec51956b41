// The learned twist-axis file: the writer's lines from the recorded rotations, the reader's slots, its
// grammar and norm window, and a write-then-read round trip.
#include "config/modelpose.h"
#include "config/twistaxes.h"
#include "foundation/sjlit.h"
#include "foundation/tokenstream.h"
#include "motion/motionstate.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using config::twist;
using mathematics::quat;
using testsupport::ConsoleCapture;

class TwistAxesFile : public testsupport::CleanState {
protected:
    static void record(int ch, float x, float y, float z, float w) { motion::channel(ch).learnrec = quat{x, y, z, w}; }
    static void recordall(float x, float y, float z, float w) {
        for (int ch : {motion::LeftArmTwist, motion::LeftHandTwist, motion::RightArmTwist, motion::RightHandTwist})
            record(ch, x, y, z, w);
    }
    // Reads a vmdsetup.ini text from memory; returns the result and keeps the console text.
    int read(const std::string& bytes) {
        ConsoleCapture cap;
        EXPECT_EQ(foundation::tfopenmem(bytes.data(), bytes.size()), 0);
        const int r = config::vmdsetupreadstream();
        console = cap.text();
        return r;
    }
    std::string console;
};

void expectquat(const quat& q, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(q.x, x);
    EXPECT_FLOAT_EQ(q.y, y);
    EXPECT_FLOAT_EQ(q.z, z);
    EXPECT_FLOAT_EQ(q.w, w);
}

TEST_F(TwistAxesFile, WriterTurnsRecordedRotationsIntoUnitAxes) {
    testsupport::TempDir dir;
    std::memcpy(motion::mot.vmdmodelread, "Miku", 5);
    record(motion::LeftArmTwist, 0.3f, -0.4f, 0.0f, 0.866f);
    record(motion::LeftHandTwist, -0.3f, 0.4f, 0.0f, 0.866f);  // negated to x >= 0: the same line
    record(motion::RightArmTwist, 0.0f, 0.0f, 2.0f, 0.0f);
    record(motion::RightHandTwist, -1.0f, 0.0f, 0.0f, 0.5f);
    const std::string path = dir.file("vmdsetup.ini");
    ConsoleCapture cap;
    EXPECT_EQ(config::vmdsetupwriteA(path.c_str()), 0);
    EXPECT_EQ(testsupport::readfile(path),
              "Model=\"Miku\"\r\n  LA= 0.6 -0.8 0 \r\n  LH= 0.6 -0.8 0 \r\n  RA= 0 0 1 \r\n  RH= 1 0 0 \r\n");
    EXPECT_EQ(cap.text(), "Checking ... \nOK. \nWriting to  : " + path + " \nOK. \n");
}

// The model name as the motion's header holds it, a lead byte its 20 bytes cut off included.
TEST_F(TwistAxesFile, TheModelNameIsWrittenAsRead) {
    testsupport::TempDir dir;
    const std::string name = std::string(19, 'a') + "\x82";
    std::memcpy(motion::mot.vmdmodelread, name.data(), name.size());
    recordall(0.3f, -0.4f, 0.0f, 0.866f);
    const std::string path = dir.file("vmdsetup.ini");
    ConsoleCapture quiet;
    ASSERT_EQ(config::vmdsetupwriteA(path.c_str()), 0);
    EXPECT_EQ(testsupport::readfile(path).substr(0, 30), "Model=\"" + name + "\"\r\n");
}

TEST_F(TwistAxesFile, WriterRefusesAnUnrecordedChannelWithoutMakingAFile) {
    testsupport::TempDir dir;
    recordall(0.3f, -0.4f, 0.0f, 0.866f);
    record(motion::RightHandTwist, 0.0f, 0.0f, 0.0f, 1.0f);
    const std::string path = dir.file("vmdsetup.ini");
    ConsoleCapture cap;
    EXPECT_EQ(config::vmdsetupwriteA(path.c_str()), 3);
    EXPECT_EQ(cap.utf8(), "Checking ... \nRecorded 右手捩 bone data not appropreate for learning. \n");
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder that does not exist cannot take the file.
    recordall(0.3f, -0.4f, 0.0f, 0.866f);
    EXPECT_EQ(config::vmdsetupwriteA(dir.file("no/such/vmdsetup.ini").c_str()), -1);
}

// Both learned-file writers on a device that takes no bytes: the failure shows only when the buffered
// lines are flushed at the end, and it must be a write error (4), not success.
TEST_F(TwistAxesFile, WritersReportAFailedFinalFlushAsAWriteError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    recordall(0.3f, -0.4f, 0.0f, 0.866f);
    struct writer {
        const char* name;
        int (*write)(const char*);
    };
    for (const writer& w : {writer{"vmdsetupwriteA", config::vmdsetupwriteA}, writer{"srcposewriteA", config::srcposewriteA}}) {
        ConsoleCapture cap;
        EXPECT_EQ(w.write("/dev/full"), 4) << w.name;
        const std::string out = cap.text();
        EXPECT_NE(out.find("Cannot write to file at "), std::string::npos) << w.name << ": " << out;
        EXPECT_EQ(out.find("OK. \nWriting to  : /dev/full \nOK. \n"), std::string::npos) << w.name;
    }
}

TEST_F(TwistAxesFile, WrittenAxesReadBackAsQuarterTurns) {
    testsupport::TempDir dir;
    std::memcpy(motion::mot.vmdmodelread, "Model A", 8);
    record(motion::LeftArmTwist, 0.3f, -0.4f, 0.0f, 0.866f);
    record(motion::LeftHandTwist, 0.1f, 0.2f, -0.3f, 0.9f);
    record(motion::RightArmTwist, -0.5f, 0.5f, 0.1f, 0.7f);
    record(motion::RightHandTwist, 0.2f, -0.1f, 0.05f, 0.97f);
    const std::string path = dir.file("vmdsetup.ini");
    {
        ConsoleCapture quiet;
        ASSERT_EQ(config::vmdsetupwriteA(path.c_str()), 0);
        ASSERT_EQ(config::vmdsetupreadA(path.c_str()), 0);
    }
    EXPECT_STREQ(twist.setupmodelname, "Model A");
    EXPECT_EQ(twist.setupmodelnameW[6], u'A');
    const quat* slots[4] = {&twist.LAT, &twist.LHT, &twist.RAT, &twist.RHT};
    const std::uint8_t flags[4] = {twist.LATflag, twist.LHTflag, twist.RATflag, twist.RHTflag};
    const int chans[4] = {motion::LeftArmTwist, motion::LeftHandTwist, motion::RightArmTwist, motion::RightHandTwist};
    for (int i = 0; i < 4; ++i) {
        const quat& r = motion::channel(chans[i]).learnrec;
        const float sign = r.x < 0 ? -1.0f : 1.0f;
        const double len = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
        const double k = 1.0 / std::sqrt(2.0);
        EXPECT_NEAR(slots[i]->x, sign * r.x / len * k, 1e-5) << i;
        EXPECT_NEAR(slots[i]->y, sign * r.y / len * k, 1e-5) << i;
        EXPECT_NEAR(slots[i]->z, sign * r.z / len * k, 1e-5) << i;
        EXPECT_FLOAT_EQ(slots[i]->w, 1.0f / 1.41421354f);
        EXPECT_EQ(flags[i], 0xFF);
    }
    // The wide-path entries read and write the same file.
    const std::u16string wpath(path.begin(), path.end());  // an ASCII temporary path
    testsupport::resetallstate();
    recordall(0.0f, 1.0f, 0.0f, 0.0f);
    {
        ConsoleCapture quiet;
        ASSERT_EQ(config::vmdsetupwriteW(wpath.c_str()), 0);
        ASSERT_EQ(config::vmdsetupreadW(wpath.c_str()), 0);
    }
    expectquat(twist.RHT, 0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // A missing file is -1 without a word.
    ConsoleCapture cap;
    EXPECT_EQ(config::vmdsetupreadA(dir.file("absent.ini").c_str()), -1);
    EXPECT_EQ(cap.text(), "");
}

TEST_F(TwistAxesFile, ReaderGrammar) {
    // Keys in any case, blanks around '=', a tab before the key.
    EXPECT_EQ(read("\tlh = 1 0 0\r\n"), 0);
    expectquat(twist.LHT, 0.7071068f, 0.0f, 0.0f, 0.7071068f);
    EXPECT_EQ(twist.LHTflag, 0xFF);
    EXPECT_EQ(twist.LATflag, 0);
    expectquat(twist.LAT, 0, 0, 0, 1);

    // Commas stop the reading; what was read before stays.
    testsupport::resetallstate();
    EXPECT_EQ(read("RA= 0 1 0\nLA=1,0,0\nRH= 1 0 0\n"), 0);
    EXPECT_EQ(console, "LA: second parameter (floating point) retriving error. \n");
    EXPECT_EQ(twist.RATflag, 0xFF);
    EXPECT_EQ(twist.RHTflag, 0);

    // An empty quoted model name is accepted; blanks inside quotes stay.
    testsupport::resetallstate();
    EXPECT_EQ(read("Model=\"\"\r\n  LA= 0 0 1 \r\n"), 0);
    EXPECT_STREQ(twist.setupmodelname, "");
    EXPECT_EQ(twist.LATflag, 0xFF);
    EXPECT_EQ(read("// learned\r\nmodel=\"a b c\"\r\n"), 0);
    EXPECT_STREQ(twist.setupmodelname, "a b c");

    // A blank before '=' makes no model line: the rest is read character by character.
    testsupport::resetallstate();
    EXPECT_EQ(read("Model =\"x\""), 0);
    EXPECT_EQ(console,
              "Error reading setup file at (' ') (20) at line 1. \nError reading setup file at ('=') (3D) at line 1. \n"
              "Error reading setup file at ('\"') (22) at line 1. \nError reading setup file at ('x') (78) at line 1. \n"
              "Error reading setup file at ('\"') (22) at line 1. \n");
    EXPECT_STREQ(twist.setupmodelname, "");

    // 0x1A is reported; a file of comments leaves the identity.
    testsupport::resetallstate();
    EXPECT_EQ(read("// a\n//b\n\x1A"), 0);
    EXPECT_EQ(console, "Error reading setup file at ('\x1A') (1A) at line 3. \n");
    expectquat(twist.RHT, 0, 0, 0, 1);
}

TEST_F(TwistAxesFile, AxesWithoutLengthFailTheNormWindow) {
    EXPECT_EQ(read("LA= 0 0 1\nLH= 0 0 0\n"), 3);
    EXPECT_EQ(platform::sjis_to_utf8(console), "Retrived 左手捩 bone data not appropreate. \n");
    // An axis that float32 cannot hold has no direction either.
    testsupport::resetallstate();
    EXPECT_EQ(read("RA= 1e39 0 0\n"), 3);
}

}  // namespace
