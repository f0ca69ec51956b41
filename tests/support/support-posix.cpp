// What the tests need of the emulated system (POSIX): the environment and child processes.
#include "support/support.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::FILE* openfile(const std::string& utf8path, const char* mode) { return std::fopen(utf8path.c_str(), mode); }

void setenv(const char* name, const char* value) { ::setenv(name, value, 1); }

void unsetenv(const char* name) { ::unsetenv(name); }

std::string programfile(const std::string& name) { return name; }

processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env) {
    TempDir io;
    const std::string outp = io.file("stdout.txt"), errp = io.file("stderr.txt");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string prog = exe;
        argv.push_back(prog.data());
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    processresult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readfile(outp);
    r.err = readfile(errp);
    return r;
}

}  // namespace testsupport
