// The open-file dialog: what it is opened with, what it returns, and the lines of a cancel or failure.
#include "foundation/filedialog.h"

#include "platform/dialog.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using platform::openfilerequest;

class FileDialog : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
    std::string folder() const { return dir.path().string() + "/"; }
};

TEST_F(FileDialog, MotionKindOpensInTheProgramFolderAndCompletesTheExtension) {
    const std::string motion = dir.write("dance.vmd", "x");
    platform::scriptdialoganswer("dance");  // typed without its extension
    char16_t out[260] = {};
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(foundation::openfiledlgW(out, foundation::kDialogMotion, platform::utf8_to_utf16(folder()).c_str()), 0);
    EXPECT_EQ(platform::utf16_to_utf8(out), motion);
    EXPECT_EQ(cap.text(), "");

    const auto shown = platform::takeshowndialogs();
    ASSERT_EQ(shown.size(), 1u);
    const openfilerequest& r = shown[0];
    EXPECT_EQ(r.title, "Open MMD Motion File");
    EXPECT_EQ(r.defext, "vmd");
    EXPECT_EQ(r.initialdir, dir.path().string());  // the trailing separator removed
    EXPECT_EQ(r.initialname, "");
    EXPECT_EQ(r.filterindex, 0);
    EXPECT_EQ(r.flags, 0x1800u);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0], (std::pair<std::string, std::string>{"MMD Motion File  (*.vmd)", "*.VMD"}));
    EXPECT_EQ(r.filters[1], (std::pair<std::string, std::string>{"All Files  (*.*)", "*.*"}));
}

TEST_F(FileDialog, KindsGiveTheirTitlesFiltersAndInitialFilter) {
    const struct {
        int kind;
        const char* initial;
        const char* title;
        const char* defext;
        std::size_t nfilters;
        int filterindex;
    } cases[] = {
        {0, "", "Open File", "txt", 1, 0},          {1, "", "Open Image File", "bmp", 8, 0},
        {2, "", "Open Script File", "txt", 4, 0},   {3, "", "Open Source File", "", 11, 0},
        {4, "C:\\m\\x.VmD", "Open MMD Motion File", "vmd", 2, 1},
        {4, "C:\\m.vmd\\x", "Open MMD Motion File", "vmd", 2, 0},  // a dot in a folder is no extension
        {5, "", "Open Image File", "bmp", 2, 0},    {6, "", "Open Script File", "txt", 2, 0},
    };
    for (const auto& c : cases) {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(foundation::openfiledlgA(nullptr, c.kind, c.initial), -1);  // nothing scripted: a cancel
        const auto shown = platform::takeshowndialogs();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, c.title) << c.kind;
        EXPECT_EQ(shown[0].defext, c.defext) << c.kind;
        EXPECT_EQ(shown[0].filters.size(), c.nfilters) << c.kind;
        EXPECT_EQ(shown[0].filters.back().first, "All Files  (*.*)");
        EXPECT_EQ(shown[0].filterindex, c.filterindex) << c.initial;
    }
}

TEST_F(FileDialog, InitialPathSplitsIntoFolderAndName) {
    const struct {
        const char* initial;
        const char* dir;
        const char* name;
    } cases[] = {{"C:\\", "C:\\", ""}, {"C:\\motions\\a.vmd", "C:\\motions", "a.vmd"}, {"a.vmd", "", "a.vmd"}};
    for (const auto& c : cases) {
        testsupport::ConsoleCapture cap;
        foundation::openfiledlgW(nullptr, 4, platform::utf8_to_utf16(c.initial).c_str());
        const auto shown = platform::takeshowndialogs();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].initialdir, c.dir) << c.initial;
        EXPECT_EQ(shown[0].initialname, c.name) << c.initial;
    }
}

TEST_F(FileDialog, MissingFilesAreAskedAgainAndTheNarrowPathIsShiftJis) {
    std::filesystem::create_directory(testsupport::u8path(dir.file("モーション")));
    const std::string motion = dir.write("モーション/踊り.vmd", "x");
    platform::scriptdialoganswer("none.vmd");
    platform::scriptdialoganswer("モーション");        // a folder is no file
    platform::scriptdialoganswer("モーション/踊り");
    char out[260] = {};
    ASSERT_EQ(foundation::openfiledlgA(out, 4, platform::utf8_to_sjis(folder()).c_str()), 0);
    EXPECT_EQ(std::string(out), platform::utf8_to_sjis(motion));
}

TEST_F(FileDialog, CancelAndFailuresPrintTheirLines) {
    const struct {
        bool fail;
        unsigned code;
        const char* text;
    } cases[] = {
        {false, 0, "\nCanceled File-Open Dialog Box. (stat=0000).\n"},
        {true, 0x3003, "\nFailed Opening File-Open Dialog Box: 0000 (stat=3003).\nFNERR_BUFFERTOOSMALL.\n"},
        {true, 0xFFFF, "\nFailed Opening File-Open Dialog Box: 0000 (stat=FFFF).\nCDERR_DIALOGFAILURE.\n"},
        {true, 0x1234, "\nFailed Opening File-Open Dialog Box: 0000 (stat=1234).\n"},
    };
    for (const auto& c : cases) {
        if (c.fail) platform::scriptdialogfailure(c.code);
        testsupport::ConsoleCapture cap;
        char16_t out[260] = u"untouched";
        EXPECT_EQ(foundation::openfiledlgW(out, 4, u""), -1);
        EXPECT_EQ(cap.text(), c.text);
        EXPECT_EQ(std::u16string(out), u"untouched");
    }
}

TEST_F(FileDialog, APathLongerThanTheBufferIsRefused) {
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 6; ++i) deep /= std::string(40, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string motion = (deep / "m.vmd").string();
    { std::ofstream(motion) << "x"; }
    platform::scriptdialoganswer(motion);
    testsupport::ConsoleCapture cap;
    char out[260] = {};
    EXPECT_EQ(foundation::openfiledlgA(out, 4, ""), -1);
    EXPECT_EQ(cap.text(), "\nFailed Opening File-Open Dialog Box: 0000 (stat=3003).\nFNERR_BUFFERTOOSMALL.\n");
}

}  // namespace
