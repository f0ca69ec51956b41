// The option files: grammar, consumption and messages of the reader, and the option set's values, ranges
// and echoes, checked as file texts against settings and console output.
#include "config/setupreader.h"
#include "config/optionset.h"
#include "config/twistaxes.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "support/support.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using foundation::opt;
using testsupport::ConsoleCapture;

class SetupReader : public testsupport::CleanState {
protected:
    void SetUp() override { fresh(); }
    // A program after its defaults step.
    static void fresh() {
        testsupport::resetallstate();
        config::setdefaults(foundation::Edition::Professional);
    }
    // Reads an option file text from memory and returns what was printed.
    std::string read(const std::string& bytes, bool utf8 = true) {
        ConsoleCapture cap;
        EXPECT_EQ(foundation::tfopenmem(bytes.data(), bytes.size()), 0);
        foundation::tfsetnolead(utf8);
        config::readsetupstream(utf8);
        foundation::tfclose();
        return cap.text();
    }
};

std::string unrecognised(char c, int line = 1) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Error reading setup file at ('%c') (%02X) at line %d. \n", c,
                  static_cast<unsigned char>(c), line);
    return buf;
}

struct optioncase {
    std::string text;
    std::string console;  // the whole console output
    std::function<bool()> holds;
};

TEST_F(SetupReader, OptionTextsSetSettingsAndEcho) {
    const optioncase cases[] = {
        // Ratio keywords lower a separation mode of 2 or more, and only when they come after it.
        {"-LA3 -kLA0", "LeftArm mode = 3 \nkLA = 0 \n", [] { return opt.LeftArm_mode == 1 && opt.kLA == 0.0f; }},
        {"-LA1 -kLA=0", "LeftArm mode = 1 \nkLA = 0 \n", [] { return opt.LeftArm_mode == 1; }},
        {"-LA3 -kLA=0.5", "LeftArm mode = 3 \nkLA = 0.5 \n", [] { return opt.LeftArm_mode == 3; }},
        {"-kRW=0 -RW3", "kRW = 0 \nRightWrist mode = 3 \n", [] { return opt.RightWrist_mode == 3; }},
        {"-LA", "LeftArm mode = 3 \n", [] { return opt.LeftArm_mode == 3; }},
        // A fraction refuses a sign and values outside [0, 1].
        {"-kLA=1.0001", "-kLA: illegal value 1.0001. \n", [] { return opt.kLA == 1.0f; }},
        {"-kLA=-0.5", "-kLA: syntax error. \n  Option -[0]: could not be recognized. \n" + unrecognised('.') + unrecognised('5'),
         [] { return opt.kLA == 1.0f; }},
        // Fraction switches.
        {"-IKFZL", "IKForceZeroLeg = 1 \n", [] { return opt.IKForceZeroLeg == 1; }},
        {"-IKFZLP=0.49", "IKForceZeroLegParent = 0 \n", [] { return opt.IKForceZeroLegParent == 0; }},
        {"-IKFZT=0.5", "IKForceZeroToe = 1 \n", [] { return opt.IKForceZeroToe == 1; }},
        {"-IKFZL=1.5", "-IKFZL: illegal value 1.5. \n", [] { return opt.IKForceZeroLeg == 0; }},
        // Factors: no number stores 1.0; a number is a bounded float in [-10, 10].
        {"-MXSP", "MixShoulderP = 1 \n", [] { return opt.MixShoulderP == 1.0f; }},
        {"-MXGTC=2.5", "MixGrooveToCenter = 2.5 \n",
         [] {
             return opt.MixGrooveToCenterX == 2.5f && opt.MixGrooveToCenterY == 2.5f && opt.MixGrooveToCenterZ == 2.5f &&
                    opt.MixGrooveToCenterGiven == 0xFF;
         }},
        {"-MXGTC=11", "-MXGTC: illegal value 11. \n",
         [] { return opt.MixGrooveToCenterX == 0.0f && opt.MixGrooveToCenterGiven == 0; }},
        {"-MXTZ=-10.5", "-MXTZ: ilegal value -10.5. \n", [] { return opt.MixThumbZero == 0.0f; }},
        {"-MXGTCX x", "-MXGTCX: syntax error. \n" + unrecognised('x'), [] { return opt.MixGrooveToCenterGiven == 0; }},
        // Small integers keep their low 8 bits, echoed as signed.
        {"-D=300", "Info.displayLevel = 44. \n", [] { return opt.Info_displayLevel == 44; }},
        {"-M=255", "Conv.mode = -1. \n", [] { return opt.Conv_mode == 0xFF; }},
        {"-FLX", "Fitting.level = 0 \n" + unrecognised('X'), [] { return opt.Fitting_level == 0; }},
        // Bounded ranges include both ends.
        {"-CENTERH=199", "CenterHeight = 199 \n", [] { return opt.CenterHeight == 199.0f && opt.CenterHeightGiven == 0xFF; }},
        {"-CENTERH=199.01", "-CENTERH: illegal value 199.01. \n", [] { return opt.CenterHeightGiven == 0; }},
        {"-CENTERH=x", "-CENTERH: syntax error. \n" + unrecognised('x'), [] { return opt.CenterHeightGiven == 0; }},
        {"-GRVDH=-100", "GrooveCenterDH = -100 \n", [] { return opt.GrooveCenterDH == -100.0f; }},
        {"-kMPTMP=19.95",
         "Err: mixkmodelportiontmp out of range 19.95 (-19-+19). \n-kMPTMP: illegal value 19.95. \n",
         [] { return opt.mixkmodelportiontmp == 1.0f; }},
        {"-LBCTRDHx", "-LBCTRDHx: syntax error. \n" + unrecognised('x'), [] { return opt.lowerbodycenterdhGiven == 0; }},
        {"-NECKDH x", unrecognised('x'), [] { return opt.HeadNeckDHGiven == 0; }},
        // Angles of the pose correction.
        {"-PCVAA=90", "PoseCorrectionVRMArmAngle = 90 \n",
         [] {
             return opt.PoseCorrectionVRMArmAngleSrc[0] == 90.0f && opt.PoseCorrectionVRMArmAngleSrc[1] == 90.0f &&
                    opt.PoseCorrectionVRMArmAngleTrg[0] == 90.0f && opt.PoseCorrectionVRMArmAngleTrg[1] == 90.0f;
         }},
        {"-PCVAA=90.5", "-PCVAA: value 90.5 out of range. (-90<x<+90) \n",
         [] { return opt.PoseCorrectionVRMArmAngleSrc[0] == 30.0f; }},
        {"-PCVAAS=-90", "PoseCorrectionVRMArmAngle(Src) = -90 \n",
         [] { return opt.PoseCorrectionVRMArmAngleSrc[1] == -90.0f && opt.PoseCorrectionVRMArmAngleTrg[0] == 30.0f; }},
        {"-PCPATZY=180 -PCPATZZ=180.5",
         "PoseCorrectionPMXAngleThumbZeroY = 180 \n-PCPATZZ: value 180.5 out of range. (-90<x<+180) \n",
         [] { return opt.PoseCorrectionPMXAngleThumbZeroY == 180.0f && opt.PoseCorrectionPMXAngleThumbZeroZ == 36.5f; }},
        {"-FLTZRX=-180", "ForceLeftThumbZeroAddRotX = -180 \n", [] { return opt.ForceLeftThumbZeroAddRotX == -180.0f; }},
        // Digit options and switches.
        {"-PC", "PoseCorrection = 1 \n", [] { return opt.PoseCorrection == 1; }},
        {"-FCAP", "FULLCAPTURE mode = -1 \n", [] { return opt.FULLCAPTURE_mode == 0xFF; }},
        {"-RMX",
         "RemixLeftArm = -1 \nRemixLeftHand = -1 \nRemixRightArm = -1 \nRemixRightHand = -1 \n",
         [] {
             return opt.RemixLeftArm == 0xFF && opt.RemixLeftHand == 0xFF && opt.RemixRightArm == 0xFF &&
                    opt.RemixRightHand == 0xFF;
         }},
        {"-RMXH2", "RemixLeftHand = 2 \nRemixRightHand = 2 \n", [] { return opt.RemixLeftArm == 0 && opt.RemixRightHand == 2; }},
        {"-ND0 -ND", "Displaying.dialogue = ON (Level 0). \nDisplaying.dialogue = OFF. \n", [] { return opt.Displaying_dialogue == 0xFF; }},
        {"-ND 1", "Displaying.dialogue = OFF. \n" + unrecognised('1'), [] { return opt.Displaying_dialogue == 0xFF; }},
        {"-NN0", "NeuralNet = OFF. \n", [] { return opt.NeuralNet == 0; }},
        {"-AI", "Keyframe.autoinsert = -1 \n", [] { return opt.Keyframe_autoinsert == 0xFF; }},
        {"-ATE 2", "ArmToElbow.autocorrect = ON \n" + unrecognised('2'), [] { return opt.ArmToElbow_autocorrect == 0xFF; }},
        {"-ATE=2", "ArmToElbow.autocorrect = 2 \n", [] { return opt.ArmToElbow_autocorrect == 2; }},
        {"-C", "VMDfile.checkmode = ON. \n", [] { return opt.Checkmode == 0xFF; }},
        {"-NS", "Twist-motionSeparation. = OFF \n", [] { return opt.Twist_motionSeparation == 0; }},
        {"-ULRH=", "UnlimitRightHand = ON \n", [] { return opt.UnlimitRightHand == 0xFF && opt.UnlimitLeftHand == 0; }},
        {"-R=", "VMDpose.learningmode = ON. \n" + unrecognised('='), [] { return opt.VMDpose_learningmode == 0xFF; }},
        {"-SORT", "Sort = ON (-1) \n", [] { return opt.Sort == 0xFF; }},
        {"-EC5", "", [] { return true; }},
        // Blank skipping: the value may stand on the next line, except after the mixing keywords.
        {"-TA=140\n-TA\n150", "TwistAngleStepAdmittance = 140 \nTwistAngleStepAdmittance = 150 \n",
         [] { return opt.TwistAngleStepAdmittance == 150.0f; }},
        {"-MXSP 0.5", "MixShoulderP = 1 \n" + unrecognised('0') + unrecognised('.') + unrecognised('5'),
         [] { return opt.MixShoulderP == 1.0f; }},
        {"-MXSP=0.5 -MXLBTC= 0.25", "MixShoulderP = 0.5 \nMixLowerBodyToCenter = 0.25 \n",
         [] { return opt.MixShoulderP == 0.5f && opt.MixLowerBodyToCenter == 0.25f; }},
        {"-TA=\x1A 5", "TwistAngleStepAdmittance = 5 \n", [] { return opt.TwistAngleStepAdmittance == 5.0f; }},
        // Frames.
        {"-F=-12 -T=+300", "  conv from Frame = -12. \n  conv to   Frame = 300. \n",
         [] { return opt.conv_from_Frame == -12 && opt.conv_to_Frame == 300; }},
        {"-S=5", "  Option -S[5]: could not be recognized. \n", [] { return opt.conv_to_Frame == 9999999; }},
        {"-RESETL=10,20,,30 40",
         "PoseEstimationReset(L) = 10 \nPoseEstimationReset(L) = 20 \nPoseEstimationReset(L) = 30 \n" + unrecognised('4') +
             unrecognised('0'),
         [] {
             return opt.PoseEstimationResetCountL == 3 && opt.PoseEstimationResetL[2] == 30 && opt.PoseEstimationResetCountR == 0;
         }},
        {"-RESET=7", "PoseEstimationReset(L/R) = 7 \n",
         [] { return opt.PoseEstimationResetL[0] == 7 && opt.PoseEstimationResetR[0] == 7; }},
        // Keywords in any case.
        {"-kmptmp=2 -pcpatzy=10", "mixkmodelportiontmp = 2 \nPoseCorrectionPMXAngleThumbZeroY = 10 \n",
         [] { return opt.mixkmodelportiontmp == 2.0f && opt.PoseCorrectionPMXAngleThumbZeroY == 10.0f; }},
        // Floats that are not finite are refused like values out of range.
        {"-TA=1e999", "-TA: illegal value inf. \n", [] { return opt.TwistAngleStepAdmittance == 140.0f; }},
        {"-CENTERH=1e999", "-CENTERH: illegal value inf. \n", [] { return opt.CenterHeightGiven == 0; }},
        {"-FNFIX=\"out put\"", " FixedOutputFileName = \"out put.vmd\" \n",
         [] { return std::strcmp(opt.FixedOutputFileName, "out put") == 0; }},
    };
    for (const optioncase& c : cases) {
        fresh();
        EXPECT_EQ(read(c.text), c.console) << c.text.c_str();
        EXPECT_TRUE(c.holds()) << c.text.c_str();
    }
}

TEST_F(SetupReader, DeadEndsReportThePrefixAndLeaveTheCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"-FLTX", "  Option -FLT[X]: could not be recognized. \n" + unrecognised('X')},
        {"-AEX", unrecognised('X')},  // stops at -AE, not at -A
        {"-CEX", "-CE: syntax error. \n" + unrecognised('X')},
        {"-kLx", "-kL: syntax error. \n" + unrecognised('x')},
        {"-IKX", "-IK[X]: syntax error. \n" + unrecognised('X')},
        {"-LBCX", "-LBCX: syntax error. \n" + unrecognised('X')},
        {"-RMZ", "Illegal option -RM. \n" + unrecognised('Z')},
        {"-namLX", "  Option -nam[L]: could not be recognized. \n" + unrecognised('L') + unrecognised('X')},
        {"-X", "  Option -[X]: could not be recognized. \n"},
        {"LA3", unrecognised('L') + unrecognised('A') + unrecognised('3')},
        {"-LA3RA2", "LeftArm mode = 3 \n" + unrecognised('R') + unrecognised('A') + unrecognised('2')},
        {"-LA3 -RA2", "LeftArm mode = 3 \nRightArm mode = 2 \n"},
        {"-K ", "  Option -K[ ]: could not be recognized. \n"},  // -K alone is the command line's
        {"-EHA=20 -EH=20", "ElbowHingeAngle = 20 \n" + std::string(unrecognised('=')) + unrecognised('2') + unrecognised('0')},
    };
    for (const auto& [text, console] : cases) {
        fresh();
        EXPECT_EQ(read(text), console) << text;
    }
}

// A file of bytes that start nothing (zero bytes: a file of the system's, or no text at all) gives a
// screenful of lines and one that counts the rest, from the option reader and the twist-axis reader
// alike.
TEST_F(SetupReader, AScreenfulOfErrorLinesAndACount) {
    const std::string zeros(100, '\0');
    std::string expected;
    for (int i = 0; i < 24; ++i)
        expected += std::string("Error reading setup file at ('") + '\0' + "') (00) at line 1. \n";
    expected += "  (76 more lines like these were not shown.) \n";
    EXPECT_EQ(read(zeros), expected);
    ConsoleCapture cap;
    ASSERT_EQ(foundation::tfopenmem(zeros.data(), zeros.size()), 0);
    (void)config::vmdsetupreadstream();
    EXPECT_EQ(cap.text().substr(0, expected.size()), expected);
}

TEST_F(SetupReader, FailuresThatEndTheFileKeepWhatWasSet) {
    const std::pair<std::string, std::string> cases[] = {
        {"-LA2 -TA=abc -RA2", "LeftArm mode = 2 \n-TA: first parameter (floating point) retriving error. \n"},
        {"-LA2 -AX -RA2", "LeftArm mode = 2 \n-A: first parameter (floating point) retriving error. \n"},
        {"-LA2 -AEHA=q -RA2", "LeftArm mode = 2 \n-AEH(A): first parameter (floating point) retriving error. \n"},
        {"-LA2 -CENTERH=-. -RA2", "LeftArm mode = 2 \n-CENTERH: parameter retriving error. \n"},
        {"-LA2 -F=99999999999 -RA2", "LeftArm mode = 2 \nInteger(long) too Large.\n-F: first parameter (long integer) retriving error. \n"},
        {"-LA2 -D=123456 -RA2", "LeftArm mode = 2 \nInteger too Large.\n-D: first parameter (integer) retriving error. \n"},
        {"-LA2 -nameC=\"\" -RA2", "LeftArm mode = 2 \nName of Center bone retriving error (len==0). \n"},
        {"-LA2 -FNFIX=\"\" -RA2", "LeftArm mode = 2 \nFixedOutputFileName retriving error (len==0). \n"},
    };
    for (const auto& [text, console] : cases) {
        fresh();
        EXPECT_EQ(read(text), console) << text;
        EXPECT_EQ(opt.LeftArm_mode, 2) << text;
        EXPECT_EQ(opt.RightArm_mode, 0) << text;  // not read
    }
}

TEST_F(SetupReader, CommentsByteOrderMarkAndLineNumbers) {
    // '#', '//' and '-/' open comments; a BOM is three stray characters on line 1.
    EXPECT_EQ(read("# -LA1\n// -LA2\r\n-/ -LA3\n-RA1 # -RH1\n"), "RightArm mode = 1 \n");
    EXPECT_EQ(opt.LeftArm_mode, 0);
    EXPECT_EQ(read("\xEF\xBB\xBF-LH2"), std::string("Error reading setup file at ('\xEF') (EF) at line 1. \n") +
                                            "Error reading setup file at ('\xBB') (BB) at line 1. \n" +
                                            "Error reading setup file at ('\xBF') (BF) at line 1. \n" + "LeftHand mode = 2 \n");
    EXPECT_EQ(read("\n\n? -LA1"), unrecognised('?', 3) + "LeftArm mode = 1 \n");
    EXPECT_EQ(read("-LA1\x1A"), "LeftArm mode = 1 \nError reading setup file at ('\x1A') (1A) at line 1. \n");
    // A comment is cut after 255 characters: the rest of the line is read as text.
    fresh();
    const std::string text = "#" + std::string(255, 'x') + "-LA2" + std::string(41, 'y') + "\n";
    const std::string out = read(text);
    EXPECT_EQ(opt.LeftArm_mode, 2);
    EXPECT_NE(out.find("LeftArm mode = 2 \n"), std::string::npos);
    EXPECT_EQ(out.find(unrecognised('x')), std::string::npos);
}

TEST_F(SetupReader, BoneNames) {
    using motion::channel;
    // Quoted names keep blanks and semicolons; 16 bytes are stored whole.
    EXPECT_EQ(read("-nameC=\"a b;c\""), "nameC=\"a b;c\" \n");
    EXPECT_STREQ(channel(motion::CenterBone).alias[0], "a b;c");
    read("-nameLA=abcdefghijklmnop");
    EXPECT_STREQ(channel(motion::LeftArm).alias[0], "abcdefghijklmnop");
    // 20 bytes: the first 16 are kept, the 17th is lost and the last three are read as text.
    EXPECT_EQ(read("-nameRA=ABCDEFGHIJKLMNOPQRST"),
              "nameRA=\"ABCDEFGHIJKLMNOP\" \n" + unrecognised('R') + unrecognised('S') + unrecognised('T'));
    // The '=' must follow at once.
    EXPECT_EQ(read("-nameGV =x"), "  Option -nameGV[ ]: could not be recognized. \n" + unrecognised('=') + unrecognised('x'));
    // -nameLHT and -nameLWT share one alias.
    read("-nameLHT=twistL -nameRWT=twistR");
    EXPECT_STREQ(channel(motion::LeftHandTwist).alias[0], "twistL");
    EXPECT_STREQ(channel(motion::RightHandTwist).alias[0], "twistR");
    // Only the 16 bytes and the NUL of the 32-byte alias change.
    std::memset(channel(motion::LeftWrist).alias[0], 'z', 31);
    read("-nameLW=ab");
    EXPECT_EQ(std::string(channel(motion::LeftWrist).alias[0], 5), std::string("ab\0zz", 5));
}

TEST_F(SetupReader, JapaneseIKNamesFollowTheFileEncoding) {
    using motion::channel;
    const std::string sjisname = SJ("左足ＩＫ");
    // UTF-8 file: the Japanese alias is stored in Shift-JIS, the English one as read.
    read("-nameLLKJ=\"左足ＩＫ\" -nameRLK=右足ＩＫ");
    EXPECT_EQ(std::string(channel(motion::LeftLegIK).alias[0]), sjisname);
    EXPECT_EQ(std::string(channel(motion::RightLegIK).alias[0]), std::string(SJ("右足ＩＫ")));
    EXPECT_STREQ(channel(motion::RightLegIK).alias[1], "右足ＩＫ");
    // Shift-JIS file: stored as read; a trail byte 0x22 or 0x5C stays inside the quoted name.
    fresh();
    const std::string withquote = "\x83\x22\x95\x5C";  // two double-byte characters whose trail bytes are '"' and '\'
    read("-nameLLKJ=\"" + withquote + "\" -nameLLKPE=parent", false);
    EXPECT_EQ(std::string(channel(motion::LeftLegIK).alias[0]), withquote);
    EXPECT_STREQ(channel(motion::LeftLegIKp).alias[1], "parent");
    // -nameLAKJ alone converts a valid UTF-8 text whatever the file's encoding; its siblings do not.
    fresh();
    read("-nameLAKJ=\"左腕ＩＫ\" -nameRAKJ=\"右腕ＩＫ\"", false);
    EXPECT_EQ(std::string(channel(motion::LeftArmIK).alias[0]), std::string(SJ("左腕ＩＫ")));
    EXPECT_EQ(std::string(channel(motion::RightArmIK).alias[0]), "右腕ＩＫ");
    // A Shift-JIS text is not valid UTF-8: -nameLAKJ stores it as read.
    read("-nameLAKJ=\"" + withquote + "\"", false);
    EXPECT_EQ(std::string(channel(motion::LeftArmIK).alias[0]), withquote);
    // The stem echoes the Japanese alias only on a Japanese Shift-JIS console.
    fresh();
    foundation::run.jpui = foundation::run.sjiscon = -1;
    EXPECT_EQ(read("-nameLAK=\"左腕ＩＫ\""), "nameLAK=\"" + std::string(SJ("左腕ＩＫ")) + "\" \n");
    foundation::run.sjiscon = 0;
    EXPECT_EQ(read("-nameLAK=\"arm\""), "nameLAK=\"arm\" \n");
}

TEST_F(SetupReader, ResetListsHoldSixtyThreeFrames) {
    std::string text = "-RESETL=";
    for (int i = 1; i <= 64; ++i) text += std::to_string(i) + ",";
    const std::string out = read(text);
    EXPECT_EQ(opt.PoseEstimationResetCountL, 63);
    EXPECT_EQ(opt.PoseEstimationResetL[62], 63);
    EXPECT_EQ(opt.PoseEstimationResetL[63], -1);
    EXPECT_NE(out.find("Too many -RESETL frame assignments (63>63). \n"), std::string::npos);
    // A full left list refuses -RESET frames for both lists.
    read("-RESETR=1,2,3,4,5,6,7,8,9,10");
    EXPECT_EQ(read("-RESET=99"), "Too many -RESET frame assignments (63,10)>63. \n");
    EXPECT_EQ(opt.PoseEstimationResetCountR, 10);
}

TEST_F(SetupReader, LaterSourcesOverrideAndFrameListsGrow) {
    read("-TA=100 -RESETL=5");
    read("-TA=120 -RESETL=6");
    // The command line stores through the same step.
    const config::optiondesc* ta = config::findoption("ta", config::optsource::cmdline);
    ASSERT_NE(ta, nullptr);
    config::optionvalue v;
    v.present = true;
    v.number = 130.0;
    {
        ConsoleCapture cap;
        EXPECT_EQ(config::storeoption(*ta, config::optsource::cmdline, v), config::storeresult::stored);
        EXPECT_EQ(cap.text(), "TwistAngleStepAdmittance = 130 \n");
    }
    config::appendresetframe(*config::findoption("RESETL", config::optsource::cmdline), 7);
    EXPECT_EQ(opt.TwistAngleStepAdmittance, 130.0f);
    EXPECT_EQ(opt.PoseEstimationResetCountL, 3);
    EXPECT_EQ(opt.PoseEstimationResetL[0], 5);
    EXPECT_EQ(opt.PoseEstimationResetL[2], 7);
}

TEST_F(SetupReader, CommandLineColumnsDiffer) {
    using config::optsource;
    const auto store = [](const char* kw, optsource src, double number, bool present = true) {
        const config::optiondesc* d = config::findoption(kw, src);
        EXPECT_NE(d, nullptr) << kw;
        if (d == nullptr) return std::string("<unknown>");
        config::optionvalue v;
        v.present = present;
        v.number = number;
        v.integer = static_cast<std::int64_t>(number);
        ConsoleCapture cap;
        config::storeoption(*d, src, v);
        return cap.text();
    };
    EXPECT_EQ(store("C", optsource::cmdline, 0), "VMDfile.checkmode = ON. \n");
    EXPECT_EQ(opt.Checkmode, 1);
    EXPECT_EQ(store("A", optsource::cmdline, 2), "Accuracy = 2 \n");
    EXPECT_EQ(store("A", optsource::file, 2), "Accuracy = 2 (deg) \n");
    EXPECT_EQ(store("GRVDH", optsource::cmdline, 150), "GrooveCenterDH = 150 \n");
    EXPECT_EQ(store("GRVDH", optsource::file, 150), "-GRVDH: illegal value 150. \n");
    EXPECT_EQ(store("IKFZL", optsource::cmdline, -3), "IKForceZeroLeg = 0 \n");
    EXPECT_EQ(store("AI", optsource::cmdline, 0, false), "Keyframe.autoinsert = ON \n");
    EXPECT_EQ(store("UL", optsource::cmdline, 0), "UnLimit (All) = ON \n");
    EXPECT_EQ(store("LBCTRDH", optsource::cmdline, 100),
              "Err: lowerbodycenterdh out of range 100 (-99-+99). \n-LBCTRDH: illegal value 100. \n");
    // The angle options keep their own ranges on the command line too (their defaults lie outside [-10, 10]).
    EXPECT_EQ(store("PCPATZY", optsource::cmdline, 55.6), "PoseCorrectionPMXAngleThumbZeroY = 55.6 \n");
    EXPECT_EQ(store("PCVAAT", optsource::cmdline, 91), "-PCVAAT: illegal value 91. \n");
    // Command-line names: an empty text is stored; an IK stem converts the whole text before the cut.
    const auto storename = [](const char* kw, const char* text) {
        config::optionvalue v;
        v.present = true;
        v.text = text;
        ConsoleCapture cap;
        config::storeoption(*config::findoption(kw, optsource::cmdline), optsource::cmdline, v);
        return cap.text();
    };
    EXPECT_EQ(storename("nameC", ""), "nameC=\"\" \n");
    EXPECT_EQ(storename("nameLHT", "tw"), "nameLWT=\"tw\" \n");
    // 24 bytes of UTF-8, 16 of Shift-JIS; the 16-byte cut of the text as given drops the lead byte it
    // leaves dangling.
    const char* longname = "左足ＩＫ親ボーン";
    EXPECT_EQ(storename("nameLLKP", longname), "nameLLKP=\"" + std::string(longname, 15) + "\" \n");
    EXPECT_EQ(std::string(motion::channel(motion::LeftLegIKp).alias[0]), std::string(SJ("左足ＩＫ親ボーン")));
    storename("nameRLKPJ", longname);  // the Japanese keyword stores the text as given
    EXPECT_EQ(std::string(motion::channel(motion::RightLegIKp).alias[0]), std::string(longname, 15));
    // Keywords of one source only.
    EXPECT_EQ(config::findoption("Y", optsource::file), nullptr);
    EXPECT_EQ(config::findoption("RMXA", optsource::cmdline), nullptr);
    EXPECT_NE(config::findoption("EH", optsource::cmdline), nullptr);
    EXPECT_EQ(config::findoption("EH", optsource::file), nullptr);
}

TEST_F(SetupReader, FilesByPathTellUtf8FromShiftJis) {
    testsupport::TempDir dir;
    {
        ConsoleCapture cap;
        EXPECT_EQ(config::readsetupfileA(dir.file("absent.ini").c_str()), -1);
        EXPECT_EQ(cap.text(), "");
    }
    // An empty file counts as UTF-8 and sets nothing.
    {
        ConsoleCapture cap;
        EXPECT_EQ(config::readsetupfileA(dir.write("empty.ini", "").c_str()), 0);
        EXPECT_EQ(cap.text(), " -- (UTF-8 setup reading ...) \n");
    }
    // A Shift-JIS file stores its Japanese IK name as read; a UTF-8 file converts it.
    const std::string sjis = SJ("左腕ＩＫ");
    {
        ConsoleCapture cap;
        EXPECT_EQ(config::readsetupfileA(dir.write("sjis.ini", "-nameRAKJ=" + sjis + "\r\n-LA2\r\n").c_str()), 0);
        EXPECT_EQ(cap.text().rfind(" -- (SJIS setup reading ...) \n", 0), 0u);
        EXPECT_EQ(std::string(motion::channel(motion::RightArmIK).alias[0]), sjis);
        EXPECT_EQ(opt.LeftArm_mode, 2);
    }
    std::memset(motion::channel(motion::RightArmIK).alias[0], 0, 32);
    const std::string upath = dir.write("utf8.ini", "-nameRAKJ=左腕ＩＫ -TR=4");
    const std::u16string wpath(upath.begin(), upath.end());  // an ASCII temporary path
    EXPECT_EQ(config::readsetupfileW(wpath.c_str()), 0);
    EXPECT_EQ(std::string(motion::channel(motion::RightArmIK).alias[0]), sjis);
    EXPECT_EQ(opt.TwistAngleRatioAdmittance, 4.0f);
}

}  // namespace

namespace {

TEST(OptionDefaults, EditionsDifferOnlyInPoseCorrectionAndModes) {
    using foundation::Edition;
    for (Edition e : {Edition::Professional, Edition::Standard}) {
        testsupport::resetallstate();
        opt.PoseEstimationResetCountL = 5;
        opt.CenterHeightGiven = 0xFF;
        opt.AllKGiven = 0xFF;
        config::setdefaults(e);
        const std::uint8_t mode = e == Edition::Professional ? 0 : 2;
        EXPECT_EQ(opt.LeftArm_mode, mode);
        EXPECT_EQ(opt.RightWrist_mode, mode);
        EXPECT_EQ(opt.PoseEstimationResetCountL, 0);
        EXPECT_EQ(opt.PoseEstimationResetL[0], -1);
        EXPECT_EQ(opt.PoseEstimationResetR[63], -1);
        EXPECT_EQ(opt.CenterHeightGiven, 0);
        EXPECT_EQ(opt.AllKGiven, 0);
        EXPECT_EQ(opt.Twist_motionSeparation, 0xFF);
        EXPECT_EQ(opt.conv_to_Frame, 9999999);
        EXPECT_EQ(opt.lowerbodycenterdz, -0.512f);
    }
    testsupport::resetallstate();
}

}  // namespace
