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

TEST(BoneWords, EveryRuleByItsBytes) {
    // Each word alone, spelled in the Shift-JIS bytes the rules are defined by.
    struct {
        const char* sjis;
        const char* en;
    } const rules[] = {
        {"\x8D\xB6", "Left"},
        {"\x89\x45", "Right"},
        {"\x97\xBC", "Both"},
        {"\x91\x4F", "Front"},
        {"\x8C\xE3", "Back"},
        {"\x8E\xE8\x9D\x80", "Wrist Twist"},
        {"\x91\xAB\x8E\xF1", "Ankle"},
        {"\x91\xAB", "Leg"},
        {"\x8E\xE8\x8E\xF1", "Wrist"},
        {"\x8E\xE8", "Hand"},
        {"\x8E\xF1", "Neck"},
        {"\x9D\x80", "Twist"},
        {"\x8E\xB2", "Axis"},
        {"\x96\x58\x8E\x71", "Hat"},
        {"\x93\xAA", "Head"},
        {"\x83\x41\x83\x7A", "Aho"},
        {"\x96\xD1", "Hair"},
        {"\x83\x7C\x83\x6A\x83\x65", "Ponytail"},
        {"\x83\x63\x83\x43\x83\x93\x83\x65", "Twintail"},
        {"\x94\xAF", "Hair"},
        {"\x8A\xE7", "Face"},
        {"\x96\xDA", "Eye"},
        {"\x93\xB5", "Pupil"},
        {"\x8C\xF5", "Light"},
        {"\x90\xE3", "Tongue"},
        {"\x82\xA0\x82\xB2", "Chin"},
        {"\x8A\x7B", "Chin"},
        {"\x8C\xA8", "Shoulder"},
        {"\x8D\xBD\x8D\x9C", "Collar"},
        {"\x98\x72", "Arm"},
        {"\x90\x65\x8E\x77", "Thumb"},
        {"\x90\x6C\x8E\x77", "Fore"},
        {"\x92\x86\x8E\x77", "Middle"},
        {"\x96\xF2\x8E\x77", "Ring"},
        {"\x8F\xAC\x8E\x77", "Little"},
        {"\x8E\x77", "Finger"},
        {"\x8F\xE3\x94\xBC\x90\x67", "Upper Body"},
        {"\x89\xBA\x94\xBC\x90\x67", "Lower Body"},
        {"\x91\xB3", "Sleeve"},
        {"\x90\x9E", "Hem"},
        {"\x82\xE0\x82\xE0", "Thigh"},
        {"\x95\x49", "Elbow"},
        {"\x82\xD0\x82\xB6", "Elbow"},
        {"\x82\xD0\x82\xB4", "Knee"},
        {"\x8F\xFC\x82\xE8", "Accessory"},
        {"\x8B\xB9", "Chest"},
        {"\x93\xFB", "Brest"},
        {"\x8D\x98", "Waist"},
        {"\x89\x48", "Wing"},
        {"\x97\x83", "Wing"},
        {"\x95\x9E", "Clothes"},
        {"\x83\x5A\x81\x5B\x83\x89\x81\x5B", "Sailor"},
        {"\x83\x58\x83\x4A\x81\x5B\x83\x67", "Skirt"},
        {"\xBD\xB6\xB0\xC4", "Skirt"},
        {"\xC8\xB8\xC0\xB2", "Necktie"},
        {"\xCF\xCC\xD7\xB0", "Muffler"},
        {"\x8D\xDE\x8E\xBF", "Material"},
        {"\x82\xC2\x82\xDC\x90\xE6", "Toe"},
        {"\x90\xE6", "Top"},
        {"\x95\xE2\x8F\x95", "Aux"},
        {"\x83\x5F\x83\x7E\x81\x5B", "Dummy"},
        {"\x83\x8A\x83\x7B\x83\x93", "Ribbon"},
        {"\x83\x7D\x83\x43\x83\x4E", "Microphone"},
        {"\x83\x52\x81\x5B\x83\x67", "Coat"},
        {"\x83\x81\x83\x4B\x83\x6C", "Glasses"},
        {"\x8A\xE1\x8B\xBE", "Glasses"},
        {"\x89\xD4", "Flower"},
        {"\x82\x68\x82\x6A", "IK"},
        {"\x95\x5C\x8F\xEE", "Expression"},
        {"\x91\x80\x8D\xEC\x92\x86\x90\x53", "View Center"},
        {"\x83\x5A\x83\x93\x83\x5E\x81\x5B", "Center"},
        {"\x83\x4F\x83\x8B\x81\x5B\x83\x75", "Groove"},
        {"\x91\x53\x82\xC4\x82\xCC\x90\x65", "Mother bone"},
        {"\x90\x65", "Parent"},
    };
    for (const auto& r : rules) EXPECT_EQ(english(r.sjis), r.en) << r.en;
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
