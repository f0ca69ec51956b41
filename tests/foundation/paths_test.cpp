// Path pieces (wide and narrow alike), prefix tests and the search for one file.
#include "foundation/paths.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace foundation;

std::u16string W(const std::string& s) { return platform::utf8_to_utf16(s); }

// Runs a (dst, src) operation on the narrow and the wide form of an ASCII path.
struct Both {
    std::string narrow;
    std::u16string wide;
    int rn;
    int rw;
};

template <typename FA, typename FW>
Both run(FA fa, FW fw, const std::string& src) {
    char a[kMaxPath];
    char16_t w[kMaxPath];
    const int rn = fa(a, src.c_str(), kMaxPath);
    const int rw = fw(w, W(src).c_str(), kMaxPath);
    return {a, w, rn, rw};
}

TEST(Paths, PiecesOfAPathInBothForms) {
    const struct {
        const char* src;
        const char* dir;
        const char* noext;
        const char* ext;
        const char* fname;
    } cases[] = {
        {"motion.vmd", "", "motion", ".vmd", "motion.vmd"},
        {"C:\\a\\b.vmd", "C:\\a\\", "C:\\a\\b", ".vmd", "b.vmd"},
        {"/home/u/dance.VMD", "/home/u/", "/home/u/dance", ".VMD", "dance.VMD"},
        {"C:\\x.y\\motion", "C:\\x.y\\", "C:\\x.y\\motion", "", "motion"},  // a dot in a folder is no extension
        {"./motion", "./", "./motion", "", "motion"},
        {"a/b\\c.d.e", "a/b\\", "a/b\\c.d", ".e", "c.d.e"},
        {"dir/", "dir/", "dir/", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        const Both d = run(getdirA, getdirW, c.src);
        EXPECT_EQ(d.narrow, c.dir);
        EXPECT_EQ(d.wide, W(c.dir));
        const Both n = run(cutextA, cutextW, c.src);
        EXPECT_EQ(n.narrow, c.noext);
        EXPECT_EQ(n.wide, W(c.noext));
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
    cutextA(out, dotted.c_str());
    EXPECT_EQ(std::string(out), dotted);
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

class FindFile : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
    std::string pat(const std::string& p) const { return dir.file(p); }
    int findA(const std::string& pattern, std::string& name) {
        char out[kMaxPath] = "junk";
        const int r = findfileA(out, platform::utf8_to_sjis(pattern).c_str());
        name = platform::sjis_to_utf8(out);
        return r;
    }
    int findW(const std::string& pattern, std::string& name) {
        char16_t out[kMaxPath] = u"junk";
        const int r = findfileW(out, W(pattern).c_str());
        name = platform::utf16_to_utf8(out);
        return r;
    }
};

TEST_F(FindFile, FindsTheNameAsItIsOnDisk) {
    dir.write("Dance.VMD", "x");
    dir.write("ダンス.vmd", "x");
    std::filesystem::create_directory(dir.path() / "folder");
    std::string n;
    const struct {
        std::string pattern;
        int result;
        std::string name;
    } cases[] = {
        {pat("dance.vmd"), 0, "Dance.VMD"},  // case-insensitive, as the emulated system
        {pat("ダンス.VMD"), 0, "ダンス.vmd"},
        {pat("*.vmd"), 0, "Dance.VMD"},
        {pat("d?nce.*"), 0, "Dance.VMD"},
        {pat("none.vmd"), -1, ""},
        {pat("folder"), -1, ""},   // the only match is a folder
        {pat("*"), -2, ""},        // "." and ".." come first
        {pat("nofolder/x.vmd"), -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findA(c.pattern, n), c.result) << c.pattern;
        EXPECT_EQ(n, c.name) << c.pattern;
        EXPECT_EQ(findW(c.pattern, n), c.result) << c.pattern;
        EXPECT_EQ(n, c.name) << c.pattern;
    }
}

TEST_F(FindFile, AFolderFirstIsPassedForTheSecondMatch) {
    std::filesystem::create_directory(dir.path() / "ax");
    dir.write("bx", "x");
    std::string n;
    EXPECT_EQ(findW(pat("?x"), n), 0);
    EXPECT_EQ(n, "bx");
    std::filesystem::create_directory(dir.path() / "cx");
    dir.write("dx", "x");
    EXPECT_EQ(findW(pat("?x"), n), 0);  // only the second is tried, and the file bx still comes second
    std::filesystem::remove(dir.path() / "bx");
    EXPECT_EQ(findW(pat("?x"), n), -2);
    EXPECT_EQ(n, "");
}

TEST_F(FindFile, ANameTooLongForTheBufferIsNotFound) {
    dir.write(std::string(40, 'n') + ".vmd", "x");
    char16_t out[16] = u"junk";
    EXPECT_EQ(findfileW(out, W(pat("*.vmd")).c_str(), 16), -1);
    EXPECT_EQ(out[0], 0);
}

}  // namespace
