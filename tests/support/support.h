// Shared test fixtures: console capture, a clean run-wide state, temporary folders, real test motions.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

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
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    // The raw bytes so far (Shift-JIS as the program wrote them); capture goes on.
    const std::string& text();
    // The bytes so far converted from Shift-JIS to UTF-8, for readable assertions.
    std::string utf8();

private:
    std::string text_;
};

// A fresh folder under the system's temporary folder, removed with everything in it when it goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

std::string readfile(const std::string& path);

// Path of a real motion of ../shared/testdata/vmd/, or "" when the folder is absent (skip then).
std::string testdata_vmd(const std::string& name);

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

#define SKIP_WITHOUT_TESTDATA(path)                                          \
    do {                                                                     \
        if ((path).empty()) GTEST_SKIP() << "../shared/testdata is absent"; \
    } while (0)
