// The setup-text token stream: opening by either kind of path, characters and lines, numbers, tokens.
#include "foundation/tokenstream.h"
#include "support/support.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace foundation;

class TokenStreamTest : public testsupport::CleanState {
protected:
    // The stream reads from memory: keep the bytes alive for the test.
    void feed(const std::string& bytes) {
        text_ = bytes;
        ASSERT_EQ(tfopenmem(text_.data(), text_.size()), 0);
    }
    std::string rest() {
        std::string r;
        for (int c; (c = tfgetc()) >= 0;) r.push_back(static_cast<char>(c));
        return r;
    }
    std::u16string wide(const std::string& p) { return std::u16string(p.begin(), p.end()); }
    std::string text_;
};

TEST_F(TokenStreamTest, EmptyStreamAndReadsAfterClose) {
    EXPECT_EQ(tfgetc(), -1);
    feed("");
    EXPECT_EQ(tfpeekc(), -1);
    EXPECT_EQ(tflineno(), 1);
    EXPECT_EQ(tfgetc(), -1);

    feed("ab");
    EXPECT_EQ(tfgetc(), 'a');
    tfclose();
    EXPECT_EQ(tfgetc(), -1);
    EXPECT_EQ(tfpeekc(), -1);
    tfclose();  // a second close does nothing
}

TEST_F(TokenStreamTest, CharactersLinesAndSets) {
    feed("a\n\xFF\r\n");
    EXPECT_EQ(tfpeekc(), 'a');
    EXPECT_EQ(tfgetc(), 'a');
    EXPECT_EQ(tflineno(), 1);
    EXPECT_EQ(tfgetc(), '\n');
    EXPECT_EQ(tflineno(), 2);
    EXPECT_EQ(tfgetc(), 0xFF);  // bytes are unsigned
    tfskipspace();
    EXPECT_EQ(tflineno(), 3);
    EXPECT_EQ(tfpeekc(), -1);

    for (int c = -1; c < 256; ++c) {
        const bool space = c == 9 || c == 10 || c == 13 || c == 0x1A || c == ' ';
        EXPECT_EQ(tfisspace(c), space ? -1 : 0) << c;
        EXPECT_EQ(tfisdelim(c), (space || c == '"' || c == ';') ? -1 : 0) << c;
        EXPECT_EQ(tfissep(c), (space || c == ',' || c == ':' || c == ';' || c == '=') ? -1 : 0) << c;
    }
    feed(" ,:;=\t x");
    tfskipspace();
    EXPECT_EQ(tfpeekc(), ',');
    tfskipsep();
    EXPECT_EQ(tfpeekc(), 'x');
}

TEST_F(TokenStreamTest, Integers) {
    struct {
        const char* in;
        bool islong;
        int result;
        std::int32_t value;
        const char* left;
        const char* message;
    } const cases[] = {
        {"123 ", false, 0, 123, " ", ""},
        {"99999", false, 0, 99999, "", ""},
        {"123456x", false, -2, 7, "x", "Integer too Large.\n"},  // all six digits consumed
        {"+-5;", false, 0, -5, ";", ""},
        {"-+5", false, 0, 0, "+5", ""},
        {"x1", false, 0, 0, "x1", ""},
        {"", false, -1, 7, "", ""},
        {"-", false, -1, 7, "", ""},
        {"0000000000", true, 0, 0, "", ""},
        {"2147483647", true, 0, 2147483647, "", ""},
        {"-2147483648,", true, 0, INT32_MIN, ",", ""},
        {"2147483648", true, -2, 7, "", "Integer(long) too Large.\n"},  // beyond the 32-bit range
        {"9999999999", true, -2, 7, "", "Integer(long) too Large.\n"},
        {"12345678901", true, -2, 7, "", "Integer(long) too Large.\n"},
    };
    for (const auto& c : cases) {
        feed(c.in);
        testsupport::ConsoleCapture cap;
        std::int32_t v = 7;
        EXPECT_EQ(c.islong ? tfgetlong(&v) : tfgetint(&v), c.result) << c.in;
        EXPECT_EQ(v, c.value) << c.in;
        EXPECT_EQ(rest(), c.left) << c.in;
        EXPECT_EQ(cap.text(), c.message) << c.in;
    }
}

TEST_F(TokenStreamTest, Floats) {
    struct {
        const char* in;
        int result;
        float value;
        const char* left;
    } const cases[] = {
        {"1.5e+2;", 0, 150.0f, ";"}, {"5.", 0, 5.0f, ""},       {".5", 0, 0.5f, ""},
        {"1e", 0, 1.0f, ""},         {"-.5e-3x", 0, -0.0005f, "x"}, {"+2.25", 0, 2.25f, ""},
        {"0.1", 0, 0.1f, ""},        {"1E3", 0, 1000.0f, ""},   {"-x", -1, 7.0f, "x"},
        {"e5", -1, 7.0f, "e5"},      {".", -1, 7.0f, ""},        {"", -1, 7.0f, ""},
    };
    for (const auto& c : cases) {
        feed(c.in);
        float v = 7.0f;
        EXPECT_EQ(tfgetfloat(&v), c.result) << c.in;
        EXPECT_EQ(v, c.value) << c.in;
        EXPECT_EQ(rest(), c.left) << c.in;
    }

    feed(std::string(130, '1') + ".5");  // digits beyond 120 characters stay in the stream
    float v = 0;
    EXPECT_EQ(tfgetfloat(&v), 0);
    EXPECT_TRUE(std::isinf(v));  // 1.1e119 is beyond the float range
    EXPECT_EQ(rest(), "1111111111.5");

    feed("1e99999");
    EXPECT_EQ(tfgetfloat(&v), 0);
    EXPECT_TRUE(std::isinf(v));
}

TEST_F(TokenStreamTest, FloatsIgnoreTheUserLocale) {
    const char* found = nullptr;
    for (const char* loc : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, loc) != nullptr) {
            found = loc;
            break;
        }
    if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma";
    feed("2.5,7");
    float v = 0;
    EXPECT_EQ(tfgetfloat(&v), 0);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(rest(), ",7");
}

TEST_F(TokenStreamTest, Tokens) {
    char buf[64];
    feed(",=\"abcd efgh\"rest");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "abcd efgh");
    EXPECT_EQ(tfpeekc(), 'r');

    feed("abc;def\n  \"\"");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 1);  // an empty quoted token
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 1);  // at the end
    EXPECT_STREQ(buf, "");

    feed("abcdef");
    EXPECT_EQ(tfgettoken(buf, 4), -1);  // full: the byte just read is lost
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(rest(), "ef");
    EXPECT_EQ(tfgettoken(buf, 0), -1);

    // A Shift-JIS trail byte equal to a quote or a token end stays inside the token.
    feed("\"\x83\x22x\" \x83\x3B;");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "\x83\x22x");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "\x83\x3B");
}

TEST_F(TokenStreamTest, QuotedTokens) {
    char buf[64];
    feed("'a b' \"c'd\" '\x81\x27x' \x80\x27 'open");
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "a b");
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "c'd");
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "\x81\x27x");
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 3);  // 0x80 is a lead byte for the program's own test
    EXPECT_STREQ(buf, "\x80\x27");
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 5);  // an unclosed quote ends at the end of the file
    EXPECT_STREQ(buf, "open");
}

TEST_F(TokenStreamTest, Utf8FilesReadWithoutLeadBytes) {
    // The last byte of U+3042 (E3 81 82) is a Shift-JIS lead byte; in a UTF-8 file it must not swallow
    // the closing quote or the line end.
    const std::string text = "\"\xE3\x81\x82\" '\xE3\x81\x82' \xE3\x81\x82\nnext";
    char buf[64];
    feed(text);
    tfsetnolead(true);
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "\xE3\x81\x82");
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "\xE3\x81\x82");
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "next");

    feed(text);  // every open starts in Shift-JIS mode again: the quote is swallowed
    EXPECT_EQ(tfgettoken(buf, sizeof buf), static_cast<int>(text.size()));
    EXPECT_STREQ(buf, text.c_str() + 1);
}

TEST_F(TokenStreamTest, Lines) {
    char buf[10];
    feed("abcdefghijklmnopqrst\r\n\r\n\x1A\nnext\nlast");
    EXPECT_EQ(tfgetline(buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "abcdefgh");
    EXPECT_EQ(buf[9], '\0');
    EXPECT_EQ(tfgetline(buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "ijklmnop");
    EXPECT_EQ(tfgetline(buf, sizeof buf), 4);  // the rest; blank lines after it are skipped
    EXPECT_STREQ(buf, "qrst");
    EXPECT_EQ(tflineno(), 4);
    EXPECT_EQ(tfgetline(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "next");
    EXPECT_EQ(tfgetline(buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(tfgetline(buf, sizeof buf), 0);
    EXPECT_EQ(tfgetline(buf, 2), 0);
}

TEST_F(TokenStreamTest, FilesByEitherPath) {
    testsupport::TempDir dir;
    // Longer than the wide mode's buffer, so that it refills.
    std::string big;
    for (int i = 0; big.size() < 10000; ++i) big += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    const std::string pbig = dir.write("big.ini", big);
    const std::string psmall = dir.write("small.ini", "-D=2\n");
    const std::string missing = dir.file("missing.ini");

    ASSERT_EQ(tfopenW(wide(pbig).c_str()), 0);
    EXPECT_EQ(tstream.mode, TokenStream::Wide);
    EXPECT_EQ(rest(), big);
    EXPECT_EQ(tflineno(), 1 + static_cast<int>(std::count(big.begin(), big.end(), '\n')));

    ASSERT_EQ(tfopenW(wide(pbig).c_str()), 0);
    EXPECT_EQ(tfgetc(), '0');
    // Opening the narrow path closes the wide handle and reads the new file through the C stream.
    ASSERT_EQ(tfopenA(psmall.c_str()), 0);
    EXPECT_EQ(tstream.mode, TokenStream::Narrow);
    EXPECT_EQ(tstream.h, platform::kInvalidHandle);
    EXPECT_EQ(rest(), "-D=2\n");
    ASSERT_EQ(tfopenA(pbig.c_str()), 0);
    EXPECT_EQ(rest(), big);

    ASSERT_EQ(tfopenA(psmall.c_str()), 0);
    EXPECT_EQ(tfopenA(missing.c_str()), -1);  // the failed open still closed the earlier file
    EXPECT_EQ(tfgetc(), -1);
    EXPECT_EQ(tfopenW(wide(missing).c_str()), -1);
    EXPECT_EQ(tfopenA(dir.path().string().c_str()), -1);  // a folder is no file

    EXPECT_EQ(tfexistsA(psmall.c_str()), 0);
    EXPECT_EQ(tfexistsW(wide(psmall).c_str()), 0);
    EXPECT_EQ(tfexistsA(missing.c_str()), -1);
    EXPECT_EQ(tfexistsW(wide(missing).c_str()), -1);
    ASSERT_EQ(tfopenA(psmall.c_str()), 0);
    EXPECT_EQ(tfexistsA(psmall.c_str()), 0);
    EXPECT_EQ(tstream.open, 0);  // the existence test leaves the stream closed
}

// A file is read no further than 64 MB, whatever it holds past them (a file of the system's can read on
// for good); the close says so, but not of a file that ends there.
TEST_F(TokenStreamTest, AFileIsReadNoFurtherThan64MB) {
    testsupport::TempDir dir;
    for (const std::int64_t size : {kMaxTextBytes, kMaxTextBytes + 1}) {
        const bool over = size > kMaxTextBytes;
        const std::string path = dir.file(over ? "over.ini" : "whole.ini");
        std::fclose(testsupport::openfile(path, "wb"));
        std::filesystem::resize_file(testsupport::u8path(path), static_cast<std::uintmax_t>(size));
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(over ? tfopenA(path.c_str()) : tfopenW(wide(path).c_str()), 0);
        std::int64_t n = 0;
        while (tfgetc() >= 0) ++n;
        EXPECT_EQ(n, kMaxTextBytes);
        tfclose();
        EXPECT_EQ(cap.text(), over ? "  (The file goes on past 64 MB: the rest was not read.) \n" : "") << size;
    }
}

// What a reader cannot make of a file is shown for a screenful of lines; the close counts the rest in
// one line, and the next file starts counting again.
TEST_F(TokenStreamTest, ComplaintsPastAScreenfulAreCounted) {
    testsupport::ConsoleCapture cap;
    std::string expected;
    for (const int n : {30, 24}) {
        feed("x");
        for (int i = 1; i <= n; ++i) {
            tfcomplain("line %d \n", i);
            if (i <= kShownComplaints) expected += "line " + std::to_string(i) + " \n";
        }
        tfclose();
        if (n > kShownComplaints) expected += "  (6 more lines like these were not shown.) \n";
    }
    EXPECT_EQ(cap.text(), expected);
}

TEST_F(TokenStreamTest, ReadsASetupFileToTheEnd) {
    // The way the setup readers walk a file: separators, keywords, numbers, comments.
    feed("; comment line\r\n-D 2, -EA 1.25e0\r\nNAME \"\x8D\xB6\x98\x72\"\r\n-FL 12345678");
    char buf[32];
    EXPECT_EQ(tfgetc(), ';');
    EXPECT_GT(tfgetline(buf, sizeof buf), 0);
    EXPECT_EQ(tflineno(), 2);
    EXPECT_EQ(tfgettoken(buf, 4), 3);
    EXPECT_STREQ(buf, "-D");
    tfskipsep();
    std::int32_t d = 0;
    EXPECT_EQ(tfgetint(&d), 0);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    tfskipsep();
    float f = 0;
    EXPECT_EQ(tfgetfloat(&f), 0);
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 5);
    EXPECT_EQ(tfgetquoted(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "\x8D\xB6\x98\x72");
    EXPECT_EQ(tflineno(), 3);
    EXPECT_EQ(tfgettoken(buf, sizeof buf), 4);
    tfskipsep();
    std::int32_t l = 0;
    EXPECT_EQ(tfgetlong(&l), 0);
    EXPECT_EQ(l, 12345678);
    EXPECT_EQ(tfgetc(), -1);
}

}  // namespace
