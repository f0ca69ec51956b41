// The two binary file channels every binary file goes through: RD reads one input file, WR writes one
// output file, byte by byte, with little-endian 32-bit integers and floats.
//
// A channel opens on a wide (UTF-16) path through a file handle with a 4096-byte block buffer of its
// own, or on a narrow (Shift-JIS) path through a buffered C stream. Callers test rfisclosed/wfisclosed
// after a field or record: the RD channel closes itself at the end of the file or on a read error, the
// WR channel on a write error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/files.h"

namespace foundation {

struct ReadChannel {
    static constexpr int kBlock = 4096;
    std::uint8_t closed = 0xFF;  // 0xFF closed, 0 open
    std::uint8_t mode = 0;       // 0xFF handle (wide path), 0 C stream (narrow path)
    platform::handle h = platform::kInvalidHandle;
    std::FILE* stream = nullptr;
    std::int32_t fill = 0;
    std::int32_t position = 0;
    std::int32_t count = 0;
    unsigned char block[kBlock] = {};
    char streambuf[kBlock] = {};
};

struct WriteChannel {
    static constexpr int kBlock = 4096;
    std::uint8_t closed = 0xFF;
    std::uint8_t mode = 0;
    platform::handle h = platform::kInvalidHandle;
    std::FILE* stream = nullptr;
    std::int32_t fill = 0;
    std::int32_t count = 0;
    unsigned char block[kBlock] = {};
    char streambuf[kBlock] = {};
};

struct ChannelState {
    ReadChannel rd;
    WriteChannel wr;
    // Closes whatever is open (without writing what waits) and returns both channels to program start.
    void reset();
};
extern ChannelState chan;

// RD channel.
int rfisclosed();          // -1 closed, 0 open
std::int32_t rfcount();    // bytes delivered since the last open (kept after a close)
void rfclose();
int rfopenquietW(const char16_t* wpath);  // 0, or -1 when it cannot be opened; prints nothing
int rfopenquietA(const char* path);
int rfopenW(const char16_t* wpath);       // as the quiet forms, with a message on failure
int rfopenA(const char* path);
int rfgetc();                // the next byte 0..255, or -1 (and the channel closed) at the end
std::int32_t rfgetlong();    // little-endian; a byte past the end reads as 0xFF
float rfgetfloat();

// WR channel.
int wfisclosed();
std::int32_t wfcount();      // bytes accepted since the last open
// Writes what waits and closes; -1 (with the write-error text) when that final write or the close
// failed, so a truncated file is never taken as written; 0 otherwise (also when already closed).
int wfclose();
// Both opens first close (with its final write) a file that is still open on the channel.
int wfopenW(const char16_t* wpath);  // CREATE_ALWAYS: an existing file is truncated
int wfopenA(const char* path);
int wfputc(int c);           // the low 8 bits; 0, or -1 on a write error or a closed channel
int wfflush();
int wfputlong(std::int32_t v);   // wfisclosed() after the four bytes
int wfputfloat(float v);
int wfputs(const char* s);       // at most 513 bytes: 0 at the terminator, 1 after 513 bytes, -1 closed

}  // namespace foundation
