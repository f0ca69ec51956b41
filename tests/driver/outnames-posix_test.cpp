// Output names on the emulated system among what Windows users rarely meet: a pipe or a link under the
// name an output would take, or under its temporary name; an input read from a pipe.
#include "driver/driverstate.h"
#include "driver/outnames.h"
#include "driver/pathbuf.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
        driver::copynarrow(drv.arg.inpath, driver::kMaxPath, in.c_str());
        driver::copywide(drv.arg.inpathW, driver::kMaxPath, std::u16string(in.begin(), in.end()));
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

// The names of the output all taken while it is written, with no other free: the write fails with 4 and
// says so once; the wide road does not write the whole file again only to find no name either. The input
// is a pipe whose last byte comes only once every name is taken, so the copy cannot end before.
TEST_F(EmulatedOutputNames, NoNameLeftAfterTheWriteFailsTheFileOnce) {
    const std::string bytes = testsupport::readfile(in);
    ASSERT_GT(bytes.size(), 1u);
    const std::string pipe = dir.file("p.vmd");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    driver::copynarrow(drv.arg.inpath, driver::kMaxPath, pipe.c_str());
    driver::copywide(drv.arg.inpathW, driver::kMaxPath, std::u16string(pipe.begin(), pipe.end()));
    {
        testsupport::ConsoleCapture quiet;
        driver::makeoutnames();
    }
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        // The copy that opens the pipe first gets the motion; any later one finds it empty at once (a
        // writer that comes and goes), so nothing waits forever.
        bool fed = false;
        while (!done) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0 && !fed) {
                fed = true;
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                EXPECT_EQ(::write(fd, bytes.data(), bytes.size() - 1), static_cast<ssize_t>(bytes.size() - 1));
                dir.write("p-sort.vmd", "theirs");
                for (int i = 1; i <= 99; ++i) dir.write("p-sort(" + std::to_string(i) + ").vmd", "theirs");
                EXPECT_EQ(::write(fd, bytes.data() + bytes.size() - 1, 1), 1);
            }
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string text;
    {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(driver::sortonly(), driver::step::endloop);
        text = cap.text();
    }
    done = true;
    feeder.join();
    EXPECT_EQ(drv.totals.runresult, 4);
    const std::string line = "No free output name: " + dir.file("p-sort.vmd");
    const std::size_t said = text.find(line);
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_EQ(text.find(line, said + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Re-opening in UTF-16"), std::string::npos) << text;
    EXPECT_EQ(testsupport::readfile(dir.file("p-sort.vmd")), "theirs");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension().string().rfind(".t", 0), std::string::npos) << e.path();
}

}  // namespace
