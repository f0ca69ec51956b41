#include "motion/motionstate.h"

#include "foundation/sjlit.h"

#include <algorithm>
#include <cstring>

namespace motion {

using mathematics::quat;

MotionState mot;

namespace {

using X = channelextra;

// Test order; columns: id, fixed names, default aliases, extra, write order.
const channelinfo kTable[kChannelCount] = {
    {"HeadBone", {u8"頭", nullptr}, {u8"head", nullptr}, X::movingshown, 5},
    {"NeckBone", {u8"首", nullptr}, {u8"neck", nullptr}, X::movingshown, 6},
    {"CtrlCenter", {u8"操作中心", nullptr}, {u8"view cnt bone", nullptr}, X::movingshown, 1},
    {"MotherCenter", {u8"全ての親", nullptr}, {u8"motherbone", nullptr}, X::movingshown, 2},
    {"CenterBone", {u8"センター", nullptr}, {u8"center", nullptr}, X::movingshown, 3},
    {"GrooveBone", {u8"グルーブ", nullptr}, {u8"groove", nullptr}, X::movingshown, 4},
    {"UpperBody3", {u8"上半身3", u8"上半身３"}, {nullptr, nullptr}, X::movingshown, 7},
    {"UpperBody2", {u8"上半身2", u8"上半身２"}, {u8"upper body2", nullptr}, X::movingshown, 8},
    {"UpperBody", {u8"上半身", nullptr}, {u8"upper body", nullptr}, X::movingshown, 9},
    {"LowerBody", {u8"下半身", nullptr}, {u8"lower body", nullptr}, X::movingshown, 10},
    {"WaistBone", {u8"腰", u8"waist"}, {nullptr, nullptr}, X::movingshown, 11},
    {"LeftThumb0", {u8"左親指０", nullptr}, {u8"thumb0_L", nullptr}, X::movingshown, 16},
    {"LeftThumb1", {u8"左親指１", nullptr}, {u8"thumb1_L", nullptr}, X::movingshown, 17},
    {"LeftThumb2", {u8"左親指２", nullptr}, {u8"thumb2_L", nullptr}, X::movingshown, 18},
    {"RightThumb0", {u8"右親指０", nullptr}, {u8"thumb0_R", nullptr}, X::movingshown, 19},
    {"RightThumb1", {u8"右親指１", nullptr}, {u8"thumb1_R", nullptr}, X::movingshown, 20},
    {"RightThumb2", {u8"右親指２", nullptr}, {u8"thumb2_R", nullptr}, X::movingshown, 21},
    {"LeftIndex1", {u8"左人指１", nullptr}, {u8"fore1_L", nullptr}, X::none, 22},
    {"LeftIndex2", {u8"左人指２", nullptr}, {u8"fore2_L", nullptr}, X::none, 23},
    {"LeftIndex3", {u8"左人指３", nullptr}, {u8"fore3_L", nullptr}, X::none, 24},
    {"LeftMiddle1", {u8"左中指１", nullptr}, {u8"middle1_L", nullptr}, X::none, 25},
    {"LeftMiddle2", {u8"左中指２", nullptr}, {u8"middle2_L", nullptr}, X::none, 26},
    {"LeftMiddle3", {u8"左中指３", nullptr}, {u8"middle3_L", nullptr}, X::none, 27},
    {"LeftRing1", {u8"左薬指１", nullptr}, {u8"third1_L", nullptr}, X::none, 28},
    {"LeftRing2", {u8"左薬指２", nullptr}, {u8"third2_L", nullptr}, X::none, 29},
    {"LeftRing3", {u8"左薬指３", nullptr}, {u8"third3_L", nullptr}, X::none, 30},
    {"LeftLittle1", {u8"左小指１", nullptr}, {u8"little1_L", nullptr}, X::none, 31},
    {"LeftLittle2", {u8"左小指２", nullptr}, {u8"little2_L", nullptr}, X::none, 32},
    {"LeftLittle3", {u8"左小指３", nullptr}, {u8"little3_L", nullptr}, X::none, 33},
    {"RightIndex1", {u8"右人指１", nullptr}, {u8"fore1_R", nullptr}, X::none, 34},
    {"RightIndex2", {u8"右人指２", nullptr}, {u8"fore2_R", nullptr}, X::none, 35},
    {"RightIndex3", {u8"右人指３", nullptr}, {u8"fore3_R", nullptr}, X::none, 36},
    {"RightMiddle1", {u8"右中指１", nullptr}, {u8"middle1_R", nullptr}, X::none, 37},
    {"RightMiddle2", {u8"右中指２", nullptr}, {u8"middle2_R", nullptr}, X::none, 38},
    {"RightMiddle3", {u8"右中指３", nullptr}, {u8"middle3_R", nullptr}, X::none, 39},
    {"RightRing1", {u8"右薬指１", nullptr}, {u8"third1_R", nullptr}, X::none, 40},
    {"RightRing2", {u8"右薬指２", nullptr}, {u8"third2_R", nullptr}, X::none, 41},
    {"RightRing3", {u8"右薬指３", nullptr}, {u8"third3_R", nullptr}, X::none, 42},
    {"RightLittle1", {u8"右小指１", nullptr}, {u8"little1_R", nullptr}, X::none, 43},
    {"RightLittle2", {u8"右小指２", nullptr}, {u8"little2_R", nullptr}, X::none, 44},
    {"RightLittle3", {u8"右小指３", nullptr}, {u8"little3_R", nullptr}, X::none, 45},
    {"LeftShoulder", {u8"左肩", nullptr}, {u8"shoulder_L", nullptr}, X::none, 12},
    {"RightShoulder", {u8"右肩", nullptr}, {u8"shoulder_R", nullptr}, X::none, 14},
    {"LeftShoulderP", {u8"左肩P", nullptr}, {u8"shoulder P_L", nullptr}, X::none, 13},
    {"RightShoulderP", {u8"右肩P", nullptr}, {u8"shoulder P_R", nullptr}, X::none, 15},
    {"LeftArm", {u8"左腕", nullptr}, {u8"arm_L", nullptr}, X::inrangeshown, 46},
    {"LeftArmTwist", {u8"左腕捩", nullptr}, {u8"arm twist_L", nullptr}, X::twistrecord, 47},
    {"LeftElbow", {u8"左ひじ", nullptr}, {u8"elbow_L", nullptr}, X::inrangeshown, 48},
    {"LeftHandTwist", {u8"左手捩", nullptr}, {u8"wrist twist_L", nullptr}, X::twistrecord, 49},
    {"LeftWrist", {u8"左手首", nullptr}, {u8"wrist_L", nullptr}, X::inrangeshown, 50},
    {"RightArm", {u8"右腕", nullptr}, {u8"arm_R", nullptr}, X::inrangeshown, 51},
    {"RightArmTwist", {u8"右腕捩", nullptr}, {u8"arm twist_R", nullptr}, X::twistrecord, 52},
    {"RightElbow", {u8"右ひじ", nullptr}, {u8"elbow_R", nullptr}, X::inrangeshown, 53},
    {"RightHandTwist", {u8"右手捩", nullptr}, {u8"wrist twist_R", nullptr}, X::twistrecord, 54},
    {"RightWrist", {u8"右手首", nullptr}, {u8"wrist_R", nullptr}, X::inrangeshown, 55},
    {"LeftArmIK", {nullptr, nullptr}, {u8"左腕ＩＫ", u8"arm IK_L"}, X::inrangeshown, 56},
    {"RightArmIK", {nullptr, nullptr}, {u8"右腕ＩＫ", u8"arm IK_R"}, X::inrangeshown, 57},
    {"LeftLegIK", {nullptr, nullptr}, {u8"左足ＩＫ", u8"leg IK_L"}, X::inrangeshown, 58},
    {"RightLegIK", {nullptr, nullptr}, {u8"右足ＩＫ", u8"leg IK_R"}, X::inrangeshown, 59},
    {"LeftLegIKp", {nullptr, nullptr}, {u8"左足IK親", u8"leg IKP_L"}, X::inrangeshown, 60},
    {"RightLegIKp", {nullptr, nullptr}, {u8"右足IK親", u8"leg IKP_R"}, X::inrangeshown, 61},
    {"LeftUpperLeg", {u8"左足", nullptr}, {u8"leg_L", nullptr}, X::none, 62},
    {"LeftLowerLeg", {u8"左ひざ", nullptr}, {u8"knee_L", nullptr}, X::none, 63},
    {"LeftFoot", {u8"左足首", nullptr}, {u8"ankle_L", nullptr}, X::none, 64},
    {"RightUpperLeg", {u8"右足", nullptr}, {u8"leg_R", nullptr}, X::none, 65},
    {"RightLowerLeg", {u8"右ひざ", nullptr}, {u8"knee_R", nullptr}, X::none, 66},
    {"RightFoot", {u8"右足首", nullptr}, {u8"ankle_R", nullptr}, X::none, 67},
};

struct writeorderindex {
    int at[kChannelCount];
    writeorderindex() {
        for (int ch = 0; ch < kChannelCount; ++ch) at[kTable[ch].writeorder - 1] = ch;
    }
};

const char* tosjis(const char8_t* s) { return s ? foundation::sjlit(s) : nullptr; }

// The Shift-JIS forms of the table's names, converted once.
struct sjisnames {
    const char* fixed[kChannelCount][2];
    const char* alias[kChannelCount][2];
    sjisnames() {
        for (int ch = 0; ch < kChannelCount; ++ch)
            for (int i = 0; i < 2; ++i) {
                fixed[ch][i] = tosjis(kTable[ch].fixed[i]);
                alias[ch][i] = tosjis(kTable[ch].alias[i]);
            }
    }
};

const sjisnames& sjnames() {
    static const sjisnames n;
    return n;
}

}  // namespace

const channelinfo& channeltable(int ch) { return kTable[ch]; }
const char* fixedname(int ch, int i) { return sjnames().fixed[ch][i]; }
const char* defaultalias(int ch, int i) { return sjnames().alias[ch][i]; }

const char* standardname(int ch) {
    const char* n = fixedname(ch, 0);
    return n != nullptr ? n : defaultalias(ch, 0);
}

int aliascount(int ch) {
    if (ch == UpperBody3 || ch == WaistBone) return 0;
    return (ch >= LeftArmIK && ch <= RightLegIKp) ? 2 : 1;
}

int channelatwrite(int pos) {
    static const writeorderindex idx;
    return idx.at[pos];
}

bool istwistchannel(int ch) {
    return ch == LeftArmTwist || ch == LeftHandTwist || ch == RightArmTwist || ch == RightHandTwist;
}

bool islegchannel(int ch) { return ch >= LeftUpperLeg && ch <= RightFoot; }

namespace {

// A store that grew past the room it starts a file with lets its memory go; one within it keeps its slots.
template <typename T>
void basestore(rawarray<T>& store, std::int32_t& capacity, std::int32_t base) {
    if (capacity <= base) return;
    store.reset();
    capacity = 0;
}

// More room, the keys kept: up to the first room `base` in steps that double, then twice the room (at
// most what a count can hold). False when the memory cannot be had (the store is then as it was).
template <typename T>
bool growstore(rawarray<T>& store, std::int32_t count, std::int32_t& capacity, std::int64_t base) {
    constexpr std::int64_t kMost = 0x7FFFFFFF;
    if (capacity >= kMost) return false;
    std::int64_t want = std::max<std::int64_t>(2 * static_cast<std::int64_t>(capacity), 64);
    if (capacity < base) want = std::min(want, base);
    want = std::min(want, kMost);
    rawarray<T> bigger = makerawarraynothrow<T>(static_cast<std::size_t>(want));
    if (!bigger) return false;
    const std::int32_t kept = std::min(count, capacity);
    if (kept > 0) std::memcpy(static_cast<void*>(bigger.get()), store.get(), static_cast<std::size_t>(kept) * sizeof(T));
    store = std::move(bigger);
    capacity = static_cast<std::int32_t>(want);
    return true;
}

void basestores(MotionState& m) {
    basestore(m.AllVmdMorphs, m.morphcapacity, kMaxMorphKeys);
    basestore(m.AllVmdShowIKs, m.showikcapacity, kMaxShowIKKeys);
}

}  // namespace

std::int32_t morphstorecapacity() { return std::max(mot.morphcapacity, kMaxMorphKeys); }

bool growmorphstore() { return growstore(mot.AllVmdMorphs, mot.maxmorphframes, mot.morphcapacity, kMaxMorphKeys); }

bool reservemorphs(std::int64_t count) {
    while (mot.morphcapacity < count)
        if (!growmorphstore()) return false;
    return true;
}

bool growshowikstore() { return growstore(mot.AllVmdShowIKs, mot.maxshowikdata, mot.showikcapacity, kMaxShowIKKeys); }

bool reserveshowiks(std::int64_t count) {
    while (mot.showikcapacity < count)
        if (!growshowikstore()) return false;
    return true;
}

namespace {

// AllVmdBones with `slots` slots, its keys kept.
bool resizebones(std::int64_t slots) {
    rawarray<vmdbonekey> bigger = makerawarraynothrow<vmdbonekey>(static_cast<std::size_t>(slots));
    if (!bigger) return false;
    const std::int32_t kept = std::clamp(mot.actualnumdat, 0, mot.bonecapacity);
    if (kept > 0 && mot.AllVmdBones)
        std::memcpy(static_cast<void*>(bigger.get()), mot.AllVmdBones.get(), static_cast<std::size_t>(kept) * sizeof(vmdbonekey));
    mot.AllVmdBones = std::move(bigger);
    mot.bonecapacity = static_cast<std::int32_t>(slots);
    return true;
}

}  // namespace

void freebonestore(MotionState& m) {
    m.AllVmdBones.reset();
    m.maxalloc = 0;
    m.bonecapacity = 0;
    m.actualnumdat = 0;
}

bool newbonestore(std::int64_t room, std::int64_t keys) {
    constexpr std::int64_t kFirstSlots = 64;
    freebonestore(mot);
    room = std::clamp<std::int64_t>(room, 1, 0x7FFFFFFF);
    if (!resizebones(std::min(std::max(keys, kFirstSlots), room))) return false;
    mot.maxalloc = static_cast<std::int32_t>(room);
    return true;
}

bool reservebones(std::int64_t count) {
    if (!mot.AllVmdBones) return false;
    if (count <= mot.bonecapacity) return true;
    if (count > mot.maxalloc) return false;
    // Twice the slots, so that keys inserted one by one cost little.
    return resizebones(std::clamp<std::int64_t>(2 * static_cast<std::int64_t>(mot.bonecapacity), count, mot.maxalloc));
}

bool growbonestore() {
    if (!mot.AllVmdBones) return false;
    if (mot.actualnumdat < mot.bonecapacity) return true;
    if (mot.bonecapacity < mot.maxalloc) return reservebones(static_cast<std::int64_t>(mot.bonecapacity) + 1);
    // The limit reached: twice the room, as slots.
    if (!growstore(mot.AllVmdBones, mot.actualnumdat, mot.bonecapacity, 0)) return false;
    mot.maxalloc = mot.bonecapacity;
    return true;
}

// Nothing is allocated before the first file: the channels and stores make their room as keys arrive.
MotionState::MotionState() = default;

void MotionState::reset() {
    for (auto& c : channels) {
        c.release();
        std::memset(c.name, 0, sizeof c.name);
        std::memset(c.alias, 0, sizeof c.alias);
        c.reccnt = 0;
        c.moving = 0;
        c.othernamed = 0;
        c.firstmovingframe = 999999;
        c.lastmovingframe = -1;
        c.learnrec = quat{};
    }
    freebonestore(*this);
    maxmorphframes = 0;
    maxshowikdata = 0;
    AllVmdMorphs.reset();
    morphcapacity = 0;
    AllVmdShowIKs.reset();
    showikcapacity = 0;
    unheldbones.clear();
    std::memset(unheldkeys, 0, sizeof unheldkeys);
    std::memset(vmdmodelname, 0, sizeof vmdmodelname);
    std::memset(vmdmodelread, 0, sizeof vmdmodelread);
    inputstamp = {};
    inputstamped = false;
    inputbytes = nullptr;
    inputsize = 0;
    lastinputbyte = -1;
    allocationfailures = 0;
}

void resetforfile() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        vmdbonetrack& c = mot.channels[ch];
        c.maxblock = 0;
        c.reccnt = 0;
        c.moving = 0;
        c.othernamed = 0;
        if (!islegchannel(ch)) std::memset(c.name, 0, sizeof c.name);
        if (ch != UpperBody && !istwistchannel(ch) && c.slots > 0) std::memset(c.blockflag.get(), 0, static_cast<std::size_t>(c.slots));
        if (istwistchannel(ch)) {
            c.firstmovingframe = 999999;
            c.lastmovingframe = -1;
            c.learnrec = quat{};
        }
    }
    mot.maxmorphframes = 0;
    mot.maxshowikdata = 0;
    basestores(mot);
    mot.unheldbones.clear();
    std::memset(mot.unheldkeys, 0, sizeof mot.unheldkeys);
    std::memset(mot.vmdmodelname, 0, sizeof mot.vmdmodelname);
    std::memset(mot.vmdmodelread, 0, sizeof mot.vmdmodelread);
    mot.inputstamp = {};
    mot.inputstamped = false;
}

void initbonenames() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int i = 0; i < 2; ++i) {
            const char* a = defaultalias(ch, i);
            if (!a) continue;
            char* dst = mot.channels[ch].alias[i];
            std::memset(dst, 0, sizeof mot.channels[ch].alias[i]);
            std::strncpy(dst, a, sizeof mot.channels[ch].alias[i] - 1);
        }
    }
}

}  // namespace motion
