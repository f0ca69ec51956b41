#include "driver/planreports.h"

#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/plansteps.h"
#include "driver/reports.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <cmath>
#include <cstdint>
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

// The four arm parts in the order every report names them: left arm, left hand, right arm, right hand.
struct armpart {
    std::uint8_t bit;  // in the layout of twistkeybits, twistmixbits and Conv.mode
    int twistchannel;
    std::uint8_t foundation::vmdoptions::*mode;
    bilingual name;   // the part as the mixing and separation lists name it
    bilingual range;  // the console line of its twist keys
    const char8_t* boxrangeja;  // and the box lines
    const char8_t* boxsingleja;
    const char* boxrangeen;
};

using O = foundation::vmdoptions;
const armpart kParts[] = {
    {1, motion::LeftArmTwist, &O::LeftArm_mode, {u8"左腕捩 ", "Left-arm "},
     {u8"   左腕捩  (フレーム %d ～ %d) \n", "   Left arm  twist  (frames %d - %d) \n"},
     u8"   左腕捩  (フレーム %d ～ %d) \r\n", u8"   左腕捩  (フレーム %d) \r\n", "   Left Arm Twist   (frames %d - %d) \r\n"},
    {4, motion::LeftHandTwist, &O::LeftHand_mode, {u8"左手捩 ", "Left-hand "},
     {u8"   左手捩  (フレーム %d ～ %d) \n", "   Left hand twist  (frames %d - %d) \n"},
     u8"   左手捩  (フレーム %d ～ %d) \r\n", u8"   左手捩  (フレーム %d) \r\n", "   Left Hand Twist  (frames %d - %d) \r\n"},
    {2, motion::RightArmTwist, &O::RightArm_mode, {u8"右腕捩 ", "Right-arm "},
     {u8"   右腕捩  (フレーム %d ～ %d) \n", "   Right arm twist  (frames %d - %d) \n"},
     u8"   右腕捩  (フレーム %d ～ %d) \r\n", u8"   右腕捩  (フレーム %d) \r\n", "   Right Arm Twist  (frames %d - %d) \r\n"},
    {8, motion::RightHandTwist, &O::RightHand_mode, {u8"右手捩 ", "Right-hand "},
     {u8"   右手捩  (フレーム %d ～ %d) \n", "   Right hand twist (frames %d - %d) \n"},
     u8"   右手捩  (フレーム %d ～ %d) \r\n", u8"   右手捩  (フレーム %d) \r\n", "   Right Hand Twist (frames %d - %d) \r\n"},
};

const bitext kTwistKeysFound = {{u8"既存の捩りデータがあります. \n"}, {"In the VMD, twist bone keys are found. \n"}};
const bitext kTwistKeysReconverted = {{u8" これらのデータは、変換先のモデルへ合わせて再変換されます. \n"}, {"-- \n"}};
const bitext kTwistKeysMixed = {{u8" これらの捩りデータは統合されます. \n"}, {"-- \n"}};

void reporttwistkeys(msgbox& box) {
    if (drv.file.twistkeybits == 0) return;
    say(kTwistKeysFound);
    for (const armpart& p : kParts) {
        if ((drv.file.twistkeybits & p.bit) == 0) continue;
        const motion::vmdbonetrack& t = channel(p.twistchannel);
        conprintf(p.range.text(), static_cast<int>(t.firstmovingframe),
                  static_cast<int>(t.lastmovingframe));
    }
    say((opt.Conv_mode & 15) != 0 ? kTwistKeysReconverted : kTwistKeysMixed);
    conputs(" \n");

    if (drv.plan.twistmixbits == 0) return;
    char name[kMaxPath];
    char16_t wname[kMaxPath];
    foundnameA(name, kMaxPath, drv.arg.inpath);
    foundnameW(wname, kMaxPath, drv.arg.inpathW);
    addthisfile(box, name, wname);
    if (jp()) {
        bool rotated = false;
        for (const armpart& p : kParts) {
            if ((drv.file.twistkeybits & p.bit) == 0) continue;
            const motion::vmdbonetrack& t = channel(p.twistchannel);
            if (t.firstmovingframe != t.lastmovingframe) {
                box.addlinef(foundation::sjlit(p.boxrangeja), static_cast<int>(t.firstmovingframe),
                             static_cast<int>(t.lastmovingframe));
            } else {
                box.addlinef(foundation::sjlit(p.boxsingleja), static_cast<int>(t.lastmovingframe));
                if (t.lastmovingframe == 0) rotated = true;
            }
        }
        box.addline(rotated ? SJ("に回転のあるキーフレームデータが存在します. \r\n") : SJ("にキーフレームデータが存在します. \r\n"));
        box.addline(" \r\n");
    } else {
        box.addline("has the twisted key frame data for \r\n");
        for (const armpart& p : kParts) {
            if ((drv.file.twistkeybits & p.bit) == 0) continue;
            const motion::vmdbonetrack& t = channel(p.twistchannel);
            box.addlinef(p.boxrangeen, static_cast<int>(t.firstmovingframe), static_cast<int>(t.lastmovingframe));
        }
        box.addline(" \r\n");
    }
}

// The " 統合:  " and " 分離:  " lines: the parts whose mode is at least min, then " (ON) " or "(なし) ".
void settingline(msgbox& box, const char* label, int min) {
    std::string names;
    for (const armpart& p : kParts)
        if (static_cast<std::int8_t>(opt.*p.mode) >= min) names += p.name.text();
    const std::string line = std::string(label) + names + (names.empty() ? (jp() ? SJ("(なし) ") : "(none) ") : " (ON) ");
    reportline(box, line.c_str(), line.c_str());
}

const bitext kSetting = {{u8"現在の変換 \n"}, {"Setting of conversion: \n"}};
const bitext kSettingBox = {{u8"現在の変換 \r\n"}, {"Setting of conversion: \r\n"}};
const bilingual kMixingLabel = {u8" 統合:  ", " mixing    :  "};
const bilingual kSeparatingLabel = {u8" 分離:  ", " separating:  "};
const bitext kNoArmBone = {{u8"となっており、変換すべき腕ボーンがありません. \n", u8" \n"}, {"No arm bone for conversion. \n", " \n"}};
const bitext kNoBoneBox = {{u8"となっており、変換すべきボーンがありません。 \r\n", u8" \r\n"},
                           {"No bone left for conversion. \r\n", " \r\n"}};
const bitext kMacroOnly = {{u8"マクロスクリプト処理のみの実効です. \n"}, {"Only macro script commands were processed. \n"}};
const bitext kMacroOnlyBox = {{u8"マクロスクリプト処理のみの実行です. \r\n"},
                              {"Only macro script commands were processed. \r\n"}};
const bitext kSkipped = {{u8"この VMD ファイルの変換処理をスキップ(中断)します. \n"},
                         {"The conversion for this file was skipped (or aborted). \n"}};
const bitext kNothingUpdated = {{u8" \n更新(変更)されたデータはありません. \n"}, {" \nNo file was converted (or modified). \n"}};
const bitext kSkippedBox = {{u8"この VMD ファイルの変換処理をスキップ(中断)します. \r\n"},
                            {"The conversion for this file was skipped (or aborted). \r\n"}};
const bitext kWrittenAnyway = {{u8"変換する処理はありませんが、このファイルを出力します. \n"},
                               {"This file is written, although its plan converts nothing. \n"}};

// The notice of a file whose plan holds nothing; true when its box was shown. Without a macro script the
// box stops the run; a file that goes on without it is written, and the notice says so.
bool nothingnotice(msgbox& box) {
    const std::uint8_t level = opt.Displaying_dialogue;
    const bool show = opt.forceyes == 0 && (drv.last.macrofound != 0 ? level == 0 : level <= 1);
    const bool last = drv.arg.index + 1 == foundation::arglistA.count && drv.totals.filesdone == 0;
    say(kSetting);
    box.add(kSettingBox);
    settingline(box, kMixingLabel.text(), 1);
    settingline(box, kSeparatingLabel.text(), 2);
    say(kNoArmBone);
    box.add(kNoBoneBox);
    if (drv.last.macrofound != 0) {
        say(kMacroOnly);
        box.add(kMacroOnlyBox);
    } else if (show) {
        say(kSkipped);
        if (last) say(kNothingUpdated);
        box.add(kSkippedBox);
    } else {
        say(kWrittenAnyway);
    }
    conputs("\n");
    if (show) showbox(box, kBoxInformation);
    return show;
}

const bitext kWillReconvert = {{u8" これらのデータは、変換先のモデルへ合わせて再変換されます. \r\n"},
                               {" The above bone data will be re-converted to be fit \r\n", " for the target model. \r\n"}};
const bitext kWillMix = {{u8" これらの捩りデータを統合します. \r\n"},
                         {" Above twist-bone data will be mixed with non-twisting bone data. \r\n"}};

// The box that tells of the keys already on the twist bones and what becomes of them (dialog level 0).
void twistkeynotice(msgbox& box) {
    const bool planned = drv.plan.twistmixbits != 0 || opt.Conv_mode != 0 || opt.PoseCorrection != 0 || drv.plan.mixbits != 0 ||
                         drv.plan.ikchangebits != 0;
    if (opt.Displaying_dialogue != 0 || !planned || (drv.file.twistkeybits & 15) == 0) return;
    if ((opt.Conv_mode & 15) != 0)
        box.add(kWillReconvert);
    else if ((drv.file.twistkeybits & drv.plan.twistmixbits) != 0)
        box.add(kWillMix);
    // A box with nothing to tell is not shown.
    if (opt.forceyes == 0 && !box.narrow.empty()) showbox(box, kBoxInformation);
}

// Indexed by the processed parts: bit 1 left arm, 2 right arm, 4 left elbow, 8 right elbow.
const bilingual kProcessed[16] = {
    {nullptr, nullptr},
    {u8"左腕のみの処理を行っています. \n", "Processing left arm key frames only. \n"},
    {u8"右腕のみの処理を行っています. \n", "Processing right arm key frames only. \n"},
    {u8"左腕、右腕の処理を行っています. \n", "Processing left arm and right arm key frames. \n"},
    {u8"左ひじのみの処理を行っています. \n", "Processing left elbow key frames only. \n"},
    {u8"左腕、左ひじの処理を行っています. \n", "Processing left arm and left elbow key frames. \n"},
    {u8"左ひじ、右腕の処理を行っています. \n", "Processing left elbow and right arm key frames. \n"},
    {u8"左腕、左ひじ、右腕の処理を行っています. \n", "Processing left arm, left elbow and right arm key frames. \n"},
    {u8"右ひじのみの処理を行っています. \n", "Processing right elbow key frames only. \n"},
    {u8"左腕、右ひじの処理を行っています. \n", "Processing left arm and right elbow key frames. \n"},
    {u8"右腕、右ひじの処理を行っています. \n", "Processing right arm and right elbow key frames. \n"},
    {u8"左腕、右腕、右ひじのすべての処理を行っています. \n", "Processing left arm, right arm and right elbow key frames. \n"},
    {u8"左ひじ、右ひじの処理を行っています. \n", "Processing left elbow and right elbow key frames. \n"},
    {u8"左腕、左ひじ、右ひじの処理を行っています. \n", "Processing left arm, left elbow and right elbow key frames. \n"},
    {u8"左ひじ、右腕、右ひじの処理を行っています. \n", "Processing left elbow, right arm and right elbow key frames. \n"},
    {u8"左腕、左ひじ、右腕、右ひじのすべての処理を行っています. \n", "Processing all arm and elbow key frames. \n"},
};

// The parts only mixed, their names filled in.
const bitext kMixingOf = {{u8"このうち、 \n", u8" %s \n", u8"の、統合(ミキシング)を行います. \n"},
                          {"Only the mixing will be processed for: \n", "  %s \n", "bones. \n"}};
const bitext kOnlyMixingOf = {{u8"このうち、 \n", u8" %s \n", u8"については、統合(ミキシング)のみを行います. \n"},
                              {"Only the mixing will be processed for: \n", "  %s \n", "bones. \n"}};

void processedparts() {
    const unsigned v = (drv.plan.twistmixbits | opt.Conv_mode) & 15u;
    if (v != 0) conputs(kProcessed[v].text());
    const unsigned mixonly = drv.plan.twistmixbits & ~static_cast<unsigned>(opt.Conv_mode) & 15u;
    if (mixonly == 0) return;
    std::string names;
    for (const armpart& p : kParts)
        if ((mixonly & p.bit) != 0) names += p.name.text();
    sayf(opt.PoseCorrection != 0 ? kMixingOf : kOnlyMixingOf, names.c_str());
    conputs(" \n");
}

}  // namespace

bool nothingtoconvert() {
    if (drv.plan.twistmixbits != 0 || opt.Conv_mode != 0 || drv.plan.mixbits != 0 || drv.plan.ikchangebits != 0 ||
        opt.PoseCorrection != 0)
        return false;
    // The writer's own work: output scales, the center offset, and the upper body 2 renaming.
    if (opt.AllKGiven != 0 && (opt.AllKX != 1.0f || opt.AllKY != 1.0f || opt.AllKZ != 1.0f)) return false;
    if (opt.AddCenterX != 0.0f || opt.AddCenterY != 0.0f || opt.AddCenterZ != 0.0f) return false;
    if (opt.RenameUpperBody2 != 0 && channel(motion::UpperBody2).maxblock >= 1) return false;
    return true;
}

step reportplan() {
    msgbox box;
    reporttwistkeys(box);
    if (nothingtoconvert()) {
        if (nothingnotice(box) && drv.last.macrofound == 0) {
            drv.totals.runresult |= 16;
            return step::endloop;
        }
    } else {
        twistkeynotice(box);
    }
    processedparts();
    return step::next;
}

namespace {

// Rotation-only bones: a key position above 0.0001 is listed.
const int kRotationBones[] = {
    motion::HeadBone,      motion::NeckBone,       motion::UpperBody3,    motion::UpperBody2,    motion::WaistBone,
    motion::LeftThumb0,    motion::LeftThumb1,     motion::LeftThumb2,    motion::RightThumb0,   motion::RightThumb1,
    motion::RightThumb2,   motion::LeftShoulder,   motion::LeftShoulderP, motion::RightShoulder, motion::RightShoulderP,
    motion::LeftArm,       motion::LeftElbow,      motion::LeftWrist,     motion::RightArm,      motion::RightElbow,
    motion::RightWrist,    motion::LeftUpperLeg,   motion::LeftLowerLeg,  motion::LeftFoot,      motion::RightUpperLeg,
    motion::RightLowerLeg, motion::RightFoot,
};

void reportposkeys() {
    for (int ch : kRotationBones) {
        const motion::vmdbonetrack& t = channel(ch);
        for (std::int32_t i = 0; i < t.maxblock; ++i) {
            const motion::vmdbonekey& k = t.block[i];
            const double x = k.pos[0], y = k.pos[1], z = k.pos[2];
            if (!(std::fabs(x) > 0.0001 || std::fabs(y) > 0.0001 || std::fabs(z) > 0.0001)) continue;
            char name[sizeof k.name + 1] = {};
            std::memcpy(name, k.name, sizeof k.name);
            conprintf("  bone name = %s ", name);
            conprintf("  frame time = %ld ", static_cast<long>(k.frame));
            if (ch == motion::UpperBody3) {
                conprintf("  pos (X,Y,Z) = %g %g %g ", x, y, z);
                conprintf("  rot (X,Y,Z,W) = %g %g %g %g \n", static_cast<double>(k.rot.x), static_cast<double>(k.rot.y),
                          static_cast<double>(k.rot.z), static_cast<double>(k.rot.w));
            } else {
                conprintf("  pos (X,Y,Z) = %g %g %g \n", x, y, z);
            }
        }
    }
}

}  // namespace

step startconversion() {
    reportposkeys();
    run.proccnt = 0;
    conputs(jp() ? SJ("データ構成を確認しています ... \n") : "Checking data structure ... \n");
    const bool left = wristtoelbow(0) && armtoelbow(0);
    const bool right = wristtoelbow(1) && armtoelbow(1);
    const char* line = nullptr;
    if (left && right)
        line = jp() ? SJ("全腕補正を行います. \n") : "Correcting all upper arms and forearms. \n";
    else if (right)
        line = jp() ? SJ("(右腕のみ)全腕補正を行います. \n") : "Correcting all RIGHT arms (upper arm and forearm). \n";
    else if (left)
        line = jp() ? SJ("(左腕のみ)全腕補正を行います. \n") : "Correcting all LEFT arms (upper arm and forearm). \n";
    if (line != nullptr) {
        conputs("\n");
        conputs(line);
        conputs("\n");
    }
    return step::next;
}

}  // namespace driver
