// Text encodings: Shift-JIS (the program's own text), UTF-16 (wide paths and texts) and UTF-8 (setup
// files, UTF-8 consoles), converted through the Shift_JIS-2004 tables of the platform layer (textconv.h).
//
// ASCII (0x00-0x7F) passes through every conversion unchanged, both ways: a backslash stays 0x5C and
// a tilde stays 0x7E. Output buffers belong to the caller and must hold the worst case:
//   sjis2unistr      1 unit per input byte + 1
//   utf82sjisstr     1 byte per input byte + 1      sjis2utf8str  3 bytes per input byte + 1
// Character and set tests return -1 for yes and 0 for no.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace foundation {

// The most input bytes sjis2unistr converts.
inline constexpr int kConvMaxInput = 9998;

// Encoding flags (sjis2utf8str, chkifsjis): 7 for a clean text, 15 when it uses lead
// bytes from 0xE0 up; AND 2 after a lead byte 0x80, AND 1 after a trail byte 0x00-0x3F, AND 3 when the
// text ends right after a lead byte. chkifutf8/chkifsjis give 0xFF when the file cannot be opened.
inline constexpr std::uint8_t kEncCannotOpen = 0xFF;

// Characters.
// (The tables' own lookups are platform::sjis2unich and platform::uni2sjisch, textconv.h.)
int issjislead(unsigned char c);  // -1 for 0x80-0x9F and 0xE0-0xFC, else 0
// The system's lead-byte test (IsDBCSLeadByte, code page 932) on a unit of a narrow string; a unit of a
// wide string never leads. For code written once over both forms.
template <typename C>
bool systemlead(C c) {
    if constexpr (sizeof(C) == 1)
        return platform::isdbcslead(static_cast<unsigned char>(c));
    else
        return false;
}

// String conversions: destination first, source second; each writes its terminator.
int sjis2unistr(char16_t* wdst, const char* src);  // input bytes converted
int utf82sjisstr(char* dst, const char* src);      // 7, or 0 after an invalid sequence
int sjis2utf8str(char* dst, const char* src);      // encoding flags
int sjiscutlastlead(char* str);                    // 1 when a dangling lead byte was cut, else 0

// Encoding checks of a whole file (read through the token stream, which they leave closed).
std::uint8_t chkifutf8W(const char16_t* wpath);  // 7 UTF-8 (or ASCII), 0 not, 0xFF cannot open
std::uint8_t chkifutf8A(const char* path);
std::uint8_t chkifsjisW(const char16_t* wpath);  // encoding flags, 0xFF cannot open
std::uint8_t chkifsjisA(const char* path);

}  // namespace foundation
