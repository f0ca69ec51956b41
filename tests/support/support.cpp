#include "support/support.h"

#include "driver/resetprogram.h"
#include "foundation/arglist.h"
#include "foundation/channels.h"
#include "foundation/keypoll.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "platform/textconv.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace testsupport {

namespace {
// Tests never talk with the terminal, also those that do not reset the state.
[[maybe_unused]] const bool g_noterminal = (platform::setinteractive(false), true);
}  // namespace

void resetplatformstate() {
    platform::setinteractive(false);  // nothing in a test ever waits for a person
    foundation::chan.reset();
    foundation::args.reset();
    foundation::keys.reset();
    platform::clearscriptedkeys();
    platform::clearscripteddialogs();
    platform::clearboxes();
    platform::resetconsole();
}

void resetallstate() {
    driver::resetprogram();  // every subsystem's run-wide state
    resetplatformstate();    // and what the tests script: keys, dialogs, the boxes shown
}

ConsoleCapture::ConsoleCapture() { platform::capture_begin(); }

ConsoleCapture::ConsoleCapture(std::function<void(std::string_view)> watch) : watch_(std::move(watch)) {
    platform::capture_begin(watch_);
}

ConsoleCapture::~ConsoleCapture() { platform::capture_end(); }

const std::string& ConsoleCapture::text() {
    text_ += platform::capture_end();
    platform::capture_begin(watch_);
    return text_;
}

std::string ConsoleCapture::utf8() { return platform::sjis_to_utf8(text()); }

std::filesystem::path u8path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("vmdconv-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        if (std::filesystem::create_directory(path_)) break;
    }
}

// The name is taken byte for byte (a test may name a file by bytes that are no UTF-8).
std::string TempDir::file(const std::string& name) const {
    const std::u8string p = path_.u8string();
    return std::string(p.begin(), p.end()) + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string p = file(name);
    if (std::FILE* f = openfile(p, "wb"); f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return p;
}

std::string readfile(const std::string& path) {
    std::string bytes;
    std::FILE* f = openfile(path, "rb");
    if (f == nullptr) return bytes;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// A copy of its own for each test program: whatever a test does to its motion, the shared folder and the
// test programs running beside it never see.
namespace {

// VMDCONV_TESTDATA when it is set and not empty, relative to the project's root unless absolute (a path
// of the build machine beginning with '/' is on wine's drive Z: for the Windows build); else the shared
// folder beside the project.
std::filesystem::path testdatafolder() {
    const std::filesystem::path root(VMDCONV_SOURCE_DIR);
    const char* given = std::getenv(kTestdataVariable);
    if (given == nullptr || given[0] == 0) return (root / ".." / "shared" / "testdata" / "vmd").lexically_normal();
    const std::string folder = kOnWindows && given[0] == '/' ? std::string("Z:") + given : std::string(given);
    const std::filesystem::path p = u8path(folder);
    return (p.is_absolute() ? p : root / p).lexically_normal();
}

}  // namespace

std::string testdata_vmd(const std::string& name) {
    const std::filesystem::path folder = testdatafolder();
    const auto p = folder / name;
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return {};
    // The copies of one folder lie side by side, in a folder of their own for each folder copied from.
    static const TempDir copies;
    static std::map<std::filesystem::path, std::string> places;
    auto place = places.find(folder);
    if (place == places.end()) {
        const std::string dir = std::to_string(places.size());
        std::filesystem::create_directory(u8path(copies.file(dir)), ec);
        place = places.emplace(folder, dir).first;
    }
    const std::string copy =
        copies.file(place->second + static_cast<char>(std::filesystem::path::preferred_separator) + name);
    if (!std::filesystem::exists(u8path(copy), ec)) {
        const std::u8string n = p.lexically_normal().u8string();
        copies.write(place->second + static_cast<char>(std::filesystem::path::preferred_separator) + name,
                     readfile(std::string(n.begin(), n.end())));
    }
    return copy;
}

std::string testdata_absent(const std::string& name, bool skipped) {
    const std::u8string folder = testdatafolder().u8string();
    return "REAL MOTION ABSENT: " + name + " is not in " + std::string(folder.begin(), folder.end()) +
           " (the real motions: " + kTestdataVariable +
           " names their folder, else ../shared/testdata/vmd from the project's root); " +
           (skipped ? "this test is SKIPPED and checks nothing." : "this test goes on with its built motions only.");
}

void notetestdataabsent(const std::string& name) { std::fprintf(stderr, "%s\n", testdata_absent(name, false).c_str()); }

}  // namespace testsupport
