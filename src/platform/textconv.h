// Whole-string conversions the emulated system needs for itself: showing console bytes on the terminal,
// turning the UTF-8 argument vector and paths into Shift-JIS or UTF-16, and back. Also the one home of the
// character lookups and the UTF-8 encoder, which the program's own conversions (foundation/encoding.h)
// use too.
//
// ASCII (0x00-0x7F) passes through every conversion unchanged, backslash and tilde included.
// The Shift-JIS side of the whole-string conversions applies the code-page-932 overrides (0x8160 <->
// U+FF5E and the others), as the system's own converter does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The code-page-932 overrides of the Shift_JIS-2004 mapping (0x8160 <-> U+FF5E and 17 more pairs), the
// one table of them: the code point for a Shift-JIS code, or the code for a code point; 0 when it has none.
char32_t cp932override_touni(unsigned sjis);
unsigned cp932override_tosjis(char32_t cp);

// The Shift_JIS-2004 tables alone, without the overrides: a Shift-JIS code (lead * 256 + trail, or a
// single byte; masked to 16 bits) to a code point, and a code point up to U+FFFF to a Shift-JIS code; 0
// when unmapped.
char32_t sjis2unich(unsigned code);
unsigned uni2sjisch(char32_t cp);

// Shift-JIS code (lead * 256 + trail, or a single byte) to a code point; 0 when unmapped.
char32_t sjis_to_codepoint(unsigned code);
// Code point to a Shift-JIS code; 0 when unmapped.
unsigned codepoint_to_sjis(char32_t cp);

// The number of ASCII bytes (0x00-0x7F) at the start of s, before its first byte of 0x80 or more.
std::size_t asciiprefix(std::string_view s);

// Writes a code point as one to four UTF-8 bytes at d; returns the new end.
char* pututf8(char* d, char32_t cp);

// Shift-JIS bytes to UTF-8; unmapped bytes and a lone lead byte at the end are dropped (then *whole, when
// given, is set to false; else to true).
std::string sjis_to_utf8(std::string_view sjis, bool* whole = nullptr);
// UTF-8 to Shift-JIS; characters without a Shift-JIS code and invalid sequences become '?'.
std::string utf8_to_sjis(std::string_view utf8);
// The same for a path or a file name: a character whose code would be an ASCII byte (U+00A5 gives 0x5C,
// U+203E gives 0x7E), or whose code reads back as another character (U+301C gives 0x8160, which is
// U+FF5E), becomes '?' too, so the narrow path never names a file the name does not (and fails to open,
// which sends callers to the wide path).
std::string utf8_to_sjispath(std::string_view utf8);
// UTF-8 to UTF-16 (invalid sequences become U+FFFD) and back (lone surrogates become U+FFFD; then *whole,
// when given, is set to false, else to true).
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16, bool* whole = nullptr);
// Shift-JIS to UTF-16 ('?' for a code without a mapping; a code point above U+FFFF becomes a surrogate
// pair) and UTF-16 to Shift-JIS (through UTF-8, '?' for what code page 932 cannot hold).
std::u16string sjis_to_utf16(std::string_view sjis);
std::string utf16_to_sjis(std::u16string_view utf16);

}  // namespace platform
