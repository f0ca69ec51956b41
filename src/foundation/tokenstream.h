// The setup-text token stream: the one text input stream through which every setup file (option
// files, learned twist axes, model poses, the macro script) is read, with a one-byte look-ahead.
//
// There is exactly one stream: a reader opens it, consumes the file and closes it before another file
// is read. It hands out bytes (0-255, -1 at the end) and knows nothing of encodings, except that a
// reader of a UTF-8 file switches lead-byte handling off with tfsetnolead(true) after the open, so that
// a quote or line end after a byte 0x80-0xFF is not taken as a Shift-JIS trail byte.
//
// A file is read no further than kMaxTextBytes, whatever its size says (a file of the system's, such as
// a link to /proc/self/pagemap, reads on for gigabytes): the stream ends there, and its close says that
// the rest was not read. The lines a reader prints about what it cannot make of the file (tfcomplain)
// are shown up to kShownComplaints for one open, a screenful; the close says how many more there were.
//
// Results: opens 0 / -1; set tests -1 for yes, 0 for no; token readers the length plus one, -1 for a
// full buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"

namespace foundation {

inline constexpr std::int64_t kMaxTextBytes = 64 * 1024 * 1024;
inline constexpr int kShownComplaints = 24;

struct TokenStream {
    enum Mode : std::uint8_t { Narrow, Wide, Memory };
    static constexpr int kBufSize = 4096;

    std::uint8_t open = 0;
    Mode mode = Narrow;
    std::FILE* fp = nullptr;
    platform::handle h = platform::kInvalidHandle;
    unsigned char buf[kBufSize] = {};
    std::uint32_t fill = 0;  // bytes in buf
    std::uint32_t pos = 0;   // read position in buf
    const unsigned char* mem = nullptr;  // memory mode: the bytes and their count
    std::size_t memlen = 0;
    std::size_t mempos = 0;
    int lookahead = -1;   // next byte 0-255, -1 at end of file
    int lastc = -1;       // last character handed out
    std::int32_t lines = 0;   // LF characters handed out since the open
    std::uint8_t nolead = 0;  // no lead-byte handling (UTF-8 files); cleared by every open
    std::int64_t bytes = 0;   // read from the file since the open, at most kMaxTextBytes
    std::uint8_t cut = 0;     // the file went on past kMaxTextBytes
    std::int64_t complaints = 0;  // tfcomplain lines since the open, shown or not

    // Closes a file still open and returns to the start state.
    void reset();
};

extern TokenStream tstream;

// Opening and closing.
[[nodiscard]] int tfopenW(const char16_t* wpath);
[[nodiscard]] int tfopenA(const char* path);
// Reads bytes from memory (tests and fuzzing): the bytes must outlive the stream's use of them.
[[nodiscard]] int tfopenmem(const void* data, std::size_t len);
void tfclose();
[[nodiscard]] int tfexistsW(const char16_t* wpath);  // 0 when the file can be opened for reading, else -1
[[nodiscard]] int tfexistsA(const char* path);
void tfsetnolead(bool on);

// A line about what the reader cannot make of the open file (printf-style); past kShownComplaints of
// them it is only counted, and tfclose says how many were not shown.
#if defined(__MINGW32__)
void tfcomplain(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void tfcomplain(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#endif

// Characters.
int tfgetc();
int tfpeekc();
int tflineno();
int tfisspace(int c);  // TAB LF CR 0x1A SPACE
int tfisdelim(int c);  // whitespace, '"' and ';'
int tfissep(int c);    // whitespace, ',' ':' ';' '='
bool tfislineend(int c);  // LF CR 0x1A: what ends a line for tfgetline
void tfskipspace();
void tfskipsep();

// Numbers: 0 with the value stored; -1 when nothing was read; -2 for a number too large.
int tfgetint(std::int32_t* value);   // at most 5 digits
int tfgetlong(std::int32_t* value);  // at most 10 digits, and within the int32 range
int tfgetfloat(float* value);

// Tokens and lines (buffer and its size in bytes).
int tfgettoken(char* buf, int size);
int tfgetquoted(char* buf, int size);
int tfgetline(char* buf, int size);

}  // namespace foundation
