// The programs ended from outside while they write, as Ctrl+C on a terminal or a SIGTERM ends them: the
// file they were writing goes with them, and only theirs.
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A program started in a folder with stdin, stdout and stderr on /dev/null, its ending signals at their
// defaults and none held back (whatever the tests were started with).
pid_t startprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> copy = args;
    std::string prog = exe;
    std::vector<char*> argv{prog.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setenv("VMDCONV_LANGID", "1033", 1);
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        ::execv(exe.c_str(), argv.data());
        ::_exit(121);
    }
    return pid;
}

// A motion of 120,000 keys on 200 bones (about 13 MB): long enough to write to be caught while it is.
std::string largemotion() {
    testsupport::vmddesc d;
    for (int f = 0; f < 600; ++f) {
        for (int b = 0; b < 200; ++b) {
            testsupport::vmdbone k;
            k.name = "bone" + std::to_string(b);
            k.frame = f;
            k.pos[1] = static_cast<float>(f % 17);
            k.rot[3] = 1.0f;
            d.bones.push_back(k);
        }
    }
    return testsupport::buildvmd(d);
}

// Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) met while the sorted copy or the converted file
// is written, under its temporary name: the program ends by that signal, and neither the temporary file
// nor the output stays; the temporary file another run left beside it (the "t00" name, so this run writes
// "t01") is kept as it was. The program is stopped while its temporary file stands, so that the signal
// surely finds the write under way; a run that renamed its file before it stopped goes again.
TEST(EmulatedInterrupts, AnEndedRunLeavesNothingOfWhatItWasWriting) {
    const fs::path built = fs::path(VMDCONV_BINARY_DIR) / "apps" / "Tandelio";
    if (!fs::exists(built)) GTEST_SKIP() << "Tandelio is not built";
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "prog");
    fs::copy_file(built, dir.path() / "prog" / "Tandelio");
    const std::string exe = dir.file("prog/Tandelio");
    const std::string bytes = largemotion();
    const std::string in = dir.write("a.vmd", bytes);

    struct interrupted {
        std::vector<std::string> args;
        const char* suffix;
        int sig;
    };
    const interrupted cases[] = {{{"-SORT", "-ND", in}, "a-sort", SIGINT},
                                 {{"-SORT", "-ND", in}, "a-sort", SIGTERM},
                                 {{"-ND", "-ALLKY=2", in}, "a-ret", SIGINT},
                                 {{"-ND", "-ALLKY=2", in}, "a-ret", SIGHUP}};
    for (const interrupted& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + ", signal " + std::to_string(c.sig));
        const std::string theirs = dir.write(std::string(c.suffix) + ".t00", "another run's");
        const std::string ours = dir.file(std::string(c.suffix) + ".t01");
        const std::string output = dir.file(std::string(c.suffix) + ".vmd");
        bool caught = false;
        int status = 0;
        for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
            fs::remove(output);
            const pid_t pid = startprogram(exe, c.args, dir.file("."));
            ASSERT_GT(pid, 0);
            for (;;) {
                if (fs::exists(ours)) {
                    ::kill(pid, SIGSTOP);
                    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
                    ASSERT_TRUE(WIFSTOPPED(status));
                    caught = fs::exists(ours);
                    ::kill(pid, caught ? c.sig : SIGCONT);
                    if (caught) ::kill(pid, SIGCONT);
                    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                    break;
                }
                if (::waitpid(pid, &status, WNOHANG) == pid) break;  // done before it was seen writing
                ::usleep(100);
            }
        }
        ASSERT_TRUE(caught) << "the write was never caught under way";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        EXPECT_FALSE(fs::exists(ours));
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(testsupport::readfile(theirs), "another run's");
        EXPECT_EQ(fs::file_size(in), bytes.size());
        fs::remove(theirs);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // a.vmd, prog
    }
}

}  // namespace
