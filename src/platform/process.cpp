#include "platform/process.h"

#include "platform/system.h"
#include "platform/textconv.h"

namespace platform {

namespace {

struct ProcessArgs {
    std::vector<std::u16string> wide;  // the arguments, entry 0 resolved
    bool overridden = false;
    std::u16string line;
};
ProcessArgs g_proc;

bool namesfolder(const std::u16string& path) { return path.find_first_of(u"/\\") != std::u16string::npos; }

}  // namespace

void overridecommandlineW(const std::u16string& line) {
    g_proc.overridden = true;
    g_proc.line = line;
}

void setargv(int argc, const char* const* argv) {
    g_proc.overridden = false;
    g_proc.wide.clear();
    if (argv == nullptr || argc <= 0) return;
    if (!sys::processarguments(argc, argv, g_proc.wide)) {
        for (int i = 0; i < argc && argv[i] != nullptr; ++i) g_proc.wide.push_back(utf8_to_utf16(argv[i]));
    }
    if (!g_proc.wide.empty() && !namesfolder(g_proc.wide[0])) {
        if (std::u16string real = sys::programpath(); !real.empty()) g_proc.wide[0] = std::move(real);
    }
}

std::vector<std::u16string> wideargv() {
    std::vector<std::u16string> v;
    v.reserve(g_proc.wide.size());
    for (std::u16string w : g_proc.wide) {
        // A double quote cannot be carried through the split (every quote only toggles the quoted state),
        // so it is left out; an odd one would otherwise join the following arguments.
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
    v.reserve(g_proc.wide.size());
    for (const std::u16string& a : g_proc.wide) v.push_back(sys::narrowform(a));
    return v;
}

}  // namespace platform
