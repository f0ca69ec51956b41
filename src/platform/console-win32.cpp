#include "platform/console.h"

#include "platform/system.h"

#include <cstdio>
#include <windows.h>

namespace platform {

// The bytes go out as they are: the console shows them in its own code page.
void sys::consolewrite(const char* data, std::size_t len) { std::fwrite(data, 1, len, stdout); }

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
