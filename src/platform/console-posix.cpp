#include "platform/console.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {

std::string g_pending;  // a lead byte waiting for its trail byte across two writes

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

}  // namespace

void sys::consolewrite(const char* data, std::size_t len) {
    if (consoleoutputcp() != 932 || locale_is_sjis()) {
        std::fwrite(data, 1, len, stdout);
        return;
    }
    const std::string whole = wholecharacters(g_pending, data, len, 932);
    const std::string utf8 = sjis_to_utf8(whole);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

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

int consoleinputcp() { return consoleoutputcp(); }

bool isdbcslead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace platform
