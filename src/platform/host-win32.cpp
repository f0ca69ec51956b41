#include "platform/host.h"

#include "platform/system.h"
#include "platform/terminal.h"
#include "platform/textconv.h"

#include <cstdio>
#include <windows.h>

namespace platform {

namespace {

// RtlGetVersion tells the true version (GetVersion answers as the program's manifest allows).
struct osversioninfo {
    ULONG size, major, minor, build, platform;
    WCHAR csd[128];
};
using rtlgetversion = LONG(WINAPI*)(osversioninfo*);

}  // namespace

// "Windows 10.1904" (major, minor / 10 and build / 100000 added up as float32, as the banner shows
// it), or the name of an older Windows.
std::string systemname() {
    const DWORD v = GetVersion();
    ULONG major = v & 0xFF, minor = (v >> 8) & 0xFF;
    float version = static_cast<float>(minor) * 0.1f + static_cast<float>(major);
    if (const HMODULE ntdll = GetModuleHandleA("ntdll.dll"); ntdll != nullptr) {
        const auto fn = reinterpret_cast<rtlgetversion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        osversioninfo info{};
        info.size = sizeof info;
        if (fn != nullptr && fn(&info) >= 0) {
            major = info.major;
            minor = info.minor;
            version = static_cast<float>(info.build) / 100000.0f;
            version += static_cast<float>(info.minor) / 10.0f;
            version += static_cast<float>(info.major);
        }
    }
    char buf[64];
    if (version >= 10.0f) {
        std::snprintf(buf, sizeof buf, "Windows %g", static_cast<double>(version));
        return buf;
    }
    if (major == 6 && minor >= 3) return "Windows 8.1";
    if (major == 6 && minor == 2) return "Windows 8";
    if (major == 6 && minor == 1) return "Windows 7";
    if (major == 6) return "Windows Vista";
    std::snprintf(buf, sizeof buf, "Windows %lu.%lu", static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
    return buf;
}

void sleepms(int ms) {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

// A real box when someone can answer it; otherwise its caption and text go to stderr (UTF-8, as a log
// line) and the default button is taken.
int sys::messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags) {
    if (!interactive()) {
        logbox(captionutf8, textutf8);
        return defaultbutton(flags);
    }
    std::fflush(stdout);
    const std::u16string caption = utf8_to_utf16(captionutf8);
    const std::u16string text = utf8_to_utf16(textutf8);
    const int answer = MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                                   reinterpret_cast<LPCWSTR>(caption.c_str()), flags);
    return answer != 0 ? answer : defaultbutton(flags);
}

}  // namespace platform
