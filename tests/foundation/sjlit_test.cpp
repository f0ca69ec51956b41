#include "foundation/sjlit.h"
#include "support/support.h"

#include <cstring>

namespace {

TEST(JapaneseLiterals, ReachTheProgramAsShiftJis) {
    // 左腕 is 0x8DB6 0x9872 in Shift-JIS; ソ has 0x5C as its trail byte.
    EXPECT_STREQ(SJ("左腕"), "\x8D\xB6\x98\x72");
    EXPECT_STREQ(SJ("ソ\\n"), "\x83\x5C\\n");
    EXPECT_EQ(SJ("左腕"), SJ("左腕"));  // interned once
    EXPECT_STREQ(SJ("abc"), "abc");
}

}  // namespace
