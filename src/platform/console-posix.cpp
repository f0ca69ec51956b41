#include "platform/console.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {

struct ConsoleState {
    bool known = false;    // whether the environment was read since the start (or the last reset)
    bool convert = false;  // the terminal is shown Shift-JIS as UTF-8
    std::string pending;   // a lead byte waiting for its trail byte across two writes
};
ConsoleState g_con;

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

// Whether the terminal is shown Shift-JIS as UTF-8: the environment is read once.
bool converting() {
    if (!g_con.known) {
        g_con.convert = consoleoutputcp() == 932 && !locale_is_sjis();
        g_con.known = true;
    }
    return g_con.convert;
}

}  // namespace

void sys::consolewrite(const char* data, std::size_t len) {
    // ASCII reads the same in both: it goes out as it is, unless a lead byte waits for it.
    if (!converting() || (g_con.pending.empty() && asciiprefix(std::string_view(data, len)) == len)) {
        std::fwrite(data, 1, len, stdout);
        return;
    }
    const std::string whole = wholecharacters(g_con.pending, data, len, 932);
    const std::string utf8 = sjis_to_utf8(whole);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void resetconsole() { g_con = ConsoleState{}; }

bool sys::leadbyte(int cp, unsigned char c) { return cp == 932 && isdbcslead(c); }

int userlangid() {
    if (int id = 0; sys::envnumber(kLangIdEnv, id)) return id;
    static const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG", nullptr};
    const char* v = first_set(names);
    return (v != nullptr && std::strncmp(v, "ja", 2) == 0) ? 1041 : 1033;
}

int consoleoutputcp() {
    if (int cp = 0; sys::envnumber(kConsoleCpEnv, cp)) return cp;
    return 932;
}

bool isdbcslead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace platform
