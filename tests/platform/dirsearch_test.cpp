// Directory search: the wildcard rules and the order of the entries.
#include "platform/dirsearch.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <string>
#include <vector>

namespace {

TEST(Wildcards, MatchAsTheEmulatedSystemDoes) {
    const struct {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    } cases[] = {
        {u"dance.vmd", u"*.VMD", true},   {u"DANCE.VMD", u"dance.vmd", true}, {u"dance.vmd", u"*.vm", false},
        {u"dance", u"*.*", true},          {u"dance", u"dance.*", true},      {u"dance.vmd", u"d?nce.vmd", true},
        {u"dnce.vmd", u"d?nce.vmd", false}, {u"a.b.c", u"*.c", true},        {u"abc", u"a*b*c*", true},
        {u"abxbc", u"a*bc", true},         {u"ab", u"a*bc", false},           {u"", u"*", true},
        {u"ＡＢ.vmd", u"ａｂ.VMD", true},  // full-width letters fold too
        {u"été", u"ÉTÉ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::wildcardmatch(c.name, c.pattern), c.match)
            << platform::utf16_to_utf8(c.name) << " ~ " << platform::utf16_to_utf8(c.pattern);
}

}  // namespace
