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
#include <iterator>
#include <map>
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
    // A motion of one bone keyed at frames 0 to keys - 1.
    static testsupport::vmddesc keyedbone(const char* bone, int keys) {
        testsupport::vmddesc d;
        for (int f = 0; f < keys; ++f) {
            testsupport::vmdbone b;
            b.name = bone;
            b.frame = f;
            d.bones.push_back(b);
        }
        return d;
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

// What is no regular file is never read, on either system: a folder under a setup file's name is named
// and taken as missing, and a device given as the motion (NUL, /dev/null) ends the run with -1 and a
// line, with nothing made beside it.
TEST_F(Pipeline, WhatIsNoRegularFileIsNamedAndNotRead) {
    fs::create_directory(testsupport::u8path(dir.file("vmdsetup.ini")));
    const std::string device = testsupport::kOnWindows ? "NUL" : "/dev/null";
    std::string out;
    EXPECT_EQ(runmain({motion("a.vmd"), device, "-ND"}, &out), -1);
    EXPECT_NE(out.find(dir.file("vmdsetup.ini") + " is not a regular file (a folder, a pipe or a device): not read. \n"
                                                  "Converting setup: Model [Belrow-type Miku V.2] \n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(testsupport::u8path(dir.file("a-ret.vmd")))) << out;
    EXPECT_NE(out.find("Not a regular file (a folder, a pipe or a device): " + device + " \n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Error code -1. \n: cannot open file. \n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Could not open VMD file"), std::string::npos) << out;
    EXPECT_TRUE(platform::takeshownboxes().empty());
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

// The learning mode reaches the distribution: at display level 1 the twist bones' keys are listed as they
// are read (a learning run writes no motion, whose writer would list them too), the one learned from
// marked; a conversion at that level marks none.
TEST_F(Pipeline, TheLearningModeListsTheTwistKeysItReads) {
    const std::string t = twistmotion("t.vmd");
    std::string out;
    EXPECT_EQ(runmain({"-R", "-D1", t, "-ND"}, &out), 0) << out;
    EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"  bone name = 左腕捩 \n")), std::string::npos) << out;
    EXPECT_NE(out.find("  (=> ref.rec) \n"), std::string::npos) << out;
    testsupport::resetallstate();
    EXPECT_EQ(runmain({"-LA3", "-D1", t, "-ND"}, &out), 0) << out;
    EXPECT_EQ(out.find("(=> ref.rec)"), std::string::npos) << out;
}

// The frame range reaches the distribution and the writer alike: the channel's keys in the range are
// written once, by the channel, and those outside it by the channel and as read; the counts agree.
TEST_F(Pipeline, TheFrameRangeCountsAndWritesTheKeysAlike) {
    testsupport::vmddesc d;
    for (const int f : {0, 5, 15, 25}) {
        testsupport::vmdbone b;
        b.name = SJ("左腕");
        b.frame = f;
        b.rot[0] = 0.1f * static_cast<float>(f % 7);
        b.rot[3] = 1.0f;
        d.bones.push_back(b);
    }
    const std::string in = dir.write("range.vmd", testsupport::buildvmd(d));
    std::string out;
    EXPECT_EQ(runmain({"-F10", "-T20", "-D1", "-LA3", in, "-ND"}, &out), 0) << out;
    EXPECT_NE(out.find("  leftarmreccnt (1) : cleftarmreccnt (1)  OK \n"), std::string::npos) << out;
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("range-ret.vmd")), p));
    std::vector<int> frames;
    for (const auto& b : p.bones)
        if (b.name == SJ("左腕")) frames.push_back(b.frame);
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 5, 5, 15, 25, 25}));
}

TEST_F(Pipeline, AFixedNameThatIsTheInputThroughTheWidePathIsNumbered) {
    // A program folder Shift-JIS cannot name: every file goes through the wide path. The fixed name is the
    // input's own: the input is never an output, so the next number is written.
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
    EXPECT_TRUE(testsupport::readfile(same) == bytes);
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("\xF0\x9F\x8E\xB5/same(1).vmd")), p)) << out;
    ASSERT_EQ(p.bones.size(), 3u);
    std::vector<std::int32_t> frames;
    for (const auto& b : p.bones) frames.push_back(b.frame);
    EXPECT_EQ(frames, (std::vector<std::int32_t>{2, 5, 9}));
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 2);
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

// A run of several files: the summary tells the last file that got so far. A second file that cannot be
// opened leaves the first file's folds, macro script and output name in the box; a second file converted
// tells its own folds (none here), not the first file's.
TEST_F(Pipeline, TheSummaryTellsTheLastFileThatGotSoFar) {
    dir.write("macro.ini", "// nothing to do\n");
    const std::string a = dir.write("a.vmd", testsupport::buildvmd(keyedbone(SJ("首"), 2)));  // -MXNEK folds it
    const std::string b = motion("b.vmd");  // the center alone: nothing to fold
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> said, notsaid;
    } cases[] = {
        {{a, dir.file("missing.vmd")},
         -1,
         {"  Macro script processing was done. \r\n", "Mixed [Neck] bone(s).\r\n", "a-ret.vmd  was output. "},
         {}},
        {{a, b}, 0, {"  Macro script processing was done. \r\n", "   2 files were converted. \r\n"}, {"Mixed "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        for (const char* f : {"a-ret.vmd", "b-ret.vmd"}) fs::remove(dir.file(f));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-MXNEK", "-LA3"});
        std::string out;
        EXPECT_EQ(runmain(args, &out), c.code) << out;
        const auto boxes = platform::takeshownboxes();
        ASSERT_FALSE(boxes.empty());
        const std::string& text = boxes.back().text;
        for (const std::string& s : c.said) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const std::string& s : c.notsaid) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    }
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

// The folder's files by name and bytes.
std::map<std::string, std::string> folderfiles(const fs::path& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) m[e.path().filename().string()] = testsupport::readfile(e.path().string());
    return m;
}

// A write that fails (here past a file-size limit, as on a full disk) leaves nothing under the output's
// name and no temporary file: a new output, a sorted copy, a fixed name, a learned file over an old one.
TEST_F(Pipeline, AWriteThatFailsLeavesNothingUnderTheOutputsName) {
    const std::string in = dir.write("a.vmd", testsupport::buildvmd(keyedbone(SJ("センター"), 200)));  // about 22 KB
    const std::string twist = twistmotion("t.vmd");
    dir.write("vmdsetup.ini", "Model=\"old\"\r\n");
    const struct {
        std::vector<std::string> args;
        std::uint64_t limit;
    } cases[] = {{{in, "-ND"}, 8192}, {{"-SORT", in, "-ND"}, 8192}, {{"-FNFIX=out", in, "-ND"}, 8192},
                 {{"-R", twist, "-ND"}, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        testsupport::resetallstate();
        const auto before = folderfiles(dir.path());
        std::string out;
        int r = 0;
        {
            testsupport::FileSizeLimit limit(c.limit);
            if (!limit.active()) GTEST_SKIP() << "no file size limit on this system";
            r = runmain(c.args, &out);
        }
        EXPECT_EQ(r, 4) << out;
        EXPECT_NE(out.find("File writing error.(or Disk full)\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Error code 4. \n"), std::string::npos) << out;
        EXPECT_TRUE(folderfiles(dir.path()) == before) << out;
    }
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
    EXPECT_NE(out.find("Error code -1. \n: command line parameters left out. \n"), std::string::npos) << out;
}

}  // namespace

namespace {

// No file is ever written over: not the input, not a file of the output's name (a read-only one
// included), not the fixed name's earlier output. A taken name gets the next number; with every number
// taken the file is not written, a line says so and the run ends with 4.
TEST_F(Pipeline, TakenNamesAreNeverWrittenOver) {
    struct Case {
        const char* what;
        std::vector<std::string> args;          // "A" and "B" stand for the inputs a.vmd and b.vmd
        std::vector<std::string> existing;      // files there before (a name ending in '!' is read-only)
        int result;
        std::map<std::string, std::string> written;  // new files and the input each was made from
        const char* line;
    };
    std::vector<std::string> all = {"a-ret.vmd"};
    std::vector<std::string> allsort = {"a-sort.vmd"};
    for (int i = 1; i <= 99; ++i) {
        all.push_back("a-ret(" + std::to_string(i) + ").vmd");
        allsort.push_back("a-sort(" + std::to_string(i) + ").vmd");
    }
    const std::vector<Case> cases = {
        {"every numbered name taken", {"A", "-ND"}, all, 4, {},
         " and the names numbered (1) to (99) are all taken. \n"},
        {"every numbered sort name taken", {"-SORT", "A"}, allsort, 4, {},
         " and the names numbered (1) to (99) are all taken. \n"},
        {"the fixed name is the input", {"-FNFIX=a", "A", "-ND"}, {}, 0, {{"a(1).vmd", "a.vmd"}}, "Conversion OK."},
        {"one fixed name for two files", {"-FNFIX=out", "A", "B", "-ND"}, {}, 0,
         {{"out.vmd", "a.vmd"}, {"out(1).vmd", "b.vmd"}}, "Conversion OK."},
        {"a read-only output", {"A", "-ND"}, {"a-ret.vmd!"}, 0, {{"a-ret(1).vmd", "a.vmd"}}, "Conversion OK."},
        {"a read-only fixed name", {"-FNFIX=out", "A", "-ND"}, {"out.vmd!", "out(1).vmd"}, 0,
         {{"out(2).vmd", "a.vmd"}}, "Conversion OK."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetallstate();
        testsupport::TempDir folder;
        const std::string a = folder.write("a.vmd", testsupport::readfile(motion("a.vmd")));
        testsupport::vmddesc other;
        testsupport::vmdbone k;
        k.name = "other";
        k.frame = 7;
        other.bones = {k};
        const std::string b = folder.write("b.vmd", testsupport::buildvmd(other));
        std::vector<fs::path> readonly;
        for (std::string e : c.existing) {
            const bool ro = e.back() == '!';
            if (ro) e.pop_back();
            folder.write(e, "old " + e);
            if (ro) {
                readonly.push_back(testsupport::u8path(folder.file(e)));
                fs::permissions(readonly.back(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
            }
        }
        const auto before = folderfiles(folder.path());
        std::vector<std::string> args = {folder.file("Tandelio")};
        for (const std::string& x : c.args) args.push_back(x == "A" ? a : x == "B" ? b : x);
        std::vector<char*> argv;
        for (auto& x : args) argv.push_back(x.data());
        std::string out;
        int r;
        {
            testsupport::ConsoleCapture cap;
            r = driver::drivermain(static_cast<int>(argv.size()), argv.data());
            out = cap.utf8();
        }
        EXPECT_EQ(r, c.result) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        // What was there is as it was; the new files are the expected ones, each the conversion of its input.
        auto after = folderfiles(folder.path());
        for (const auto& [name, bytes] : before) {
            EXPECT_TRUE(after[name] == bytes) << name;
            after.erase(name);
        }
        std::vector<std::string> made, want;
        for (const auto& [name, bytes] : after) made.push_back(name);
        for (const auto& [name, from] : c.written) want.push_back(name);
        EXPECT_EQ(made, want) << out;
        for (const auto& [name, from] : c.written) {
            testsupport::parsedvmd p, q;
            ASSERT_TRUE(testsupport::parsevmd(after[name], p)) << name;
            ASSERT_TRUE(testsupport::parsevmd(before.at(from), q)) << from;
            ASSERT_EQ(p.bones.size(), q.bones.size()) << name;
            EXPECT_EQ(p.bones[0].frame, q.bones[0].frame) << name;
        }
        for (const fs::path& ro : readonly) fs::permissions(ro, fs::perms::owner_write, fs::perm_options::add);
    }
}

// A motion cut anywhere but where a section would begin is bad: neither converted nor sort-copied, the
// run ends with 2 and nothing is written; one that ends where a section would begin goes through.
TEST_F(Pipeline, ACutMotionIsNeitherConvertedNorCopied) {
    testsupport::vmddesc d = keyedbone(SJ("左腕"), 40);
    d.morphs = {{"a", 1, 0.5f}};
    d.cameras.resize(1);
    const std::string full = testsupport::buildvmd(d);
    const auto l = testsupport::layoutof(d);
    const struct {
        std::size_t cut;
        int result;
    } cases[] = {{27, 2},  {l.bonecount + 2, 2}, {l.bonecount + 4 + 20 * 111, 2}, {l.morphcount, 0},
                 {l.morphcount + 3, 2}, {l.cameracount + 4 + 30, 2}, {l.lightcount, 0}};
    for (const auto& c : cases) {
        for (const bool sort : {false, true}) {
            SCOPED_TRACE(std::to_string(c.cut) + (sort ? " -SORT" : ""));
            testsupport::resetallstate();
            const std::string in = dir.write("cut.vmd", full.substr(0, c.cut));
            for (const char* old : {"cut-ret.vmd", "cut-sort.vmd"}) fs::remove(dir.file(old));
            const auto before = folderfiles(dir.path());
            std::string out;
            const std::vector<std::string> args =
                sort ? std::vector<std::string>{"-SORT", in, "-ND"} : std::vector<std::string>{in, "-LA3", "-ND"};
            EXPECT_EQ(runmain(args, &out), c.result) << out;
            auto after = folderfiles(dir.path());
            if (c.result == 0) {
                EXPECT_EQ(after.erase(sort ? "cut-sort.vmd" : "cut-ret.vmd"), 1u) << out;
            } else {
                EXPECT_NE(out.find("VMD ended inside "), std::string::npos) << out;
                EXPECT_NE(out.find("Error code 2. \n: file format. \n"), std::string::npos) << out;
            }
            EXPECT_TRUE(after == before) << out;
        }
    }
}

// A learned file replaces the earlier one once it is whole, but never a read-only one (on either system).
TEST_F(Pipeline, AReadOnlyLearnedFileIsKept) {
    const std::string t = twistmotion("t.vmd");
    const std::string setup = dir.write("vmdsetup.ini", "Model=\"old\"\r\n");
    const fs::path p = testsupport::u8path(setup);
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = folderfiles(dir.path());
    std::string out;
    EXPECT_EQ(runmain({"-R", t, "-ND"}, &out), -1) << out;
    EXPECT_NE(out.find("Could not give the written file its name: " + setup + " \n"), std::string::npos) << out;
    EXPECT_TRUE(folderfiles(dir.path()) == before);
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    testsupport::resetallstate();
    EXPECT_EQ(runmain({"-R", t, "-ND"}, &out), 0) << out;
    EXPECT_NE(testsupport::readfile(setup).find("  LA= "), std::string::npos);
}

// A path too long for the path buffers is named as too long and nothing is tried with it: an input's, or
// an output's made from an input that fits (converted and sorted alike).
TEST_F(Pipeline, PathsTooLongAreSaidAndNamed) {
    const std::string folder = dir.path().string();
    const std::string longin = folder + "/" + std::string(316 - folder.size() - 1 - 4, 'p') + ".vmd";
    const std::string fits = dir.write(std::string(256 - folder.size() - 1 - 4, 'q') + ".vmd",
                                       testsupport::readfile(motion("q.vmd")));
    ASSERT_EQ(fits.size(), 256u);
    const struct {
        std::vector<std::string> args;
        std::string named;  // the path the line names, by its beginning and its end
    } cases[] = {
        {{longin, "-ND"}, longin},
        {{fits, "-ND"}, fits.substr(0, fits.size() - 4) + "-ret.vmd"},
        {{"-SORT", fits}, fits.substr(0, fits.size() - 4) + "-sort.vmd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0].size());
        testsupport::resetallstate();
        const auto before = folderfiles(dir.path());
        std::string out;
        EXPECT_EQ(runmain(c.args, &out), -1) << out;
        const std::size_t at = out.find("Path too long: " + c.named.substr(0, 100));
        ASSERT_NE(at, std::string::npos) << out;
        const std::string line = out.substr(at, out.find('\n', at) + 1 - at);
        EXPECT_NE(line.find(" ... "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 42), c.named.substr(c.named.size() - 40) + " \n") << line;
        EXPECT_EQ(out.find("Cannot open"), std::string::npos) << out;
        EXPECT_EQ(out.find("Could not open"), std::string::npos) << out;
        EXPECT_EQ(out.find("Writing to"), std::string::npos) << out;
        EXPECT_NE(out.find("Error code -1. \n: cannot open file. \n"), std::string::npos) << out;
        EXPECT_TRUE(folderfiles(dir.path()) == before);
    }
}

}  // namespace
