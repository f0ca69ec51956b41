#include "platform/console.h"

#include "platform/system.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

struct ConsoleState {
    bool known = false;        // whether stdout was looked at since the start (or the last reset)
    HANDLE console = nullptr;  // stdout's handle when it is a console
    std::string held;          // the start of a character split between two writes to the console
};
ConsoleState g_con;

// stdout's handle when it is a console, else null; looked at once. Any other character device (NUL)
// would get the runtime's stdout unbuffered, a byte at a time: it gets a buffer of its own, which the
// boxes, the dialog, the key poll and the exit empty.
HANDLE stdoutconsole() {
    if (g_con.known) return g_con.console;
    g_con.known = true;
    g_con.console = nullptr;
    const int fd = _fileno(stdout);
    const intptr_t h = _get_osfhandle(fd);
    DWORD mode = 0;
    if (h != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode)) {
        g_con.console = reinterpret_cast<HANDLE>(h);
    } else if (h != -1 && _isatty(fd)) {
        std::fflush(stdout);
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }
    return g_con.console;
}

}  // namespace

// The bytes go out as they are: the console shows them in its own code page. They are handed to the
// console itself, not through the C runtime, whose text mode may take each byte for a character of
// its own locale (Shift-JIS then shows as Latin letters); a character split between two writes is
// kept whole. A file, a pipe or another device gets the bytes through the runtime's buffer.
void sys::consolewrite(const char* data, std::size_t len) {
    const HANDLE con = stdoutconsole();
    if (con == nullptr) {
        std::fwrite(data, 1, len, stdout);
        return;
    }
    std::fflush(stdout);
    const std::string whole = wholecharacters(g_con.held, data, len, static_cast<int>(GetConsoleOutputCP()));
    for (std::size_t done = 0; done < whole.size();) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(whole.size() - done, 1 << 16));
        if (!WriteFile(con, whole.data() + done, chunk, &n, nullptr) || n == 0) break;
        done += n;
    }
}

void resetconsole() {
    std::fflush(stdout);
    g_con = ConsoleState{};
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

bool isdbcslead(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

}  // namespace platform
