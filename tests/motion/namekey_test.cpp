// Names as 16-byte keys: two name fields give the same key exactly when their bytes up to the first NUL
// (at most 15) are the same, whatever follows the NUL and wherever it stands.
#include "motion/namekey.h"
#include "support/support.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using motion::namekey;

struct field {
    char b[16];
};

field make(const std::string& bytes, char pad) {
    field f;
    std::memset(f.b, pad, sizeof f.b);
    std::memcpy(f.b, bytes.data(), std::min<std::size_t>(bytes.size(), 16));
    return f;
}

std::string significant(const field& f) { return std::string(f.b, strnlen(f.b, 15)); }

TEST(NameKey, EqualExactlyWhenTheSignificantBytesAre) {
    std::vector<field> fields;
    const char pads[] = {'\0', '\x01', '\x7F', '\x80', '\xFD', '\xFF'};
    const std::string names[] = {"",
                                 "a",
                                 std::string("\x01", 1),
                                 std::string("\x80\x01", 2),
                                 "abcdefg",          // NUL at byte 7, the last of the low half
                                 "abcdefgh",         // NUL at byte 8, the first of the high half
                                 "abcdefghijklmn",   // 14 bytes
                                 "abcdefghijklmno",  // 15 bytes: no NUL before the 16th byte
                                 std::string("ab\0cd", 5),
                                 std::string("\x01\x01\x01\x01\x01\x01\x01\x01\x01", 9)};
    for (const auto& n : names)
        for (char pad : pads) {
            field f = make(n, pad);
            if (n.size() < 16) f.b[n.size()] = '\0';
            fields.push_back(f);
        }
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {  // random bytes with few distinct values, NULs anywhere
        field f;
        static const char kBytes[] = {'\0', '\x01', '\x80', 'a'};
        for (char& c : f.b) c = kBytes[rng() % 4];
        fields.push_back(f);
    }
    for (const auto& a : fields)
        for (const auto& b : fields) {
            const bool same = significant(a) == significant(b);
            ASSERT_EQ(namekey::offield(a.b) == namekey::offield(b.b), same)
                << testing::PrintToString(significant(a)) << " / " << testing::PrintToString(significant(b));
        }
}

TEST(NameKey, NamesOfTextLengthAndTheMap) {
    namekey k;
    EXPECT_TRUE(namekey::of("abc", 32, k));
    field f = make("abc", '\xFD');
    f.b[3] = '\0';
    EXPECT_TRUE(k == namekey::offield(f.b));
    EXPECT_TRUE(namekey::of("abcdefghijklmno", 32, k));     // 15 bytes: a key's longest name
    EXPECT_FALSE(namekey::of("abcdefghijklmnop", 32, k));   // 16 bytes: equals no key's name
    EXPECT_TRUE(namekey::of("abcdefghijklmnop", 3, k));     // only the first 3 bytes are the name

    motion::namekeymap<int> map;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(namekey::of(std::to_string(i).c_str(), 16, k));
        bool added = false;
        map.insert(k, &added) = i;
        ASSERT_TRUE(added);
    }
    EXPECT_EQ(map.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(namekey::of(std::to_string(i).c_str(), 16, k));
        ASSERT_NE(map.find(k), nullptr);
        EXPECT_EQ(*map.find(k), i);
    }
    ASSERT_TRUE(namekey::of("x", 16, k));
    EXPECT_EQ(map.find(k), nullptr);
}

}  // namespace
