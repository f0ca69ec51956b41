// Bone names in English words: word rules in their order, digits, untranslated bytes, packing.
#include "foundation/bonewords.h"
#include "foundation/sjlit.h"
#include "support/support.h"

#include <cstring>
#include <string>

namespace {

std::string english(const char* sjis) {
    char out[512];
    std::memset(out, 'x', sizeof out);
    char* next = foundation::bonenamejp2eng(out, sjis);
    const std::size_t len = std::strlen(out);
    EXPECT_EQ(out[len + 1], '\0');
    EXPECT_EQ(next, out + len + 2);
    return out;
}

TEST(BoneWords, TranslatesNames) {
    struct {
        const char* sjis;
        const char* en;
    } const cases[] = {
        {SJ("左腕"), "Left Arm"},
        {SJ("右手首"), "Right Wrist"},
        {SJ("左手捩"), "Left Wrist Twist"},
        {SJ("右足首"), "Right Ankle"},
        {SJ("左足"), "Left Leg"},
        {SJ("左足ＩＫ"), "Left Leg IK"},
        {SJ("左親指２"), "Left Thumb 2"},
        {SJ("右人指０"), "Right Fore 0"},
        {SJ("親"), "Parent"},
        {SJ("全ての親"), "Mother bone"},
        {SJ("センター"), "Center"},
        {SJ("グルーブ"), "Groove"},
        {SJ("上半身２"), "Upper Body 2"},
        {SJ("下半身"), "Lower Body"},
        {SJ("操作中心"), "View Center"},
        {SJ("左つま先ＩＫ"), "Left Toe IK"},
        {SJ("スカート前"), "Skirt Front"},
        {SJ("ｽｶｰﾄ"), "Skirt"},
        {SJ("ﾈｸﾀｲ1"), "Necktie 1"},
        {SJ("セーラー服"), "Sailor Clothes"},
        {SJ("右髪9"), "Right Hair 9"},
        {SJ("Bone_01 "), "Bone_01"},    // ASCII unchanged, the last blank removed
        {SJ("右x"), "Right x"},
        {SJ("左ひじ補助"), "Left Elbow Aux"},
        {SJ("両目"), "Both Eye"},
    };
    for (const auto& c : cases) EXPECT_EQ(english(c.sjis), c.en) << c.en;
}

TEST(BoneWords, UnmatchedBytesPassOneByOne) {
    // Word bytes exactly as the rules list them; an unknown character passes unchanged, and a rule can
    // match from its second byte (0x8D 0xB6 0x8D: the last 0x8D pairs with nothing known).
    EXPECT_EQ(english("\x83\x5A\x81\x5B\x83\x89\x81\x5B"), "Sailor");
    EXPECT_EQ(english("\xBD\xB6\xB0\xC4"), "Skirt");
    EXPECT_EQ(english("\xCF\xCC\xD7\xB0"), "Muffler");
    EXPECT_EQ(english("\x82\x68\x82\x6A"), "IK");
    EXPECT_EQ(english("\x82\x4F\x82\x58"), "0 9");
    EXPECT_EQ(english("\x88\x9F"), "\x88\x9F");          // a kanji without a rule
    EXPECT_EQ(english("\x88\x8D\xB6"), "\x88Left");      // 0x88 0x8D is no character the rules know
    EXPECT_EQ(english("\x82\x59"), "\x82Y");             // beyond the full-width digits
}

TEST(BoneWords, PacksNamesOneAfterAnother) {
    char out[64];
    char* p = foundation::bonenamejp2eng(out, "");
    EXPECT_EQ(p, out + 2);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '\0');
    p = foundation::bonenamejp2eng(p, SJ("左腕"));
    p = foundation::bonenamejp2eng(p, SJ("首"));
    EXPECT_EQ(std::string(out, p - out), std::string("\0\0Left Arm\0\0Neck\0\0", 18));
}

}  // namespace
