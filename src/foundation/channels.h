// The two binary file channels every binary file goes through: RD reads one input file, WR writes one
// output file, with little-endian 32-bit integers and floats.
//
// A channel opens on a wide (UTF-16) path through a file handle, or on a narrow (Shift-JIS) path through
// a C stream; on both roads the bytes move through one 64 KB block of the channel's own, so a byte, a
// number or a whole record is a memory access and the system is called once per block. The RD channel
// also opens on bytes in memory (rfopenmem: tests and fuzzing), which it delivers block by block as a
// file of those bytes. The WR channel writes its first block at 4096 bytes and 64 KB blocks after it: a
// file that cannot be written (a full disk) shows it after the first 4096 bytes, whatever follows.
// Callers test rfisclosed/wfisclosed after a field or record: the RD channel closes itself at the end of
// the file or on a read error, the WR channel on a write error.
//
// The accessors below behave exactly as if every byte went through rfgetc/wfputc on its own: the counts,
// the byte at which the end of the file or a write error is seen, and the 0xFF read past the end.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fileid.h"
#include "platform/files.h"

namespace foundation {

// Little-endian fields in memory, whatever the host's byte order.
inline std::uint32_t getle32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline float getlefloat(const std::uint8_t* p) { return std::bit_cast<float>(getle32(p)); }
inline void putle32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void putlefloat(std::uint8_t* p, float f) { putle32(p, std::bit_cast<std::uint32_t>(f)); }

inline constexpr int kChannelBlock = 65536;  // bytes per system read or write
inline constexpr int kFirstWriteBlock = 4096;  // the first block the WR channel writes after an open
inline constexpr int kStreamBuffer = 4096;   // the buffer a narrow open hands to its C stream

// What an open channel reads from or writes to.
inline constexpr std::uint8_t kModeStream = 0;    // a C stream (narrow path)
inline constexpr std::uint8_t kModeHandle = 0xFF;  // a file handle (wide path)
inline constexpr std::uint8_t kModeMemory = 1;    // bytes in memory (RD only)

struct ReadChannel {
    static constexpr int kBlock = kChannelBlock;
    std::uint8_t closed = 0xFF;  // 0xFF closed, 0 open
    std::uint8_t mode = kModeStream;
    platform::handle h = platform::kInvalidHandle;
    std::FILE* stream = nullptr;
    const unsigned char* mem = nullptr;  // memory mode: the bytes, their number, the next to go into the block
    std::int64_t memsize = 0;
    std::int64_t memnext = 0;
    std::int32_t fill = 0;       // bytes of the block still to deliver end here; 0 while closed
    std::int32_t position = 0;   // the next byte to deliver
    std::int32_t count = 0;
    std::int64_t size = -1;      // of the open file, -1 when unknown
    unsigned char block[kBlock] = {};
    char streambuf[kStreamBuffer] = {};
};

struct WriteChannel {
    static constexpr int kBlock = kChannelBlock;
    std::uint8_t closed = 0xFF;
    std::uint8_t mode = 0;
    platform::handle h = platform::kInvalidHandle;
    std::FILE* stream = nullptr;
    std::int32_t fill = 0;   // bytes waiting in the block
    std::int32_t limit = kFirstWriteBlock;  // the block is written when fill reaches it
    std::int32_t count = 0;
    // Set by a write error, cleared by the next open: wfclose answers -1 for such a file even when the
    // error already closed the channel, so a truncated file is never taken as written.
    bool failed = false;
    std::string shownname;  // the name the writers' lines give a narrow path (empty: the path itself)
    unsigned char block[kBlock] = {};
    char streambuf[kStreamBuffer] = {};
};

struct ChannelState {
    ReadChannel rd;
    WriteChannel wr;
    // Closes whatever is open (without writing what waits) and returns both channels to program start.
    void reset();
};
extern ChannelState chan;

namespace detail {
// The slow roads of the inline accessors: block boundaries, the end of the file, write errors.
int rfgetcblock();
std::int32_t rfgetlongbytes();
int rfgetbytesblock(void* dst, int n);
int wfputcblock(int c);
int wfputbytesblock(const void* src, int n);
inline std::int32_t addcount(std::int32_t count, std::int64_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(n));
}
}  // namespace detail

// RD channel.
inline int rfisclosed() { return static_cast<std::int8_t>(chan.rd.closed); }  // -1 closed, 0 open
inline std::int32_t rfcount() { return chan.rd.count; }  // bytes delivered since the last open (kept after a close)
void rfclose();
[[nodiscard]] int rfopenquietW(const char16_t* wpath);  // 0, or -1 when it cannot be opened; prints nothing
[[nodiscard]] int rfopenquietA(const char* path);
[[nodiscard]] int rfopenW(const char16_t* wpath);  // as the quiet forms, with a message on failure
[[nodiscard]] int rfopenA(const char* path);
// Opens the RD channel on len bytes in memory (tests and fuzzing), read as a file of those bytes would
// be; the bytes must stay until the channel is closed or opened again. 0, or -1 (the channel closed)
// for a null pointer with a length.
[[nodiscard]] int rfopenmem(const void* data, std::size_t len);

// The next byte 0..255, or -1 (and the channel closed) at the end.
inline int rfgetc() {
    ReadChannel& r = chan.rd;
    if (r.position < r.fill) {
        r.count = detail::addcount(r.count, 1);
        return r.block[r.position++];
    }
    return detail::rfgetcblock();
}

// Little-endian; a byte past the end reads as 0xFF.
inline std::int32_t rfgetlong() {
    ReadChannel& r = chan.rd;
    if (r.fill - r.position >= 4) {
        const std::uint32_t v = getle32(r.block + r.position);
        r.position += 4;
        r.count = detail::addcount(r.count, 4);
        return static_cast<std::int32_t>(v);
    }
    return detail::rfgetlongbytes();
}

// Up to n bytes into dst. Returns the number delivered; fewer than n only when the end of the file was
// met, and then the channel is closed and the rest of dst holds 0xFF, as single reads would give it.
inline int rfgetbytes(void* dst, int n) {
    ReadChannel& r = chan.rd;
    if (n > 0 && r.fill - r.position >= n) {
        std::memcpy(dst, r.block + r.position, static_cast<std::size_t>(n));
        r.position += n;
        r.count = detail::addcount(r.count, n);
        return n;
    }
    return detail::rfgetbytesblock(dst, n);
}

// The bytes of the open file not yet delivered, or -1 when that is unknown (no regular file, a file of
// 2 GB or more, or a closed channel). For sizing what is read, never for deciding where the file ends.
std::int64_t rfremaining();

// The stamp (file, size, last write) of the file open on the RD channel; false when the channel is
// closed, open on memory, or the file has none.
bool rfstamp(platform::filestamp& out);

// Passes over up to n bytes as n reads would (the read that finds no byte closes the channel). Returns
// the number passed over; *last gets the last of them, when there was one.
std::int64_t rfskip(std::int64_t n, int* last = nullptr);

// WR channel.
inline int wfisclosed() { return static_cast<std::int8_t>(chan.wr.closed); }
inline std::int32_t wfcount() { return chan.wr.count; }  // bytes accepted since the last open
// Writes what waits and closes; -1 (with the write-error text) when that final write or the close
// failed, so a truncated file is never taken as written; 0 otherwise (also when already closed).
int wfclose();
// Both opens first close (with its final write) a file that is still open on the channel.
[[nodiscard]] int wfopenW(const char16_t* wpath);  // CREATE_ALWAYS: an existing file is truncated
[[nodiscard]] int wfopenA(const char* path);

// The low 8 bits; 0, or -1 on a write error or a closed channel. The byte that fills the block writes
// it, so a write error is seen at that byte.
inline int wfputc(int c) {
    WriteChannel& w = chan.wr;
    if (w.closed == 0 && w.fill < w.limit - 1) {
        w.block[w.fill++] = static_cast<unsigned char>(c);
        w.count = detail::addcount(w.count, 1);
        return 0;
    }
    return detail::wfputcblock(c);
}

// n bytes, as n calls of wfputc: 0, or -1 when a write error stopped them (the count then stands at the
// bytes accepted before the failing one) or the channel was closed.
inline int wfputbytes(const void* src, int n) {
    WriteChannel& w = chan.wr;
    if (w.closed == 0 && n >= 0 && n < w.limit - w.fill) {
        std::memcpy(w.block + w.fill, src, static_cast<std::size_t>(n));
        w.fill += n;
        w.count = detail::addcount(w.count, n);
        return 0;
    }
    return detail::wfputbytesblock(src, n);
}

[[nodiscard]] int wfflush();  // writes what waits in the block; 0, or -1 after a write error

// A file written under a temporary name is named in the writers' lines ("Writing to  :", "Cannot open WR
// file :") by the name it will carry: wfshowname sets that name for the narrow paths the WR channel is
// given from then on, and nullptr (or "") gives the paths themselves again. wfsaywritingto prints
// "Writing to  : %s \n" with the name shown for the file, else the narrow path (nullptr or "" on the wide
// road, which then names no file).
void wfshowname(const char* name);
void wfsaywritingto(const char* path);

// wfisclosed() after the four bytes.
inline int wfputlong(std::int32_t v) {
    std::uint8_t b[4];
    putle32(b, static_cast<std::uint32_t>(v));
    wfputbytes(b, 4);
    return wfisclosed();
}

inline int wfputfloat(float v) { return wfputlong(std::bit_cast<std::int32_t>(v)); }

int wfputs(const char* s);       // at most 513 bytes: 0 at the terminator, 1 after 513 bytes, -1 closed

}  // namespace foundation
