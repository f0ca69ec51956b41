// The console: every byte the program prints goes through conwrite.
//
// On Windows the bytes go out as they are and the console shows them in its own code page. On the
// emulated system (POSIX) the console shows Shift-JIS (code page 932): on the terminal the bytes are
// converted to UTF-8, unless the locale's charset is itself Shift-JIS or the console code page is
// overridden to 65001 or 437 (then bytes pass unchanged). Tests capture the raw bytes instead.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Environment variables that override what the system reports (on both systems).
inline constexpr const char* kLangIdEnv = "VMDCONV_LANGID";        // e.g. 1041 or 1033
inline constexpr const char* kConsoleCpEnv = "VMDCONV_CONSOLE_CP";  // 932, 65001 or 437

// GetUserDefaultLangID. Emulated: 1041 when LC_ALL, LC_MESSAGES or LANG (the first set) begins with
// "ja", else 1033.
int userlangid();
// GetConsoleOutputCP (the OEM code page for a process without a console). Emulated: 932.
int consoleoutputcp();
// IsDBCSLeadByte: a lead byte of the ANSI code page. Emulated: code page 932, 0x81-0x9F and 0xE0-0xFC.
bool isdbcslead(unsigned char c);

// Writes raw bytes to the console (or to the capture while one is active).
void conwrite(const char* data, std::size_t len);
void conputs(const char* text);  // without a newline of its own
// printf-style formatting into the console sink. Numbers are formatted in the C locale.
#if defined(__MINGW32__)
// The MinGW runtime's own printf family (C99 conversions, as on every other system).
void conprintf(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
void vconprintf(const char* fmt, std::va_list ap) __attribute__((format(gnu_printf, 1, 0)));
#else
void conprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void vconprintf(const char* fmt, std::va_list ap) __attribute__((format(printf, 1, 0)));
#endif
void conflush();

// What the console depends on is looked at once, at its first write: on the emulated system the
// environment (VMDCONV_CONSOLE_CP and the locale's charset), on Windows whether stdout is a console. For
// tests: resetconsole() forgets it, and a character held back between two writes, so that the next write
// looks again (testsupport::setenv and unsetenv call it).
void resetconsole();

// Capture of everything the console sink receives, as raw bytes (for tests). watch, when given, is handed
// the bytes of every write as they are captured, so that a test can act at a given moment of a run.
void capture_begin(std::function<void(std::string_view)> watch = {});
std::string capture_end();

}  // namespace platform
