// The emulated console: every byte the program prints goes through conwrite.
//
// The console of the emulated system shows Shift-JIS (code page 932): on the terminal the bytes are
// converted to UTF-8, unless the locale's charset is itself Shift-JIS or the console code page is
// overridden to 65001 or 437 (then bytes pass unchanged). Tests capture the raw bytes instead.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Environment variables that override what the emulated system reports.
inline constexpr const char* kLangIdEnv = "VMDCONV_LANGID";        // e.g. 1041 or 1033
inline constexpr const char* kConsoleCpEnv = "VMDCONV_CONSOLE_CP";  // 932, 65001 or 437

int userlangid();          // 1041 when LC_ALL, LC_MESSAGES or LANG (the first set) begins with "ja", else 1033
int consoleoutputcp();     // 932 unless overridden
int consoleinputcp();      // the same value as the output code page
bool isdbcslead(unsigned char c);  // code page 932: 0x81-0x9F and 0xE0-0xFC

// Writes raw bytes to the console (or to the capture while one is active).
void conwrite(const char* data, std::size_t len);
void conputs(const char* text);  // without a newline of its own
// printf-style formatting into the console sink. Numbers are formatted in the C locale.
void conprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void conflush();

// Capture of everything the console sink receives, as raw bytes (for tests).
void capture_begin();
std::string capture_end();
bool capturing();

}  // namespace platform
