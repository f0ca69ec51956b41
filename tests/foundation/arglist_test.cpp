// The wide list split from the command line, the narrow list, and appending to both.
#include "foundation/arglist.h"

#include "platform/process.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace foundation;

std::vector<std::u16string> wideargs() {
    std::vector<std::u16string> v;
    for (int i = 0; i < arglistW.count; ++i) v.emplace_back(arglistW.argv[i]);
    return v;
}

class ArgLists : public testsupport::CleanState {
protected:
    void TearDown() override {
        platform::setargv(0, nullptr);
        testsupport::CleanState::TearDown();
    }
    std::vector<std::u16string> split(const std::u16string& line) {
        platform::overridecommandlineW(line);
        getargsW(arglistW);
        EXPECT_EQ(arglistW.argv[arglistW.count], arglistW.pool + arglistW.fill);  // the end pointer
        return wideargs();
    }
};

TEST_F(ArgLists, SplitsTheCommandLineAtUnquotedBlanks) {
    using V = std::vector<std::u16string>;
    const struct {
        std::u16string line;
        V args;
    } cases[] = {
        {u"prog", V{u"prog"}},
        {u"  prog   ", V{u"prog"}},  // trailing blanks after the program name only: count 1
        {u"prog \"my file.vmd\" -D2", V{u"prog", u"my file.vmd", u"-D2"}},
        {u"prog a\"b c\"d", V{u"prog", u"ab cd"}},  // a quoted part joins the parts around it
        {u"prog\ta  b", V{u"prog\ta", u"b"}},       // a tab is no separator
        {u"\"C:\\Program Files\\t.exe\" x", V{u"C:\\Program Files\\t.exe", u"x"}},
        {u"prog \"unclosed quote", V{u"prog", u"unclosed quote"}},
        {u"prog \"\" x", V{u"prog", u"", u"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.line), c.args) << platform::utf16_to_utf8(c.line);
}

TEST_F(ArgLists, SplitStopsAt511EntriesAndAtTheFullPool) {
    std::u16string line = u"prog";
    for (int i = 1; i < 600; ++i) line += u" a" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    EXPECT_EQ(split(line).size(), 511u);

    // One huge quoted argument: the pool keeps its last unit for the terminator.
    std::u16string huge = u"prog \"" + std::u16string(70000, u'x') + u"\"";
    const auto args = split(huge);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_LE(arglistW.fill, kArgPool);
    EXPECT_EQ(args[1].size() + 5 + 1, static_cast<std::size_t>(arglistW.fill));
    // Arguments beyond 65275 units do not start.
    std::u16string many = u"prog " + std::u16string(65300, u'y') + u" next";
    EXPECT_EQ(split(many).size(), 2u);
}

// main's argument vector reaches both lists index-aligned: wide in UTF-16, narrow in Shift-JIS with '?'.
TEST_F(ArgLists, ArgumentVectorGivesAlignedWideAndNarrowLists) {
    const char* argv[] = {"/opt/t/Tandelio", "ダンス 1.vmd", "-D2", "😀.vmd", "a\"b c", ""};
    platform::setargv(6, argv);
    getargsW(arglistW);
    for (const std::string& a : platform::narrowargv()) ASSERT_EQ(addargA(arglistA, a.c_str()), 0);
    const auto w = wideargs();
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[1], u"ダンス 1.vmd");
    EXPECT_EQ(w[3], u"😀.vmd");
    EXPECT_EQ(w[4], u"ab c");  // a quote cannot be carried, but it splits nothing
    EXPECT_EQ(w[5], u"");
    ASSERT_EQ(arglistA.count, 5);  // the narrow list takes no empty argument
    EXPECT_EQ(std::string(arglistA.argv[0]), "/opt/t/Tandelio");
    EXPECT_EQ(platform::sjis_to_utf8(arglistA.argv[1]), "ダンス 1.vmd");
    EXPECT_EQ(std::string(arglistA.argv[3]).find_first_not_of('?'), std::string(arglistA.argv[3]).find(".vmd"));
    EXPECT_NE(std::string(arglistA.argv[3]).find("?.vmd"), std::string::npos);  // a '?' (or two: one per half)
}

TEST_F(ArgLists, ProgramFoundOnTheSearchPathIsNamedByItsRealPath) {
    const char* argv[] = {"Tandelio", "x.vmd"};
    platform::setargv(2, argv);
    const auto n = platform::narrowargv();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_NE(n[0].find_first_of("/\\"), std::string::npos) << n[0];
    EXPECT_EQ(n[1], "x.vmd");
}

TEST_F(ArgLists, AddargAppendsAndRefusesWhenFull) {
    platform::overridecommandlineW(u"prog");
    getargsW(arglistW);
    EXPECT_EQ(addargW(arglistW, u""), 0);
    EXPECT_EQ(arglistW.count, 1);
    EXPECT_EQ(addargW(arglistW, u"\"C:\\my dir\\a.vmd\""), 0);  // surrounding quotes dropped
    EXPECT_EQ(wideargs(), (std::vector<std::u16string>{u"prog", u"C:\\my dir\\a.vmd"}));
    EXPECT_EQ(arglistW.argv[2], arglistW.pool + arglistW.fill);

    while (arglistW.count < kMaxArgs) ASSERT_EQ(addargW(arglistW, u"x"), 0);
    EXPECT_EQ(addargW(arglistW, u"one too many"), -1);
    EXPECT_EQ(arglistW.count, kMaxArgs);

    // The narrow pool: a long argument is cut before the last unit, never inside a double-byte character.
    std::string big(kArgPool - 2, 'a');
    big += "\x83\x41";  // a katakana that would take the last unit, kept for the terminator
    ASSERT_EQ(addargA(arglistA, big.c_str()), 0);
    EXPECT_EQ(arglistA.fill, kArgPool - 1);
    EXPECT_EQ(std::strlen(arglistA.argv[0]), static_cast<std::size_t>(kArgPool - 2));
    EXPECT_EQ(arglistA.argv[1], arglistA.pool + kArgPool - 1);
    EXPECT_EQ(addargA(arglistA, "c"), -1);
    EXPECT_EQ(arglistA.count, 1);

    arglistA.count = arglistA.fill = 0;
    std::string odd(kArgPool - 3, 'a');
    odd += "\x83\x41\x83\x41";  // the first katakana still fits, the second does not
    ASSERT_EQ(addargA(arglistA, odd.c_str()), 0);
    EXPECT_EQ(std::strlen(arglistA.argv[0]), static_cast<std::size_t>(kArgPool - 1));
    EXPECT_EQ(static_cast<unsigned char>(arglistA.argv[0][kArgPool - 3]), 0x83);
}

}  // namespace
