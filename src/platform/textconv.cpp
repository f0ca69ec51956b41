#include "platform/textconv.h"

#include "platform/sjistables.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Code page 932 puts these in place of the Shift_JIS-2004 mapping, both ways.
struct Override {
    unsigned sjis;
    char32_t uni;
};
constexpr Override kOverrides[] = {
    {0x815C, 0x2015}, {0x815F, 0xFF3C}, {0x8160, 0xFF5E}, {0x8161, 0x2225}, {0x817C, 0xFF0D},
    {0x8191, 0xFFE0}, {0x8192, 0xFFE1}, {0x81CA, 0xFFE2}, {0x8790, 0x2252}, {0x8791, 0x2261},
    {0x8792, 0x222B}, {0x8794, 0x2211}, {0x8795, 0x221A}, {0x8796, 0x22A5}, {0x8797, 0x2220},
    {0x879A, 0x2235}, {0x879B, 0x2229}, {0x879C, 0x222A},
};

bool islead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void put_utf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, pututf8(bytes, cp));
}

// Decodes one UTF-8 sequence at s[i]; advances i; returns 0xFFFFFFFF for an invalid sequence.
char32_t get_utf8(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFFFFFF; }
    if (i + static_cast<size_t>(len) > s.size()) { ++i; return 0xFFFFFFFF; }
    for (int k = 1; k < len; ++k) {
        const auto t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((t & 0xC0) != 0x80) { ++i; return 0xFFFFFFFF; }
        cp = (cp << 6) | (t & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFFFFFF; }
    i += static_cast<size_t>(len);
    return cp;
}

}  // namespace

char32_t cp932override_touni(unsigned sjis) {
    for (const auto& o : kOverrides)
        if (o.sjis == sjis) return o.uni;
    return 0;
}

unsigned cp932override_tosjis(char32_t cp) {
    for (const auto& o : kOverrides)
        if (o.uni == cp) return o.sjis;
    return 0;
}

char32_t sjis2unich(unsigned code) {
    code &= 0xFFFF;
    if (code < 0x100) return sjistab::single[code];
    if (code >= 0x8000 && code < 0xA000) return sjistab::lead80[code - 0x8000];
    if (code >= 0xE000 && code < 0xFD00) return sjistab::leadE0[code - 0xE000];
    return 0;
}

unsigned uni2sjisch(char32_t cp) {
    if (cp < 0x500) return sjistab::uni0000[cp];
    if (cp >= 0x1E00 && cp < 0xA000) return sjistab::uni1E00[cp - 0x1E00];
    if (cp >= 0xF900 && cp < 0x10000) return sjistab::uniF900[cp - 0xF900];
    return 0;
}

char32_t sjis_to_codepoint(unsigned code) {
    // Every override has the lead byte 0x81 or 0x87.
    if (const unsigned lead = code >> 8; lead == 0x81 || lead == 0x87)
        if (const char32_t cp = cp932override_touni(code); cp != 0) return cp;
    return sjis2unich(code);
}

unsigned codepoint_to_sjis(char32_t cp) {
    if (const unsigned code = cp932override_tosjis(cp); code != 0) return code;
    return uni2sjisch(cp);
}

std::size_t asciiprefix(std::string_view s) {
    // Whole words while no byte of them has its top bit set: four at a time, then one.
    constexpr std::uint64_t kTop = 0x8080808080808080ULL;
    const char* p = s.data();
    std::size_t i = 0;
    for (; i + 32 <= s.size(); i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if (((w[0] | w[1] | w[2] | w[3]) & kTop) != 0) break;
    }
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & kTop) != 0) break;
    }
    while (i < s.size() && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

char* pututf8(char* d, char32_t cp) {
    if (cp < 0x80) {
        *d++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *d++ = static_cast<char>(0xC0 | (cp >> 6));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = static_cast<char>(0xE0 | (cp >> 12));
        *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *d++ = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return d;
}

std::string sjis_to_utf8(std::string_view sjis, bool* whole) {
    bool all = true;
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    for (size_t i = 0; i < sjis.size(); ++i) {
        // A run of ASCII goes over as it is.
        if (const size_t run = asciiprefix(sjis.substr(i)); run != 0) {
            out.append(sjis.data() + i, run);
            i += run;
            if (i == sjis.size()) break;
        }
        const auto c = static_cast<unsigned char>(sjis[i]);
        unsigned code = c;
        if (islead(c)) {
            if (i + 1 >= sjis.size()) {
                all = false;
                break;
            }
            code = c * 256u + static_cast<unsigned char>(sjis[++i]);
        }
        if (const char32_t cp = sjis_to_codepoint(code); cp != 0)
            put_utf8(out, cp);
        else
            all = false;
    }
    if (whole != nullptr) *whole = all;
    return out;
}

namespace {

std::string tosjis(std::string_view utf8, bool path) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = get_utf8(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        const unsigned code = cp == 0xFFFFFFFF ? 0 : codepoint_to_sjis(cp);
        // A path takes only codes that name the character again: code page 932 reads 0x8160 as U+FF5E, so
        // U+301C written so would name another file.
        if (code == 0 || (path && (code < 0x80 || sjis_to_codepoint(code) != cp))) {
            out += '?';
        } else if (code > 0xFF) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            out += static_cast<char>(code);
        }
    }
    return out;
}

}  // namespace

std::string utf8_to_sjis(std::string_view utf8) { return tosjis(utf8, false); }
std::string utf8_to_sjispath(std::string_view utf8) { return tosjis(utf8, true); }

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = get_utf8(utf8, i);
        if (cp == 0xFFFFFFFF) cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16, bool* whole) {
    bool all = true;
    std::string out;
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
            all = false;
        }
        put_utf8(out, cp);
    }
    if (whole != nullptr) *whole = all;
    return out;
}

std::u16string sjis_to_utf16(std::string_view sjis) {
    std::u16string out;
    out.reserve(sjis.size());
    for (size_t i = 0; i < sjis.size(); ++i) {
        const auto c = static_cast<unsigned char>(sjis[i]);
        unsigned code = c;
        if (islead(c) && i + 1 < sjis.size()) code = c * 256u + static_cast<unsigned char>(sjis[++i]);
        const char32_t cp = sjis_to_codepoint(code);
        if (cp == 0 && code != 0) {
            out.push_back(u'?');
        } else if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16_to_sjis(std::u16string_view utf16) { return utf8_to_sjis(utf16_to_utf8(utf16)); }

}  // namespace platform
