// Output names: the candidates beside the input, the first free number, the fixed name of -FNFIX.
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/inputsteps.h"
#include "driver/outnames.h"
#include "motion/distribute.h"
#include "support/vmdbuilder.h"
#include "foundation/vmdoptions.h"
#include "support/support.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using driver::drv;

class OutputNames : public testsupport::CleanState {
protected:
    void setinput(const std::string& path) {
        driver::copynarrow(drv.arg.inpath, foundation::kMaxPath, path.c_str());
        std::u16string w(path.begin(), path.end());
        driver::copywide(drv.arg.inpathW, foundation::kMaxPath, w);
        testsupport::ConsoleCapture cap;
        driver::makeoutnames();
    }
};

TEST_F(OutputNames, CandidatesAreTheInputWithoutItsExtension) {
    struct Case {
        const char* in;
        const char* ret;
        const char* sort;
    } cases[] = {
        {"/m/dance.vmd", "/m/dance-ret.vmd", "/m/dance-sort.vmd"},
        {"/m/my.dance.vmd", "/m/my.dance-ret.vmd", "/m/my.dance-sort.vmd"},
        {"/m/noext", "/m/noext-ret.vmd", "/m/noext-sort.vmd"},
        {"/m.d/noext", "/m.d/noext-ret.vmd", "/m.d/noext-sort.vmd"},  // only a dot in the name counts
        {"C:\\m.d\\dance.vmd", "C:\\m.d\\dance-ret.vmd", "C:\\m.d\\dance-sort.vmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        setinput(c.in);
        EXPECT_STREQ(drv.file.retname, c.ret);
        EXPECT_STREQ(drv.file.sortname, c.sort);
        EXPECT_EQ(driver::widestring(drv.file.retnameW), std::u16string(c.ret, c.ret + std::string(c.ret).size()));
    }
}

TEST_F(OutputNames, FirstFreeNumberedName) {
    testsupport::TempDir dir;
    const std::string in = dir.write("dance.vmd", "x");
    setinput(in);
    driver::nextfreename("-ret");
    EXPECT_EQ(std::string(drv.file.retname), dir.file("dance-ret.vmd"));
    dir.write("dance-ret.vmd", "x");
    dir.write("dance-ret(1).vmd", "x");
    setinput(in);
    driver::nextfreename("-ret");
    EXPECT_EQ(std::string(drv.file.retname), dir.file("dance-ret(2).vmd"));
    for (int i = 2; i <= 99; ++i) dir.write("dance-ret(" + std::to_string(i) + ").vmd", "x");
    setinput(in);
    {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(driver::nextfreename("-ret"), driver::outname::taken);
        EXPECT_EQ(cap.text(), "No free output name: " + dir.file("dance-ret.vmd") +
                                  " and the names numbered (1) to (99) are all taken. \n");
    }
    EXPECT_EQ(driver::nextfreename("-sort"), driver::outname::free);
    EXPECT_EQ(std::string(drv.file.sortname), dir.file("dance-sort.vmd"));
}

TEST_F(OutputNames, ANameTakenByAFolderIsNotFree) {
    // The writer cannot write over a folder: the next number is free, not the folder's name.
    testsupport::TempDir dir;
    const std::string in = dir.write("dance.vmd", "x");
    std::filesystem::create_directory(dir.file("dance-ret.vmd"));
    setinput(in);
    driver::nextfreename("-ret");
    EXPECT_EQ(std::string(drv.file.retname), dir.file("dance-ret(1).vmd"));
}

TEST_F(OutputNames, APathTooLongForItsBufferIsANameThatCannotBeOpened) {
    setinput("/" + std::string(253, 'a') + ".vmd");
    EXPECT_NE(drv.arg.inpath[0], '\0');
    EXPECT_STREQ(drv.file.retname, "");
    EXPECT_EQ(drv.file.retnameW[0], 0);
}

TEST_F(OutputNames, FixedNameIsCleanedInPlace) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc-1_X", "abc-1_X"},
        {"-abc", ""},
        {"ab.c", "ab"},
        {"\x8D\xB6" "abc", ""},
        {"a b", "a"},
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxyzABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[260] = {};
        driver::copynarrow(buf, sizeof buf, c.in);
        driver::cleanfixedname(buf);
        EXPECT_STREQ(buf, c.out);
    }
}

// A name another run takes while the file is being written: the file takes the next free name given, and
// a line names it after the lines of the write named the first; without one the write fails with 4; the
// other run's file stays. A write that throws leaves nothing.
TEST_F(OutputNames, ANameTakenWhileWritingMovesOnToTheNextFreeOne) {
    testsupport::TempDir dir;
    const std::string out = dir.file("a-ret.vmd"), next = dir.file("a-ret(1).vmd");
    const auto write = [&](const char* tmp) {
        std::FILE* f = testsupport::openfile(tmp, "wb");
        std::fputs("mine", f);
        std::fclose(f);
        dir.write("a-ret.vmd", "theirs");  // another run names its file meanwhile
        return 0;
    };
    int asked = 0;
    {
        testsupport::ConsoleCapture moved;
        EXPECT_EQ(driver::writesafelyA(out.c_str(), false, write,
                                       [&]() -> const char* {
                                           ++asked;
                                           return next.c_str();
                                       }),
                  0);
        EXPECT_EQ(moved.text(), "Written as  : " + next + " (the name above was taken meanwhile) \n");
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(testsupport::readfile(out), "theirs");
    EXPECT_EQ(testsupport::readfile(next), "mine");

    std::filesystem::remove(out);
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(driver::writesafelyA(out.c_str(), false, write, [] { return static_cast<const char*>(nullptr); }), 4);
    EXPECT_NE(cap.text().find("Could not give the written file its name: " + out + " \n"), std::string::npos);
    EXPECT_EQ(testsupport::readfile(out), "theirs");

    std::filesystem::remove(out);
    EXPECT_THROW((void)driver::writesafelyA(out.c_str(), false, [](const char*) -> int { throw std::bad_alloc(); }),
                 std::bad_alloc);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a-ret(1).vmd"});
}

// The names of a sorted copy all taken while it is written, with no other free: the write fails with 4
// and says so once; the wide road does not write the whole file again only to find no name either.
// Every name is taken once the temporary file stands, at the copy's first line.
TEST_F(OutputNames, NoNameLeftAfterTheWriteFailsTheFileOnce) {
    testsupport::TempDir dir;
    testsupport::vmddesc d;
    d.bones.resize(1);
    d.bones[0].name = "bone";
    setinput(dir.write("a.vmd", testsupport::buildvmd(d)));
    bool took = false;
    const auto takeallnames = [&](std::string_view) {
        if (took || !std::filesystem::exists(testsupport::u8path(dir.file("a-sort.t00")))) return;
        took = true;
        dir.write("a-sort.vmd", "theirs");
        for (int i = 1; i <= 99; ++i) dir.write("a-sort(" + std::to_string(i) + ").vmd", "theirs");
    };
    std::string text;
    {
        testsupport::ConsoleCapture cap(takeallnames);
        EXPECT_EQ(driver::sortonly(), driver::step::endloop);
        text = cap.text();
    }
    ASSERT_TRUE(took) << text;
    EXPECT_EQ(drv.totals.runresult, 4);
    const std::string line = "No free output name: " + dir.file("a-sort.vmd");
    const std::size_t said = text.find(line);
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_EQ(text.find(line, said + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Re-opening in UTF-16"), std::string::npos) << text;
    EXPECT_EQ(testsupport::readfile(dir.file("a-sort.vmd")), "theirs");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension().string().rfind(".t", 0), std::string::npos) << e.path();
}

// An input changed between reading and writing fails the file with 2 and leaves nothing beside it.
TEST_F(OutputNames, AnInputChangedSinceItWasReadFailsTheFileAndWritesNothing) {
    testsupport::TempDir dir;
    testsupport::vmddesc d;
    testsupport::vmdbone b;
    b.name = "bone";
    d.bones = {b};
    const std::string in = dir.write("dance.vmd", testsupport::buildvmd(d));
    setinput(in);
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(driver::loadvmd(), 0);
    ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    d.bones.push_back(b);  // the file now holds another motion
    dir.write("dance.vmd", testsupport::buildvmd(d));
    EXPECT_EQ(driver::writeoutput(), driver::step::endloop);
    EXPECT_EQ(drv.totals.runresult, 2);
    EXPECT_NE(cap.text().find("Input file changed after it was read: " + in + " \n"), std::string::npos) << cap.text();
    EXPECT_EQ(cap.text().find("Conversion OK."), std::string::npos);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"dance.vmd"});
}

}  // namespace
