#include "platform/process.h"

#include "platform/system.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace {

std::u16string u16(const wchar_t* s, std::size_t n) { return std::u16string(reinterpret_cast<const char16_t*>(s), n); }

}  // namespace

// The vector main() received (the C runtime's, in the ANSI code page) stands for the process's own
// command line, taken in UTF-16 as Windows holds it and split as the runtime splits it. Any other vector
// is UTF-8 text.
bool sys::processarguments(int argc, const char* const* argv, std::vector<std::u16string>& wide) {
    if (argc != __argc || __argv == nullptr) return false;
    for (int i = 0; i < argc; ++i)
        if (argv[i] == nullptr || __argv[i] == nullptr || std::strcmp(argv[i], __argv[i]) != 0) return false;
    int n = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &n);
    if (split == nullptr) return false;
    for (int i = 0; i < n; ++i) wide.push_back(u16(split[i], std::wcslen(split[i])));
    LocalFree(split);
    return true;
}

std::u16string sys::programpath() {
    wchar_t buf[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
    if (n == 0 || n >= 32768) return {};
    return u16(buf, n);
}

// The ANSI code page, without best-fit guesses: a character the code page cannot hold exactly is a '?'
// (so a yen sign never becomes a backslash, nor an overline a tilde).
std::string sys::narrowform(const std::u16string& arg) {
    if (arg.empty()) return {};
    const auto* src = reinterpret_cast<LPCWCH>(arg.data());
    const int len = static_cast<int>(arg.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src, len, nullptr, 0, "?", nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src, len, out.data(), n, "?", nullptr);
    return out;
}

std::u16string currentdirectoryW() {
    wchar_t buf[32768];
    const DWORD n = GetCurrentDirectoryW(32768, buf);
    if (n == 0 || n >= 32768) return {};
    return u16(buf, n);
}

std::string currentdirectoryA() {
    const std::u16string w = currentdirectoryW();
    return w.empty() ? std::string() : sys::narrowform(w);
}

}  // namespace platform
