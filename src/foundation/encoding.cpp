#include "foundation/encoding.h"

#include "foundation/tokenstream.h"
#include "platform/console.h"
#include "platform/textconv.h"

namespace foundation {

namespace {

// Writes a Shift-JIS code: two bytes (lead first) from 0x100 up, else one; 0 becomes a question mark.
char* putsjis(char* d, unsigned code) {
    if (code == 0) {
        *d++ = '?';
    } else if (code >= 0x100) {
        *d++ = static_cast<char>(code >> 8);
        *d++ = static_cast<char>(code & 0xFF);
    } else {
        *d++ = static_cast<char>(code);
    }
    return d;
}

bool iscont(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// One UTF-8 sequence at s: its length (1-4) and value, or 0 for an invalid sequence, with *bad the
// number of bytes it occupies. A sequence cut by a byte that does not continue it ends before that
// byte, so the byte (and the terminator) is read again as a new start.
int decodeutf8(const unsigned char* s, char32_t* cp, int* bad) {
    const unsigned char b0 = s[0];
    int more;
    char32_t v;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    } else if (b0 >= 0xC0 && b0 <= 0xDF) {
        more = 1;
        v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2;
        v = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF7) {
        more = 3;
        v = b0 & 0x07;
    } else {
        *bad = 1;  // a stray continuation byte or a lead byte 0xF8-0xFF
        return 0;
    }
    for (int i = 1; i <= more; ++i) {
        if (!iscont(s[i])) {
            *bad = i;
            return 0;
        }
        v = (v << 6) | (s[i] & 0x3F);
    }
    *cp = v;
    return more + 1;
}

// The walk of utf82sjisstr: put takes each sequence's length (1-4) and value. An invalid sequence is
// skipped and clears the result; the second one ends the walk. Returns 7, or 0.
template <typename Put>
int utf8walk(const char* src, Put put) {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int flag = 7;
    int invalid = 0;
    while (*s != 0) {
        char32_t cp = 0;
        int bad = 0;
        const int len = decodeutf8(s, &cp, &bad);
        if (len == 0) {
            s += bad;
            flag = 0;
            if (++invalid >= 2) break;
            continue;
        }
        s += len;
        put(len, cp);
    }
    return flag;
}

// The walk of sjis2utf8str. put writes one code point; unmapped handles a
// double-byte code without a mapping. Returns the encoding flags.
template <typename Put, typename Unmapped, typename Single>
int sjiswalk(const char* src, Put put, Unmapped unmapped, Single single) {
    int flags = 7;
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    for (;;) {
        const unsigned char b = *s;
        if (b == 0) break;
        if (b < 0x80) {
            put(static_cast<char32_t>(b));
            ++s;
        } else if (b >= 0xA0 && b <= 0xDF) {
            single(b);
            ++s;
        } else if (b >= 0xFD) {
            flags |= 8;
            ++s;
        } else {
            if (b >= 0xE0) flags |= 8;
            const unsigned char t = s[1];
            if (t == 0) {
                flags &= 3;
                break;
            }
            const unsigned code = b * 256u + t;
            char32_t cp;
            if (b == 0x80) {
                cp = platform::sjis2unich(code);
                flags &= 2;
            } else if (b <= 0x9F) {
                cp = platform::sjis_to_codepoint(code);  // with the code-page-932 overrides
            } else {
                cp = platform::sjis2unich(code);
            }
            if (cp != 0) {
                put(cp);
            } else {
                unmapped(code);
            }
            if (b != 0x80 && t <= 0x3F) {
                platform::conprintf("[%02X %02X(x)](2nd byte==0x00-3F) ", b, t);
                flags &= 1;
            }
            s += 2;
        }
    }
    return flags;
}

// The file scans share one body: the stream opened by the wide or the narrow path.
int openforscan(const char16_t* wpath, const char* path) {
    return wpath != nullptr ? tfopenW(wpath) : tfopenA(path);
}

std::uint8_t chkifutf8(const char16_t* wpath, const char* path) {
    if (openforscan(wpath, path) != 0) {
        if (wpath != nullptr)
            platform::conputs("Cannot open (RDs). \n");
        else
            platform::conprintf("Cannot open %s .\n", path != nullptr ? path : "");
        return kEncCannotOpen;
    }
    std::uint8_t result = 7;
    int invalid = 0;
    while (tfpeekc() >= 0) {
        const int b = tfgetc();
        int more = 0;
        if (b < 0x80) continue;
        if (b >= 0xC0 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF7) {
            more = 3;
        }
        bool ok = more > 0;
        for (int i = 0; ok && i < more; ++i) {
            if (tfpeekc() < 0) {
                ok = false;
                break;
            }
            const int c = tfgetc();
            if (c < 0x80 || c > 0xBF) ok = false;
        }
        if (!ok) {
            result = 0;
            if (++invalid >= 2) break;
        }
    }
    tfclose();
    return result;
}

std::uint8_t chkifsjis(const char16_t* wpath, const char* path) {
    if (openforscan(wpath, path) != 0) {
        platform::conprintf("Cannot open %s .\n", (wpath == nullptr && path != nullptr) ? path : "");
        return kEncCannotOpen;
    }
    std::uint8_t flags = 7;
    while (tfpeekc() >= 0) {
        const int b = tfgetc();
        if (b < 0x80 || (b >= 0xA0 && b <= 0xDF)) continue;
        if (b >= 0xFD) {
            flags |= 8;
            continue;
        }
        if (tfpeekc() < 0) {
            flags &= 3;
            break;
        }
        const int t = tfgetc();
        if (b == 0x80) {
            platform::conprintf("[%02X(x) %02X] (1st byte==0x80) ", b, t);
            flags &= 2;
            continue;
        }
        if (b >= 0xE0) flags |= 8;
        if (t <= 0x3F) {
            platform::conprintf("[%02X %02X(x)](2nd byte==0x00-3F) ", b, t);
            flags &= 1;
        }
    }
    tfclose();
    return flags;
}

}  // namespace

int issjislead(unsigned char c) { return ((c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? -1 : 0; }

int sjis2unistr(char16_t* wdst, const char* src) {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int n = 0;
    while (n < kConvMaxInput && s[n] != 0) {
        const unsigned char b = s[n];
        if (platform::isdbcslead(b)) {
            // The trail byte must be within the limit and not the terminator; else the lead is dropped.
            if (n + 1 >= kConvMaxInput || s[n + 1] == 0) {
                ++n;
                break;
            }
            const char32_t cp = platform::sjis2unich(b * 256u + s[n + 1]);
            *wdst++ = (cp == 0 || cp > 0xFFFF) ? u'?' : static_cast<char16_t>(cp);
            n += 2;
        } else if (b < 0x80) {
            *wdst++ = b;
            ++n;
        } else {
            // A single byte above 0x7F that is not a lead byte: its table value (half-width katakana).
            const char32_t cp = platform::sjis2unich(b);
            *wdst++ = cp == 0 ? u'?' : static_cast<char16_t>(cp);
            ++n;
        }
    }
    *wdst = 0;
    return n;
}

int utf82sjisstr(char* dst, const char* src) {
    const int flag = utf8walk(src, [&](int len, char32_t cp) {
        switch (len) {
            case 1: *dst++ = static_cast<char>(cp); break;
            case 2: dst = putsjis(dst, platform::uni2sjisch(cp)); break;
            case 3: dst = putsjis(dst, platform::codepoint_to_sjis(cp)); break;  // with the overrides
            default: *dst++ = '?'; break;
        }
    });
    *dst = '\0';
    return flag;
}

int sjis2utf8str(char* dst, const char* src) {
    char* d = dst;
    const int flags = sjiswalk(
        src, [&](char32_t cp) { d = platform::pututf8(d, cp); },
        [&](unsigned code) { platform::conprintf("<<<uni%06X:sjis%06X>>>", 0u, code); },
        [&](unsigned char b) {
            // 0xA0 has no mapping and writes nothing, so the output stays valid UTF-8.
            const char32_t cp = platform::sjis2unich(b);
            if (cp != 0) d = platform::pututf8(d, cp);
        });
    *d = '\0';
    return flags;
}

int sjiscutlastlead(char* str) {
    auto* s = reinterpret_cast<unsigned char*>(str);
    std::size_t i = 0;
    while (s[i] != 0) {
        if (issjislead(s[i]) != 0) {
            if (s[i + 1] == 0) {
                s[i] = 0;
                return 1;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return 0;
}

std::uint8_t chkifutf8W(const char16_t* wpath) { return chkifutf8(wpath, nullptr); }
std::uint8_t chkifutf8A(const char* path) { return chkifutf8(nullptr, path); }
std::uint8_t chkifsjisW(const char16_t* wpath) { return chkifsjis(wpath, nullptr); }
std::uint8_t chkifsjisA(const char* path) { return chkifsjis(nullptr, path); }

}  // namespace foundation
