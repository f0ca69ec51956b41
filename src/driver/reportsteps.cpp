#include "driver/reportsteps.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "foundation/bonewords.h"
#include "foundation/encoding.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/trackops.h"
#include "motion/trackref.h"
#include "motion/vmdsort.h"
#include "platform/console.h"
#include "platform/host.h"

#include <cmath>
#include <cstring>
#include <string>

namespace driver {

using foundation::kMaxPath;
using foundation::opt;
using foundation::run;
using motion::channel;
using platform::conprintf;
using platform::conputs;

namespace {

// ---- Upper body 2 ----

const char* ub2normal() { return SJ("上半身2"); }
const char* ub2ext() { return SJ("上半身２"); }

bool namedas(const motion::vmdbonekey& k, const char* name) {
    return std::strncmp(k.name, name, sizeof k.name) == 0 && strnlen(k.name, sizeof k.name) == std::strlen(name);
}

// A key that moves the bone: a position above 0.01 or a rotation axis part above 0.001 (NaN never counts).
bool nonzero(const motion::vmdbonekey& k) {
    for (float p : k.pos)
        if (std::fabs(static_cast<double>(p)) > 0.01) return true;
    return std::fabs(static_cast<double>(k.rot.x)) > 0.001 || std::fabs(static_cast<double>(k.rot.y)) > 0.001 ||
           std::fabs(static_cast<double>(k.rot.z)) > 0.001;
}

// Deletes every key of that name from the upper body 2 channel.
void deleteub2keys(const char* name) {
    const motion::trackref t = motion::sizedref(channel(motion::UpperBody2));
    for (std::int32_t i = 0; i < *t.count;) {
        if (namedas(t.keys[i], name))
            motion::vmddelkeys(t.keys, t.count, t.flags, i, 1);
        else
            ++i;
    }
}

// The answer a question takes when nobody can give one: a set is deleted only when it carries no more
// moving keys than the other, so the full-width set goes unless it carries more of the motion.
bool ruledeletesext(std::int32_t normalnz, std::int32_t extnz) { return extnz <= normalnz; }

// Asks (or decides without a box) and returns the answer. The box's default button is the rule's answer,
// so a box nobody answers never deletes the set that carries the motion.
int ask(const msgbox& box, bool ruleyes) {
    if (dialogallowed()) return showbox(box, kBoxYesNoCancel | (ruleyes ? 0u : platform::kMbDefButton2));
    return ruleyes ? platform::kIdYes : platform::kIdNo;
}

// Cancel ends the run before the file is written: its result is 16, as for a file left with nothing to
// convert, so that the run never reports success for files it did not write.
step cancelled() {
    conputs(" => Cancel \n\n");
    drv.totals.runresult |= 16;
    return step::endloop;
}

void refreshdispnames() {
    foundnameA(drv.last.dispname, kMaxPath, drv.arg.inpath);
    foundnameW(drv.last.dispnameW, kMaxPath, drv.arg.inpathW);
}

void countline(const char* label, std::int32_t n, std::int32_t nz) {
    if (jp()) {
        conprintf(SJ("  %s: %d 個  "), label, static_cast<int>(n));
        if (nz >= 1)
            conprintf(SJ("(うち %d 個:回転or移動あり) \n"), static_cast<int>(nz));
        else
            conputs(SJ("(回転or移動なし) \n"));
    } else {
        conprintf("  %s: %d keys  (non-zero keys %d) \n", label, static_cast<int>(n), static_cast<int>(nz));
    }
}

// ---- The upper body 2 questions' texts ----

const bitext kExtExists = {{u8"上半身２(全角) ボーンが存在します.  \n"}, {"Upper body 2 (ext.code) bone data exist. \n"}};
const bitext kBothExist = {{u8"上半身2 (半角)と上半身２(全角)が混在しています. \n"},
                           {"Both Upper body 2 (normal) and (ext.code) bone data exist. \n"}};
const bilingual kNormalLabel = {u8"上半身2 (半角)", "Upper body 2 (normal)"};
const bilingual kExtLabel = {u8"上半身２(全角)", "Upper body 2 (ext.code)"};
const bitext kAskExt = {{u8"上半身２(全角) を消去しますか？ (Y/N/Cancel) \n"},
                        {"Do you like to delete Upper body 2 (ext.code) data? (Y/N/Cancel) \n"}};
// The first box after the file's name.
const bitext kAskExtBox = {{u8"上半身2 (半角)と上半身２(全角)が混在しています. \r\n", u8" \r\n",
                                u8"上半身２(全角) を消去しますか？ (Y/N/Cancel) \r\n"},
                               {"was found to have \r\n", "both Upper body 2 (normal) and (ext.code) bone data. \r\n",
                                " \r\n", "Do you like to delete Upper body 2 (ext.code) data? \r\n"}};
const bitext kExtDeleted = {{u8"上半身２(全角) を消去しました. \n"}, {"Upper body 2 (ext.code) data deleted. \n"}};
const bitext kAskNormal = {{u8"上半身２(全角) のデータが残った状態です. \n", u8"代わりに \n",
                            u8"上半身2 (半角) を消去しますか？ (Y/N/Cancel) \n"},
                           {"Upper body 2 (ext.code) is remaining. \n", "\n",
                            "Do you like to delete Upper body 2 (normal) data instead? (Y/N/Cancel) \n"}};
const bitext kAskNormalBox = {{u8"上半身２(全角) のデータが残った状態です. \r\n", u8" \r\n", u8"代わりに \r\n",
                               u8"上半身2 (半角) を消去しますか？ (Y/N/Cancel) \r\n"},
                              {"Both Upper body 2 (ext.code) is remaining. \r\n", " \r\n",
                               "Do you like to delete Upper body 2 (normal) data instead? \r\n"}};
const bitext kNormalDeleted = {{u8"上半身2 (半角) を消去しました. \n"}, {"Upper body 2 (normal) data deleted. \n"}};
const bitext kKeepBoth = {{u8"上半身2 (半角)と上半身２(全角): どちらも消去せず続行します. \n"},
                          {"Continue with both Upper body 2 (normal) and (ext.code) remained. \n"}};

}  // namespace

step resolveub2() {
    const motion::vmdbonetrack& t = channel(motion::UpperBody2);
    std::int32_t normal = 0, normalnz = 0, ext = 0, extnz = 0;
    for (std::int32_t i = 0; i < t.maxblock; ++i) {
        const motion::vmdbonekey& k = t.block[i];
        if (namedas(k, ub2normal())) {
            ++normal;
            if (nonzero(k)) ++normalnz;
        } else if (namedas(k, ub2ext())) {
            ++ext;
            if (nonzero(k)) ++extnz;
        }
    }
    drv.file.ub2normalkeys = normal;
    drv.file.ub2extkeys = ext;
    if (ext > 0) say(kExtExists);
    if (normal == 0 || ext == 0) return step::next;

    // First question: delete the full-width set?
    conputs("\n");
    say(kBothExist);
    countline(kNormalLabel.text(), normal, normalnz);
    countline(kExtLabel.text(), ext, extnz);
    say(kAskExt);
    refreshdispnames();
    msgbox box;
    addthisfile(box, drv.last.dispname, drv.last.dispnameW);
    box.add(kAskExtBox);
    int a = ask(box, ruledeletesext(normalnz, extnz));
    if (a == platform::kIdYes) {
        conputs(" => YES \n");
        deleteub2keys(ub2ext());
        drv.file.ub2extkeys = 0;
        say(kExtDeleted);
        conputs("\n");
        return step::next;
    }
    if (a == platform::kIdCancel) return cancelled();
    if (a != platform::kIdNo) return step::next;
    conputs(" => NO \n\n");

    // Second question: delete the ASCII-digit set instead?
    say(kAskNormal);
    refreshdispnames();
    msgbox second;
    second.add(kAskNormalBox);
    a = ask(second, !ruledeletesext(normalnz, extnz));
    if (a == platform::kIdYes) {
        conputs(" => YES \n");
        deleteub2keys(ub2normal());
        drv.file.ub2normalkeys = 0;
        say(kNormalDeleted);
        conputs("\n");
    } else if (a == platform::kIdCancel) {
        return cancelled();
    } else if (a == platform::kIdNo) {
        conputs(" => NO \n");
        say(kKeepBoth);
        conputs("\n");
    }
    return step::next;
}

namespace {

// ---- Keys-exist report ----

const channeltext kExist[] = {
    {motion::LeftArmTwist, {u8"左腕捩   のキーが存在します. \n", "Left Arm Twist    keys exist. \n"}},
    {motion::LeftHandTwist, {u8"左手捩   のキーが存在します. \n", "Left Wrist Twist  keys exist. \n"}},
    {motion::RightArmTwist, {u8"右腕捩   のキーが存在します. \n", "Right Arm Twist   keys exist. \n"}},
    {motion::RightHandTwist, {u8"右手捩   のキーが存在します. \n", "Right Wrist Twist keys exist. \n"}},
    {motion::MotherCenter, {u8"全ての親 のキーが存在します. \n", "Mother bone       keys exist. \n"}},
    {motion::CenterBone, {u8"センター のキーが存在します. \n", "Center bone       keys exist. \n"}},
    {motion::GrooveBone, {u8"グルーブ のキーが存在します. \n", "Groove bone       keys exist. \n"}},
    {motion::NeckBone, {u8"首       のキーが存在します. \n", "Neck bone         keys exist. \n"}},
    {motion::UpperBody2, {u8"上半身2  のキーが存在します. \n", "Upper Body 2      keys exist. \n"}},
    {motion::UpperBody3, {u8"上半身3  のキーが存在します. \n", "Upper Body 3      keys exist. \n"}},
    {motion::LowerBody, {u8"下半身　 のキーが存在します. \n", "Lower Body        keys exist. \n"}},
    {motion::WaistBone, {u8"腰　　　 のキーが存在します. \n", "Waist bone        keys exist. \n"}},
    {motion::LeftShoulderP, {u8"左肩P 　 のキーが存在します. \n", "Left Shoulder-P   keys exist. \n"}},
    {motion::RightShoulderP, {u8"右肩P 　 のキーが存在します. \n", "Right Shoulder-P  keys exist. \n"}},
    {motion::LeftThumb0, {u8"左親指０ のキーが存在します. \n", "Left Thumb-0      keys exist. \n"}},
    {motion::RightThumb0, {u8"右親指０ のキーが存在します. \n", "Right Thumb-0     keys exist. \n"}},
};

// The IK rows: Japanese lines name the bone as the file did; the leg rows add the key count.
const channeltext kExistIK[] = {
    {motion::LeftArmIK, {nullptr, "Left Arm-assigned IK  keys exist. \n"}},
    {motion::RightArmIK, {nullptr, "Righ Arm-assigned IK  keys exist. \n"}},
    {motion::LeftLegIK, {nullptr, "Left Leg-assigned IK  keys exist. \n"}},
    {motion::RightLegIK, {nullptr, "Right Leg-assigned IK  keys exist. \n"}},
    {motion::LeftLegIKp, {nullptr, "Left Leg Parent-assigned IK  keys exist. \n"}},
    {motion::RightLegIKp, {nullptr, "Right Leg Parent-assigned IK  keys exist. \n"}},
};

// A Shift-JIS bone name in English words (for the English console of a Japanese user interface).
std::string englishname(const char* sjis) {
    char name[32] = {};
    std::memcpy(name, sjis, strnlen(sjis, 31));
    char words[520] = {};  // 4.5 bytes per input byte and two
    foundation::bonenamejp2eng(words, name);
    return words;
}

void reportexisting() {
    for (const channeltext& l : kExist)
        if (channel(l.ch).moving != 0) conputs(l.line.text());
    for (const channeltext& l : kExistIK) {
        const motion::vmdbonetrack& t = channel(l.ch);
        const bool leg = l.ch >= motion::LeftLegIK;
        char name[sizeof t.name + 1] = {};
        std::memcpy(name, t.name, sizeof t.name);
        if (jp()) {
            if (t.moving != 0) {
                if (leg)
                    conprintf(SJ("%s のキーが存在します. (%d) \n"), name, static_cast<int>(t.maxblock));
                else
                    conprintf(SJ("%s のキーが存在します. \n"), name);
            } else if (l.ch >= motion::LeftLegIKp && t.maxblock > 0) {
                conprintf(SJ("%s のゼロのキーが存在します. (%d) \n"), name, static_cast<int>(t.maxblock));
            }
        } else if (t.moving != 0) {
            if (run.jpui != 0 && run.utf8con != 0)
                conprintf("%-17s keys exist. \n", englishname(name).c_str());
            else
                conputs(l.line.en);
        }
    }
}

// ---- Show/IK keys ----

struct ikswitch {
    const char8_t* name;
    std::uint8_t foundation::vmdoptions::*sw;
};

// The IK entries the options turn off, in the order a made show/IK key lists them.
const ikswitch kIKSwitches[] = {
    {u8"左足ＩＫ", &foundation::vmdoptions::IKForceZeroLeg},
    {u8"左つま先ＩＫ", &foundation::vmdoptions::IKForceZeroToe},
    {u8"左足IK親", &foundation::vmdoptions::IKForceZeroLegParent},
    {u8"右足ＩＫ", &foundation::vmdoptions::IKForceZeroLeg},
    {u8"右つま先ＩＫ", &foundation::vmdoptions::IKForceZeroToe},
    {u8"右足IK親", &foundation::vmdoptions::IKForceZeroLegParent},
};

bool anyikswitch() { return opt.IKForceZeroLeg != 0 || opt.IKForceZeroToe != 0 || opt.IKForceZeroLegParent != 0; }

// Whether the options turn an IK entry of this name off.
bool turnedoff(const char* name) {
    for (const ikswitch& s : kIKSwitches)
        if (opt.*s.sw != 0 && std::strcmp(name, foundation::sjlit(s.name)) == 0) return true;
    return false;
}

void showikkeys() {
    std::int32_t& count = motion::mot.maxshowikdata;
    if (count > 0) motion::vmdsortshowik(motion::mot.AllVmdShowIKs.get(), 0, count - 1);
    conprintf("Show-and-IKs %d \n", static_cast<int>(count));
    // The store makes its slots as keys arrive: the entry made here needs one, and takes the store's
    // first room.
    constexpr std::int64_t kFirstSlots = 64;
    if (count == 0 && anyikswitch() && !motion::reserveshowiks(kFirstSlots))
        throw motion::allocfailure(static_cast<std::int64_t>(sizeof(motion::vmdshowikkey)) * kFirstSlots);
    motion::vmdshowikkey* keys = motion::mot.AllVmdShowIKs.get();
    if (count == 0 && anyikswitch()) {
        motion::vmdshowikkey& k = keys[0];
        std::memset(&k, 0, sizeof k);
        k.frame = 0;
        k.show = 1;
        int n = 0;
        for (const ikswitch& s : kIKSwitches) {
            if (opt.*s.sw == 0) continue;
            const char* name = foundation::sjlit(s.name);
            std::memcpy(k.ik[n].name, name, strnlen(name, sizeof k.ik[n].name));
            ++n;
        }
        k.ikcount = n;
        count = 1;
        conprintf("=> Show-and-IKs %d \n", static_cast<int>(count));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        motion::vmdshowikkey& k = keys[i];
        conprintf("  %d: fr=%d  onoff=%d  numIK=%d \n", static_cast<int>(i), static_cast<int>(k.frame),
                  static_cast<int>(static_cast<std::int8_t>(k.show)), static_cast<int>(k.ikcount));
        const std::int32_t n = k.ikcount < 0 ? 0 : k.ikcount > 128 ? 128 : k.ikcount;
        for (std::int32_t j = 0; j < n; ++j) {
            char name[21] = {};
            std::memcpy(name, k.ik[j].name, 20);
            const int old = static_cast<std::int8_t>(k.ik[j].on);
            const int now = turnedoff(name) ? 0 : old;
            if (now != old) k.ik[j].on = 0;
            const std::string shown = jp() ? std::string(name) : englishname(name);
            if (now != old)
                conprintf(jp() ? SJ("    %d: %s = %d => %d  IKをOFFしました. \n") : "    %d: %s = %d => %d  IK set to OFF. \n",
                          static_cast<int>(j), shown.c_str(), old, now);
            else
                conprintf("    %d: %s = %d \n", static_cast<int>(j), shown.c_str(), old);
        }
    }
}

// ---- Arm modes and model name ----

// A moving twist bone without its remix switch has its arm part's twist separated (mode 2), whatever an
// option said; the raised mode holds for the rest of the run.
void raisearmmodes() {
    struct part {
        std::uint8_t bit;
        std::uint8_t foundation::vmdoptions::*remix;
        std::uint8_t foundation::vmdoptions::*mode;
    };
    using O = foundation::vmdoptions;
    static const part parts[] = {{1, &O::RemixLeftArm, &O::LeftArm_mode},
                                 {4, &O::RemixLeftHand, &O::LeftHand_mode},
                                 {2, &O::RemixRightArm, &O::RightArm_mode},
                                 {8, &O::RemixRightHand, &O::RightHand_mode}};
    for (const part& p : parts)
        if ((drv.file.twistkeybits & p.bit) != 0 && opt.*p.remix == 0) opt.*p.mode = 2;
}

// The target model's name as the output's model name (-MNREP): at most 20 bytes, never half a character.
void replacemodelname() {
    char* rep = run.vmdmodelnamerep;
    std::memset(rep, 0, sizeof run.vmdmodelnamerep);
    if (opt.ModelNameReplace == 0) return;
    const char* target = config::poses.trgmodelpose.ModelSJ;
    if (target[0] != '\0') {
        std::memcpy(rep, target, strnlen(target, 20));
        if (foundation::sjiscutlastlead(rep) != 0 && opt.Info_displayLevel >= 4 && opt.Info_displayLevel <= 9)
            conputs("(>20 kanji-trancated) ");
    }
    if (jp()) conprintf(SJ("置換モデル名: %s \n"), rep);
}

}  // namespace

step reportkeys() {
    drv.file.twistkeybits = 0;
    if (channel(motion::LeftArmTwist).moving != 0) drv.file.twistkeybits |= 1;
    if (channel(motion::RightArmTwist).moving != 0) drv.file.twistkeybits |= 2;
    if (channel(motion::LeftHandTwist).moving != 0) drv.file.twistkeybits |= 4;
    if (channel(motion::RightHandTwist).moving != 0) drv.file.twistkeybits |= 8;
    reportexisting();
    showikkeys();
    raisearmmodes();
    replacemodelname();
    return step::next;
}

}  // namespace driver
