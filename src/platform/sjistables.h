// The Shift_JIS-2004 mapping tables of the emulated code page 932 (generated data).
#pragma once

namespace platform::sjistab {

// Shift-JIS to Unicode: single bytes 0x00-0xFF, double-byte codes 0x8000-0x9FFF and 0xE000-0xFCFF.
extern const char32_t single[256];
extern const char32_t lead80[8192];
extern const char32_t leadE0[7424];
// Unicode to Shift-JIS: U+0000-U+04FF, U+1E00-U+9FFF, U+F900-U+FFFF.
extern const char16_t uni0000[1280];
extern const char16_t uni1E00[33280];
extern const char16_t uniF900[1792];

}  // namespace platform::sjistab
