// The command line's options: grammar, values, messages, and the per-file re-scan of -FNFIX.
#include "config/optionset.h"
#include "config/setupreader.h"
#include "driver/cmdline.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/startup.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "support/support.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using foundation::opt;

class CommandLine : public testsupport::CleanState {
protected:
    void SetUp() override {
        CleanState::SetUp();
        driver::setdefaults();
    }
    void TearDown() override {
        CleanState::TearDown();
    }
    static std::string scan(const std::string& arg, bool rescan = false) {
        testsupport::ConsoleCapture cap;
        driver::scanoptionargument(arg.c_str(), rescan);
        return cap.text();
    }
    static std::string alias(int ch, int slot = 0) { return motion::channel(ch).alias[slot]; }
    static void resetall(foundation::Edition e) {
        testsupport::resetallstate();
        foundation::run.edition = e;
        driver::setdefaults();
    }
};

TEST_F(CommandLine, KeywordsFollowEachOtherWithOrWithoutSeparators) {
    for (const char* arg : {"-LA3RA2", "-LA3-RA2", "/LA3/RA2", "-la3ra2", "-LA=3RA=2"}) {
        SCOPED_TRACE(arg);
        opt.LeftArm_mode = opt.RightArm_mode = 0;
        scan(arg);
        EXPECT_EQ(opt.LeftArm_mode, 3);
        EXPECT_EQ(opt.RightArm_mode, 2);
    }
    EXPECT_EQ(scan("-"), "");
    EXPECT_EQ(scan("/"), "");
}

TEST_F(CommandLine, ValuesAndTheirEchoes) {
    struct Case {
        const char* arg;
        const char* echo;
    } cases[] = {
        {"-D", "Info.displayLevel = 0. \n"},
        {"-D200", "Info.displayLevel = -56. \n"},
        {"-M255", "Conv.mode = -1. \n"},
        {"-FL=4", "Fitting.level = 4 \n"},
        {"-F12", "  conv from Frame = 12. \n"},
        {"-T=-3", "  conv to   Frame = -3. \n"},
        {"-S40", ""},
        {"-N77", ""},
        {"-A2.5", "Accuracy = 2.5 \n"},
        {"-EA=0.5", "ErrorAdmittance = 0.5 \n"},
        {"-EH20", "ElbowHingeAngle = 20 \n"},
        {"-AI", "Keyframe.autoinsert = ON \n"},
        {"-AI2", "Keyframe.autoinsert = 2 \n"},
        {"-ki", "Keyframe.autoinsert = ON \n"},
        {"-K", "Keyframe.autoinsert = ON \n"},
        {"-ND", "Displaying.dialogue = OFF. \n"},
        {"-ND0", "Displaying.dialogue = ON (Level 0). \n"},
        {"-ND2", "Displaying.dialogue = partially OFF (Level 2). \n"},
        {"-NN0", "NeuralNet = OFF. \n"},
        {"-NN", "NeuralNet = ON (Level 1). \n"},
        {"-C", "VMDfile.checkmode = ON. \n"},
        {"-Y", "Force selecting YES in a dialogue and continue. \n"},
        {"-SORT", "Sort = ON (-1) \n"},
        {"-UL", "UnLimit (All) = ON \n"},
        {"-ULRH", "UnLimitRightHand = ON \n"},
        {"-RMXL", "RemixLeftArm = -1 \nRemixLeftHand = -1 \n"},
        {"-MXSP", "MixShoulderP = 1 \n"},
        {"-MXGTC=2.5", "MixGrooveToCenter = 2.5 \n"},
        {"-IKFZL", "IKForceZeroLeg = 1 \n"},
        {"-PC", "PoseCorrection = 1 \n"},
        {"-FCAP", "FULLCAPTURE mode = -1 \n"},
        {"-EC=5", ""},
        {"-U=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(scan(c.arg), c.echo);
    }
    EXPECT_EQ(opt.Displaying_dialogue, 0xFF - 0xFF + 2);  // the last -ND of the table
    EXPECT_EQ(opt.conv_to_Frame, 40);                     // -S stores without an echo
    EXPECT_EQ(opt.MixGrooveToCenterGiven, 0xFF);
    EXPECT_FLOAT_EQ(opt.MixGrooveToCenterZ, 2.5f);
}

TEST_F(CommandLine, MalformedValuesAreReportedAndTheScanGoesOn) {
    struct Case {
        const char* arg;
        const char* out;
    } cases[] = {
        {"-LA==3", "LeftArm mode = 3 \n\nOption error: <=> 3D\nOption error: <3> 33"},
        {"-RMXA1", "RemixLeftArm = -1 \nRemixLeftHand = -1 \nRemixRightArm = -1 \nRemixRightHand = -1 \nAccuracy = 1 \n"},
        {"-Ax", "Accuracy = 0 \n\nOption error: <x> 78"},
        {"-CENTERH=250", "-CENTERH: illegal value 250. \n"},
        {"-CENTERH=+5", "-CENTERH: syntax error. \n\nOption error: <+> 2B\nOption error: <5> 35"},
        {"-kLA=-0.5", "-kLA: illegal value. \n\nOption error: <0> 30\nOption error: <.> 2E\nOption error: <5> 35"},
        {"-kMPTMP=30", "Err: mixkmodelportiontmp out of range 30 (-19-+19). \n-kMPTMP: illegal value 30. \n"},
        {"-LBCTRDHx", "-LBCTRDHx: syntax error. \n\nOption error: <x> 78"},
        {"-PCVAAx", "Illegal option -PCVAAx. \n\nOption error: <x> 78"},
        {"-ADX", "-AD: syntax error. \n\nOption error: <X> 58"},
        {"-Px", "Illegal option -P. \n\nOption error: <x> 78"},
        {"-PCFq", "Illegal option -PCFq. \n\nOption error: <q> 71"},
        {"-RETRYx", "Illegal option -RETRYx. \n\nOption error: <x> 78"},
        {"-LBq", "-LBq: syntax error. \n\nOption error: <q> 71"},
        {"-nameLTq", "-nameLT: syntax error \n\nOption error: <q> 71"},
        {"-Eq", "-EH: syntax error. \n\nOption error: <q> 71"},
        {"-naq", "-na: syntax error. \n\nOption error: <q> 71"},
        {"-kLq", "-kL: syntax error. \n\nOption error: <q> 71"},
        {"-Wq", "\nOption error: <q> 71"},
        {"-WAISTDH=x", "\nOption error: <x> 78"},
        {"-MXTZ=11", "-MXTZ: illegal value 11. \n"},
        {"-B", "\nOption error: <B> 42"},
        {"-\x80", "\nOption error: <\x80> FFFFFF80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(scan(c.arg), c.out);
    }
    EXPECT_FLOAT_EQ(opt.CenterHeight, 8.403f);
    EXPECT_FLOAT_EQ(opt.MixThumbZero, 0.0f);
    EXPECT_FLOAT_EQ(opt.kLA, 1.0f);
}

// A scale without a number would zero every position: it changes nothing and says so; a number given,
// 0 included, is taken.
TEST_F(CommandLine, AScaleWithoutANumberChangesNothing) {
    const struct {
        const char* arg;
        const char* out;
    } cases[] = {
        {"-ALLK", "-ALLK: no number given, nothing changed. \n"},
        {"-ALLK=", "-ALLK: no number given, nothing changed. \n"},
        {"-ALLKX-D2", "-ALLKX: no number given, nothing changed. \nInfo.displayLevel = 2. \n"},
        {"-ALLKY", "-ALLKY: no number given, nothing changed. \n"},
        {"-ALLKZx", "-ALLKZ: no number given, nothing changed. \n\nOption error: <x> 78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(scan(c.arg), c.out);
        EXPECT_EQ(opt.AllKX, 1.0f);
        EXPECT_EQ(opt.AllKY, 1.0f);
        EXPECT_EQ(opt.AllKZ, 1.0f);
        EXPECT_EQ(opt.AllKGiven, 0);
        EXPECT_EQ(scan(c.arg, true).find("no number"), std::string::npos);  // said once
    }
    EXPECT_EQ(scan("-ALLK0"), "AllK = 0 \n");
    EXPECT_EQ(opt.AllKY, 0.0f);
    EXPECT_EQ(scan("-ALLKZ.5"), "AllKZ = 0.5 \n");
    EXPECT_EQ(opt.AllKZ, 0.5f);
}

TEST_F(CommandLine, FractionSwitchesAndRatiosThatLowerAMode) {
    struct Case {
        const char* arg;
        int stored;
    } ikfz[] = {{"-IKFZL=0.4", 0}, {"-IKFZL=0.5", 1}, {"-IKFZL", 1}, {"-IKFZL=-3", 0}};
    for (const Case& c : ikfz) {
        SCOPED_TRACE(c.arg);
        opt.IKForceZeroLeg = 7;
        scan(c.arg);
        EXPECT_EQ(opt.IKForceZeroLeg, c.stored);
    }
    scan("-LA3-kLA0");
    EXPECT_EQ(opt.LeftArm_mode, 1);
    EXPECT_FLOAT_EQ(opt.kLA, 0.0f);
    scan("-kLA0-LA3");
    EXPECT_EQ(opt.LeftArm_mode, 3);
    scan("-RH3-kRH0.5");
    EXPECT_EQ(opt.RightHand_mode, 3);
}

TEST_F(CommandLine, BoneNamesAreCopiedBoundedAndQuoted) {
    EXPECT_EQ(scan("-nameC='abc'"), "nameC=\"abc\" \n");
    EXPECT_EQ(alias(motion::CenterBone), "abc");
    scan("-nameC=");
    EXPECT_EQ(alias(motion::CenterBone), "");
    EXPECT_EQ(scan("-namelht=x"), "nameLWT=\"x\" \n");
    EXPECT_EQ(alias(motion::LeftHandTwist), "x");
    scan("-nameRHT=\"a b\"");
    EXPECT_EQ(alias(motion::RightHandTwist), "a b");
    // A name longer than 16 bytes keeps its first 16; the rest of the argument is consumed with it.
    EXPECT_EQ(scan("-nameGV=abcdefghijklmnopqrstuvwxyz"), "nameGV=\"abcdefghijklmnop\" \n");
    // The IK stems: English alias as typed, Japanese alias converted from UTF-8.
    EXPECT_EQ(scan(std::string("-nameLAK=") + "\xE5\xB7\xA6\xE8\x85\x95"), "nameLAK=\"\xE5\xB7\xA6\xE8\x85\x95\" \n");
    EXPECT_EQ(alias(motion::LeftArmIK, 1), "\xE5\xB7\xA6\xE8\x85\x95");
    EXPECT_EQ(alias(motion::LeftArmIK, 0), "\x8D\xB6\x98\x72");  // Shift-JIS of the same two characters
    scan("-nameRLKPJ=\xE5\xB7\xA6");
    EXPECT_EQ(alias(motion::RightLegIKp, 0), "\xE5\xB7\xA6");  // the J form is stored unchanged
}

TEST_F(CommandLine, FrameListsGrowUpToSixtyThree) {
    EXPECT_EQ(scan("-RESETL=10,20,,30x"),
              "PoseEstimationReset(L) = 10 \nPoseEstimationReset(L) = 20 \nPoseEstimationReset(L) = 30 \n"
              "\nOption error: <x> 78");
    std::string list = "-RESETL=";
    for (int i = 0; i < 61; ++i) list += std::to_string(100 + i) + ",";
    const std::string out = scan(list);
    EXPECT_EQ(opt.PoseEstimationResetCountL, 63);
    EXPECT_NE(out.find("Too many -RESETL frame assignments (63>63). \n"), std::string::npos);
    EXPECT_EQ(opt.PoseEstimationResetL[63], -1);
    EXPECT_EQ(scan("-RESET=5"), "Too many -RESET frame assignments (63,0)>63. \n");
    EXPECT_EQ(opt.PoseEstimationResetCountR, 0);
}

TEST_F(CommandLine, NumbersAreReadAsThirtyTwoBitValues) {
    scan("-F99999999999");
    EXPECT_EQ(opt.conv_from_Frame, INT32_MAX);
    scan("-T-99999999999");
    EXPECT_EQ(opt.conv_to_Frame, INT32_MIN);
    const char* p = "  -12x";
    EXPECT_EQ(driver::cmdstrtol(p), -12);
    EXPECT_STREQ(p, "x");
    p = "abc";
    EXPECT_EQ(driver::cmdstrtol(p), 0);
    EXPECT_STREQ(p, "abc");
    p = "1.5e2q";
    EXPECT_DOUBLE_EQ(driver::cmdstrtod(p), 150.0);
    EXPECT_STREQ(p, "q");
    p = "inf";  // only decimal numbers
    EXPECT_DOUBLE_EQ(driver::cmdstrtod(p), 0.0);
    EXPECT_STREQ(p, "inf");
}

TEST_F(CommandLine, TheReScanStoresOnlyTheFixedOutputName) {
    EXPECT_EQ(scan("-FNFIX=out-LA3"), "");
    EXPECT_EQ(opt.FixedOutputFileName[0], '\0');
    EXPECT_EQ(opt.LeftArm_mode, 0);
    EXPECT_EQ(scan("-FNFIX=out-LA3", true), " FixedOutputFileName = \"out-LA3.vmd\" \n");
    EXPECT_STREQ(opt.FixedOutputFileName, "out-LA3");
    EXPECT_EQ(opt.LeftArm_mode, 0);
    EXPECT_EQ(scan("-FNFIX=", true), " FixedOutputFileName = \".vmd\" \n");
    EXPECT_EQ(opt.FixedOutputFileName[0], '\0');
    // A quoted text stops after 32 bytes; the rest is scanned as options.
    const std::string q = "-FNFIX='" + std::string(32, 'a') + "bbb'";
    EXPECT_EQ(scan(q, true), " FixedOutputFileName = \"" + std::string(32, 'a') +
                                 ".vmd\" \n\nOption error: <b> 62\nOption error: <b> 62\nOption error: <b> 62"
                                 "\nOption error: <'> 27");
    EXPECT_EQ(scan(q, false), "");
    // A bare text is cut after 32 bytes too, and the echo says what was left out.
    const std::string bare = std::string(32, 'a') + std::string(8, 'b');
    EXPECT_EQ(scan("-FNFIX=" + bare, true), " FixedOutputFileName = \"" + std::string(32, 'a') +
                                                ".vmd\" \n FixedOutputFileName: \"" + bare +
                                                "\" is longer than 32 characters; the first 32 are used. \n");
    EXPECT_STREQ(opt.FixedOutputFileName, std::string(32, 'a').c_str());
}

TEST_F(CommandLine, TheReScanRepeatsOnlySomeMessages) {
    for (const char* arg : {"-LW2", "-RW=1", "-kLW0.5", "-kRW=0.25", "-ND=2", "-kMPTMP=-5", "-CENTERH=500",
                            "-kMPTMP=40", "-Lq", "-MXq"}) {
        SCOPED_TRACE(arg);
        const auto before = opt.LeftWrist_mode;
        EXPECT_EQ(scan(arg, true).find("FixedOutput"), std::string::npos);
        EXPECT_EQ(opt.LeftWrist_mode, before);
    }
    EXPECT_EQ(scan("-LW2-RW=1-kLW0.5-ND=2", true), "");
    EXPECT_EQ(scan("-CENTERH=500", true), "");
    EXPECT_EQ(scan("-HEELH=500", true), "-HEELH: illegal value 500. \n");
    EXPECT_EQ(scan("-kLx", true), "\nOption error: <x> 78");
    EXPECT_EQ(scan("-kLx", false), "-kL: syntax error. \n\nOption error: <x> 78");
    EXPECT_EQ(scan("-ADX", true), "-AD: syntax error. \n\nOption error: <X> 58");
    // After -kL the re-scan reads the byte as if it followed "-k": -kLSLV0.5 reads over a -kSLV value.
    EXPECT_EQ(scan("-kLSLV0.5", true), "");
    EXPECT_FLOAT_EQ(opt.kSLV, 1.0f);
}

TEST_F(CommandLine, FileArgumentsAreTestOpened) {
    testsupport::TempDir dir;
    const std::string file = dir.write("a.vmd", "x");
    const std::string missing = dir.file("missing.vmd");
    // A file that exists but whose path does not fit the 260-byte path buffers cannot be opened.
    std::string deep = dir.path().string();
    while (deep.size() < 300) {
        deep += "/" + std::string(40, 'd');
        std::filesystem::create_directory(deep);
    }
    const std::string longfile = deep + "/a.vmd";
    { std::ofstream(longfile) << "x"; }
    std::vector<std::string> args = {"Tandelio", file, missing, dir.path().string(), longfile, "-LA1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    testsupport::ConsoleCapture cap;
    driver::parseoptions();
    EXPECT_EQ(cap.text(),
              " -- correctly opened in ANSI or UTF-8. \n"
              " -- could not open in ANSI or UTF-8. (***) \n -- could not open in UTF-16. (***) \n"
              " -- could not open in ANSI or UTF-8. (***) \n -- could not open in UTF-16. (***) \n"
              " -- could not open in ANSI or UTF-8. (***) \n -- could not open in UTF-16. (***) \n"
              "LeftArm mode = 1 \n");
    EXPECT_STREQ(driver::drv.last.dispname, "");  // the last file argument is not on disk
}

}  // namespace

namespace {

TEST_F(CommandLine, ASlashStartsOptionsUnlessTheArgumentIsAPathHere) {
    testsupport::TempDir dir;
    const std::string existing = dir.write("a.vmd", "x");
    std::vector<std::string> args = {"Tandelio", "/LA3", "/LA3/RA2", existing, dir.file("missing.vmd"), "-D", "x.vmd",
                                     "=1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    const bool expected[] = {false, true, true, false, false, true, false, false};
    for (int i = 1; i < static_cast<int>(args.size()); ++i) EXPECT_EQ(driver::isoptionarg(i), expected[i]) << args[i];
}

TEST_F(CommandLine, BothEditionsParseAlike) {
    const char* args[] = {"-LA3RA2", "-kLA0", "-nameC=x", "-RESET=4,5", "-ND2", "-CENTERH=300", "-Q"};
    std::string out[2];
    std::vector<std::uint8_t> modes[2];
    for (int e = 0; e < 2; ++e) {
        resetall(e == 0 ? foundation::Edition::Professional : foundation::Edition::Standard);
        for (const char* a : args) out[e] += scan(a);
        modes[e] = {opt.LeftArm_mode, opt.RightArm_mode, opt.Displaying_dialogue};
        EXPECT_EQ(alias(motion::CenterBone), "x");
        EXPECT_EQ(opt.PoseEstimationResetCountR, 2);
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(modes[0], modes[1]);
}

// Arbitrary bytes after a dash: both passes read only inside the argument and always end.
TEST_F(CommandLine, ArbitraryArgumentsNeverReadPastTheirEnd) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    const std::string letters = "ACDEFGHIKLMNPRSTUWYXZacdeknmt0123456789=-/.,'\"\x80\xFF ";
    for (int i = 0; i < 3000; ++i) {
        std::string arg = "-";
        const int n = 1 + static_cast<int>(next() % 24);
        for (int j = 0; j < n; ++j) {
            const unsigned r = next();
            arg.push_back(r < 200 ? letters[r % letters.size()] : static_cast<char>(1 + r % 255));
        }
        // The argument in a buffer of its own size, so a read past its end is caught.
        std::unique_ptr<char[]> buf(new char[arg.size() + 1]);
        std::memcpy(buf.get(), arg.c_str(), arg.size() + 1);
        testsupport::ConsoleCapture cap;
        driver::scanoptionargument(buf.get(), false);
        driver::scanoptionargument(buf.get(), true);
    }
    EXPECT_LE(std::strlen(foundation::opt.FixedOutputFileName), 32u);
}

}  // namespace

namespace {

// The command line and the option files share one keyword table: every keyword a source knows is reached
// by that source's walk and reads a value of its kind without a message.
TEST_F(CommandLine, EveryKeywordOfTheOptionTableParsesFromBothSources) {
    using config::valuekind;
    const auto value = [](const config::optiondesc& d, config::optsource src) -> std::string {
        const config::sourcecolumn& col = d.src[static_cast<int>(src)];
        const bool file = src == config::optsource::file;
        char num[32];
        switch (d.kind) {
            case valuekind::sw: return "";
            case valuekind::digit: return file ? "=1" : "1";
            case valuekind::ignored: return "=1";
            case valuekind::flt: return "=1.5";
            case valuekind::bounded:
            case valuekind::fraction:
            case valuekind::factor:
            case valuekind::fracswitch:
                std::snprintf(num, sizeof num, "=%g", (col.lo + col.hi) / 2);
                return num;
            case valuekind::smallint: return "=3";
            case valuekind::frame:
            case valuekind::framelist: return "=5";
            case valuekind::dropint: return "=7";
            case valuekind::filename:
            case valuekind::name: return file ? "='abc'" : "=abc";
        }
        return "";
    };
    // The echo's text up to its first conversion: it shows that this keyword's descriptor stored the value.
    const auto echohead = [](const char* echo) {
        const std::string e = echo != nullptr ? echo : "";
        return e.substr(0, e.find('%'));
    };
    const char* const errors[] = {"Option error", "syntax error", "Illegal option", "illegal value", "retriving error",
                                  "could not be recognized", "Error reading setup file"};
    std::size_t count = 0;
    const config::optiondesc* table = config::optiontable(&count);
    int seen[2] = {0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const config::optiondesc& d = table[i];
        for (const config::optsource src : {config::optsource::cmdline, config::optsource::file}) {
            const config::sourcecolumn& col = d.src[static_cast<int>(src)];
            if (!col.known) continue;
            ++seen[static_cast<int>(src)];
            const std::string text = std::string("-") + d.keyword + value(d, src);
            SCOPED_TRACE(text + (src == config::optsource::file ? " (option file)" : " (command line)"));
            opt.reset();
            driver::setdefaults();
            std::string out;
            if (src == config::optsource::cmdline) {
                out = scan(text);
            } else {
                const std::string line = text + "\n";
                testsupport::ConsoleCapture cap;
                ASSERT_EQ(foundation::tfopenmem(line.data(), line.size()), 0);
                config::readsetupstream(false);
                foundation::tfclose();
                out = cap.text();
            }
            // The option files read -S's number and drop it with this message.
            const bool dropped = src == config::optsource::file && d.kind == valuekind::dropint;
            for (const char* e : errors) {
                if (!dropped) {
                    EXPECT_EQ(out.find(e), std::string::npos) << out;
                }
            }
            const std::string head = echohead(d.echoeach ? d.set[0].echo : col.echo);
            if (!head.empty() && d.kind != valuekind::filename) {
                EXPECT_NE(out.find(head), std::string::npos) << out;
            }
        }
    }
    // Both sources know nearly every keyword.
    EXPECT_GT(seen[0], 190);
    EXPECT_GT(seen[1], 190);
}

}  // namespace

namespace {

// A dead end or a missing number at the end of an argument names no character: no NUL byte is printed.
TEST_F(CommandLine, AMessageAtTheEndOfAnArgumentPrintsNoNulByte) {
    EXPECT_EQ(scan("-PCL"), "Illegal option -PCL. \n");
    EXPECT_EQ(scan("-RES"), "Illegal option -RES. \n");
    EXPECT_EQ(scan("-LBC"), "-LBC: syntax error. \n");
    EXPECT_EQ(scan("-PCVAA"), "Illegal option -PCVAA. \n");
    EXPECT_EQ(scan("-LBCTRDH"), "-LBCTRDH: syntax error. \n");
    // Inside an argument the byte met is still shown.
    EXPECT_EQ(scan("-PCLq"), "Illegal option -PCLq. \n\nOption error: <q> 71");
}

// An argument beginning with '/' holds options only when it names nothing that exists and reads as options
// without a single message; "/" alone does nothing.
TEST_F(CommandLine, ASlashArgumentIsOptionsOnlyWhenItReadsAsOptionsWithoutAMessage) {
    testsupport::TempDir dir;
    const std::string existing = dir.write("LA3", "x");  // a file named like an option
    std::vector<std::string> args = {"Tandelio", "/", "/LA3-RA2", "/typo/Take2.vmd", "/LA3x", existing,
                                     "/tmp/er_-r/a.vmd", "/kLA=2", "/ND"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    const bool expected[] = {false, true, true, false, false, false, false, false, true};
    for (int i = 1; i < static_cast<int>(args.size()); ++i) EXPECT_EQ(driver::isoptionarg(i), expected[i]) << args[i];
    // The trial stores and prints nothing.
    const std::string center = alias(motion::CenterBone);
    testsupport::ConsoleCapture cap;
    EXPECT_FALSE(driver::readsasoptions("/typo/Take2.vmd"));
    EXPECT_TRUE(driver::readsasoptions("/LA3-kLA=0.5-nameC=x-RESET=4"));
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(opt.conv_to_Frame, 9999999);
    EXPECT_EQ(opt.LeftArm_mode, 0);
    EXPECT_EQ(opt.PoseEstimationResetCountL, 0);
    EXPECT_EQ(alias(motion::CenterBone), center);
}

}  // namespace
