#include "posecorrection/posecorrect.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "motion/trackref.h"
#include "platform/console.h"
#include "posecorrection/chaincorrect.h"
#include "posecorrection/chains.h"
#include "posecorrection/chainsync.h"
#include "posecorrection/shoulderp.h"
#include "posecorrection/switches.h"
#include "posecorrection/thumbstray.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace posecorrection {

using mathematics::quat;

namespace {

using foundation::run;
using mathematics::quatmulw;

// A row of the step's lines: the bone or finger it names, in English and in Japanese.
using rowname = posename;

// Shoulder, arm, elbow, wrist, thumb, thumb 0, index, middle, ring, little.
const rowname kArmRows[2][10] = {
    {{"Left Shoulder", u8"左肩"}, {"Left Arm", u8"左腕"}, {"Left Elbow", u8"左ひじ"}, {"Left Wrist", u8"左手首"},
     {"Left Thumb", u8"左親指"}, {"Left Thumb-0", u8"左:親指０"}, {"Left Fore finger", u8"左人差指"},
     {"Left Middle finger", u8"左中指"}, {"Left Third (Ring) finger", u8"左薬指"}, {"Left Little finger", u8"左小指"}},
    {{"Right Shoulder", u8"右肩"}, {"Right Arm", u8"右腕"}, {"Right Elbow", u8"右ひじ"}, {"Right Wrist", u8"右手首"},
     {"Right Thumb", u8"右親指"}, {"Right Thumb-0", u8"右:親指０"}, {"Right Fore finger", u8"右人差指"},
     {"Right Middle finger", u8"右中指"}, {"Right Third (Ring) finger", u8"右薬指"},
     {"Right Little finger", u8"右小指"}},
};

// Upper leg, knee, ankle.
const rowname kLegRows[2][3] = {
    {{"Left Upper Leg", u8"左足"}, {"Left Lower Leg (Knee)", u8"左ひざ"}, {"Left Foot (Ankle)", u8"左足首"}},
    {{"Right Upper Leg", u8"右足"}, {"Right Lower Leg (Knee)", u8"右ひざ"}, {"Right Foot (Ankle)", u8"右足首"}},
};

// Why a bone was left uncorrected, as the end of its line.
const rowname kReasons[] = {
    {"", u8""},
    {"the pose files lack its points", u8"姿勢ファイルに位置がありません"},
    {"its directions in the pose files cannot be used", u8"姿勢ファイルの向きが使えません"},
    {"not for these model types", u8"このモデルの種類では行いません"},
};

int armrow(int side, int i) { return side * 10 + i; }
int legrow(int side, int i) { return 20 + side * 3 + i; }

// The row's line, once the correctors of the row have run: "Corrected ..." when every bone it asks for
// got its correction (printed only when corrected is set), else a line saying why not. 3 when a bone
// was left uncorrected for want of usable pose data, an arm could not follow its shoulder P or a thumb
// its thumb 0 (the row keeps why, for the summary), else 0.
int reportrow(int rowindex, std::initializer_list<int> asked, bool corrected = true) {
    const posename& row = posrowname(rowindex);
    std::uint8_t why = kCorrected;
    for (const int b : asked)
        if (b >= 0 && pose.why[b] != kCorrected) {
            why = pose.why[b];
            break;
        }
    if (why != kNotForTypes) pose.rowwhy[rowindex] = why;
    if (why == kCannotFollow || why == kThumbStrays) return 3;  // the bone's own line said why; no claim follows it
    if (why == kCorrected) {
        if (corrected) {
            if (run.japanese())
                platform::conprintf(SJ("%sを変換しました. \n"), foundation::sjlit(row.jp));
            else
                platform::conprintf("Corrected %s bone angles. \n", row.en);
        }
        return 0;
    }
    if (run.japanese())
        platform::conprintf(SJ("%sは変換できませんでした: %s. \n"), foundation::sjlit(row.jp),
                            foundation::sjlit(kReasons[why].jp));
    else
        platform::conprintf("%s bone angles not corrected: %s. \n", row.en, kReasons[why].en);
    return why == kNotForTypes ? 0 : 3;
}

// Every key becomes left x R x right, R brought to w >= 0 first.
void turnkeys(motion::vmdbonekey* keys, std::int32_t n, const quat& left, const quat& right) {
    for (std::int32_t i = 0; i < n; ++i) {
        quat& r = keys[i].rot;
        quat t;
        quatmulw(t, mathematics::quatwpos(r), right);
        quatmulw(r, left, t);
    }
}

// Every key of bone b becomes parent x R x conj(own).
void correctbone(int b, const quat& parent) {
    motion::vmdbonetrack& tr = motion::channel(bonechannel(b));
    turnkeys(tr.block.get(), tr.maxblock, parent, mathematics::quatconj(pose.bonecorrtable[b].own));
    pose.turned[b] = kTurnedPerBone;
}

// Gives the empty channel of bone b one rest key at frame 0 (identity rotation, zero position, linear
// curves), kept as a key of the motion, and prints the line.
void giverestkey(int b, const char* line) {
    const int ch = bonechannel(b);
    motion::vmdbonetrack& t = motion::channel(ch);
    const motion::trackref r = motion::refof(t);
    motion::vmdinitbone(r.keys, r.count, r.flags, t.name[0] != '\0' ? t.name : motion::fixedname(ch, 0));
    t.blockflag[0] = 0xFF;
    t.moving = 0xFF;
    platform::conputs(line);
}

// An active thumb 0 (its switch or an added rotation) passes its correction on to thumb 1, so it needs a
// key to carry it: a thumb 0 without keys gets a rest key at frame 0, as -FPCTZ gives one.
void givethumbzerokeys(const correctionsetup& su) {
    static const char* const kLines[2] = {"Force-LeftThumb0-added. \n", "Force-RightThumb0-added. \n"};
    for (int side = 0; side < 2; ++side) {
        const int b = side == 0 ? bLeftThumb0 : bRightThumb0;
        if (su.thumbzeroactive(side) && motion::channel(bonechannel(b)).maxblock == 0) giverestkey(b, kLines[side]);
    }
}

// The bones that held keys of the motion when the step began: the rest keys the step gives carry only
// their own bone's correction, and ask nothing of the bones above them.
using keyedbones = std::array<bool, kBoneCount>;

keyedbones motionkeys() {
    keyedbones k{};
    for (int b = 0; b < kBoneCount; ++b) k[b] = motion::channel(bonechannel(b)).maxblock > 0;
    return k;
}

// Some bone below b in its chain holds keys of the motion.
bool keyedbelow(int b, const keyedbones& keyed) {
    for (int c = 0; c < kBoneCount; ++c) {
        if (!keyed[c]) continue;
        for (int p = chainparent(c); p >= 0; p = chainparent(p))
            if (p == b) return true;
    }
    return false;
}

// A bone that starts a stretch of its chain: a shoulder or an upper leg (below the trunk), thumb 0 or a
// finger's first joint (below the wrist).
bool stretchstart(int b) {
    const int p = chainparent(b);
    return p < 0 || p == bLeftWrist || p == bRightWrist;
}

// Some bone above b in its stretch (the arm from the shoulder to the wrist, the thumb, a finger, the leg)
// holds keys of the motion.
bool keyedabove(int b, const keyedbones& keyed) {
    for (int c = b; !stretchstart(c);) {
        c = chainparent(c);
        if (keyed[c]) return true;
    }
    return false;
}

// Thumb 1 of a side takes the wrist's correction through thumb 0's turns: the thumb is corrected and
// thumb 0 is inactive (it keeps its keys and turns with the corrected wrist).
bool thumbfollows(int side, const correctionsetup& su) { return su.side[side].thumb != 0 && !su.thumbzeroactive(side); }

// The keys below a bone are corrected on the understanding that the bone carries its own correction
// (its children take it as their parent's): a bone without keys of its own cannot, so that it and
// everything below it would stand off by it. And a bone without keys below a keyed bone of its stretch
// (the last joint of a finger whose other joints hold keys, a wrist below a keyed elbow) follows its
// parent's correction instead of its own. Such a bone gets a rest key, which its corrector turns into its
// correction: only where that correction is no identity (an inactive thumb 0 carries none: its thumb 1
// takes the wrist's correction), or where thumb 1 takes the wrist's correction through the turns of a
// thumb 0 with keys (thumbfollows), or always for a chain that is to go key by key. A stretch without any
// keys (a finger the motion leaves at rest) gets none.
void givecarrykey(int b, bool keybykey, const keyedbones& keyed, const correctionsetup& su) {
    if (motion::channel(bonechannel(b)).maxblock != 0) return;
    if (!keyedbelow(b, keyed) && !keyedabove(b, keyed)) return;
    if (!keybykey) {
        const quat identity{0.0f, 0.0f, 0.0f, 1.0f};
        bool followsturns = false;  // thumb 1 under the turns of an inactive thumb 0 with keys
        for (int side = 0; side < 2; ++side) {
            const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
            if (b == thumb0 && !su.thumbzeroactive(side)) return;
            if (b == thumb0 + 1 && thumbfollows(side, su) && keyed[thumb0])
                followsturns = !motion::samekeyrotation(mathematics::quatwpos(pose.bonecorrtable[b].parent), identity);
        }
        quat carried;
        quatmulw(carried, pose.bonecorrtable[b].parent, mathematics::quatconj(pose.bonecorrtable[b].own));
        if (!followsturns && motion::samekeyrotation(carried, identity)) return;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s: a key added at frame 0 to carry its correction. \n",
                  motion::channeltable(bonechannel(b)).id);
    giverestkey(b, line);
}

// Bone b's corrector, after the key that carries its correction where it needs one.
void runbone(int b, const keyedbones& keyed, const correctionsetup& su) {
    givecarrykey(b, false, keyed, su);
    posecnvbone(b);
}

// The shoulder P compensation of a side's arm, when the arm was corrected: 3 when it could not be made,
// and the arm is then not claimed as corrected.
int shoulderp(int side, const correctionsetup& su) {
    if (su.keptarms != nullptr) {
        const motion::vmdbonetrack& a = motion::channel(bonechannel(side == 0 ? bLeftArm : bRightArm));
        su.keptarms->keys[side].assign(a.block.get(), a.block.get() + (a.block ? std::max(a.maxblock, 0) : 0));
    }
    const int r = followshoulderp(side, su);
    pose.followed[side == 0 ? bLeftArm : bRightArm] = r == kFollowed ? 0xFF : 0;
    if (su.keptarms != nullptr) su.keptarms->followed[side] = r == kFollowed;
    if (r == kFollowed) return 0;
    std::uint8_t& why = pose.why[side == 0 ? bLeftArm : bRightArm];
    if (why == kCorrected) why = kCannotFollow;
    pose.rowwhy[armrow(side, 1)] = kCannotFollow;
    const rowname& arm = kArmRows[side][1];
    const bool jp = run.japanese();
    if (r == kTooLong)
        platform::conprintf(jp ? SJ("%sは肩Pに合わせられません: 肩Pが %ld フレームを超えて動きます. \n")
                               : "%s cannot follow the shoulder P: it turns over more than %ld frames. \n",
                            jp ? foundation::sjlit(arm.jp) : arm.en, static_cast<long>(kFollowFramesMax));
    else
        platform::conprintf(jp ? SJ("%sは肩Pに合わせられません: キーが %d を超えます. \n")
                               : "%s cannot follow the shoulder P: it would need more than %d keys. \n",
                            jp ? foundation::sjlit(arm.jp) : arm.en, static_cast<int>(motion::kTrackMaxKeys));
    return 3;
}

// A bone of the side's arm (0 shoulder .. 3 wrist) runs when its own switch or its parent's is on; the
// arm follows the shoulder P.
int correctarm(int side, const keyedbones& keyed, const correctionsetup& su) {
    const sideswitches& sw = su.side[side];
    const int base = side == 0 ? bLeftShoulder : bRightShoulder;
    const std::uint8_t own[4] = {sw.shoulder, sw.arm, sw.elbow, sw.wrist};
    int r = 0;
    for (int i = 0; i < 4; ++i) {
        const bool runs = own[i] != 0 || (i > 0 && own[i - 1] != 0);
        if (runs) runbone(base + i, keyed, su);
        if (runs && i == 1) r = std::max(r, shoulderp(side, su));
        if (own[i] != 0) r = std::max(r, reportrow(armrow(side, i), {base + i}));
    }
    return r;
}

// The line of a thumb that strays past twice the admittance below an inactive thumb 0: how far, and the
// switch that corrects thumb 0 too.
void saythumbstray(int side, const straying& w) {
    const rowname& thumb = kArmRows[side][4];
    const char* const option = side == 0 ? "-PCLTZ" : "-PCRTZ";
    if (run.japanese())
        platform::conprintf(SJ("%s: 親指０は補正しないため、親指が元のモーションの向きから最大 %.1f 度ずれます "
                               "(フレーム %ld). %s で親指０も補正します. \n"),
                            foundation::sjlit(thumb.jp), w.degrees, static_cast<long>(w.frame), option);
    else
        platform::conprintf(
            "%s: thumb 0 is not corrected and leaves the thumb up to %.1f degrees from where the "
            "source's pointed (frame %ld); %s corrects thumb 0 too. \n",
            thumb.en, w.degrees, static_cast<long>(w.frame), option);
}

// The thumb's keys (0 to 2) as the correction takes them, where thumb 1 follows thumb 0: thumb 0 turns so
// in the corrected hand, and how far the corrected thumb strays is measured against them. Empty otherwise.
using thumbkeys = std::vector<motion::vmdbonekey>[3];
void keepthumb(int side, const correctionsetup& su, thumbkeys& source) {
    const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
    for (int j = 0; thumbfollows(side, su) && j < 3; ++j) {
        const motion::vmdbonetrack& t = motion::channel(bonechannel(thumb0 + j));
        source[j].assign(t.block.get(), t.block.get() + t.maxblock);
    }
}

// Thumb 1 below an inactive thumb 0 takes the wrist's correction, which thumb 0's turns do not pass on
// unchanged: it follows them as an arm its shoulder P (thumb 0's turn taken the other way). source: the
// thumb's keys as the correction took them (keepthumb). Where thumb 1 cannot follow, or the thumb strays
// past twice the admittance all the same (thumbs 1 and 2, where their directions are known: thumb 0 itself
// keeps the two models' rest difference), a line says how far and names the switch that corrects thumb 0
// too, and the thumb is not claimed (its row keeps why). Thumb 1 as corrected before it followed is kept
// where the setup asks (the thumb then plays wrist own x thumb 0 x conj(wrist own) x those keys exactly).
void followthumbzero(int side, const thumbkeys& source, const correctionsetup& su) {
    const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0, thumb1 = thumb0 + 1;
    const motion::keyrange turn{source[0].data(), static_cast<std::int32_t>(source[0].size())};
    motion::vmdbonetrack& t1 = motion::channel(bonechannel(thumb1));
    if (su.keptarms != nullptr)
        su.keptarms->thumb1[side].assign(t1.block.get(), t1.block.get() + (t1.block ? std::max(t1.maxblock, 0) : 0));
    // Whether thumb 1 could follow or not, the thumb is measured (one that followed holds the admittance by
    // its keys' choice): the line and the row go by what it shows.
    const int r = followturn(t1, turn, true, pose.bonecorrtable[thumb1].parent, su);
    if (su.keptarms != nullptr) su.keptarms->thumbfollowed[side] = r == kFollowed;
    pose.followed[thumb1] = r == kFollowed ? 0xFF : 0;
    if (pose.thumbformed[side] == 0 || pose.why[thumb1] != kCorrected || pose.why[thumb1 + 1] != kCorrected) return;
    const straying w = thumbstray(side, source);
    if (w.degrees <= 2.0 * static_cast<double>(su.admittance) + 1e-3) return;
    saythumbstray(side, w);
    pose.why[thumb1] = kThumbStrays;
}

// The thumb and the four fingers of a side's hand.
int correcthand(int side, const keyedbones& keyed, const correctionsetup& su) {
    const sideswitches& sw = su.side[side];
    const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
    const int asked0 = sw.thumbzero != 0 ? thumb0 : -1;  // thumb 0's own correction is asked for
    int r = 0;
    if (sw.thumb != 0) {
        thumbkeys source;
        keepthumb(side, su, source);
        for (int j = 0; j < 3; ++j) runbone(thumb0 + j, keyed, su);
        if (thumbfollows(side, su)) followthumbzero(side, source, su);
        r = std::max(r, reportrow(armrow(side, 4), {asked0, thumb0 + 1, thumb0 + 2}));
    } else {
        if (sw.thumbzero != 0 || sw.wrist != 0 || sw.addrotset()) {
            runbone(thumb0, keyed, su);
            r = std::max(r, reportrow(armrow(side, 5), {asked0}));
        }
        if (sw.thumbzero != 0 || sw.addrotset()) runbone(thumb0 + 1, keyed, su);
    }
    const int index1 = side == 0 ? bLeftIndex1 : bRightIndex1;
    for (int f = 0; f < 4; ++f) {
        const int first = index1 + 3 * f;
        if (sw.finger[f] != 0) {
            for (int j = 0; j < 3; ++j) runbone(first + j, keyed, su);
            r = std::max(r, reportrow(armrow(side, 6 + f), {first, first + 1, first + 2}));
        } else if (sw.wrist != 0) {
            runbone(first, keyed, su);
        }
    }
    return r;
}

int correctleg(int side, const keyedbones& keyed, const correctionsetup& su) {
    const sideswitches& sw = su.side[side];
    const int base = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
    const std::uint8_t own[3] = {sw.upperleg, sw.lowerleg, sw.foot};
    int r = 0;
    for (int i = 0; i < 3; ++i) {
        if (own[i] != 0 || (i > 0 && own[i - 1] != 0)) runbone(base + i, keyed, su);
        if (own[i] != 0) r = std::max(r, reportrow(legrow(side, i), {base + i}));
    }
    return r;
}

// Full capture prints no line per bone; only the bones the switches ask for that were left uncorrected
// are named.
int reportchains(const correctionsetup& su) {
    int r = 0;
    for (int side = 0; side < 2; ++side) {
        const sideswitches& sw = su.side[side];
        const int base = side == 0 ? bLeftShoulder : bRightShoulder;
        const std::uint8_t own[4] = {sw.shoulder, sw.arm, sw.elbow, sw.wrist};
        for (int i = 0; i < 4; ++i)
            if (own[i] != 0) r = std::max(r, reportrow(armrow(side, i), {base + i}, false));
        const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
        if (sw.thumbzero != 0) r = std::max(r, reportrow(armrow(side, 5), {thumb0}, false));
        if (sw.thumb != 0) r = std::max(r, reportrow(armrow(side, 4), {thumb0 + 1, thumb0 + 2}, false));
        for (int f = 0; f < 4; ++f) {
            const int first = thumb0 + 3 + 3 * f;
            if (sw.finger[f] != 0)
                r = std::max(r, reportrow(armrow(side, 6 + f), {first, first + 1, first + 2}, false));
        }
    }
    for (int side = 0; side < 2; ++side) {
        const sideswitches& sw = su.side[side];
        const int base = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
        const std::uint8_t own[3] = {sw.upperleg, sw.lowerleg, sw.foot};
        for (int i = 0; i < 3; ++i)
            if (own[i] != 0) r = std::max(r, reportrow(legrow(side, i), {base + i}, false));
    }
    return r;
}

}  // namespace

void posecnvbone(int b) { correctbone(b, pose.bonecorrtable[b].parent); }

const posename& posrowname(int row) {
    if (row < 20) return kArmRows[row / 10][row % 10];
    return kLegRows[(row - 20) / 3][(row - 20) % 3];
}

bool correctfolded(int b, motion::vmdbonetrack& bone, motion::vmdbonetrack& twist) {
    if (pose.turned[b] == kNotTurned) return true;
    if (pose.turned[b] != kTurnedPerBone) return false;
    const quat own = pose.bonecorrtable[b].own;
    const quat conjown = mathematics::quatconj(own);
    turnkeys(bone.block.get(), bone.maxblock, pose.bonecorrtable[b].parent, conjown);
    turnkeys(twist.block.get(), twist.maxblock, own, conjown);
    return true;
}

int correctposes(const correctionsetup& su) {
    if (!su.on) return 0;
    std::memset(pose.followed, 0, sizeof pose.followed);
    const keyedbones keyed = motionkeys();
    givethumbzerokeys(su);
    if (su.fullcapture) {
        // A chain goes key by key once every bone of it holds keys: a bone without keys below which keys
        // hang, or below a keyed bone of its stretch, gets them; one of a stretch without any keys leaves
        // the chain bone by bone, as its keys are.
        for (int c = 0; c < 4; ++c) {
            const int side = c % 2, n = c < 2 ? kArmChainBones : kLegChainBones;
            auto bone = [&](int i) { return c < 2 ? armchainbone(side, i) : legchainbone(side, i); };
            bool keybykey = true;
            for (int i = 0; i < n; ++i)
                if (motion::channel(bonechannel(bone(i))).maxblock == 0 && !keyedbelow(bone(i), keyed) &&
                    !keyedabove(bone(i), keyed))
                    keybykey = false;
            for (int i = 0; i < n; ++i) givecarrykey(bone(i), keybykey, keyed, su);
        }
        for (int b = 0; b < kBoneCount; ++b) pose.turned[b] = kTurnedByChain;
        vmdinsertvacantkeysAllSyetem(su);
        // The thumb as the chain takes it, its keys on the chain's frames: the chain leaves an inactive
        // thumb 0's turn as it is (and the synchronisation's own key making is not the thumb's to measure).
        thumbkeys source[2];
        for (int side = 0; side < 2; ++side) keepthumb(side, su, source[side]);
        const int r = posecnvAllSyetem(su);
        if (r != 0) platform::conprintf("Err %d in posecnvAllSyetem(). \n", r);
        for (int side = 0; side < 2; ++side)
            if (thumbfollows(side, su)) followthumbzero(side, source[side], su);
        return std::max({reportchains(su), shoulderp(0, su), shoulderp(1, su)});
    }
    int r = correctarm(0, keyed, su);
    r = std::max(r, correcthand(0, keyed, su));
    r = std::max(r, correctarm(1, keyed, su));
    r = std::max(r, correcthand(1, keyed, su));
    r = std::max(r, correctleg(0, keyed, su));
    return std::max(r, correctleg(1, keyed, su));
}

}  // namespace posecorrection
