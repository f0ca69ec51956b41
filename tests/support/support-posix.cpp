// What the tests need of the emulated system (POSIX): the environment and child processes.
#include "support/support.h"

#include "platform/console.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

std::FILE* openfile(const std::string& utf8path, const char* mode) { return std::fopen(utf8path.c_str(), mode); }

// The console reads the environment again at its next write.
void setenv(const char* name, const char* value) {
    ::setenv(name, value, 1);
    platform::resetconsole();
}

void unsetenv(const char* name) {
    ::unsetenv(name);
    platform::resetconsole();
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
    saved_[0] = saved.rlim_cur;
    saved_[1] = saved.rlim_max;
    restore_ = true;
    oldhandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    rlimit l = saved;
    l.rlim_cur = static_cast<rlim_t>(bytes);
    active_ = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (!restore_) return;
    rlimit saved{};
    saved.rlim_cur = static_cast<rlim_t>(saved_[0]);
    saved.rlim_max = static_cast<rlim_t>(saved_[1]);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldhandler_);
}

std::string programfile(const std::string& name) { return name; }

processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env) {
    return runprogram(exe, args, folder, env, childlimits{});
}

namespace {

// A program started and not yet waited for, with the files its output goes to.
struct startedprogram {
    pid_t pid = -1;
    int seconds = 0;  // the time it may run, 0 without a limit
    std::unique_ptr<TempDir> io = std::make_unique<TempDir>();
    std::string outp = io->file("stdout.txt"), errp = io->file("stderr.txt");
};

startedprogram start(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                     const std::map<std::string, std::string>& env, const childlimits& limits) {
    startedprogram s;
    s.seconds = limits.seconds;
    std::fflush(nullptr);
    s.pid = ::fork();
    if (s.pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(s.outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(s.errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        if (limits.filebytes > 0) {
            std::signal(SIGXFSZ, limits.fileskills ? SIG_DFL : SIG_IGN);
            rlimit l{};
            ::getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = static_cast<rlim_t>(limits.filebytes);
            if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(122);
        }
        if (limits.addressbytes > 0) {
            rlimit l{};
            ::getrlimit(RLIMIT_AS, &l);
            l.rlim_cur = static_cast<rlim_t>(limits.addressbytes);
            if (::setrlimit(RLIMIT_AS, &l) != 0) ::_exit(123);
        }
        if (limits.heldtopermissions && ::geteuid() == 0) {
            // Out of the bounding set, the capabilities are not given back when the program is started.
            if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
                ::_exit(124);
        }
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string prog = exe;
        argv.push_back(prog.data());
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(121);
    }
    return s;
}

processresult finish(startedprogram& s) {
    int status = 0;
    processresult r;
    if (s.seconds > 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(s.seconds);
        while (::waitpid(s.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                r.timedout = true;
                ::kill(s.pid, SIGKILL);
                ::waitpid(s.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else {
        ::waitpid(s.pid, &status, 0);
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = readfile(s.outp);
    r.err = readfile(s.errp);
    return r;
}

}  // namespace

processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env, const childlimits& limits) {
    startedprogram s = start(exe, args, folder, env, limits);
    return finish(s);
}

std::vector<processresult> runprograms(const std::string& exe, const std::vector<std::vector<std::string>>& argsets,
                                       const std::string& folder, const std::map<std::string, std::string>& env) {
    std::vector<startedprogram> started;
    for (const auto& args : argsets) started.push_back(start(exe, args, folder, env, childlimits{}));
    std::vector<processresult> results;
    for (startedprogram& s : started) results.push_back(finish(s));
    return results;
}

}  // namespace testsupport
