#include "foundation/bonewords.h"

#include "foundation/sjlit.h"

#include <cstring>
#include <vector>

namespace foundation {

namespace {

struct wordrule {
    const char* jp;  // Shift-JIS
    const char* en;
};

// Tested in this order at every position: longer words come before the words they contain.
const wordrule* rules(int* count) {
    static const wordrule table[] = {
        {SJ("左"), "Left"},          {SJ("右"), "Right"},        {SJ("両"), "Both"},
        {SJ("前"), "Front"},         {SJ("後"), "Back"},         {SJ("手捩"), "Wrist Twist"},
        {SJ("足首"), "Ankle"},       {SJ("足"), "Leg"},          {SJ("手首"), "Wrist"},
        {SJ("手"), "Hand"},          {SJ("首"), "Neck"},         {SJ("捩"), "Twist"},
        {SJ("軸"), "Axis"},          {SJ("帽子"), "Hat"},        {SJ("頭"), "Head"},
        {SJ("アホ"), "Aho"},         {SJ("毛"), "Hair"},         {SJ("ポニテ"), "Ponytail"},
        {SJ("ツインテ"), "Twintail"}, {SJ("髪"), "Hair"},        {SJ("顔"), "Face"},
        {SJ("目"), "Eye"},           {SJ("瞳"), "Pupil"},        {SJ("光"), "Light"},
        {SJ("舌"), "Tongue"},        {SJ("あご"), "Chin"},       {SJ("顎"), "Chin"},
        {SJ("肩"), "Shoulder"},      {SJ("鎖骨"), "Collar"},     {SJ("腕"), "Arm"},
        {SJ("親指"), "Thumb"},       {SJ("人指"), "Fore"},       {SJ("中指"), "Middle"},
        {SJ("薬指"), "Ring"},        {SJ("小指"), "Little"},     {SJ("指"), "Finger"},
        {SJ("上半身"), "Upper Body"}, {SJ("下半身"), "Lower Body"}, {SJ("袖"), "Sleeve"},
        {SJ("裾"), "Hem"},           {SJ("もも"), "Thigh"},      {SJ("肘"), "Elbow"},
        {SJ("ひじ"), "Elbow"},       {SJ("ひざ"), "Knee"},       {SJ("飾り"), "Accessory"},
        {SJ("胸"), "Chest"},         {SJ("乳"), "Brest"},        {SJ("腰"), "Waist"},
        {SJ("羽"), "Wing"},          {SJ("翼"), "Wing"},         {SJ("服"), "Clothes"},
        {SJ("セーラー"), "Sailor"},  {SJ("スカート"), "Skirt"},  {SJ("ｽｶｰﾄ"), "Skirt"},
        {SJ("ﾈｸﾀｲ"), "Necktie"},     {SJ("ﾏﾌﾗｰ"), "Muffler"},    {SJ("材質"), "Material"},
        {SJ("つま先"), "Toe"},       {SJ("先"), "Top"},          {SJ("補助"), "Aux"},
        {SJ("ダミー"), "Dummy"},     {SJ("リボン"), "Ribbon"},   {SJ("マイク"), "Microphone"},
        {SJ("コート"), "Coat"},      {SJ("メガネ"), "Glasses"},  {SJ("眼鏡"), "Glasses"},
        {SJ("花"), "Flower"},        {SJ("ＩＫ"), "IK"},         {SJ("表情"), "Expression"},
        {SJ("操作中心"), "View Center"}, {SJ("センター"), "Center"}, {SJ("グルーブ"), "Groove"},
        {SJ("全ての親"), "Mother bone"}, {SJ("親"), "Parent"},
    };
    *count = static_cast<int>(sizeof table / sizeof table[0]);
    return table;
}

// The rules by the first byte of their word, in table order, with the lengths of word and translation.
struct rulesbyfirstbyte {
    struct rule {
        const char* jp;
        std::size_t jplen;
        const char* en;
        std::size_t enlen;
    };
    std::vector<rule> by[256];
    rulesbyfirstbyte() {
        int count = 0;
        const wordrule* table = rules(&count);
        for (int i = 0; i < count; ++i)
            by[static_cast<unsigned char>(table[i].jp[0])].push_back(
                {table[i].jp, std::strlen(table[i].jp), table[i].en, std::strlen(table[i].en)});
    }
};

}  // namespace

char* bonenamejp2eng(char* out, const char* name) {
    static const rulesbyfirstbyte index;
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    char* d = out;
    while (*s != 0) {
        bool matched = false;
        for (const rulesbyfirstbyte::rule& r : index.by[s[0]]) {
            if (std::strncmp(reinterpret_cast<const char*>(s), r.jp, r.jplen) == 0) {
                std::memcpy(d, r.en, r.enlen);
                d += r.enlen;
                *d++ = ' ';
                s += r.jplen;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // Full-width digits 0x824F-0x8258 become their ASCII digit.
        if (s[0] == 0x82 && s[1] >= 0x4F && s[1] <= 0x58) {
            *d++ = static_cast<char>(s[1] - 0x1F);
            *d++ = ' ';
            s += 2;
            continue;
        }
        *d++ = static_cast<char>(*s++);
    }
    if (d > out && d[-1] == ' ') --d;
    d[0] = '\0';
    d[1] = '\0';
    return d + 2;
}

}  // namespace foundation
