// Output names on the emulated system among what Windows users rarely meet: a pipe or a link under the
// name an output would take, or under its temporary name.
#include "driver/driverstate.h"
#include "driver/outnames.h"
#include "driver/pathbuf.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using driver::drv;

class EmulatedOutputNames : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
    std::string in;
    void SetUp() override {
        CleanState::SetUp();
        testsupport::vmddesc d;
        testsupport::vmdbone b;
        b.name = "bone";
        d.bones = {b};
        in = dir.write("a.vmd", testsupport::buildvmd(d));
        driver::copynarrow(drv.arg.inpath, foundation::kMaxPath, in.c_str());
        driver::copywide(drv.arg.inpathW, foundation::kMaxPath, std::u16string(in.begin(), in.end()));
        testsupport::ConsoleCapture quiet;
        driver::makeoutnames();
    }
    // The sorted copy of a.vmd; the console text it gave.
    std::string sort() {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(driver::sortonly(), driver::step::nextargument);
        EXPECT_EQ(drv.totals.runresult, 0);
        return cap.text();
    }
};

// Anything under the name is a name taken, found without opening it (a pipe would wait for a writer
// forever; a link that leads nowhere would be written through): the next number is written, and what
// stood there stays as it was.
TEST_F(EmulatedOutputNames, APipeOrALinkUnderTheNameIsANameTaken) {
    ASSERT_EQ(::mkfifo(dir.file("a-sort.vmd").c_str(), 0644), 0);
    fs::create_symlink(dir.file("elsewhere.vmd"), dir.file("a-sort(1).vmd"));
    const std::string text = sort();
    EXPECT_NE(text.find("Writing to  : " + dir.file("a-sort(2).vmd") + " \n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_fifo(dir.file("a-sort.vmd")));
    EXPECT_TRUE(fs::is_symlink(dir.file("a-sort(1).vmd")));
    EXPECT_FALSE(fs::exists(dir.file("elsewhere.vmd")));
    EXPECT_GT(fs::file_size(dir.file("a-sort(2).vmd")), 0u);
}

// A link under the temporary name is passed over: the file is written under the next temporary name, and
// nothing is made where the link leads. The lines name the output, never its temporary.
TEST_F(EmulatedOutputNames, ALinkUnderTheTemporaryNameIsPassedOver) {
    fs::create_symlink(dir.file("elsewhere.vmd"), dir.file("a-sort.t00"));
    const std::string text = sort();
    EXPECT_NE(text.find("Writing to  : " + dir.file("a-sort.vmd") + " \n"), std::string::npos) << text;
    EXPECT_EQ(text.find(".t0"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir.file("elsewhere.vmd")));
    EXPECT_TRUE(fs::is_symlink(dir.file("a-sort.t00")));
    EXPECT_FALSE(fs::exists(dir.file("a-sort.t01")));
    EXPECT_GT(fs::file_size(dir.file("a-sort.vmd")), 0u);
}

}  // namespace
