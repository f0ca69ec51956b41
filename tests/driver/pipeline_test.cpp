// The whole run in-process: the dialog that stands in for a missing argument, the per-file loop's
// outcomes and the boxes it shows.
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/pipeline.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/host.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using foundation::opt;
using foundation::run;

class Pipeline : public testsupport::CleanState {
protected:
    // The runs speak English, whatever the language of the system the tests run on.
    void SetUp() override {
        CleanState::SetUp();
        testsupport::setenv(platform::kLangIdEnv, "1033");
    }
    void TearDown() override {
        testsupport::unsetenv(platform::kLangIdEnv);
        platform::clearscripteddialogs();
        CleanState::TearDown();
    }
    // Runs the program with the given arguments; the program path lies in the temporary folder.
    int runmain(std::vector<std::string> args, std::string* console = nullptr) {
        args.insert(args.begin(), dir.file("Tandelio"));
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testsupport::ConsoleCapture cap;
        const int r = driver::drivermain(static_cast<int>(argv.size()), argv.data());
        if (console != nullptr) *console = cap.utf8();
        return r;
    }
    std::string motion(const std::string& name) {
        testsupport::vmddesc d;
        testsupport::vmdbone b;
        b.name = SJ("センター");
        b.frame = 3;
        b.pos[1] = 1.0f;
        d.bones.push_back(b);
        return dir.write(name, testsupport::buildvmd(d));
    }
    // A motion whose four twist bones turn, so that a model's twist axes can be learned from it.
    std::string twistmotion(const std::string& name) {
        testsupport::vmddesc d;
        const char* bones[4] = {SJ("左腕捩"), SJ("左手捩"), SJ("右腕捩"), SJ("右手捩")};
        for (int i = 0; i < 4; ++i) {
            for (int f : {0, 10}) {
                testsupport::vmdbone b;
                b.name = bones[i];
                b.frame = f;
                if (f == 10) {
                    b.rot[0] = 0.3f + 0.05f * static_cast<float>(i);
                    b.rot[1] = 0.1f;
                    b.rot[3] = 0.95f;
                }
                d.bones.push_back(b);
            }
        }
        return dir.write(name, testsupport::buildvmd(d));
    }
    testsupport::TempDir dir;
};

TEST_F(Pipeline, DialogPickRunsAtDisplayLevelZero) {
    const std::string in = motion("picked.vmd");
    dir.write("angsetup.ini", "-D2 -LA3\n");  // a plan with work: the file is converted and written
    platform::scriptdialoganswer(in);
    std::string out;
    EXPECT_EQ(runmain({}, &out), 0);
    EXPECT_TRUE(fs::exists(dir.file("picked-ret.vmd"))) << out;
    EXPECT_EQ(opt.Info_displayLevel, 0);
    EXPECT_EQ(run.nconverted, 1);
}

TEST_F(Pipeline, CancelledDialogPrintsTheUsageWithTheOptionFilesValues) {
    dir.write("angsetup.ini", "-LA3 -SORT -WTE\n");
    std::string out;
    EXPECT_EQ(runmain({}, &out), 0);
    EXPECT_NE(out.find(" -- angsetup.ini read-in. \n"), std::string::npos) << out;
    EXPECT_NE(out.find("   -LAxx   Left-arm    conversion mode (default 3) \n"), std::string::npos) << out;
    // Switches show as their echoes do: -1 when set.
    EXPECT_NE(out.find("   -WTE    Wrist-to-Elbow Correction mode (default -1) \n"), std::string::npos) << out;
    EXPECT_NE(out.find("   -SORT   sorting only (-1) \n"), std::string::npos) << out;
    EXPECT_TRUE(platform::takeshownboxes().empty());
}

TEST_F(Pipeline, CommandLineOverridesOptionFiles) {
    dir.write("timsetup.ini", "-LA3 -kLA=0.5\n");
    const std::string in = motion("a.vmd");
    std::string out;
    EXPECT_EQ(runmain({in, "-LA1", "-ND"}, &out), 0);
    EXPECT_EQ(opt.LeftArm_mode, 1);
    EXPECT_FLOAT_EQ(opt.kLA, 0.5f);
    EXPECT_TRUE(platform::takeshownboxes().empty());
}

TEST_F(Pipeline, UnreadableInputShowsItsAdviceBoxAtEveryDialogLevel) {
    std::string out;
    EXPECT_EQ(runmain({dir.file("nothere.vmd"), "-ND"}, &out), -1);
    const auto boxes = platform::takeshownboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, 0x40030u);
    EXPECT_EQ(boxes[0].text.rfind("Could not open VMD file: \r\n  nothere.vmd \r\n", 0), 0u) << boxes[0].text;
    EXPECT_NE(out.find("Error code -1. \n: cannot open file. \n"), std::string::npos);
}

TEST_F(Pipeline, StandardEditionLearnsAndWritesNoMotion) {
    run.edition = foundation::Edition::Standard;
    const std::string in = twistmotion("a.vmd");
    std::string out;
    const int r = runmain({in, "-PC", "-FCAP", "-ND2"}, &out);
    EXPECT_FALSE(fs::exists(dir.file("a-ret.vmd")));
    // The full-capture notice is shown whatever the dialog level.
    const auto boxes = platform::takeshownboxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, "VMD motion converter");
    EXPECT_EQ(boxes[0].text, "Conversion mode for full-capture motion \r\nis unavailable in this version: \r\n"
                             "    -FCAP option \r\n");
    EXPECT_NE(out.find("Conversion mode for full-capture motion \nis unavailable in this version. \n"),
              std::string::npos);
    EXPECT_EQ(opt.VMDpose_learningmode, 0xFF);
    EXPECT_EQ(r, 0) << out;
    EXPECT_TRUE(fs::exists(dir.file("srcpose.ini"))) << out;
}

TEST_F(Pipeline, LearningModeWritesTheTwistAxesForEveryFileAndNoMotion) {
    const std::string a = twistmotion("a.vmd");
    const std::string b = twistmotion("b.vmd");
    std::string out;
    EXPECT_EQ(runmain({"-R", a, b}, &out), 0) << out;
    EXPECT_TRUE(fs::exists(dir.file("vmdsetup.ini")));
    EXPECT_FALSE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("b-ret.vmd")));
    EXPECT_NE(out.find(" No file was output. \n"), std::string::npos);
    const auto boxes = platform::takeshownboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(" Learned, \r\n"), std::string::npos);

    // The next start reads the learned axes.
    EXPECT_EQ(runmain({}, &out), 0);
    EXPECT_NE(out.find("Converting setup: Model read from vmdsetup.ini \n"), std::string::npos) << out;
    EXPECT_NE(out.find("               now optimized for model ["), std::string::npos) << out;

    // A motion without twist keys teaches nothing: result 3 and the failure box.
    const std::string c = motion("c.vmd");
    EXPECT_EQ(runmain({"-R", c}, &out), 3);
    EXPECT_NE(out.find("Error code 3. \n: file end before closing. \n"), std::string::npos) << out;
    EXPECT_NE(platform::takeshownboxes().at(0).text.find(" *** Failed learning, \r\n"), std::string::npos);
}

TEST_F(Pipeline, OutputsOverTheirOwnInputThroughTheWidePathKeepTheInputWhole) {
    // A program folder Shift-JIS cannot name: every file goes through the wide path. The fixed name and
    // the input are one file.
    const fs::path sub = testsupport::u8path(dir.file("\xF0\x9F\x8E\xB5"));
    fs::create_directory(sub);
    testsupport::vmddesc d;
    for (int f : {9, 2, 5}) {
        testsupport::vmdbone b;
        b.name = SJ("センター");
        b.frame = f;
        b.pos[1] = static_cast<float>(f);
        d.bones.push_back(b);
    }
    const std::string bytes = testsupport::buildvmd(d);
    const std::string same = dir.write("\xF0\x9F\x8E\xB5/same.vmd", bytes);
    std::vector<std::string> args = {dir.file("\xF0\x9F\x8E\xB5/Tandelio"), "-FNFIX=same", same, "-ND"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::string out;
    {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(driver::drivermain(static_cast<int>(argv.size()), argv.data()), 0);
        out = cap.utf8();
    }
    EXPECT_NE(out.find("Re-opening in UTF-16. \n"), std::string::npos) << out;
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(same), p)) << out;
    ASSERT_EQ(p.bones.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.bones[i].pos[1], static_cast<float>(p.bones[i].frame));
    std::vector<std::int32_t> frames;
    for (const auto& b : p.bones) frames.push_back(b.frame);
    EXPECT_EQ(frames, (std::vector<std::int32_t>{2, 5, 9}));
    EXPECT_FALSE(fs::exists(same + ".tmp"));
}

TEST_F(Pipeline, TwistAxesFromTheSetupFileOrTheBuiltInPreset) {
    const std::string in = motion("a.vmd");
    const char* const lht = "LHT (0.288649 -0.247435 -0.000899802 0.924909) \n";
    const config::TwistAxes& t = config::twist;
    struct Case {
        const char* file;  // vmdsetup.ini, or nullptr for none
        const char* modelline;
        const char* lat;
        std::uint8_t latflag;
    } cases[] = {
        // Only LA named: the three other slots get the preset, still unlearned.
        {"Model=\"M\"\r\n  LA= 1 0 0 \r\n", "Converting setup: Model read from vmdsetup.ini \n",
         "LAT (0.707107 0 0 0.707107) \n", 0xFF},
        // An unusable axis: the preset in all four slots, none learned.
        {"  LA= 0 0 0 \r\n  LH= 1 0 0 \r\n", "Converting setup: Model [Belrow-type Miku V.2] \n",
         "LAT (0.22654 -0.158278 -0 0.961055) \n", 0},
        {nullptr, "Converting setup: Model [Belrow-type Miku V.2] \n", "LAT (0.22654 -0.158278 -0 0.961055) \n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "none");
        testsupport::resetallstate();
        fs::remove(dir.file("vmdsetup.ini"));
        if (c.file != nullptr) dir.write("vmdsetup.ini", c.file);
        std::string out;
        EXPECT_EQ(runmain({in, "-PC", "-ND"}, &out), 3) << out;  // no pose files: the pose is not corrected
        EXPECT_NE(out.find(c.modelline), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("-- \n") + c.lat + lht), std::string::npos) << out;
        EXPECT_EQ(t.LATflag, c.latflag);
        EXPECT_EQ(t.LHTflag, 0);
        EXPECT_EQ(t.RATflag, 0);
        EXPECT_EQ(t.RHTflag, 0);
    }
}

}  // namespace

namespace {

// A mistyped absolute path is a file that cannot be opened, not a run of options.
TEST_F(Pipeline, AMissingAbsolutePathEndsTheRunAsAFileThatCannotBeOpened) {
    const std::string in = motion("a.vmd");
    std::string out;
    EXPECT_EQ(runmain({in, "/typo/Take2.vmd", "-ND"}, &out), -1) << out;
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_EQ(opt.conv_to_Frame, 9999999);
    EXPECT_EQ(opt.forceyes, 0);
    EXPECT_EQ(out.find("conv to   Frame"), std::string::npos) << out;
    EXPECT_NE(out.find("Error code -1. \n: cannot open file. \n"), std::string::npos) << out;
}

TEST_F(Pipeline, ASlashOrADashAloneDoesNothing) {
    const std::string in = motion("a.vmd");
    std::string out;
    EXPECT_EQ(runmain({"/", in, "-", "/", "-ND"}, &out), 0) << out;
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_EQ(out.find("could not open"), std::string::npos) << out;
}

}  // namespace

namespace {

// A write that fails keeps the file it was to replace, whether -FNFIX named it or every numbered name was
// taken, and leaves no temporary file.
TEST_F(Pipeline, AFailedOverwriteKeepsTheOldFile) {
    testsupport::vmddesc d;
    for (int f = 0; f < 200; ++f) {
        testsupport::vmdbone b;
        b.name = SJ("センター");
        b.frame = f;
        d.bones.push_back(b);
    }
    const std::string in = dir.write("a.vmd", testsupport::buildvmd(d));  // about 22 KB
    const std::string old(3000, 'o');
    dir.write("out.vmd", old);
    dir.write("a-ret.vmd", old);
    for (int i = 1; i <= 99; ++i) dir.write("a-ret(" + std::to_string(i) + ").vmd", "x");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-FNFIX=out", in, "-ND"},
                                                 std::vector<std::string>{in, "-ND"}}) {
        SCOPED_TRACE(args[0]);
        std::string out;
        int r = 0;
        {
            testsupport::FileSizeLimit limit(8192);
            if (!limit.active()) GTEST_SKIP() << "no file size limit on this system";
            r = runmain(args, &out);
        }
        EXPECT_EQ(r, 4) << out;
        EXPECT_TRUE(testsupport::readfile(dir.file("out.vmd")) == old);
        EXPECT_TRUE(testsupport::readfile(dir.file("a-ret.vmd")) == old);
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
        testsupport::resetallstate();
    }
    // Without the limit the same overwrite goes through.
    std::string out;
    EXPECT_EQ(runmain({"-FNFIX=out", in, "-ND"}, &out), 0) << out;
    EXPECT_EQ(testsupport::readfile(dir.file("out.vmd")).size(), testsupport::readfile(in).size());
}

}  // namespace

namespace {

// Arguments left out of the argument lists end the run with -1 and a count, after the files that were held.
TEST_F(Pipeline, ArgumentsLeftOutOfTheListsEndTheRunWithMinusOne) {
    const std::string in = motion("a.vmd");
    std::vector<std::string> args = {in, "-ND"};
    for (int i = 0; i < 400; ++i) args.push_back("-D" + std::string(198, '0'));  // 200 bytes each
    std::string out;
    EXPECT_EQ(runmain(args, &out), -1);
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
    const std::size_t held = static_cast<std::size_t>(foundation::arglistA.count);
    EXPECT_NE(out.find(std::to_string(args.size() + 1 - held) + " command line parameters were left out.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Error code -1. \n"), std::string::npos);
}

}  // namespace
