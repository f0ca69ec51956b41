// Conversions between Shift-JIS, UTF-8 and UTF-16, the lead-byte helpers and the file encoding checks.
// Fixtures spell out Shift-JIS and UTF-8 bytes where the exact bytes are the point.
#include "foundation/encoding.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Conversion helpers over std::string with buffers of the documented worst case (plus slack that the
// tests check stays untouched only where it matters).
std::string toutf8(const std::string& sjis, int* flags = nullptr) {
    std::vector<char> out(sjis.size() * 3 + 1);
    const int f = foundation::sjis2utf8str(out.data(), sjis.c_str());
    if (flags != nullptr) *flags = f;
    return out.data();
}

std::string tosjis(const std::string& utf8, int* flag = nullptr) {
    std::vector<char> out(utf8.size() + 1);
    const int f = foundation::utf82sjisstr(out.data(), utf8.c_str());
    if (flag != nullptr) *flag = f;
    return out.data();
}

std::u16string sjistowide(const std::string& sjis, int* examined = nullptr) {
    std::vector<char16_t> out(sjis.size() + 1);
    const int n = foundation::sjis2unistr(out.data(), sjis.c_str());
    if (examined != nullptr) *examined = n;
    return out.data();
}

// The tables' own way back, unit by unit (two bytes from 0x100 up).
std::string tablesjis(const std::u16string& w) {
    std::string s;
    for (const char16_t u : w) {
        const unsigned code = u < 0x80 ? u : platform::uni2sjisch(u);
        if (code >= 0x100) s += static_cast<char>(code >> 8);
        s += static_cast<char>(code & 0xFF);
    }
    return s;
}

bool validutf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int more = b < 0x80                    ? 0
                         : (b >= 0xC2 && b <= 0xDF) ? 1
                         : (b >= 0xE0 && b <= 0xEF) ? 2
                         : (b >= 0xF0 && b <= 0xF4) ? 3
                                                    : -1;
        if (more < 0 || i + more >= s.size() + (more == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

class Encoding : public testsupport::CleanState {};

TEST_F(Encoding, ShiftJisToUtf8) {
    struct {
        const char* sjis;
        const char* utf8;
        int flags;
    } const cases[] = {
        {"C:\\motion\\a~b.vmd", "C:\\motion\\a~b.vmd", 7},  // backslash and tilde unchanged
        {"\x81\x60", "\xEF\xBD\x9E", 7},                      // override: U+FF5E
        {"\x81\x5C\x81\x5F", "\xE2\x80\x95\xEF\xBC\xBC", 7},  // overrides U+2015, U+FF3C
        {"\xB1", "\xEF\xBD\xB1", 7},                           // half-width katakana
        {"\x98\x73", "\xF0\xA0\xAE\x9F", 7},                   // beyond U+FFFF
        {"\x8D\xB6\x98\x72", "\xE5\xB7\xA6\xE8\x85\x95", 7},   // 左腕
        {"\xE0\x40", "\xE6\xBC\xBE", 15},                      // lead from 0xE0 up
        {"a\xA0" "b", "ab", 7},                                // 0xA0 has no mapping: nothing
        {"a\xFD" "b", "ab", 15},
        {"a\x81", "a", 3},                                     // ends right after a lead byte
        {"\x80\x40\xE0\x40", "\xE6\xBC\xBE", 10},              // lead 0x80, then a lead from 0xE0
        {"\xE0\x40\x80\x40", "\xE6\xBC\xBE", 2},               // the later AND clears the 8
    };
    testsupport::ConsoleCapture cap;  // 0x8040 has no mapping
    for (const auto& c : cases) {
        int flags = -1;
        EXPECT_EQ(toutf8(c.sjis, &flags), c.utf8) << c.sjis;
        EXPECT_EQ(flags, c.flags) << c.sjis;
    }
}

TEST_F(Encoding, ShiftJisToUtf8ReportsUnmappedAndBadTrailBytes) {
    testsupport::ConsoleCapture cap;
    int flags = 0;
    EXPECT_EQ(toutf8("a\x81\x7F" "b", &flags), "ab");
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(cap.text(), "<<<uni000000:sjis00817F>>>");

    testsupport::ConsoleCapture cap2;
    EXPECT_EQ(toutf8("\x81\x22x", &flags), "x");  // the quote is taken as the trail byte
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(cap2.text(), "<<<uni000000:sjis008122>>>[81 22(x)](2nd byte==0x00-3F) ");
}

TEST_F(Encoding, ShiftJisToUtf8IsAlwaysValidUtf8) {
    std::mt19937 rng(12345);
    testsupport::ConsoleCapture cap;  // the unmapped-code messages of random bytes
    for (int round = 0; round < 2000; ++round) {
        std::string s(1 + rng() % 40, '\0');
        for (char& c : s) c = static_cast<char>(1 + rng() % 255);
        const std::string u = toutf8(s);
        ASSERT_TRUE(validutf8(u)) << round;
    }
}

TEST_F(Encoding, Utf8ShiftJisRoundTripKeepsEveryCharacter) {
    // Every mapped double-byte code reaches UTF-8 and comes back as a code that shows the same
    // character (the code-page-932 duplicates come back as their twin); beyond U+FFFF gives '?'.
    testsupport::ConsoleCapture cap;
    for (unsigned code = 0x8100; code <= 0xFCFF; ++code) {
        const char32_t cp = platform::sjis2unich(code);
        if (cp == 0) continue;
        const char sjis[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
        const std::string u = toutf8(sjis);
        const std::string back = tosjis(u);
        if (cp > 0xFFFF) {
            ASSERT_EQ(back, "?") << std::hex << code;
            continue;
        }
        ASSERT_EQ(toutf8(back), u) << std::hex << code;
    }
    EXPECT_EQ(cap.text(), "");
}

TEST_F(Encoding, Utf8ToShiftJis) {
    struct {
        const char* utf8;
        const char* sjis;
        int flag;
    } const cases[] = {
        {"C:\\a~b", "C:\\a~b", 7},
        {"\xEF\xBD\x9E\xE3\x80\x9C", "\x81\x60\x81\x60", 7},  // U+FF5E and U+301C
        {"\xEF\xBD\xB1", "\xB1", 7},                          // half-width katakana: one byte
        {"\xC2\xA5\xE2\x80\xBE", "\x5C\x7E", 7},              // U+00A5, U+203E
        {"\xE5\xB7\xA6\xE8\x85\x95", "\x8D\xB6\x98\x72", 7},
        {"\xF0\x9F\x98\x80!", "?!", 7},                        // four bytes: '?'
        {"\xE0\xB8\x81", "?", 7},                              // U+0E01: no mapping
        {"a\x80" "b", "ab", 0},                                // one invalid sequence drops itself
        {"a\xE3\x81" "b", "ab", 0},                            // a cut sequence keeps the next byte
        {"a\xFF" "b\xFF" "c", "ab", 0},                        // the second one ends the conversion
        {"a\xE3", "a", 0},                                     // cut by the end of the string
    };
    for (const auto& c : cases) {
        int flag = -1;
        EXPECT_EQ(tosjis(c.utf8, &flag), c.sjis) << c.utf8;
        EXPECT_EQ(flag, c.flag) << c.utf8;
    }
}

TEST_F(Encoding, ShiftJisAndUtf16ThroughTheTablesAlone) {
    int n = 0;
    EXPECT_EQ(sjistowide("C:\\a~\x81\x60\xB1", &n), u"C:\\a~\u301C\uFF71");  // 0x8160 is U+301C here
    EXPECT_EQ(n, 8);
    EXPECT_EQ(sjistowide("ab\x81", &n), u"ab");  // a pending lead byte is dropped
    EXPECT_EQ(sjistowide("\x81\x7F\x80\x98\x73"), u"???");  // unmapped, no lead, beyond U+FFFF

    const std::string narrow(12000, 'b');
    EXPECT_EQ(sjistowide(narrow, &n), std::u16string(9998, u'b'));
    std::string cut(9997, 'c');
    cut += "\x8D\xB6";  // the trail byte would be the 9999th
    EXPECT_EQ(sjistowide(cut), std::u16string(9997, u'c'));
}

TEST_F(Encoding, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        const bool lead = (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(foundation::issjislead(static_cast<unsigned char>(c)), lead ? -1 : 0) << c;
    }
    struct {
        const char* in;
        const char* out;
        int result;
    } const cases[] = {
        {"ab\x8D", "ab", 1},          {"ab\x8D\xB6", "ab\x8D\xB6", 0},  {"\x8D\x8D\x8D", "\x8D\x8D", 1},
        {"\x8D\x8D", "\x8D\x8D", 0},  {"\x80", "", 1},                  {"", "", 0},
        {"\xB1\xB1", "\xB1\xB1", 0},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        EXPECT_EQ(foundation::sjiscutlastlead(buf), c.result) << c.in;
        EXPECT_STREQ(buf, c.out);
    }
}

TEST_F(Encoding, FileChecks) {
    testsupport::TempDir dir;
    struct {
        const char* name;
        std::string bytes;
        int utf8;
        int sjis;
    } const cases[] = {
        {"ascii.ini", "-D=1\r\n-PC\r\n", 7, 7},
        {"empty.ini", "", 7, 7},
        {"utf8.ini", "# \xE5\xB7\xA6 \xF0\x9F\x98\x80\n", 7, 15},
        {"sjis.ini", "# \x8D\xB6\x98\x72 \xB1\n", 0, 7},
        {"sjise0.ini", "\xE0\x40", 0, 15},
        {"cutlead.ini", "ab\x8D", 0, 3},
        {"lead80.ini", "\x80\x40 ok", 0, 2},
        {"lead80e0.ini", "\x80\x40\xE0\x40", 0, 10},
        {"cututf8.ini", "a\xE5\xB7", 0, 15},
    };
    for (const auto& c : cases) {
        const std::string p = dir.write(c.name, c.bytes);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(foundation::chkifutf8A(p.c_str()), c.utf8) << c.name;
        EXPECT_EQ(foundation::chkifsjisA(p.c_str()), c.sjis) << c.name;
        const std::u16string wp(p.begin(), p.end());
        EXPECT_EQ(foundation::chkifutf8W(wp.c_str()), c.utf8) << c.name;
        EXPECT_EQ(foundation::chkifsjisW(wp.c_str()), c.sjis) << c.name;
    }

    testsupport::ConsoleCapture cap;
    EXPECT_EQ(foundation::chkifsjisA(dir.write("trail.ini", "\x81\x22").c_str()), 1);
    EXPECT_EQ(cap.text(), "[81 22(x)](2nd byte==0x00-3F) ");

    const std::string missing = dir.file("missing.ini");
    const std::u16string wmissing(missing.begin(), missing.end());
    testsupport::ConsoleCapture cap2;
    EXPECT_EQ(foundation::chkifutf8A(missing.c_str()), 0xFF);
    EXPECT_EQ(foundation::chkifutf8W(wmissing.c_str()), 0xFF);
    EXPECT_EQ(foundation::chkifsjisA(missing.c_str()), 0xFF);
    EXPECT_EQ(foundation::chkifsjisW(wmissing.c_str()), 0xFF);
    EXPECT_EQ(cap2.text(), "Cannot open " + missing + " .\nCannot open (RDs). \nCannot open " + missing +
                               " .\nCannot open  .\n");
}

}  // namespace

namespace {

// The bone and morph names of a VMD file as they stand in its records (15 bytes, cut at the zero).
std::vector<std::string> vmdnames(const std::string& vmd) {
    std::vector<std::string> names;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(vmd[at + i]);
        return v;
    };
    std::size_t at = 50;
    for (int section = 0; section < 2 && at + 4 <= vmd.size(); ++section) {
        const std::size_t recsize = section == 0 ? 111 : 23;
        const std::uint32_t count = u32(at);
        at += 4;
        for (std::uint32_t i = 0; i < count && at + recsize <= vmd.size(); ++i, at += recsize) {
            const std::string raw = vmd.substr(at, 15);
            names.push_back(raw.substr(0, raw.find('\0')));
        }
    }
    return names;
}

TEST_F(Encoding, RealBoneAndMorphNamesSurviveEveryRoundTrip) {
    int cut = 0;
    int checked = 0;
    for (const char* file : {"vmdgadgets_gunner.vmd", "physics_toggle_test_yyb10th.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        for (std::string name : vmdnames(testsupport::readfile(path))) {
            char buf[32];
            std::strcpy(buf, name.c_str());
            cut += foundation::sjiscutlastlead(buf);  // names cut inside a character at 15 bytes
            name = buf;
            int flags = 0;
            const std::string u = toutf8(name, &flags);
            ASSERT_TRUE(flags == 7 || flags == 15) << file << ": " << u << " " << flags;
            ASSERT_TRUE(validutf8(u)) << u;
            ASSERT_EQ(tosjis(u), name) << u;
            ASSERT_EQ(tablesjis(sjistowide(name)), name) << u;
            ++checked;
        }
    }
    EXPECT_GT(cut, 0);
    EXPECT_GT(checked, 1000);
}

}  // namespace
