#include "foundation/tokenstream.h"

#include "foundation/encoding.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "platform/cnumber.h"
#include "platform/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace foundation {

TokenStream tstream;

namespace {

bool g_atexitregistered = false;  // survives reset(): the at-exit close is registered once per run

void atexitclose() { tfclose(); }

// Reads the next byte of the open file, or -1 at its end (a read error counts as the end). A file ends
// after kMaxTextBytes; one that has a byte more there is marked cut.
int readnext(TokenStream& s) {
    switch (s.mode) {
        case TokenStream::Narrow: {
            if (s.bytes >= kMaxTextBytes) {
                if (s.cut == 0 && std::fgetc(s.fp) != EOF) s.cut = 0xFF;
                return -1;
            }
            const int c = std::fgetc(s.fp);
            if (c == EOF) return -1;
            ++s.bytes;
            return c & 0xFF;
        }
        case TokenStream::Wide:
            if (s.pos >= s.fill) {
                std::uint32_t got = 0;
                s.fill = s.pos = 0;
                if (s.bytes >= kMaxTextBytes) {
                    if (s.cut == 0 && platform::readfile(s.h, s.buf, 1, &got) && got > 0) s.cut = 0xFF;
                    return -1;
                }
                const auto want =
                    static_cast<std::uint32_t>(std::min<std::int64_t>(TokenStream::kBufSize, kMaxTextBytes - s.bytes));
                if (!platform::readfile(s.h, s.buf, want, &got) || got == 0) return -1;
                s.fill = got;
                s.bytes += got;
            }
            return s.buf[s.pos++];
        case TokenStream::Memory:
            if (s.mempos >= s.memlen) return -1;
            return s.mem[s.mempos++];
    }
    return -1;
}

// What every successful open shares: the flags, the counters and the first byte.
void startstream(TokenStream& s, TokenStream::Mode mode) {
    s.mode = mode;
    s.open = 0xFF;
    s.lines = 0;
    s.lastc = -1;
    s.fill = s.pos = 0;
    s.nolead = 0;
    s.bytes = 0;
    s.cut = 0;
    s.complaints = 0;
    s.lookahead = readnext(s);
    if (!g_atexitregistered) {
        g_atexitregistered = true;
        std::atexit(atexitclose);
    }
}

bool isdigitc(int c) { return c >= '0' && c <= '9'; }

// The digits of tfgetint / tfgetlong, accumulated in 64 bits so that no input can overflow.
int getinteger(std::int32_t* value, int maxdigits, const char* toolarge) {
    bool negative = false;
    if (tfpeekc() == '+') tfgetc();
    if (tfpeekc() == '-') {
        tfgetc();
        negative = true;
    }
    std::int64_t v = 0;
    int digits = 0;
    while (isdigitc(tfpeekc())) {
        v = v * 10 + (tfgetc() - '0');
        if (++digits > maxdigits) {
            platform::conputs(toolarge);
            return -2;
        }
    }
    if (digits == 0 && tfpeekc() == -1) return -1;
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) {  // ten digits can leave the 32-bit range
        platform::conputs(toolarge);
        return -2;
    }
    *value = static_cast<std::int32_t>(v);
    return 0;
}

// tfgettoken and tfgetquoted: singlequote lets a single quote open a token too; sjislead picks the
// program's own lead-byte test over the system's.
int gettoken(char* buf, int size, bool singlequote, bool sjislead) {
    if (buf == nullptr || size < 1) return -1;
    tfskipsep();
    int closing = -1;
    if (tfpeekc() == '"' || (singlequote && tfpeekc() == '\'')) closing = tfgetc();
    int n = 0;
    bool trail = false;
    for (;;) {
        const int c = tfgetc();
        if (c < 0) break;
        if (!trail) {
            if (closing >= 0 ? c == closing : tfisdelim(c) != 0) break;
        }
        const bool lead = !trail && tstream.nolead == 0 &&
                          (sjislead ? issjislead(static_cast<unsigned char>(c)) != 0
                                    : platform::isdbcslead(static_cast<unsigned char>(c)));
        trail = lead;
        if (n >= size - 1) {
            buf[n] = '\0';
            return -1;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    return n + 1;
}

}  // namespace

void TokenStream::reset() {
    cut = 0;
    complaints = 0;
    tfclose();
    *this = TokenStream{};
}

int tfopenW(const char16_t* wpath) {
    tfclose();
    if (wpath == nullptr) return -1;
    const platform::handle h = platform::createfile_read(wpath);
    if (h == platform::kInvalidHandle) return -1;
    tstream.h = h;
    startstream(tstream, TokenStream::Wide);
    return 0;
}

int tfopenA(const char* path) {
    tfclose();
    if (path == nullptr) return -1;
    std::FILE* fp = platform::fopen_narrow(path, "rb");
    if (fp == nullptr) return -1;
    tstream.fp = fp;
    startstream(tstream, TokenStream::Narrow);
    return 0;
}

int tfopenmem(const void* data, std::size_t len) {
    tfclose();
    if (data == nullptr && len != 0) return -1;
    tstream.mem = static_cast<const unsigned char*>(data);
    tstream.memlen = len;
    tstream.mempos = 0;
    startstream(tstream, TokenStream::Memory);
    return 0;
}

void tfclose() {
    TokenStream& s = tstream;
    if (s.open == 0) return;
    switch (s.mode) {
        case TokenStream::Narrow:
            if (s.fp != nullptr) std::fclose(s.fp);
            s.fp = nullptr;
            break;
        case TokenStream::Wide:
            if (s.h != platform::kInvalidHandle && platform::closehandle(s.h)) s.h = platform::kInvalidHandle;
            break;
        case TokenStream::Memory:
            s.mem = nullptr;
            s.memlen = s.mempos = 0;
            break;
    }
    s.open = 0;
    s.lookahead = -1;  // a read after the close finds the end
    if (s.complaints > kShownComplaints)
        platform::conprintf(run.japanese() ? SJ("  (同様の行があと %lld 行ありました: 表示していません.) \n")
                                           : "  (%lld more lines like these were not shown.) \n",
                            static_cast<long long>(s.complaints - kShownComplaints));
    if (s.cut != 0)
        platform::conputs(run.japanese() ? SJ("  (64 MB から先は読んでいません.) \n")
                                         : "  (The file goes on past 64 MB: the rest was not read.) \n");
    s.complaints = 0;
    s.cut = 0;
}

void tfcomplain(const char* fmt, ...) {
    if (++tstream.complaints > kShownComplaints) return;
    va_list ap;
    va_start(ap, fmt);
    platform::vconprintf(fmt, ap);
    va_end(ap);
}

int tfexistsW(const char16_t* wpath) {
    tfclose();
    if (wpath == nullptr) return -1;
    const platform::handle h = platform::createfile_read(wpath);
    if (h == platform::kInvalidHandle) return -1;
    platform::closehandle(h);
    return 0;
}

int tfexistsA(const char* path) {
    tfclose();
    if (path == nullptr) return -1;
    std::FILE* fp = platform::fopen_narrow(path, "rb");
    if (fp == nullptr) return -1;
    std::fclose(fp);
    return 0;
}

void tfsetnolead(bool on) { tstream.nolead = on ? 0xFF : 0; }

int tfgetc() {
    TokenStream& s = tstream;
    const int c = s.lookahead;
    if (c < 0 || s.open == 0) return -1;
    s.lookahead = readnext(s);
    s.lastc = c;
    if (c == '\n') ++s.lines;
    return c;
}

int tfpeekc() { return tstream.open != 0 ? tstream.lookahead : -1; }

int tflineno() { return tstream.lines + 1; }

int tfisspace(int c) { return (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1A || c == 0x20) ? -1 : 0; }

int tfisdelim(int c) { return (tfisspace(c) != 0 || c == '"' || c == ';') ? -1 : 0; }

int tfissep(int c) {
    return (tfisspace(c) != 0 || c == ',' || c == ':' || c == ';' || c == '=') ? -1 : 0;
}

void tfskipspace() {
    while (tfisspace(tfpeekc()) != 0) tfgetc();
}

void tfskipsep() {
    while (tfissep(tfpeekc()) != 0) tfgetc();
}

int tfgetint(std::int32_t* value) { return getinteger(value, 5, "Integer too Large.\n"); }

int tfgetlong(std::int32_t* value) { return getinteger(value, 10, "Integer(long) too Large.\n"); }

int tfgetfloat(float* value) {
    constexpr int kDigitsMax = 120;
    char text[132];
    int n = 0;
    bool digit = false;
    if (tfpeekc() == '+' || tfpeekc() == '-') text[n++] = static_cast<char>(tfgetc());
    while (n < kDigitsMax && isdigitc(tfpeekc())) {
        text[n++] = static_cast<char>(tfgetc());
        digit = true;
    }
    if (tfpeekc() == '.') {
        text[n++] = static_cast<char>(tfgetc());
        while (n < kDigitsMax && isdigitc(tfpeekc())) {
            text[n++] = static_cast<char>(tfgetc());
            digit = true;
        }
    }
    if (digit && (tfpeekc() == 'e' || tfpeekc() == 'E')) {
        text[n++] = static_cast<char>(tfgetc());
        if (tfpeekc() == '+' || tfpeekc() == '-') text[n++] = static_cast<char>(tfgetc());
        while (n < kDigitsMax && isdigitc(tfpeekc())) text[n++] = static_cast<char>(tfgetc());
    }
    text[n] = '\0';
    if (!digit) return -1;
    // The decimal point is '.' whatever the user's locale.
    *value = static_cast<float>(platform::strtod_c(text));
    return 0;
}

int tfgettoken(char* buf, int size) { return gettoken(buf, size, false, false); }

int tfgetquoted(char* buf, int size) { return gettoken(buf, size, true, true); }

bool tfislineend(int c) { return c == '\n' || c == '\r' || c == 0x1A; }

int tfgetline(char* buf, int size) {
    if (buf == nullptr || size <= 2) return 0;
    int n = 0;
    for (;;) {
        const int c = tfpeekc();
        if (tfislineend(c) || c < 0 || n >= size - 2) break;
        buf[n++] = static_cast<char>(tfgetc());
    }
    buf[n] = '\0';
    buf[n + 1] = '\0';
    for (;;) {
        const int c = tfpeekc();
        if (!tfislineend(c)) break;
        tfgetc();
    }
    return n;
}

}  // namespace foundation
