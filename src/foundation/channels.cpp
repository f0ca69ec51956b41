#include "foundation/channels.h"

#include "platform/console.h"

#include <cstring>

namespace foundation {

ChannelState chan;

namespace {

// Set by a write error, cleared by the next open: wfclose answers -1 for such a file even when the
// error already closed the channel, so a truncated file is never taken as written.
bool g_wrfailed = false;

constexpr const char* kWriteError = "File writing error.(or Disk full)\n";

void rdopened(std::uint8_t mode) {
    chan.rd.mode = mode;
    chan.rd.fill = 0;
    chan.rd.position = 0;
    chan.rd.count = 0;
    chan.rd.closed = 0;
}

void wropened(std::uint8_t mode) {
    chan.wr.mode = mode;
    chan.wr.fill = 0;
    chan.wr.count = 0;
    chan.wr.closed = 0;
    g_wrfailed = false;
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
    g_wrfailed = true;
}

// Writes the waiting block bytes; false on a failed or short write (the text printed for a failed one).
bool wrblock(bool reportshort) {
    std::uint32_t written = 0;
    const auto len = static_cast<std::uint32_t>(chan.wr.fill);
    if (!platform::writefile(chan.wr.h, chan.wr.block, len, &written)) {
        platform::conputs(kWriteError);
        return false;
    }
    if (written != len) {
        if (reportshort) platform::conputs(kWriteError);
        return false;
    }
    chan.wr.fill = 0;
    return true;
}

}  // namespace

void ChannelState::reset() {
    if (rd.closed == 0) {
        if (rd.mode != 0)
            platform::closehandle(rd.h);
        else
            std::fclose(rd.stream);
    }
    if (wr.closed == 0) {
        if (wr.mode != 0)
            platform::closehandle(wr.h);
        else
            std::fclose(wr.stream);
    }
    rd.closed = 0xFF;
    rd.mode = 0;
    rd.h = platform::kInvalidHandle;
    rd.stream = nullptr;
    rd.fill = rd.position = rd.count = 0;
    wr.closed = 0xFF;
    wr.mode = 0;
    wr.h = platform::kInvalidHandle;
    wr.stream = nullptr;
    wr.fill = wr.count = 0;
    g_wrfailed = false;
}

// ---- RD channel ----

int rfisclosed() { return static_cast<std::int8_t>(chan.rd.closed); }

std::int32_t rfcount() { return chan.rd.count; }

void rfclose() {
    if (chan.rd.closed != 0) return;
    if (chan.rd.mode != 0) {
        platform::closehandle(chan.rd.h);
        chan.rd.h = platform::kInvalidHandle;
    } else {
        std::fclose(chan.rd.stream);
        chan.rd.stream = nullptr;
    }
    chan.rd.closed = 0xFF;
}

int rfopenquietW(const char16_t* wpath) {
    rfclose();
    if (wpath == nullptr) return -1;
    const platform::handle h = platform::createfile_read(wpath);
    if (h == platform::kInvalidHandle) return -1;
    chan.rd.h = h;
    rdopened(0xFF);
    return 0;
}

int rfopenquietA(const char* path) {
    rfclose();
    if (path == nullptr) return -1;
    std::FILE* f = platform::fopen_narrow(path, "rb");
    if (f == nullptr) return -1;
    chan.rd.stream = f;
    rdopened(0);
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
    rdopened(0);
    return 0;
}

int rfgetc() {
    if (chan.rd.closed != 0) return -1;
    int c;
    if (chan.rd.mode != 0) {
        if (chan.rd.position >= chan.rd.fill) {
            std::uint32_t got = 0;
            if (!platform::readfile(chan.rd.h, chan.rd.block, ReadChannel::kBlock, &got) || got == 0) {
                rfclose();
                return -1;
            }
            chan.rd.fill = static_cast<std::int32_t>(got);
            chan.rd.position = 0;
        }
        c = chan.rd.block[chan.rd.position++];
    } else {
        c = std::fgetc(chan.rd.stream);
        if (c == EOF) {
            rfclose();
            return -1;
        }
    }
    ++chan.rd.count;
    return c;
}

std::int32_t rfgetlong() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= (static_cast<std::uint32_t>(rfgetc()) & 0xFFu) << (8 * i);
    return static_cast<std::int32_t>(v);
}

float rfgetfloat() {
    const auto bits = static_cast<std::uint32_t>(rfgetlong());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// ---- WR channel ----

int wfisclosed() { return static_cast<std::int8_t>(chan.wr.closed); }

std::int32_t wfcount() { return chan.wr.count; }

int wfclose() {
    if (chan.wr.closed != 0) return g_wrfailed ? -1 : 0;
    bool ok = true;
    if (chan.wr.mode != 0) {
        if (chan.wr.fill > 0 && !wrblock(true)) ok = false;
        if (!platform::closehandle(chan.wr.h) && ok) {
            platform::conputs(kWriteError);
            ok = false;
        }
        chan.wr.h = platform::kInvalidHandle;
    } else {
        if (std::fclose(chan.wr.stream) != 0) {
            platform::conputs(kWriteError);
            ok = false;
        }
        chan.wr.stream = nullptr;
    }
    chan.wr.fill = 0;
    chan.wr.closed = 0xFF;
    g_wrfailed = !ok;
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
        platform::conprintf("Cannot open WR file : %s\n", path != nullptr ? path : "");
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

int wfputc(int c) {
    if (chan.wr.closed != 0) return -1;
    if (chan.wr.mode != 0) {
        chan.wr.block[chan.wr.fill++] = static_cast<unsigned char>(c);
        if (chan.wr.fill < WriteChannel::kBlock || wrblock(false)) {
            ++chan.wr.count;
            return 0;
        }
    } else {
        if (std::fputc(c & 0xFF, chan.wr.stream) != EOF) {
            ++chan.wr.count;
            return 0;
        }
        platform::conputs(kWriteError);
    }
    wrabandon();
    return -1;
}

int wfflush() {
    if (chan.wr.closed != 0) return g_wrfailed ? -1 : 0;
    if (chan.wr.mode == 0 || chan.wr.fill == 0) return 0;
    if (wrblock(false)) return 0;
    wrabandon();
    return -1;
}

int wfputlong(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) wfputc(static_cast<int>((u >> (8 * i)) & 0xFFu));
    return wfisclosed();
}

int wfputfloat(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return wfputlong(static_cast<std::int32_t>(bits));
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
