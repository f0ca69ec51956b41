#include "platform/console.h"

#include "platform/system.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

std::string g_held;  // the start of a character split between two writes to the console

// stdout's handle when it is a console, else null.
HANDLE stdoutconsole() {
    const intptr_t h = _get_osfhandle(_fileno(stdout));
    DWORD mode = 0;
    if (h == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode)) return nullptr;
    return reinterpret_cast<HANDLE>(h);
}

}  // namespace

// The bytes go out as they are: the console shows them in its own code page. They are handed to the
// console itself, not through the C runtime, whose text mode may take each byte for a character of
// its own locale (Shift-JIS then shows as Latin letters); a character split between two writes is
// kept whole. A file or a pipe gets the bytes through the runtime's buffer.
void sys::consolewrite(const char* data, std::size_t len) {
    const HANDLE con = stdoutconsole();
    if (con == nullptr) {
        std::fwrite(data, 1, len, stdout);
        return;
    }
    std::fflush(stdout);
    const std::string whole = wholecharacters(g_held, data, len, static_cast<int>(GetConsoleOutputCP()));
    for (std::size_t done = 0; done < whole.size();) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(whole.size() - done, 1 << 16));
        if (!WriteFile(con, whole.data() + done, chunk, &n, nullptr) || n == 0) break;
        done += n;
    }
}

bool sys::leadbyte(int cp, unsigned char c) {
    return cp != 65001 && IsDBCSLeadByteEx(static_cast<UINT>(cp), c) != 0;
}

int userlangid() {
    if (int id = 0; sys::envnumber(kLangIdEnv, id)) return id;
    return GetUserDefaultLangID();
}

// A process without a console of its own (its output is a pipe or a file, and no console was ever
// attached) reports code page 0: such output is read as a new console would show it, in the OEM code
// page.
int consoleoutputcp() {
    if (int cp = 0; sys::envnumber(kConsoleCpEnv, cp)) return cp;
    const UINT cp = GetConsoleOutputCP();
    return static_cast<int>(cp != 0 ? cp : GetOEMCP());
}

int consoleinputcp() {
    if (int cp = 0; sys::envnumber(kConsoleCpEnv, cp)) return cp;
    const UINT cp = GetConsoleCP();
    return static_cast<int>(cp != 0 ? cp : GetOEMCP());
}

bool isdbcslead(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

}  // namespace platform
