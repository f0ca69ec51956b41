#include "platform/console.h"

#include "platform/textconv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace platform {

namespace {

struct ConsoleState {
    bool capturing = false;
    std::string captured;
    std::string pending;  // a lead byte waiting for its trail byte across two writes
};
ConsoleState g_console;

const char* first_set(const char* const* names) {
    for (const char* const* n = names; *n != nullptr; ++n) {
        const char* v = std::getenv(*n);
        if (v != nullptr && *v != '\0') return v;
    }
    return nullptr;
}

bool locale_is_sjis() {
    static const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG", nullptr};
    const char* v = first_set(names);
    if (v == nullptr) return false;
    return strcasestr(v, "sjis") != nullptr || strcasestr(v, "shift_jis") != nullptr ||
           strcasestr(v, "shiftjis") != nullptr || strcasestr(v, "932") != nullptr;
}

void terminal_write(const char* data, std::size_t len) {
    if (consoleoutputcp() != 932 || locale_is_sjis()) {
        std::fwrite(data, 1, len, stdout);
        return;
    }
    std::string bytes = std::move(g_console.pending);
    g_console.pending.clear();
    bytes.append(data, len);
    // Keep a trailing lead byte for the next write so a character split across writes shows whole.
    std::size_t end = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (isdbcslead(static_cast<unsigned char>(bytes[i]))) {
            if (i + 1 >= bytes.size()) break;
            ++i;
        }
        end = i + 1;
    }
    g_console.pending = bytes.substr(end);
    const std::string utf8 = sjis_to_utf8(std::string_view(bytes).substr(0, end));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

}  // namespace

int userlangid() {
    if (const char* v = std::getenv(kLangIdEnv); v != nullptr && *v != '\0') return std::atoi(v);
    static const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG", nullptr};
    const char* v = first_set(names);
    return (v != nullptr && std::strncmp(v, "ja", 2) == 0) ? 1041 : 1033;
}

int consoleoutputcp() {
    if (const char* v = std::getenv(kConsoleCpEnv); v != nullptr && *v != '\0') return std::atoi(v);
    return 932;
}

int consoleinputcp() { return consoleoutputcp(); }

bool isdbcslead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void conwrite(const char* data, std::size_t len) {
    if (len == 0) return;
    if (g_console.capturing) {
        g_console.captured.append(data, len);
        return;
    }
    terminal_write(data, len);
}

void conputs(const char* text) { conwrite(text, std::strlen(text)); }

void conprintf(const char* fmt, ...) {
    char small[1024];
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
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

void capture_begin() {
    g_console.capturing = true;
    g_console.captured.clear();
}

std::string capture_end() {
    g_console.capturing = false;
    return std::move(g_console.captured);
}

bool capturing() { return g_console.capturing; }

}  // namespace platform
