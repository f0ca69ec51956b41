// Files on the emulated system where the host has what Windows shows otherwise: pipes, links, and a
// limit on the size of the files a process writes.
#include "platform/fileid.h"
#include "platform/files.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::u16string wide(const std::string& utf8) { return platform::utf8_to_utf16(utf8); }

// A pipe or a link is a name taken, found without opening it (a pipe would wait for a writer); a new
// file is never made through a link, not even one that leads nowhere, and a write never follows one.
TEST(EmulatedFiles, PipesAndLinksAreNamesTakenAndNeverWrittenThrough) {
    testsupport::TempDir dir;
    const std::string pipe = dir.file("pipe.vmd");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string dangling = dir.file("dangling.t00");
    fs::create_symlink(dir.file("target.vmd"), dangling);
    const std::string linked = dir.file("linked.vmd");
    const std::string real = dir.write("real.vmd", "kept");
    fs::create_symlink(real, linked);
    for (const std::string& p : {pipe, dangling, linked}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(platform::pathexistsA(p.c_str()));
        EXPECT_TRUE(platform::pathexistsW(wide(p).c_str()));
        EXPECT_EQ(platform::createnewA(p.c_str()), platform::newfile::exists);
        EXPECT_EQ(platform::createnewW(wide(p).c_str()), platform::newfile::exists);
    }
    EXPECT_FALSE(fs::exists(dir.file("target.vmd")));
    for (const std::string& p : {dangling, linked}) {
        EXPECT_EQ(platform::createfile_write(wide(p).c_str()), platform::kInvalidHandle) << p;
        EXPECT_EQ(platform::fopen_narrow(p.c_str(), "wb"), nullptr) << p;
    }
    EXPECT_FALSE(fs::exists(dir.file("target.vmd")));
    EXPECT_EQ(testsupport::readfile(real), "kept");
}

// Under a limit on the size of a file, a write past it fails as on a full disk once the program has
// turned the signal off that would end it.
TEST(EmulatedFiles, AWritePastAFileSizeLimitFails) {
    testsupport::TempDir dir;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto before = std::signal(SIGXFSZ, SIG_DFL);
    platform::failwritespastlimits();
    rlimit l = saved;
    l.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
    const platform::handle h = platform::createfile_write(wide(dir.file("big.bin")).c_str());
    ASSERT_NE(h, platform::kInvalidHandle);
    const std::string block(4096, 'x');
    std::uint32_t written = 0;
    const bool ok = platform::writefile(h, block.data(), 4096, &written);
    platform::closehandle(h);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, before);
    // The first 1000 bytes go; the rest is refused.
    EXPECT_TRUE(!ok || written < 4096);
    EXPECT_LE(fs::file_size(dir.file("big.bin")), 1000u);
}

}  // namespace
