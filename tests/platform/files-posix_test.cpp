// Files on the emulated system where the host has what Windows shows otherwise: pipes, links, and a
// limit on the size of the files a process writes.
#include "platform/fileid.h"
#include "platform/files.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <csignal>
#include <filesystem>
#include <iostream>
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

// Names that stand there but do not read are told apart from missing ones, with their error: links that
// lead round, a file without read permission (which root reads all the same), and a file of the system's
// whose read fails. A file of the system's that reports no size but reads on for good is read no further
// than past the limit.
TEST(EmulatedFiles, FilesThatDoNotReadAreToldApart) {
    testsupport::TempDir dir;
    const std::string loop = dir.file("loop.ini");
    fs::create_symlink("loop.ini", loop);
    const std::string denied = dir.write("denied.ini", "-LA3");
    fs::permissions(denied, fs::perms::none);
    const bool root = ::geteuid() == 0;
    if (root) std::cout << "[ NOTE ] run as root: a file without read permission reads all the same\n";
    const struct {
        std::string path;
        platform::filekind opened;  // by readablefileA/W
        platform::filekind read;    // by readthroughA/W
        int error;
        std::int64_t readbytes;
    } cases[] = {
        {loop, platform::filekind::unreadable, platform::filekind::unreadable, platform::kErrorCantResolveFilename, -1},
        {denied, root ? platform::filekind::regular : platform::filekind::unreadable,
         root ? platform::filekind::regular : platform::filekind::unreadable, root ? 0 : platform::kErrorAccessDenied,
         root ? 4 : -1},
        {"/proc/self/mem", platform::filekind::regular, platform::filekind::unreadable, 31, 0},  // unmapped at 0
        {"/proc/self/pagemap", platform::filekind::regular, platform::filekind::regular, 0, 1001},
        {dir.file("none.ini"), platform::filekind::none, platform::filekind::none, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::readablefileA(c.path.c_str()).kind, c.opened);
        EXPECT_EQ(platform::readablefileW(wide(c.path).c_str()).kind, c.opened);
        for (const platform::readablefile& r :
             {platform::readthroughA(c.path.c_str(), 1000), platform::readthroughW(wide(c.path).c_str(), 1000)}) {
            EXPECT_EQ(r.kind, c.read);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(r.readbytes, c.readbytes);
        }
    }
    EXPECT_EQ(platform::createfile_read(wide(loop).c_str()), platform::kInvalidHandle);
    EXPECT_EQ(platform::getlasterror(), platform::kErrorCantResolveFilename);
    fs::permissions(denied, fs::perms::owner_all);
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
