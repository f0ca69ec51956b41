// Start-up: language and console flags, banner, usage text, argument lists, defaults.
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/startup.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using driver::drv;
using foundation::opt;
using foundation::run;

class Startup : public testsupport::CleanState {
protected:
    void TearDown() override {
        testsupport::unsetenv(platform::kLangIdEnv);
        testsupport::unsetenv(platform::kConsoleCpEnv);
        CleanState::TearDown();
    }
    static void system(const char* langid, const char* cp) {
        testsupport::setenv(platform::kLangIdEnv, langid);
        testsupport::setenv(platform::kConsoleCpEnv, cp);
        driver::getconsolelang();
    }
    static std::string banner() {
        testsupport::ConsoleCapture cap;
        driver::printbanner();
        return cap.utf8();
    }
};

TEST_F(Startup, LanguageFlagsFromUserLanguageAndConsoleCodePage) {
    struct Case {
        const char* lang;
        const char* cp;
        int jpui, sjiscon, utf8con;
        const char* tail;
    } cases[] = {
        {"1041", "932", -1, -1, 0, "(日本語環境) \n"},
        {"1041", "65001", -1, 0, -1, "(UTF-8日本語環境) \n"},
        {"1041", "437", -1, 0, 0, "(English mode) \n"},
        {"1033", "932", 0, 0, 0, "(English mode) \n"},
        {"1033", "65001", 0, 0, 0, "(English mode) \n"},
        {"1033", "437", 0, 0, 0, "(English mode) \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + "/" + c.cp);
        run.reset();
        system(c.lang, c.cp);
        EXPECT_EQ(run.jpui, c.jpui);
        EXPECT_EQ(run.sjiscon, c.sjiscon);
        EXPECT_EQ(run.utf8con, c.utf8con);
        EXPECT_EQ(run.conoutcp, std::atoi(c.cp));
        // A 65001 console takes the bytes as they are (UTF-8); a 932 console shows Shift-JIS.
        std::string b;
        {
            testsupport::ConsoleCapture cap;
            driver::printbanner();
            b = run.conoutcp == 65001 ? cap.text() : cap.utf8();
        }
        EXPECT_EQ(b.substr(b.size() - std::string(c.tail).size()), c.tail);
    }
}

TEST_F(Startup, BannerOfEachEdition) {
    system("1033", "932");
    std::string b = banner();
    EXPECT_EQ(b.rfind("Tandelio  V1.21f4  ", 0), 0u);
    EXPECT_NE(b.find(" \n for full-capture motion (professional) \n on "), std::string::npos);
    run.edition = foundation::Edition::Standard;
    b = banner();
    EXPECT_EQ(b.rfind("Corvisk V1.21f4  ", 0), 0u);
    EXPECT_EQ(b.find("professional"), std::string::npos);
    EXPECT_NE(b.find(" \n on "), std::string::npos);
}

// The usage names the program that runs and shows each edition's current modes.
TEST_F(Startup, UsageShowsTheProgramAndTheCurrentModesOfEachEdition) {
    driver::setdefaults();
    std::string u;
    {
        testsupport::ConsoleCapture cap;
        driver::printusage();
        u = cap.text();
    }
    EXPECT_EQ(u.rfind("\nUsage \n   Tandelio [Options] <vmdFileName> (<vmdFileName> ...) \n", 0), 0u);
    EXPECT_NE(u.find("   -LAxx   Left-arm    conversion mode (default 0) \n"), std::string::npos);
    EXPECT_NE(u.find("             mode:0= no-cnv, 1= mix-only, 2= k-ratio sep, 3= 100% sep. \n"), std::string::npos);
    EXPECT_NE(u.find("   -EAxx   error admittance of pose angle  (default 1.5) \n"), std::string::npos);
    EXPECT_NE(u.find("   -FLxx   fitting level  (default 3) \n"), std::string::npos);
    opt.reset();
    run.edition = foundation::Edition::Standard;
    driver::setdefaults();
    testsupport::ConsoleCapture cap;
    driver::printusage();
    EXPECT_EQ(cap.text().rfind("\nUsage \n   Corvisk [Options] <vmdFileName> (<vmdFileName> ...) \n", 0), 0u);
    EXPECT_NE(cap.text().find("   -RHxx   Right-hand  conversion mode (default 2) \n"), std::string::npos);
}

TEST_F(Startup, DefaultsOfTheDriver) {
    opt.Conv_mode = 3;
    opt.PoseEstimationResetCountL = 5;
    driver::setdefaults();
    EXPECT_EQ(opt.Conv_mode, 15);
    EXPECT_EQ(opt.Fitting_level, 3);
    EXPECT_EQ(opt.Twist_motionSeparation, 0xFF);
    EXPECT_EQ(opt.conv_to_Frame, 9999999);
    EXPECT_EQ(opt.PoseEstimationResetCountL, 0);
    EXPECT_EQ(opt.PoseEstimationResetR[63], -1);
    EXPECT_FLOAT_EQ(opt.WaistCenterDZ, 0.263f);
}

TEST_F(Startup, ArgumentListsKeepAtMost511Entries) {
    std::vector<std::string> args = {"/opt/vmd/Tandelio"};
    for (int i = 1; i < 600; ++i) args.push_back("f" + std::to_string(i) + ".vmd");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testsupport::ConsoleCapture cap;
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cap.text(), "Too many command line parameters.\n");
    EXPECT_EQ(foundation::arglistA.count, 511);
    EXPECT_EQ(foundation::arglistW.count, 511);
    EXPECT_STREQ(foundation::arglistA.argv[510], "f510.vmd");
    EXPECT_STREQ(drv.start.programdir, "/opt/vmd/");
    EXPECT_EQ(driver::widestring(drv.start.programdirW), u"/opt/vmd/");
}

TEST_F(Startup, NarrowArgumentsAreShiftJisAndWideOnesUtf16) {
    std::vector<std::string> args = {"Tandelio", "\xE8\x85\x95.vmd", "\xF0\x9F\x98\x80.vmd"};  // 腕.vmd, an emoji
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    driver::makearglists(3, argv.data());
    EXPECT_STREQ(foundation::arglistA.argv[1], "\x98\x72.vmd");
    // No Shift-JIS code: the narrow path cannot open it ('?' for the character, or for each half of it).
    const std::string noname = foundation::arglistA.argv[2];
    EXPECT_EQ(noname.find_first_not_of('?'), noname.find(".vmd"));
    EXPECT_EQ(noname.rfind("?.vmd"), noname.size() - 5);
    EXPECT_EQ(driver::widestring(foundation::arglistW.argv[2]), u"\U0001F600.vmd");
    // A program path without a folder: the program's real folder.
    const std::string dir = drv.start.programdir;
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(dir.back() == '/' || dir.back() == '\\') << dir;
    // A folder whose Shift-JIS name ends in a trail byte 0x5C (a backslash) is kept whole.
    std::string prog = "/opt/\xE8\xA1\xA8/Tandelio";  // 表
    char* one[] = {prog.data()};
    driver::makearglists(1, one);
    EXPECT_STREQ(drv.start.programdir, "/opt/\x95\x5C/");
    EXPECT_EQ(driver::widestring(drv.start.programdirW), u"/opt/\u8868/");
}

TEST_F(Startup, EmptyArgumentsLeaveBothListsAligned) {
    // Entry i of the two lists must name the same file: the wide one is the fall-back path of the narrow one.
    std::vector<std::string> args = {"Tandelio", "", "\"\"", "a.vmd", "\"", "\xE8\x85\x95.vmd", "\"b.vmd\""};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(foundation::arglistA.count, 4);
    ASSERT_EQ(foundation::arglistW.count, 4);
    EXPECT_STREQ(foundation::arglistA.argv[1], "a.vmd");
    EXPECT_EQ(driver::widestring(foundation::arglistW.argv[1]), u"a.vmd");
    EXPECT_STREQ(foundation::arglistA.argv[2], "\x98\x72.vmd");
    EXPECT_EQ(driver::widestring(foundation::arglistW.argv[2]), u"\u8155.vmd");
    EXPECT_STREQ(foundation::arglistA.argv[3], "b.vmd");
    EXPECT_EQ(driver::widestring(foundation::arglistW.argv[3]), u"b.vmd");
}

}  // namespace

namespace {

// Many long paths fill the lists' pools: an argument either list cannot hold whole is left out of both,
// so that entry i names one argument in both, and the arguments left out are counted.
TEST_F(Startup, ArgumentsTheListsCannotHoldAreLeftOutOfBothAndCounted) {
    std::vector<std::string> args = {"/opt/vmd/Tandelio"};
    for (int i = 0; i < 400; ++i) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%03d.vmd", i);
        // Half of them hold a kanji: two bytes in the narrow list, one unit in the wide one.
        args.push_back("/takes/" + std::string(i % 2 == 0 ? "\xE8\x85\x95" : "a") + std::string(190, 'x') + tail);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    const int n = foundation::arglistA.count;
    ASSERT_EQ(foundation::arglistW.count, n);
    EXPECT_LT(n, 401);
    EXPECT_EQ(drv.start.argsleftout, 401 - n);
    const std::vector<std::string> narrow = platform::narrowargv();
    for (int i = 1; i < n; ++i) {
        // Every entry is an argument whole, the same one in both lists, in the order given.
        const std::string w = platform::utf16_to_utf8(driver::widestring(foundation::arglistW.argv[i], 4096));
        EXPECT_EQ(w, args[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(std::string(foundation::arglistA.argv[i]), narrow[static_cast<std::size_t>(i)]) << i;
    }
}

}  // namespace
