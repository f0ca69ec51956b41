#include "driver/plansteps.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/reports.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "posecorrection/posestate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace driver {

using foundation::opt;
using foundation::run;
using motion::channel;
using platform::conprintf;
using platform::conputs;

namespace {

bool haskeys(int ch) { return channel(ch).maxblock >= 1; }
bool haskeys(int a, int b) { return static_cast<std::int64_t>(channel(a).maxblock) + channel(b).maxblock >= 1; }
bool moving(int ch) { return channel(ch).moving != 0; }
bool nonzero(float f) { return f != 0.0f; }
double sum(float a, float b) { return static_cast<double>(a) + static_cast<double>(b); }
double sum(float a, float b, float c) { return static_cast<double>(a) + static_cast<double>(b) + static_cast<double>(c); }
bool groovetocenter() {
    return nonzero(opt.MixGrooveToCenterX) || nonzero(opt.MixGrooveToCenterY) || nonzero(opt.MixGrooveToCenterZ);
}
bool groovetomother() {
    return nonzero(opt.MixGrooveToMotherX) || nonzero(opt.MixGrooveToMotherY) || nonzero(opt.MixGrooveToMotherZ);
}

// Each fold of the mix bits: its bit, whether its option asks for it, and the channels whose keys it
// takes (a second of -1: none).
struct foldask {
    std::uint32_t bit;
    bool asked;
    int ch1, ch2;
};

std::array<foldask, 11> foldasks() {
    using namespace motion;
    return {{
        {0x1, nonzero(opt.MixMotherToCenter), MotherCenter, -1},
        {0x2, groovetocenter() || opt.MixGrooveToCenterGiven != 0, GrooveBone, -1},
        {0x4, groovetomother() || opt.MixGrooveToMotherGiven != 0, GrooveBone, -1},
        {0x8, nonzero(opt.MixThumbZero), LeftThumb0, RightThumb0},
        {0x10, nonzero(opt.MixLegIKParentToLegIK), LeftLegIKp, RightLegIKp},
        {0x20, nonzero(opt.MixShoulderP), LeftShoulderP, RightShoulderP},
        {0x40, nonzero(opt.MixWaistToCenter), WaistBone, -1},
        {0x80, nonzero(opt.MixLowerBodyToCenter) || nonzero(opt.MixPartialLowerBodyToCenter), LowerBody, -1},
        {0x100, opt.MixNeckToHead != 0, NeckBone, -1},
        {0x200, opt.MixUpperBody2ToUpperBody != 0, UpperBody2, -1},
        {0x400, opt.MixUpperBody3ToUpperBody != 0, UpperBody3, -1},
    }};
}

// The mix bits from the options and the keys the channels hold now.
std::uint32_t mixbitsnow() {
    std::uint32_t b = 0;
    for (const foldask& f : foldasks())
        if (f.asked && (f.ch2 < 0 ? haskeys(f.ch1) : haskeys(f.ch1, f.ch2))) b |= f.bit;
    return b;
}

// The arm parts whose mode (a signed byte) is at least min, in the twist bits' layout.
std::uint8_t partswithmode(int min) {
    std::uint8_t b = 0;
    if (static_cast<std::int8_t>(opt.LeftArm_mode) >= min) b |= 1;
    if (static_cast<std::int8_t>(opt.RightArm_mode) >= min) b |= 2;
    if (static_cast<std::int8_t>(opt.LeftHand_mode) >= min) b |= 4;
    if (static_cast<std::int8_t>(opt.RightHand_mode) >= min) b |= 8;
    return b;
}

std::uint8_t onoff(bool on) { return on ? 0xFF : 0; }

void announcemixes() {
    using namespace motion;
    const auto line = [](const char8_t* text) { conputs(foundation::sjlit(text)); };
    if (opt.MixNeckToHead != 0 && haskeys(NeckBone)) line(u8"首 → 頭 への統合を行います. \n");
    if (opt.MixUpperBody3ToUpperBody != 0 && haskeys(UpperBody3)) line(u8"上半身3 → 上半身2 への統合を行います. \n");
    if (opt.MixUpperBody2ToUpperBody != 0 && haskeys(UpperBody2)) line(u8"上半身2 → 上半身  への統合を行います. \n");
    if (sum(opt.MixPartialLowerBodyToCenter, opt.MixLowerBodyToCenter) != 0.0 && haskeys(LowerBody))
        line(u8"下半身 → センター への統合を行います. \n");
    if (nonzero(opt.MixWaistToCenter) && haskeys(WaistBone)) line(u8"腰 → センター への統合を行います. \n");
    if (sum(opt.MixGrooveToCenterX, opt.MixGrooveToCenterY, opt.MixGrooveToCenterZ) != 0.0 && haskeys(GrooveBone))
        line(u8"グルーブ → センター への統合を行います. \n");
    if (nonzero(opt.MixMotherToCenter) && haskeys(MotherCenter) && haskeys(CenterBone) && moving(MotherCenter))
        line(u8"全ての親 → センター への統合を行います. \n");
    if (nonzero(opt.MixLegIKParentToLegIK) && ((haskeys(LeftLegIKp) && moving(LeftLegIKp) && haskeys(LeftLegIK)) ||
                                               (haskeys(RightLegIKp) && moving(RightLegIKp) && haskeys(RightLegIK))))
        line(u8"足IK親 → 足ＩＫ への統合を行います. \n");
    if (nonzero(opt.MixThumbZero) && (moving(LeftThumb0) || moving(RightThumb0))) {
        if (moving(LeftThumb0)) line(u8"左親指０→１ ");
        if (moving(RightThumb0)) line(u8"右親指０→１ ");
        line(u8" への統合を行います. \n");
    }
    if (nonzero(opt.MixShoulderP) && (moving(LeftShoulderP) || moving(RightShoulderP))) {
        if (moving(LeftShoulderP)) line(u8"左肩P→肩＋腕 ");
        if (moving(RightShoulderP)) line(u8"右肩P→肩＋腕 ");
        line(u8" への統合を行います. \n");
    }
    if (groovetomother() && moving(GrooveBone)) line(u8"グルーブ→全ての親 への加算を行います. \n");
    if (groovetocenter() && moving(GrooveBone)) line(u8"グルーブ→センター への統合を行います. \n");
}

}  // namespace

std::uint32_t foldsasked() {
    std::uint32_t b = 0;
    for (const foldask& f : foldasks())
        if (f.asked) b |= f.bit;
    return b;
}

void planmix() {
    drv.plan.reset();
    drv.plan.mixbits = mixbitsnow();
    if (opt.IKForceZeroLegParent != 0) drv.plan.ikchangebits |= 1;
    if (opt.IKForceZeroLeg != 0) drv.plan.ikchangebits |= 2;
    if (opt.IKForceZeroToe != 0) drv.plan.ikchangebits |= 4;
    // Only the four part bits are ever set, so the mask keeps the parts whose twist bone moves.
    drv.plan.twistmixbits = static_cast<std::uint8_t>(partswithmode(1) & (drv.file.twistkeybits | 0x30));
    opt.Conv_mode = partswithmode(2);
    const std::uint8_t c = opt.Conv_mode;
    drv.plan.sepLeftArm = onoff((c & 1) != 0);
    drv.plan.sepRightArm = onoff((c & 2) != 0);
    drv.plan.sepLeftHand = onoff((c & 4) != 0);
    drv.plan.sepRightHand = onoff((c & 8) != 0);
    if (jp()) announcemixes();
}

bool wristtoelbow(int side) {
    const bool separated = (side == 0 ? drv.plan.sepLeftHand : drv.plan.sepRightHand) != 0;
    const std::uint8_t mode = side == 0 ? opt.LeftHand_mode : opt.RightHand_mode;
    return separated && mode >= 2 && opt.WristToElbow_autocorrect != 0;
}

bool armtoelbow(int side) {
    const bool separated = (side == 0 ? drv.plan.sepLeftArm : drv.plan.sepRightArm) != 0;
    const std::uint8_t mode = side == 0 ? opt.LeftArm_mode : opt.RightArm_mode;
    return separated && mode >= 2 && opt.ArmToElbow_autocorrect != 0;
}

namespace {

using config::pose::key;
using foundation::vmdoptions;

// A mix the automatic setup turns on: the target pose lacks a bone that the motion moves (of a pair,
// either side), and the mix is not asked for yet.
struct automix {
    key bone[2];  // on the target pose (a single bone twice)
    int channel[2];
    std::uint8_t vmdoptions::*flag = nullptr;  // the switch it turns on (0xFF), or
    float vmdoptions::*amount[3] = {};         // the amounts it sets to 1
    float vmdoptions::*alsoasked = nullptr;    // another amount that asks for the mix as well
    bool always = false;                       // turned on even when asked for already
    bool newposefile = false;                  // only for a target pose file of version 1.155 or later
    const char8_t* line = nullptr;             // "Auto-setup: ..." (Japanese only)
};

using O = vmdoptions;
namespace ch = motion;
namespace pose = config::pose;

// The neck and the upper bodies; the upper body 2's naming comes after them.
const automix kNeckMix = {.bone = {pose::NEK, pose::NEK},
                          .channel = {ch::NeckBone, ch::NeckBone},
                          .flag = &O::MixNeckToHead,
                          .line = u8"Auto-setup: 首 → 頭 への統合を行います. \n"};
const automix kUpperBody3Mix = {.bone = {pose::UB3, pose::UB3},
                                .channel = {ch::UpperBody3, ch::UpperBody3},
                                .flag = &O::MixUpperBody3ToUpperBody,
                                .line = u8"Auto-setup: 上半身3 → 上半身2 への統合を行います. \n"};
const automix kUpperBody2Mix = {.bone = {pose::UB2, pose::UB2},
                                .channel = {ch::UpperBody2, ch::UpperBody2},
                                .flag = &O::MixUpperBody2ToUpperBody,
                                .line = u8"Auto-setup: 上半身2 → 上半身  への統合を行います. \n"};
const automix kOtherMixes[] = {
    {.bone = {pose::LB1, pose::LB1},
     .channel = {ch::LowerBody, ch::LowerBody},
     .amount = {&O::MixLowerBodyToCenter},
     .alsoasked = &O::MixPartialLowerBodyToCenter,
     .line = u8"Auto-setup: 下半身 → センター への統合を行います. \n"},
    {.bone = {pose::WST, pose::WST},
     .channel = {ch::WaistBone, ch::WaistBone},
     .amount = {&O::MixWaistToCenter},
     .line = u8"Auto-setup: 腰 → センター への統合を行います. \n"},
    {.bone = {pose::GRV, pose::GRV},
     .channel = {ch::GrooveBone, ch::GrooveBone},
     .amount = {&O::MixGrooveToCenterX, &O::MixGrooveToCenterY, &O::MixGrooveToCenterZ},
     .line = u8"Auto-setup: グルーブ → センター への統合を行います. \n"},
    {.bone = {pose::MTH, pose::MTH},
     .channel = {ch::MotherCenter, ch::MotherCenter},
     .amount = {&O::MixMotherToCenter},
     .line = u8"Auto-setup: 全ての親 → センター への統合を行います. \n"},
    {.bone = {pose::LLKP, pose::RLKP},
     .channel = {ch::LeftLegIKp, ch::RightLegIKp},
     .amount = {&O::MixLegIKParentToLegIK},
     .line = u8"Auto-setup: 足IK親 → 足ＩＫ への統合を行います. \n"},
    // Older pose files never list the shoulder P.
    {.bone = {pose::LSP, pose::RSP},
     .channel = {ch::LeftShoulderP, ch::RightShoulderP},
     .amount = {&O::MixShoulderP},
     .newposefile = true,
     .line = u8"Auto-setup: 肩P → 肩/腕 への統合を行います. \n"},
    {.bone = {pose::LAT, pose::LAT},
     .channel = {ch::LeftArmTwist, ch::LeftArmTwist},
     .flag = &O::RemixLeftArm,
     .always = true,
     .line = u8"Auto-setup: 左腕捩 → 左腕　 への統合を行います. \n"},
    {.bone = {pose::LWT, pose::LWT},
     .channel = {ch::LeftHandTwist, ch::LeftHandTwist},
     .flag = &O::RemixLeftHand,
     .always = true,
     .line = u8"Auto-setup: 左手捩 → 左ひじ への統合を行います. \n"},
    {.bone = {pose::RAT, pose::RAT},
     .channel = {ch::RightArmTwist, ch::RightArmTwist},
     .flag = &O::RemixRightArm,
     .always = true,
     .line = u8"Auto-setup: 右腕捩 → 右腕　 への統合を行います. \n"},
    {.bone = {pose::RWT, pose::RWT},
     .channel = {ch::RightHandTwist, ch::RightHandTwist},
     .flag = &O::RemixRightHand,
     .always = true,
     .line = u8"Auto-setup: 右手捩 → 右ひじ への統合を行います. \n"},
    {.bone = {pose::LTP, pose::RTP},
     .channel = {ch::LeftThumb0, ch::RightThumb0},
     .amount = {&O::MixThumbZero},
     .line = u8"Auto-setup: 親指０ → 親指１ への統合を行います. \n"},
};

void sayauto(const char8_t* text) {
    if (jp()) conputs(foundation::sjlit(text));
}

bool asked(const automix& m) {
    if (m.flag != nullptr) return opt.*m.flag != 0;
    double sum = 0.0;
    for (float vmdoptions::*a : m.amount)
        if (a != nullptr) sum += static_cast<double>(opt.*a);
    if (m.alsoasked != nullptr) sum += static_cast<double>(opt.*m.alsoasked);
    return sum != 0.0;
}

// Turns the mix on when the target lacks its bone and the motion moves it. True when it did.
bool autosetup(const automix& m, const config::modelpose& trg) {
    bool lacking = false;
    for (int i = 0; i < 2; ++i) lacking = lacking || (!trg.given(m.bone[i]) && haskeys(m.channel[i]));
    if (!lacking || (!m.always && asked(m))) return false;
    if (m.newposefile && !(trg.IniVerGiven != 0 && trg.IniVer >= 1.155f)) return false;
    if (m.flag != nullptr) opt.*m.flag = 0xFF;
    for (float vmdoptions::*a : m.amount)
        if (a != nullptr) opt.*a = 1.0f;
    sayauto(m.line);
    return true;
}

// The upper body 2 named as the target names it.
void autorename(const config::modelpose& trg) {
    if (static_cast<std::int64_t>(drv.file.ub2normalkeys) + drv.file.ub2extkeys < 1) return;
    if (posecorrection::pose.trgvrm != 0) opt.RenameUpperBody2 = 1;
    if (trg.UB2Type == 1) opt.RenameUpperBody2 = 1;
    if (trg.UB2Type == 2) opt.RenameUpperBody2 = 2;
    if (opt.RenameUpperBody2 == 1) sayauto(u8"Auto-setup: 上半身2 は 半角2 へ統一します. \n");
    if (opt.RenameUpperBody2 == 2) sayauto(u8"Auto-setup: 上半身2 は 全角２ へ統一します. \n");
}

}  // namespace

void autosetupmixes() {
    if (opt.AutoSetup == 0) return;
    const config::modelpose& trg = config::poses.trgmodelpose;
    autosetup(kNeckMix, trg);
    // The upper body 3's, with no upper body 2 on the target either: both fold into the upper body.
    if (autosetup(kUpperBody3Mix, trg) && !trg.given(config::pose::UB2)) {
        opt.MixUpperBody2ToUpperBody = 0xFF;
        sayauto(kUpperBody2Mix.line);
        if (!jp()) {
            conputs("Auto-setup: mixing UpperBody3 => UpperBody2. \n");
            conputs("Auto-setup: mixing UpperBody2 => UpperBody. \n");
        }
    }
    autosetup(kUpperBody2Mix, trg);
    autorename(trg);
    for (const automix& m : kOtherMixes) autosetup(m, trg);
}

step mixplan() {
    planmix();
    autosetupmixes();
    drv.plan.mixbits = mixbitsnow();  // the mixes -AS switched on are carried out: they are planned work
    return step::next;
}

step legscalefactor() {
    if (opt.KeepAngle == 0) return step::next;
    const float trgy = config::poses.trgmodelpose.LegTopY;
    const float srcy = config::poses.srcmodelpose.LegTopY;
    float f = 1.0f;
    // A height that is missing, too small or not a number leaves the motion's scale as it is.
    if (std::isfinite(trgy) && std::isfinite(srcy) && trgy >= 0.00001f && srcy >= 0.00001f) {
        const long double us = posecorrection::pose.srcvrm != 0 ? 13.5L : 1.0L;
        const long double ut = posecorrection::pose.trgvrm != 0 ? 13.5L : 1.0L;
        f = static_cast<float>((static_cast<long double>(trgy) * ut) / (static_cast<long double>(srcy) * us));
        if (f >= 20.0f) f = 20.0f;
        if (f <= 0.05f) f = 0.05f;
    }
    if (opt.AllKGiven != 0) return step::next;  // -ALLK holds: the factor stays 1
    opt.AllKX = opt.AllKY = opt.AllKZ = drv.file.translationscale = f;
    conprintf(jp() ? SJ("KeepLegAngle: 倍率を %g 倍へ設定しました. \n") : "KeepLegAngle: rescaling translation by %g times. \n",
              static_cast<double>(f));
    return step::next;
}

namespace {

// ---- Bone names ----

// The standard English name of a compared channel (the default alias text; its standard Japanese name is
// motion::standardname).
const char* englishname(int ch) {
    switch (motion::aliascount(ch)) {
        case 2: return motion::defaultalias(ch, 1);
        case 1: return motion::defaultalias(ch, 0);
        default: return motion::fixedname(ch, 1);  // the waist: "waist"
    }
}

bool samename(const char* buffer, std::size_t cap, const char* name) {
    return name != nullptr && std::string(buffer, strnlen(buffer, cap)) == name;
}

// The custom-name list: the trunk, the thumbs, the first finger joints, the arms, the IK bones and legs.
const channeltext kNameList[] = {
    {motion::HeadBone, {u8"頭       ボーン名: %s  \n", "name of Head             bone: %s  \n"}},
    {motion::NeckBone, {u8"首       ボーン名: %s  \n", "name of Neck             bone: %s  \n"}},
    {motion::CtrlCenter, {u8"操作中心 ボーン名: %s  \n", "name of Control Centerr  bone: %s  \n"}},
    {motion::MotherCenter, {u8"全ての親 ボーン名: %s  \n", "name of Mother           bone: %s  \n"}},
    {motion::CenterBone, {u8"センター ボーン名: %s  \n", "name of Center           bone: %s  \n"}},
    {motion::GrooveBone, {u8"グルーブ ボーン名: %s  \n", "name of Groove           bone: %s  \n"}},
    {motion::UpperBody2, {u8"上半身2  ボーン名: %s  \n", "name of Upper Body 2     bone: %s  \n"}},
    {motion::UpperBody, {u8"上半身   ボーン名: %s  \n", "name of Upper Body       bone: %s  \n"}},
    {motion::LowerBody, {u8"下半身   ボーン名: %s  \n", "name of Lower Body       bone: %s  \n"}},
    {motion::WaistBone, {u8"腰　　   ボーン名: %s  \n", "name of Waist            bone: %s  \n"}},
    {motion::LeftThumb0, {u8"左親指０ ボーン名: %s  \n", "name of Left Thumb 0     bone: %s  \n"}},
    {motion::LeftThumb1, {u8"左親指１ ボーン名: %s  \n", "name of Left Thumb 1     bone: %s  \n"}},
    {motion::LeftThumb2, {u8"左親指２ ボーン名: %s  \n", "name of Left Thumb 2     bone: %s  \n"}},
    {motion::RightThumb0, {u8"右親指０ ボーン名: %s  \n", "name of Right Thumb 0    bone: %s  \n"}},
    {motion::RightThumb1, {u8"右親指１ ボーン名: %s  \n", "name of Right Thumb 1    bone: %s  \n"}},
    {motion::RightThumb2, {u8"右親指２ ボーン名: %s  \n", "name of Right Thumb 2    bone: %s  \n"}},
    {motion::LeftIndex1, {u8"左人指１ ボーン名: %s  \n", "name of Left Index 1     bone: %s  \n"}},
    {motion::LeftMiddle1, {u8"左中指１ ボーン名: %s  \n", "name of Left Middle 1    bone: %s  \n"}},
    {motion::LeftRing1, {u8"左薬指１ ボーン名: %s  \n", "name of Left Ring 1      bone: %s  \n"}},
    {motion::LeftLittle1, {u8"左小指１ ボーン名: %s  \n", "name of Left Little 1    bone: %s  \n"}},
    {motion::RightIndex1, {u8"右人指１ ボーン名: %s  \n", "name of Right Index 1    bone: %s  \n"}},
    {motion::RightMiddle1, {u8"右中指１ ボーン名: %s  \n", "name of Right Middle 1   bone: %s  \n"}},
    {motion::RightRing1, {u8"右薬指１ ボーン名: %s  \n", "name of Right Ring 1     bone: %s  \n"}},
    {motion::RightLittle1, {u8"右小指１ ボーン名: %s  \n", "name of Right Little 1   bone: %s  \n"}},
    {motion::LeftShoulder, {u8"左肩　ボーン名: %s  \n", "name of Left  Soulder    bone: %s  \n"}},
    {motion::LeftShoulderP, {u8"左肩P ボーン名: %s  \n", "name of Left  Soulder P  bone: %s  \n"}},
    {motion::LeftArm, {u8"左腕　ボーン名: %s  \n", "name of Left  Arm        bone: %s  \n"}},
    {motion::LeftArmTwist, {u8"左腕捩ボーン名: %s  \n", "name of Left  Arm Twist  bone: %s  \n"}},
    {motion::LeftElbow, {u8"左ひじボーン名: %s  \n", "name of Left  Elbow      bone: %s  \n"}},
    {motion::LeftHandTwist, {u8"左手捩ボーン名: %s  \n", "name of Left  Hand Twist bone: %s  \n"}},
    {motion::LeftWrist, {u8"左手首ボーン名: %s  \n", "name of Left  Wrist      bone: %s  \n"}},
    {motion::RightShoulder, {u8"右肩　ボーン名: %s  \n", "name of Right Soulder    bone: %s  \n"}},
    {motion::RightShoulderP, {u8"右肩P ボーン名: %s  \n", "name of Right Soulder P  bone: %s  \n"}},
    {motion::RightArm, {u8"右腕　ボーン名: %s  \n", "name of Right Arm        bone: %s  \n"}},
    {motion::RightArmTwist, {u8"右腕捩ボーン名: %s  \n", "name of Right Arm Twist  bone: %s  \n"}},
    {motion::RightElbow, {u8"右ひじボーン名: %s  \n", "name of Right Elbow      bone: %s  \n"}},
    {motion::RightHandTwist, {u8"右手捩ボーン名: %s  \n", "name of Right Hand Twist bone: %s  \n"}},
    {motion::RightWrist, {u8"右手首ボーン名: %s  \n", "name of Right Wrist      bone: %s  \n"}},
    {motion::LeftArmIK, {u8"左腕ＩＫボーン名: %s  \n", "name of Left  Arm IK     bone: %s  \n"}},
    {motion::RightArmIK, {u8"右腕ＩＫボーン名: %s  \n", "name of Right Arm IK     bone: %s  \n"}},
    {motion::LeftLegIK, {u8"左足ＩＫボーン名: %s  \n", "name of Left  Leg IK     bone: %s  \n"}},
    {motion::RightLegIK, {u8"右足ＩＫボーン名: %s  \n", "name of Right Leg IK     bone: %s  \n"}},
    {motion::LeftLegIKp, {u8"左足IK親ボーン名: %s  \n", "name of Left  Leg IK P   bone: %s  \n"}},
    {motion::RightLegIKp, {u8"右足IK親ボーン名: %s  \n", "name of Right Leg IK P   bone: %s  \n"}},
    {motion::LeftUpperLeg, {u8"左足　ボーン名: %s  \n", "name of Left Upper Leg   bone: %s  \n"}},
    {motion::LeftLowerLeg, {u8"左ひざボーン名: %s  \n", "name of Left Lower Leg   bone: %s  \n"}},
    {motion::LeftFoot, {u8"左足首ボーン名: %s  \n", "name of Left Ankle       bone: %s  \n"}},
    {motion::RightUpperLeg, {u8"右足　ボーン名: %s  \n", "name of Right Upper Leg  bone: %s  \n"}},
    {motion::RightLowerLeg, {u8"右ひざボーン名: %s  \n", "name of Right Lower Leg  bone: %s  \n"}},
    {motion::RightFoot, {u8"右足首ボーン名: %s  \n", "name of Right Ankle      bone: %s  \n"}},
};

}  // namespace

step checkbonenames() {
    bool custom = false;
    int japanese = 0, english = 0;
    // Only channels that received keys from this file tell its convention (the leg channels keep the
    // name of an earlier file's keys until new ones come).
    for (int ch = 0; ch < motion::kChannelCount; ++ch) {
        const motion::vmdbonetrack& t = channel(ch);
        if (ch == motion::UpperBody3 || t.maxblock < 1 || t.name[0] == '\0') continue;
        if (!samename(t.name, sizeof t.name, motion::standardname(ch))) custom = true;
        if (samename(t.name, sizeof t.name, motion::standardname(ch)) ||
            (ch == motion::UpperBody2 && samename(t.name, sizeof t.name, motion::fixedname(ch, 1))))
            ++japanese;
        if (samename(t.name, sizeof t.name, englishname(ch))) ++english;
    }
    const bool usejapanese = japanese >= english;
    for (int ch = 0; ch < motion::kChannelCount; ++ch) {
        motion::vmdbonetrack& t = channel(ch);
        if (ch == motion::UpperBody3 || (t.maxblock >= 1 && t.name[0] != '\0')) continue;
        const char* n = usejapanese ? motion::standardname(ch) : englishname(ch);
        std::memset(t.name, 0, sizeof t.name);
        std::memcpy(t.name, n, strnlen(n, sizeof t.name - 1));
    }
    if (!custom) return step::next;
    for (const channeltext& l : kNameList) {
        const motion::vmdbonetrack& t = channel(l.ch);
        char name[sizeof t.name + 1] = {};
        std::memcpy(name, t.name, sizeof t.name);
        conprintf(l.line.text(), name);
    }
    conputs("\n");
    return step::next;
}

}  // namespace driver
