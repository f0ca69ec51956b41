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
#include <fstream>
#include <sstream>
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
}

void resetallstate() {
    driver::resetprogram();  // every subsystem's run-wide state
    resetplatformstate();    // and what the tests script: keys, dialogs, the boxes shown
}

ConsoleCapture::ConsoleCapture() { platform::capture_begin(); }

ConsoleCapture::~ConsoleCapture() { platform::capture_end(); }

const std::string& ConsoleCapture::text() {
    text_ += platform::capture_end();
    platform::capture_begin();
    return text_;
}

std::string ConsoleCapture::utf8() { return platform::sjis_to_utf8(text()); }

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("vmdconv-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string p = file(name);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string testdata_vmd(const std::string& name) {
    const auto p = std::filesystem::path(VMDCONV_SOURCE_DIR) / ".." / "shared" / "testdata" / "vmd" / name;
    std::error_code ec;
    return std::filesystem::exists(p, ec) ? p.lexically_normal().string() : std::string();
}

}  // namespace testsupport
