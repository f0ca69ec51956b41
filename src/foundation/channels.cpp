#include "foundation/channels.h"

#include "platform/console.h"

#include <algorithm>

namespace foundation {

ChannelState chan;

namespace {

constexpr const char* kWriteError = "File writing error.(or Disk full)\n";

void rdopened(std::uint8_t mode) {
    if (mode == kModeMemory)
        chan.rd.size = chan.rd.memsize;
    else
        chan.rd.size = mode == kModeHandle ? platform::filesize(chan.rd.h) : platform::filesize(chan.rd.stream);
    chan.rd.mode = mode;
    chan.rd.fill = 0;
    chan.rd.position = 0;
    chan.rd.count = 0;
    chan.rd.closed = 0;
}

void wropened(std::uint8_t mode) {
    chan.wr.mode = mode;
    chan.wr.fill = 0;
    chan.wr.limit = kFirstWriteBlock;
    chan.wr.count = 0;
    chan.wr.closed = 0;
    chan.wr.failed = false;
}

// Reads the next block. False at the end of the file or on a read error (the caller closes).
bool rdblock() {
    ReadChannel& r = chan.rd;
    std::uint32_t got = 0;
    if (r.mode == kModeMemory) {
        const std::int64_t left = r.memsize - r.memnext;
        got = static_cast<std::uint32_t>(left < ReadChannel::kBlock ? left : ReadChannel::kBlock);
        if (got > 0) std::memcpy(r.block, r.mem + r.memnext, got);
        r.memnext += got;
    } else if (r.mode == kModeHandle) {
        if (!platform::readfile(r.h, r.block, ReadChannel::kBlock, &got)) return false;
    } else {
        got = static_cast<std::uint32_t>(std::fread(r.block, 1, ReadChannel::kBlock, r.stream));
    }
    if (got == 0) return false;
    r.fill = static_cast<std::int32_t>(got);
    r.position = 0;
    return true;
}

// Closes the WR file after a write error without trying to write what waits.
void wrabandon() {
    if (chan.wr.closed != 0) return;
    if (chan.wr.mode != 0) {
        platform::closehandle(chan.wr.h);
        chan.wr.h = platform::kInvalidHandle;
    } else {
        std::fclose(chan.wr.stream);
        chan.wr.stream = nullptr;
    }
    chan.wr.fill = 0;
    chan.wr.closed = 0xFF;
    chan.wr.failed = true;
}

// Writes the waiting block bytes; false on a failed or short write. A failed write prints the
// write-error text; a short write of the handle road prints it only when asked to (the final write).
bool wrblock(bool reportshort) {
    WriteChannel& w = chan.wr;
    const auto len = static_cast<std::uint32_t>(w.fill);
    if (w.mode != 0) {
        std::uint32_t written = 0;
        if (!platform::writefile(w.h, w.block, len, &written)) {
            platform::conputs(kWriteError);
            return false;
        }
        if (written != len) {
            if (reportshort) platform::conputs(kWriteError);
            return false;
        }
    } else if (std::fwrite(w.block, 1, len, w.stream) != len) {
        platform::conputs(kWriteError);
        return false;
    }
    w.fill = 0;
    w.limit = WriteChannel::kBlock;
    return true;
}

}  // namespace

void ChannelState::reset() {
    if (rd.closed == 0) {
        if (rd.mode == kModeHandle)
            platform::closehandle(rd.h);
        else if (rd.mode == kModeStream)
            std::fclose(rd.stream);
    }
    if (wr.closed == 0) {
        if (wr.mode != 0)
            platform::closehandle(wr.h);
        else
            std::fclose(wr.stream);
    }
    rd.closed = 0xFF;
    rd.mode = kModeStream;
    rd.h = platform::kInvalidHandle;
    rd.stream = nullptr;
    rd.mem = nullptr;
    rd.memsize = rd.memnext = 0;
    rd.fill = rd.position = rd.count = 0;
    rd.size = -1;
    wr.closed = 0xFF;
    wr.mode = 0;
    wr.h = platform::kInvalidHandle;
    wr.stream = nullptr;
    wr.fill = wr.count = 0;
    wr.limit = kFirstWriteBlock;
    wr.failed = false;
    wr.shownname.clear();
}

// ---- RD channel ----

void rfclose() {
    if (chan.rd.closed != 0) return;
    if (chan.rd.mode == kModeHandle) {
        platform::closehandle(chan.rd.h);
        chan.rd.h = platform::kInvalidHandle;
    } else if (chan.rd.mode == kModeStream) {
        std::fclose(chan.rd.stream);
        chan.rd.stream = nullptr;
    } else {
        chan.rd.mem = nullptr;
        chan.rd.memsize = chan.rd.memnext = 0;
    }
    chan.rd.fill = 0;
    chan.rd.position = 0;
    chan.rd.closed = 0xFF;
}

int rfopenquietW(const char16_t* wpath) {
    rfclose();
    if (wpath == nullptr) return -1;
    const platform::handle h = platform::createfile_read(wpath);
    if (h == platform::kInvalidHandle) return -1;
    chan.rd.h = h;
    rdopened(kModeHandle);
    return 0;
}

int rfopenquietA(const char* path) {
    rfclose();
    if (path == nullptr) return -1;
    std::FILE* f = platform::fopen_narrow(path, "rb");
    if (f == nullptr) return -1;
    chan.rd.stream = f;
    rdopened(kModeStream);
    return 0;
}

int rfopenmem(const void* data, std::size_t len) {
    rfclose();
    if (data == nullptr && len > 0) return -1;
    chan.rd.mem = static_cast<const unsigned char*>(data);
    chan.rd.memsize = static_cast<std::int64_t>(len);
    chan.rd.memnext = 0;
    rdopened(kModeMemory);
    return 0;
}

int rfopenW(const char16_t* wpath) {
    if (rfopenquietW(wpath) == 0) return 0;
    const int err = platform::getlasterror();
    if (err == platform::kErrorPathNotFound)
        platform::conputs("Could not open (RD)(PATH_NOT_FOUND). \n");
    else
        platform::conprintf("Could not open (RD)(code=%d).\n", err);
    return -1;
}

int rfopenA(const char* path) {
    rfclose();
    std::FILE* f = path != nullptr ? platform::fopen_narrow(path, "rb") : nullptr;
    if (f == nullptr) {
        platform::conprintf("Cannot open RD file : %s\n", path != nullptr ? path : "");
        return -1;
    }
    if (std::setvbuf(f, chan.rd.streambuf, _IOFBF, sizeof chan.rd.streambuf) != 0) {
        platform::conputs("Buffering failed.(RD) \n");
        std::fclose(f);
        return -1;
    }
    chan.rd.stream = f;
    rdopened(kModeStream);
    return 0;
}

namespace detail {

int rfgetcblock() {
    if (chan.rd.closed != 0) return -1;
    if (chan.rd.position >= chan.rd.fill && !rdblock()) {
        rfclose();
        return -1;
    }
    chan.rd.count = addcount(chan.rd.count, 1);
    return chan.rd.block[chan.rd.position++];
}

std::int32_t rfgetlongbytes() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= (static_cast<std::uint32_t>(rfgetc()) & 0xFFu) << (8 * i);
    return static_cast<std::int32_t>(v);
}

int rfgetbytesblock(void* dst, int n) {
    auto* out = static_cast<unsigned char*>(dst);
    ReadChannel& r = chan.rd;
    int got = 0;
    while (got < n) {
        if (r.position >= r.fill) {
            if (r.closed != 0 || !rdblock()) {
                rfclose();
                std::memset(out + got, 0xFF, static_cast<std::size_t>(n - got));
                return got;
            }
        }
        const int take = std::min(r.fill - r.position, n - got);
        std::memcpy(out + got, r.block + r.position, static_cast<std::size_t>(take));
        r.position += take;
        r.count = addcount(r.count, take);
        got += take;
    }
    return got;
}

int wfputcblock(int c) {
    WriteChannel& w = chan.wr;
    if (w.closed != 0) return -1;
    w.block[w.fill++] = static_cast<unsigned char>(c);
    if (w.fill < w.limit || wrblock(false)) {
        w.count = addcount(w.count, 1);
        return 0;
    }
    wrabandon();
    return -1;
}

int wfputbytesblock(const void* src, int n) {
    WriteChannel& w = chan.wr;
    if (w.closed != 0) return -1;
    const auto* in = static_cast<const unsigned char*>(src);
    while (n > 0) {
        const int take = std::min(w.limit - w.fill, n);
        std::memcpy(w.block + w.fill, in, static_cast<std::size_t>(take));
        w.fill += take;
        if (w.fill == w.limit && !wrblock(false)) {
            // The byte that filled the block is the one that failed; those before it were accepted.
            w.count = addcount(w.count, take - 1);
            wrabandon();
            return -1;
        }
        w.count = addcount(w.count, take);
        in += take;
        n -= take;
    }
    return 0;
}

}  // namespace detail

std::int64_t rfremaining() {
    const ReadChannel& r = chan.rd;
    if (r.closed != 0 || r.size < 0 || r.size > 0x7FFFFFFF) return -1;
    const std::int64_t left = r.size - r.count;
    return left < 0 ? 0 : left;
}

bool rfstamp(platform::filestamp& out) {
    const ReadChannel& r = chan.rd;
    if (r.closed != 0) return false;
    if (r.mode == kModeMemory) return false;  // bytes in memory are no file
    return r.mode == kModeHandle ? platform::filestampof(r.h, out) : platform::filestampof(r.stream, out);
}

std::int64_t rfskip(std::int64_t n, int* last) {
    ReadChannel& r = chan.rd;
    std::int64_t done = 0;
    while (done < n) {
        if (r.position >= r.fill) {
            if (r.closed != 0 || !rdblock()) {
                rfclose();
                break;
            }
        }
        const int take = static_cast<int>(std::min<std::int64_t>(r.fill - r.position, n - done));
        r.position += take;
        r.count = detail::addcount(r.count, take);
        done += take;
        if (last != nullptr) *last = r.block[r.position - 1];
    }
    return done;
}

// ---- WR channel ----

int wfclose() {
    if (chan.wr.closed != 0) return chan.wr.failed ? -1 : 0;
    bool ok = true;
    if (chan.wr.fill > 0 && !wrblock(true)) ok = false;
    if (chan.wr.mode != 0) {
        if (!platform::closehandle(chan.wr.h) && ok) {
            platform::conputs(kWriteError);
            ok = false;
        }
        chan.wr.h = platform::kInvalidHandle;
    } else {
        if (std::fclose(chan.wr.stream) != 0 && ok) {
            platform::conputs(kWriteError);
            ok = false;
        }
        chan.wr.stream = nullptr;
    }
    chan.wr.fill = 0;
    chan.wr.closed = 0xFF;
    chan.wr.failed = !ok;
    return ok ? 0 : -1;
}

int wfopenW(const char16_t* wpath) {
    wfclose();  // a file still open on the channel is finished first, never leaked
    const platform::handle h = wpath != nullptr ? platform::createfile_write(wpath) : platform::kInvalidHandle;
    if (h == platform::kInvalidHandle) {
        platform::conprintf("Could not open (WR)(code=%d).\n",
                            wpath != nullptr ? platform::getlasterror() : platform::kErrorPathNotFound);
        return -1;
    }
    chan.wr.h = h;
    wropened(0xFF);
    return 0;
}

int wfopenA(const char* path) {
    wfclose();
    std::FILE* f = path != nullptr ? platform::fopen_narrow(path, "wb") : nullptr;
    if (f == nullptr) {
        platform::conprintf("Cannot open WR file : %s\n",
                            !chan.wr.shownname.empty() ? chan.wr.shownname.c_str() : path != nullptr ? path : "");
        return -1;
    }
    if (std::setvbuf(f, chan.wr.streambuf, _IOFBF, sizeof chan.wr.streambuf) != 0) {
        platform::conputs("Buffering failed.(WR)\n");
        std::fclose(f);
        return -1;
    }
    chan.wr.stream = f;
    wropened(0);
    return 0;
}

void wfshowname(const char* name) { chan.wr.shownname = name != nullptr ? name : ""; }

void wfsaywritingto(const char* path) {
    const bool narrow = path != nullptr && path[0] != '\0';
    platform::conprintf("Writing to  : %s \n", !chan.wr.shownname.empty() ? chan.wr.shownname.c_str() : narrow ? path : "");
}

int wfflush() {
    if (chan.wr.closed != 0) return chan.wr.failed ? -1 : 0;
    if (chan.wr.fill > 0 && !wrblock(false)) {
        wrabandon();
        return -1;
    }
    if (chan.wr.mode == 0 && std::fflush(chan.wr.stream) != 0) {
        platform::conputs(kWriteError);
        wrabandon();
        return -1;
    }
    return 0;
}

int wfputs(const char* s) {
    if (s == nullptr) return 0;
    int written = 0;
    for (const char* p = s; *p != '\0'; ++p) {
        if (chan.wr.closed != 0) return -1;
        wfputc(static_cast<unsigned char>(*p));
        if (++written >= 513) return 1;
    }
    return 0;
}

}  // namespace foundation
