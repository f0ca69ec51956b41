#include "platform/process.h"

#include "platform/files-posix.h"
#include "platform/system.h"
#include "platform/textconv.h"

#include <climits>
#include <unistd.h>

namespace platform {

namespace {

// Bytes the host gives (an argument, a path) as text: UTF-8, or, when they are not UTF-8, Shift-JIS bytes
// that read back as themselves (names unpacked from a Japanese archive keep them); *sjis says which.
// Anything else is taken as UTF-8, what cannot be read becoming U+FFFD.
std::u16string hosttext(std::string_view bytes, bool* sjis = nullptr) {
    if (sjis != nullptr) *sjis = false;
    std::u16string w = utf8_to_utf16(bytes);
    if (utf16_to_utf8(w) == bytes) return w;
    std::u16string s = sjis_to_utf16(bytes);
    if (sys::narrowform(s) != bytes) return w;
    if (sjis != nullptr) *sjis = true;
    return s;
}

}  // namespace

// Every vector is the process's own here: its arguments are the bytes the host gave. An argument given
// in Shift-JIS bytes names its file by those bytes, and so do the names made from it.
bool sys::processarguments(int argc, const char* const* argv, std::vector<std::u16string>& wide) {
    std::vector<std::string> bytenames;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
        bool sjis = false;
        wide.push_back(hosttext(argv[i], &sjis));
        if (sjis) bytenames.emplace_back(argv[i]);
    }
    notebytenames(bytenames);
    return true;
}

std::u16string sys::programpath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return hosttext(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::string sys::narrowform(const std::u16string& arg) { return utf8_to_sjispath(utf16_to_utf8(arg)); }

std::u16string currentdirectoryW() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return {};
    return hosttext(buf);
}

std::string currentdirectoryA() {
    const std::u16string w = currentdirectoryW();
    return w.empty() ? std::string() : sys::narrowform(w);
}

}  // namespace platform
