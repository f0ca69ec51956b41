#include "platform/process.h"

#include "platform/textconv.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

struct ProcessArgs {
    std::vector<std::string> utf8;  // as main() received them, entry 0 resolved
    bool overridden = false;
    std::u16string line;
};
ProcessArgs g_proc;

std::string programpath(const char* argv0) {
    if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr) return argv0;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
    return argv0 != nullptr ? argv0 : "";
}

}  // namespace

void overridecommandlineW(const std::u16string& line) {
    g_proc.overridden = true;
    g_proc.line = line;
}

void setargv(int argc, const char* const* argv) {
    g_proc.overridden = false;
    g_proc.utf8.clear();
    for (int i = 0; i < argc && argv != nullptr; ++i) {
        if (argv[i] == nullptr) break;
        g_proc.utf8.emplace_back(i == 0 ? programpath(argv[0]) : std::string(argv[i]));
    }
}

std::vector<std::u16string> wideargv() {
    std::vector<std::u16string> v;
    v.reserve(g_proc.utf8.size());
    for (const std::string& a : g_proc.utf8) {
        // A double quote cannot be carried through the split (every quote only toggles the quoted state),
        // so it is left out; an odd one would otherwise join the following arguments.
        std::u16string w = utf8_to_utf16(a);
        std::erase(w, u'"');
        v.push_back(std::move(w));
    }
    return v;
}

std::u16string commandlineW() {
    if (g_proc.overridden) return g_proc.line;
    std::u16string line;
    const std::vector<std::u16string> args = wideargv();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line.push_back(u' ');
        const std::u16string& w = args[i];
        const bool quote = w.empty() || w.find(u' ') != std::u16string::npos;
        if (quote) line.push_back(u'"');
        line += w;
        if (quote) line.push_back(u'"');
    }
    return line;
}

std::vector<std::string> narrowargv() {
    std::vector<std::string> v;
    v.reserve(g_proc.utf8.size());
    for (const std::string& a : g_proc.utf8) v.push_back(utf8_to_sjispath(a));
    return v;
}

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
