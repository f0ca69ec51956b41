// Path pieces (wide and narrow alike) and prefix tests.
#include "foundation/paths.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace {

using namespace foundation;

std::u16string W(const std::string& s) { return platform::utf8_to_utf16(s); }

// Runs a (dst, src) operation on the narrow and the wide form of an ASCII path; the results of one that
// has them.
struct Both {
    std::string narrow;
    std::u16string wide;
    int rn = 0;
    int rw = 0;
};

template <typename FA, typename FW>
Both run(FA fa, FW fw, const std::string& src) {
    char a[kMaxPath];
    char16_t w[kMaxPath];
    int rn = 0, rw = 0;
    if constexpr (std::is_void_v<decltype(fa(a, src.c_str(), kMaxPath))>) {
        fa(a, src.c_str(), kMaxPath);
        fw(w, W(src).c_str(), kMaxPath);
    } else {
        rn = fa(a, src.c_str(), kMaxPath);
        rw = fw(w, W(src).c_str(), kMaxPath);
    }
    return {a, w, rn, rw};
}

TEST(Paths, PiecesOfAPathInBothForms) {
    const struct {
        const char* src;
        const char* dir;
        const char* ext;
        const char* fname;
    } cases[] = {
        {"motion.vmd", "", ".vmd", "motion.vmd"},
        {"C:\\a\\b.vmd", "C:\\a\\", ".vmd", "b.vmd"},
        {"/home/u/dance.VMD", "/home/u/", ".VMD", "dance.VMD"},
        {"C:\\x.y\\motion", "C:\\x.y\\", "", "motion"},  // a dot in a folder is no extension
        {"./motion", "./", "", "motion"},
        {"a/b\\c.d.e", "a/b\\", ".e", "c.d.e"},
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        const Both d = run(getdirA, getdirW, c.src);
        EXPECT_EQ(d.narrow, c.dir);
        EXPECT_EQ(d.wide, W(c.dir));
        const Both e = run(getextA, getextW, c.src);
        EXPECT_EQ(e.narrow, c.ext);
        EXPECT_EQ(e.wide, W(c.ext));
        EXPECT_EQ(e.rn, c.ext[0] != 0 ? -1 : 0);
        EXPECT_EQ(e.rw, e.rn);
        const Both f = run(getfnameA, getfnameW, c.src);
        EXPECT_EQ(f.narrow, c.fname);
        EXPECT_EQ(f.wide, W(c.fname));
    }
}

// In the narrow form the second byte of a double-byte character is never a separator or a dot.
TEST(Paths, NarrowFormsStepOverTrailBytes) {
    // 0x95 0x5C is a kanji whose trail byte is a backslash; 0x81 0x2E has a dot as its second byte.
    const std::string hyo = "C:\\d\\\x95\x5C";
    char out[kMaxPath];
    getdirA(out, (hyo + "\\x.vmd").c_str());
    EXPECT_EQ(std::string(out), hyo + "\\");
    getdirA(out, hyo.c_str());
    EXPECT_EQ(std::string(out), "C:\\d\\");
    getfnameA(out, hyo.c_str());
    EXPECT_EQ(std::string(out), "\x95\x5C");
    const std::string dotted = "dir\\name\x81\x2E";
    EXPECT_EQ(getextA(out, dotted.c_str()), 0);
    EXPECT_EQ(std::string(out), "");
    char sep[kMaxPath];
    std::strcpy(sep, hyo.c_str());
    cutdirsepA(sep);
    EXPECT_EQ(std::string(sep), hyo);  // the trail byte is not a trailing separator
}

TEST(Paths, CutdirsepKeepsRootsAndCutsOneSeparator) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\", "C:\\"}, {"\\", "\\"}, {"/", "/"}, {"C:\\dir\\", "C:\\dir"},
                 {"dir/", "dir"}, {"dir//", "dir/"}, {"dir", "dir"}, {"", ""}};
    for (const auto& c : cases) {
        char a[kMaxPath];
        std::strcpy(a, c.in);
        cutdirsepA(a);
        EXPECT_EQ(std::string(a), c.out) << c.in;
        char16_t w[kMaxPath];
        const std::u16string in = W(c.in);
        std::copy(in.c_str(), in.c_str() + in.size() + 1, w);
        cutdirsepW(w);
        EXPECT_EQ(std::u16string(w), W(c.out)) << c.in;
    }
    std::string longer(300, 'x');
    longer[258] = '/';  // becomes the last unit once the path is cut to 259
    char buf[400];
    std::strcpy(buf, longer.c_str());
    cutdirsepA(buf);
    EXPECT_EQ(std::string(buf), std::string(258, 'x'));
}

TEST(Paths, ResultsThatDoNotFitLeaveTheDestinationEmpty) {
    const std::string longpath = std::string(300, 'a') + "/b.vmd";
    char out[kMaxPath] = "junk";
    getdirA(out, longpath.c_str());
    EXPECT_EQ(out[0], '\0');
    char16_t w[8] = u"junk";
    EXPECT_EQ(getextW(w, u"name.longextension", 8), -1);
    EXPECT_EQ(w[0], 0);
}

TEST(Paths, PrefixTestsFoldAsciiLettersOnly) {
    const struct {
        const char* text;
        const char* prefix;
        int result;
    } cases[] = {
        {"lat= 1 2 3", "LAT=", 0}, {"LA", "LAT=", -1}, {"anything", "", 0}, {"", "", 0},
        {"-d2", "-D", 0},          {"x", "y", -1},     {"\xE0" "a", "\xC0" "A", -1},  // no folding above 0x7F
        {"[a]", "{A}", -1},  // '[' and '{' differ by 0x20 but are no letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strheadcmpi(c.text, c.prefix), c.result) << c.text << " / " << c.prefix;
        EXPECT_EQ(prefixcmpiA(c.text, c.prefix), c.result);
        if (static_cast<unsigned char>(c.text[0]) < 0x80) {  // the high bytes are no UTF-8
            EXPECT_EQ(prefixcmpiW(W(c.text).c_str(), W(c.prefix).c_str()), c.result);
        }
    }
    EXPECT_EQ(prefixcmpiW(u"ａbc", u"ＡBC"), -1);  // full-width letters compare unchanged
}

}  // namespace
