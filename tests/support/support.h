// Shared test fixtures: console capture, a clean run-wide state, temporary folders, real test motions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The system the tests run on: Windows, or the emulated system (POSIX). A test whose expectation differs
// by system says so in its name.
#if defined(_WIN32)
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// Resets the run-wide state of every subsystem (what a fresh program start has: driver::resetprogram) and
// what the tests script on the platform.
void resetallstate();
// The part of it that the platform layer and the foundation's channels keep (also turns off every talk
// with the terminal, so that a box, the dialog or the key poll never waits in a test).
void resetplatformstate();

// Captures every byte the console sink receives while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    // watch is handed the bytes of every write as it is captured (a test acts at a moment of the run).
    explicit ConsoleCapture(std::function<void(std::string_view)> watch);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    // The raw bytes so far (Shift-JIS as the program wrote them); capture goes on.
    const std::string& text();
    // The bytes so far converted from Shift-JIS to UTF-8, for readable assertions.
    std::string utf8();

private:
    std::string text_;
    std::function<void(std::string_view)> watch_;
};

// A fresh folder under the system's temporary folder, removed with everything in it when it goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const;
    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// Paths in tests are UTF-8 on every system (TempDir::file, write, readfile).
std::string readfile(const std::string& path);
std::filesystem::path u8path(const std::string& utf8);
// fopen with a UTF-8 path.
std::FILE* openfile(const std::string& utf8path, const char* mode);

// Sets or removes an environment variable of this process.
void setenv(const char* name, const char* value);
void unsetenv(const char* name);

// Runs a program (a path in UTF-8, arguments in UTF-8) in a folder, stdin empty, with variables added to
// the environment. Its console text comes back as a person reads it, in UTF-8 with "\n" line ends (on
// Windows the bytes the program wrote are read in the console's code page); stderr as written.
struct processresult {
    int code = -1;
    int signal = 0;         // the signal that ended the program (POSIX), 0 when it exited
    bool timedout = false;  // ended by the time limit of childlimits
    std::string out;
    std::string err;
};
processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env);
// Limits for the program (POSIX only; kChildLimits tells): on the size of each file it writes (a write
// past it raises SIGXFSZ, which ends the program unless it ignores it, as under a shell's "ulimit -f",
// or, without kills, only fails, as on a full disk), and on its address space ("ulimit -v"). 0: none.
// On both systems: the time it may run, after which it is ended (processresult::timedout). 0: none.
// POSIX only: heldtopermissions keeps the program to the files' permissions even when the tests run as
// root (it runs without the capabilities that pass over them), so that a file without read permission
// cannot be read.
struct childlimits {
    std::uint64_t filebytes = 0;
    bool fileskills = true;
    std::uint64_t addressbytes = 0;
    int seconds = 0;
    bool heldtopermissions = false;
};
inline constexpr bool kChildLimits = !kOnWindows;
processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env, const childlimits& limits);
// Runs several programs at once: each (exe and one of the argument sets) as runprogram runs one, every one
// started before any is waited for. Their results in the order of the argument sets.
std::vector<processresult> runprograms(const std::string& exe, const std::vector<std::vector<std::string>>& argsets,
                                       const std::string& folder, const std::map<std::string, std::string>& env);
// The file name of a program built here ("Tandelio.exe" on Windows).
std::string programfile(const std::string& name);
// Limits the size of the files this process writes, as a full disk would, while it lives (POSIX only:
// Windows has no such limit, and active() says so).
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool restore_ = false;
    std::uint64_t saved_[2] = {};
    void (*oldhandler_)(int) = nullptr;
};

// The exit code a value returned by main becomes (the low 8 bits on POSIX, all 32 on Windows).
constexpr int exitcode(int returned) { return kOnWindows ? returned : (returned & 0xFF); }

// The variable that names the folder of the real motions (absolute, or from the project's root); unset or
// empty, the folder is ../shared/testdata/vmd from the project's root.
inline constexpr const char* kTestdataVariable = "VMDCONV_TESTDATA";
// Path of a private copy of the real motion `name` of that folder, or "" when it is absent: the test then
// skips (SKIP_WITHOUT_TESTDATA) or says that it goes on without it (notetestdataabsent), never passes in
// silence. The folder is looked up at every call.
std::string testdata_vmd(const std::string& name);
// What is said when the real motion `name` is absent: which file, where it was looked for, and whether
// the test is skipped or goes on with its built motions only.
std::string testdata_absent(const std::string& name, bool skipped = true);
// For a test that goes on without the real motion `name`: says so on stderr.
void notetestdataabsent(const std::string& name);

// A test fixture that resets every subsystem before and after each test.
}  // namespace testsupport

#include <gtest/gtest.h>

namespace testsupport {
class CleanState : public ::testing::Test {
protected:
    void SetUp() override { resetallstate(); }
    void TearDown() override { resetallstate(); }
};
}  // namespace testsupport

// Ends a test that needs the real motion `name` with a skip that says so, when `path` (from testdata_vmd)
// is empty.
#define SKIP_WITHOUT_TESTDATA(path, name)                                       \
    do {                                                                        \
        if ((path).empty()) GTEST_SKIP() << testsupport::testdata_absent(name); \
    } while (0)
