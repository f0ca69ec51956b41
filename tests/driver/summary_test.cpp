// What the run tells at its end: the dialog rule, the error text, the totals and the summary box.
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "driver/summary.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/host.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <string>

namespace {

using driver::drv;
using foundation::opt;
using foundation::run;

class Summary : public testsupport::CleanState {
protected:
    void SetUp() override {
        CleanState::SetUp();
        run.conoutcp = 932;
    }
    struct Outcome {
        int result;
        std::string console;
        std::vector<platform::shownbox> boxes;
    };
    static Outcome finish() {
        testsupport::ConsoleCapture cap;
        Outcome o;
        o.result = driver::finaldialog();
        o.console = cap.utf8();
        o.boxes = platform::takeshownboxes();
        return o;
    }
    static void japanese() {
        run.jpui = -1;
        run.sjiscon = -1;
    }
    // The last file's name, as the boxes name it (narrow and wide).
    static void lastfile(const char* narrow, const char16_t* wide) {
        driver::copynarrow(drv.last.dispname, foundation::kMaxPath, narrow);
        driver::copywide(drv.last.dispnameW, foundation::kMaxPath, wide);
    }
};

TEST_F(Summary, DialogLevels) {
    struct Case {
        int level;
        bool allowed;
    } cases[] = {{0, true}, {1, true}, {2, false}, {9, false}, {255, false}};
    for (const Case& c : cases) {
        opt.Displaying_dialogue = static_cast<std::uint8_t>(c.level);
        EXPECT_EQ(driver::dialogallowed(), c.allowed) << c.level;
    }
}

TEST_F(Summary, ErrorCodesAndTheirTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {{-1, "Error code -1. \n: cannot open file. \n"}, {2, "Error code 2. \n: file format. \n"},
                 {3, "Error code 3. \n: file end before closing. \n"}, {1, "Error code 1. \n"},
                 {4, "Error code 4. \n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        drv.totals.runresult = c.code;
        const Outcome o = finish();
        EXPECT_EQ(o.result, c.code);
        EXPECT_EQ(o.console.rfind(c.text, 0), 0u) << o.console;
        EXPECT_NE(o.console.find(" No file was output. \n"), std::string::npos);
        ASSERT_EQ(o.boxes.size(), 1u);
    }
    drv.totals.runresult = 16;
    const Outcome o = finish();
    EXPECT_EQ(o.result, 16);
    EXPECT_EQ(o.console, "Error code 16. \n: twist bone data already exist. \n");
    EXPECT_TRUE(o.boxes.empty());
}

TEST_F(Summary, TotalsAndConversionBox) {
    run.nconverted = 2;
    Outcome o = finish();
    EXPECT_EQ(o.console, " Total 2 files converted. \n\n");
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].caption, "Tandelio");
    EXPECT_EQ(o.boxes[0].flags, driver::kBoxInformation);
    EXPECT_EQ(o.boxes[0].text, "  Auto key-frame insertion is OFF. \r\n\r\n   2 files were converted. \r\n");

    run.nconverted = 1;
    lastfile("dance.vmd", u"dance.vmd");
    o = finish();
    EXPECT_EQ(o.console, " 1 file converted. \n\n");
    EXPECT_EQ(o.boxes.at(0).text.rfind("Converting dance.vmd \r\n \r\n", 0), 0u) << o.boxes[0].text;

    japanese();
    run.nconverted = 2;
    o = finish();
    EXPECT_EQ(o.console, " 合計 2 個のファイルが変換されました. \n\n");
    // The Japanese box has no key-frame line when nothing was to be separated.
    opt.Conv_mode = 0;
    o = finish();
    EXPECT_EQ(o.boxes.at(0).text, "   2 つのファイルを変換しました. \r\n");
}

TEST_F(Summary, NoTotalsAndNoBoxAboveDialogLevelOne) {
    for (int level : {2, 9, 255}) {
        opt.Displaying_dialogue = static_cast<std::uint8_t>(level);
        run.nconverted = 1;
        const Outcome o = finish();
        EXPECT_EQ(o.console, "");
        EXPECT_TRUE(o.boxes.empty());
    }
    opt.Displaying_dialogue = 1;
    EXPECT_EQ(finish().boxes.size(), 1u);
}

TEST_F(Summary, LearningAndSortBoxes) {
    opt.VMDpose_learningmode = 0xFF;
    lastfile("dance.vmd", u"dance.vmd");
    Outcome o = finish();
    EXPECT_NE(o.console.find(" Learned left arm, left hand, right arm, and right hand twisting axes. \n"),
              std::string::npos);
    EXPECT_EQ(o.boxes.at(0).text,
              " Model: \r\n dance.vmd \r\n \r\n Learned, \r\n Left arm twist, \r\n Left hand twist, \r\n"
              " Right arm twist, \r\n Right hand twist, \r\n bone angles. ");
    drv.totals.runresult = 4;
    o = finish();
    EXPECT_NE(o.console.find(" Failed in learning left/right twisting axes. \n"), std::string::npos);
    EXPECT_NE(o.boxes.at(0).text.find(" *** Failed learning, \r\n"), std::string::npos);

    opt.VMDpose_learningmode = 0;
    opt.Sort = 0xFF;
    drv.totals.runresult = 0;
    drv.totals.nsorted = 2;
    o = finish();
    EXPECT_EQ(o.boxes.at(0).text, " 2 VMD files were sorted \r\n in the frame-time order. \r\n");
    drv.totals.nsorted = 1;
    o = finish();
    EXPECT_EQ(o.boxes.at(0).text, " File: \r\n dance.vmd \r\n was converted \r\n in the frame-time order. \r\n");
}

TEST_F(Summary, StandardEdition) {
    run.edition = foundation::Edition::Standard;
    Outcome o = finish();
    EXPECT_EQ(o.console, " Learned left arm, left elbow, right arm, and right elbow bone angles. \n");
    EXPECT_EQ(o.boxes.at(0).caption, "VMD motion converter");
    opt.Sort = 0xFF;
    drv.totals.nsorted = 3;
    o = finish();
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(o.boxes.at(0).text, " 3 VMD files were sorted \r\n in the frame-time order. \r\n");
}

TEST_F(Summary, TheWideBoxWhenOnlyTheNarrowPathFailed) {
    run.nconverted = 2;
    drv.arg.narrowfail = 0xFF;
    EXPECT_EQ(finish().boxes.at(0).text, "  Auto key-frame insertion is OFF. \r\n\r\n   2 files were converted. \r\n");
    // A file name only the wide text holds shows in the wide box.
    drv.totals.runresult = 0;
    opt.Sort = 0xFF;
    drv.totals.nsorted = 1;
    lastfile("?.vmd", u"\u00e9.vmd");
    EXPECT_NE(finish().boxes.at(0).text.find("\xC3\xA9.vmd"), std::string::npos);
    drv.arg.widefail = 0xFF;
    EXPECT_NE(finish().boxes.at(0).text.find("?.vmd"), std::string::npos);
}

TEST_F(Summary, TurnNoticeAfterAConvertedFile) {
    run.unsureframes.count = 1;
    std::snprintf(run.unsureframes.console[0], 128, "LeftArm frame 12");
    std::snprintf(run.unsureframes.dialog[0], 128, "LeftArm frame 12");
    driver::copynarrow(drv.last.dispname, foundation::kMaxPath, "dance.vmd");
    {
        testsupport::ConsoleCapture cap;
        driver::warn360();  // neither retried nor check mode: nothing
        EXPECT_EQ(cap.text(), "");
    }
    opt.Checkmode = 1;
    {
        testsupport::ConsoleCapture cap;
        driver::warn360();
        EXPECT_EQ(cap.text(),
                  " dance.vmd \n The converted VMD may have motion \n rotating hand(s) by 360 degrees. \n"
                  "  LeftArm frame 12 \n Please confirm and adjust it manually. \n\n");
    }
    const auto boxes = platform::takeshownboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, driver::kBoxWarning);
    EXPECT_NE(boxes[0].text.find("  LeftArm frame 12 \r\n"), std::string::npos);
    opt.Displaying_dialogue = 2;
    testsupport::ConsoleCapture cap;
    driver::warn360();
    EXPECT_EQ(cap.text(), "");
    EXPECT_TRUE(platform::takeshownboxes().empty());
}

}  // namespace

namespace {

TEST_F(Summary, AReportLineGoesToTheConsoleAndIntoTheBoxInTheLanguageOfTheRun) {
    for (const bool ja : {false, true}) {
        SCOPED_TRACE(ja ? "Japanese" : "English");
        run.jpui = ja ? -1 : 0;
        run.sjiscon = ja ? -1 : 0;
        driver::msgbox box;
        testsupport::ConsoleCapture cap;
        driver::reportline(box, "Mixed bones ", SJ("ボーンを統合しました "));
        driver::reportline(box, "3 files ", SJ("3 個のファイル "));
        const std::string line1 = ja ? "ボーンを統合しました " : "Mixed bones ";
        const std::string line2 = ja ? "3 個のファイル " : "3 files ";
        EXPECT_EQ(cap.utf8(), line1 + "\n" + line2 + "\n");
        EXPECT_EQ(platform::utf16_to_utf8(box.wide), line1 + "\r\n" + line2 + "\r\n");
        EXPECT_EQ(platform::sjis_to_utf8(box.narrow), line1 + "\r\n" + line2 + "\r\n");
    }
}

}  // namespace
