// The generated Shift_JIS-2004 tables: their size, the codes where the generator corrects its source,
// and that the reverse tables are the exact inverse of the forward ones.
#include "platform/textconv.h"
#include "platform/sjistables.h"
#include "support/support.h"

#include <cstdint>

namespace {

namespace tab = platform::sjistab;

template <std::size_t N>
int countnonzero(const char32_t (&t)[N], char32_t above = 0) {
    int n = 0;
    for (char32_t v : t)
        if (v > above) ++n;
    return n;
}

template <std::size_t N>
int countnonzero(const char16_t (&t)[N]) {
    int n = 0;
    for (char16_t v : t)
        if (v != 0) ++n;
    return n;
}

TEST(ShiftJisTables, HoldThePublishedCounts) {
    EXPECT_EQ(countnonzero(tab::single) + countnonzero(tab::lead80) + countnonzero(tab::leadE0), 11398);
    EXPECT_EQ(countnonzero(tab::single, 0xFFFF) + countnonzero(tab::lead80, 0xFFFF) +
                  countnonzero(tab::leadE0, 0xFFFF),
              303);
    EXPECT_EQ(countnonzero(tab::uni0000) + countnonzero(tab::uni1E00) + countnonzero(tab::uniF900), 11095);
}

TEST(ShiftJisTables, CorrectedAndSingleByteCodes) {
    struct {
        unsigned code;
        char32_t cp;
    } const forward[] = {
        {0x815C, 0x2014}, {0x815F, 0x005C}, {0x81B0, 0x007E}, {0x81D4, 0xFF5F}, {0x81D5, 0xFF60},
        {0x8160, 0x301C}, {0x5C, 0x00A5},   {0x7E, 0x203E},   {0xA1, 0xFF61},   {0xDF, 0xFF9F},
        {0x41, 0x41},     {0x80, 0},        {0xA0, 0},        {0xFD, 0},        {0xFF, 0},
        {0x9873, 0x20B9F}, {0x8790, 0},     {0x817F, 0},      {0xFD40, 0},      {0x1815C, 0x2014},
    };
    for (const auto& f : forward) EXPECT_EQ(platform::sjis2unich(f.code), f.cp) << std::hex << f.code;

    struct {
        char32_t cp;
        unsigned code;
    } const reverse[] = {
        {0x005C, 0x815F}, {0x007E, 0x81B0}, {0x00A5, 0x5C}, {0x203E, 0x7E}, {0x2014, 0x815C},
        {0x301C, 0x8160}, {0xFF5E, 0},      {0xFF61, 0xA1}, {0x20B9F, 0},   {0x0500, 0},
        {0x2661, 0x83BB},
    };
    for (const auto& r : reverse) EXPECT_EQ(platform::uni2sjisch(r.cp), r.code) << std::hex << static_cast<unsigned>(r.cp);
}

TEST(ShiftJisTables, ReverseIsTheExactInverseUpToFFFF) {
    int forwardbmp = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const char32_t cp = platform::sjis2unich(code);
        if (cp == 0 || cp > 0xFFFF) continue;
        ++forwardbmp;
        ASSERT_EQ(platform::uni2sjisch(cp), code) << std::hex << code;
    }
    int reverse = 0;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const unsigned code = platform::uni2sjisch(cp);
        if (code == 0) continue;
        ++reverse;
        ASSERT_EQ(platform::sjis2unich(code), cp) << std::hex << static_cast<unsigned>(cp);
    }
    EXPECT_EQ(forwardbmp, 11095);
    EXPECT_EQ(reverse, 11095);
}

}  // namespace
