// Path pieces and ASCII case-insensitive prefix tests.
//
// Paths are zero-ended strings held by the callers (260 units or bytes unless a capacity is given).
// Both the backslash and the slash separate folders. The narrow forms take a code-page-932 lead byte as
// the start of a two-byte character whose second byte is never a separator or a dot.
// Every result is zero-ended; a result that does not fit its capacity leaves the destination empty
// (a path too long for its buffer is a file that cannot be opened).
#pragma once

#include <cstddef>

namespace foundation {

inline constexpr std::size_t kMaxPath = 260;

// The path up to and including its last separator; empty when it has none. 0.
void getdirW(char16_t* dst, const char16_t* src, std::size_t cap = kMaxPath);
void getdirA(char* dst, const char* src, std::size_t cap = kMaxPath);
// Everything from the name's last dot on, the dot included; -1 when a dot was found, else 0 (empty).
int getextW(char16_t* dst, const char16_t* src, std::size_t cap = kMaxPath);
int getextA(char* dst, const char* src, std::size_t cap = kMaxPath);
// The part after the last separator; the whole path when it has none. 0.
void getfnameW(char16_t* dst, const char16_t* src, std::size_t cap = kMaxPath);
void getfnameA(char* dst, const char* src, std::size_t cap = kMaxPath);
// In place: one trailing separator removed, except after a drive root ("C:\") and when the separator is
// the whole path; the path is first cut to at most 259 units. 0.
void cutdirsepW(char16_t* path);
void cutdirsepA(char* path);

// 0 when prefix heads text (an empty prefix always does), -1 otherwise; 'a'-'z' equal 'A'-'Z', every
// other unit compares unchanged.
int prefixcmpiW(const char16_t* text, const char16_t* prefix);
int prefixcmpiA(const char* text, const char* prefix);
int strheadcmpi(const char* text, const char* prefix);

}  // namespace foundation
