#include "platform/console.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct ConsoleState {
    bool capturing = false;
    std::string captured;
    std::function<void(std::string_view)> watch;  // of the capture
};
ConsoleState g_console;

}  // namespace

bool sys::envnumber(const char* name, int& value) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return false;
    value = std::atoi(v);
    return true;
}

std::string sys::wholecharacters(std::string& held, const char* data, std::size_t len, int cp) {
    std::string bytes = std::move(held);
    held.clear();
    bytes.append(data, len);
    std::size_t end = 0;
    if (cp == 65001) {
        // A sequence is whole once its lead byte's count of continuation bytes has followed it.
        end = bytes.size();
        for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) end = bytes.size() - back;
            break;
        }
    } else {
        // ASCII is never a lead byte: runs of it are whole as they are.
        for (std::size_t i = 0; i < bytes.size();) {
            i += asciiprefix(std::string_view(bytes).substr(i));
            end = i;
            if (i == bytes.size()) break;
            if (leadbyte(cp, static_cast<unsigned char>(bytes[i]))) {
                if (i + 1 >= bytes.size()) break;
                ++i;
            }
            end = ++i;
        }
    }
    held = bytes.substr(end);
    bytes.resize(end);
    return bytes;
}

void conwrite(const char* data, std::size_t len) {
    if (len == 0) return;
    if (g_console.capturing) {
        g_console.captured.append(data, len);
        if (g_console.watch) g_console.watch(std::string_view(data, len));
        return;
    }
    sys::consolewrite(data, len);
}

void conputs(const char* text) { conwrite(text, std::strlen(text)); }

void conprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vconprintf(fmt, ap);
    va_end(ap);
}

void vconprintf(const char* fmt, va_list ap) {
    char small[1024];
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        va_end(ap2);
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        conwrite(small, static_cast<std::size_t>(n));
    } else {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), fmt, ap2);
        conwrite(big.data(), static_cast<std::size_t>(n));
    }
    va_end(ap2);
}

void conflush() { std::fflush(stdout); }

void capture_begin(std::function<void(std::string_view)> watch) {
    g_console.capturing = true;
    g_console.captured.clear();
    g_console.watch = std::move(watch);
}

std::string capture_end() {
    g_console.capturing = false;
    g_console.watch = nullptr;
    return std::move(g_console.captured);
}

}  // namespace platform
