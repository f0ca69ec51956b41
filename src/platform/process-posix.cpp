#include "platform/process.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <climits>
#include <unistd.h>

namespace platform {

// Every vector is UTF-8 here.
bool sys::processarguments(int, const char* const*, std::vector<std::u16string>&) { return false; }

std::u16string sys::programpath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return utf8_to_utf16(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::string sys::narrowform(const std::u16string& arg) { return utf8_to_sjispath(utf16_to_utf8(arg)); }

std::u16string currentdirectoryW() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return {};
    return utf8_to_utf16(buf);
}

std::string currentdirectoryA() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return {};
    return utf8_to_sjispath(buf);
}

}  // namespace platform
