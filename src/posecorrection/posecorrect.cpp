#include "posecorrection/posecorrect.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "motion/trackref.h"
#include "platform/console.h"
#include "posecorrection/chaincorrect.h"
#include "posecorrection/chainsync.h"
#include "posecorrection/switches.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace posecorrection {

namespace {

using foundation::opt;
using foundation::run;
using mathematics::quatmulw;

// A row of the step's lines: the bone or finger it names, in English and in Japanese.
struct rowname {
    const char* en;
    const char8_t* jp;
};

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
    {"too many keys", u8"キーが多すぎます"},
};

// The row's line, once the correctors of the row have run: "Corrected ..." when every bone it asks for
// got its correction (printed only when corrected is set), else a line saying why not. 3 when a bone
// was left uncorrected for want of usable pose data, else 0.
int reportrow(const rowname& row, std::initializer_list<int> asked, bool corrected = true) {
    std::uint8_t why = kCorrected;
    for (const int b : asked)
        if (b >= 0 && pose.why[b] != kCorrected) {
            why = pose.why[b];
            break;
        }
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

// Every key of bone b becomes parent x R x conj(own), R brought to w >= 0 first.
int correctbone(int b, const quat& parent) {
    motion::vmdbonetrack& tr = motion::channel(bonechannel(b));
    const quat conjown = mathematics::quatconj(pose.bonecorrtable[b].own);
    for (std::int32_t i = 0; i < tr.maxblock; ++i) {
        quat& r = tr.block[i].rot;
        quat t;
        quatmulw(t, mathematics::quatwpos(r), conjown);
        quatmulw(r, parent, t);
    }
    return 0;
}

// An active thumb 0 (its switch or an added rotation) passes its correction on to thumb 1, so it needs a
// key to carry it: a thumb 0 without keys gets a rest key at frame 0, as -FPCTZ gives one.
void givethumbzerokeys() {
    static const char* const kLines[2] = {"Force-LeftThumb0-added. \n", "Force-RightThumb0-added. \n"};
    for (int side = 0; side < 2; ++side) {
        const int ch = bonechannel(side == 0 ? bLeftThumb0 : bRightThumb0);
        motion::vmdbonetrack& t = motion::channel(ch);
        if (!thumbzeroactive(side) || t.maxblock > 0) continue;
        const char* fixed = motion::fixedname(ch, 0);
        const motion::trackref r = motion::refof(t);
        motion::vmdinitbone(r.keys, r.count, r.flags, t.name[0] != '\0' ? t.name : fixed);
        t.blockflag[0] = 0xFF;
        t.moving = 0xFF;
        platform::conputs(kLines[side]);
    }
}

// The position of a track at frame f: the first key's before it, the last key's after it, between two
// keys each axis eased by the later key's curve of that axis.
void positionat(const motion::vmdbonekey* keys, std::int32_t count, std::int32_t f, float out[3]) {
    std::int32_t i = 0;
    while (i + 1 < count && keys[i + 1].frame <= f) ++i;
    if (i + 1 >= count || f <= keys[i].frame) {
        std::memcpy(out, keys[f < keys[0].frame ? 0 : i].pos, 3 * sizeof(float));
        return;
    }
    const motion::vmdbonekey& a = keys[i];
    const motion::vmdbonekey& b = keys[i + 1];
    const float x = 127.0f * static_cast<float>(f - a.frame) / static_cast<float>(b.frame - a.frame);
    for (int axis = 0; axis < 3; ++axis) {
        const mathematics::beziercurve c = motion::bzcurve(b.bz, axis);
        const float e = static_cast<float>(mathematics::bezierx2y(x, c.x1, c.y1, c.x2, c.y2) * mathematics::kInv127);
        out[axis] = b.pos[axis] * e + (1.0f - e) * a.pos[axis];
    }
}

// In the model the arm hangs from the shoulder through the shoulder C, which undoes the shoulder P's turn:
// the arm's world turn is SP Sh conj(SP) A. The corrected shoulder Sh conj(M) (M the arm's parent
// correction) and arm M A conj(own) keep the arm's direction only while the shoulder P stands still at
// the identity; in general the arm must take SP M conj(SP) in place of M, so every arm key gets
// D = SP M conj(SP) conj(M) in front of it, with the shoulder P of its own frame. D is constant over an
// arm span in which the shoulder P does not turn; where it turns, the arm gets a key at every frame (a
// span's ease cannot follow a product of two motions). False, with the arm as it was, when that would
// take more keys than a track holds.
bool followshoulderp(int side) {
    const int arm = side == 0 ? bLeftArm : bRightArm;
    const quat M = pose.bonecorrtable[arm].parent;
    if (motion::samekeyrotation(mathematics::quatwpos(M), quat{0.0f, 0.0f, 0.0f, 1.0f})) return true;
    const motion::vmdbonetrack& sp = motion::channel(side == 0 ? motion::LeftShoulderP : motion::RightShoulderP);
    motion::vmdbonetrack& a = motion::channel(bonechannel(arm));
    const std::int32_t n = a.maxblock;
    if (sp.maxblock <= 0 || n <= 0) return true;
    const motion::vmdbonekey* keys = a.block.get();

    // The frames where the shoulder P turns, widened to the arm keys around them, merged.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    std::int64_t total = n;
    for (std::int32_t i = 0; i + 1 < sp.maxblock; ++i) {
        const motion::vmdbonekey& k0 = sp.block[i];
        const motion::vmdbonekey& k1 = sp.block[i + 1];
        if (k1.frame <= k0.frame ||
            motion::samekeyrotation(mathematics::quatwpos(k0.rot), mathematics::quatwpos(k1.rot)))
            continue;
        std::int32_t lo = k0.frame, hi = k1.frame;
        const auto after = std::upper_bound(keys, keys + n, lo, [](std::int32_t f, const motion::vmdbonekey& k) {
            return f < k.frame;
        });
        if (after != keys) lo = std::min(lo, (after - 1)->frame);
        const auto from = std::lower_bound(keys, keys + n, hi, [](const motion::vmdbonekey& k, std::int32_t f) {
            return k.frame < f;
        });
        if (from != keys + n) hi = std::max(hi, from->frame);
        if (!spans.empty() && lo <= spans.back().second)
            spans.back().second = std::max(spans.back().second, hi);
        else
            spans.emplace_back(lo, hi);
    }
    for (const auto& [lo, hi] : spans) {
        const motion::vmdbonekey* b = std::lower_bound(keys, keys + n, lo, [](const motion::vmdbonekey& k, std::int32_t f) {
            return k.frame < f;
        });
        const motion::vmdbonekey* e = std::upper_bound(keys, keys + n, hi, [](std::int32_t f, const motion::vmdbonekey& k) {
            return f < k.frame;
        });
        total += static_cast<std::int64_t>(hi) - lo + 1 - (e - b);
        if (total > motion::kTrackMaxKeys) return false;
    }

    const quat conjM = mathematics::quatconj(M);
    int hint = 0;
    auto D = [&](std::int32_t f) {
        quat s, d;
        hint = motion::calqatframe(&s, hint < 0 ? 0 : hint, sp.block.get(), sp.maxblock, f);
        quatmulw(d, s, M);
        quatmulw(d, d, mathematics::quatconj(s));
        quatmulw(d, d, conjM);
        return d;
    };
    std::vector<motion::vmdbonekey> out;
    std::vector<std::uint8_t> flags;
    out.reserve(static_cast<std::size_t>(total));
    flags.reserve(static_cast<std::size_t>(total));
    auto keep = [&](std::int32_t i) {
        out.push_back(keys[i]);
        flags.push_back(a.blockflag[i]);
        quatmulw(out.back().rot, D(keys[i].frame), keys[i].rot);
    };
    std::int32_t i = 0;
    int armhint = 0;
    for (const auto& [lo, hi] : spans) {
        while (i < n && keys[i].frame < lo) keep(i++);
        for (std::int64_t f = lo; f <= hi; ++f) {
            const std::int32_t frame = static_cast<std::int32_t>(f);
            quat r;
            armhint = motion::calqatframe(&r, armhint < 0 ? 0 : armhint, keys, n, frame);
            // The arm's own key of this frame stays (the last of two on one frame: the one that plays on).
            const std::int32_t first = i;
            while (i < n && keys[i].frame <= frame) ++i;
            if (i > first && keys[i - 1].frame == frame) {
                out.push_back(keys[i - 1]);
                flags.push_back(a.blockflag[i - 1]);
            } else {
                out.push_back(out.empty() ? keys[0] : out.back());
                flags.push_back(0);
                out.back().frame = frame;
                positionat(keys, n, frame, out.back().pos);
            }
            motion::vmdbonekey& k = out.back();
            quatmulw(k.rot, D(frame), r);
            if (f > lo) {
                // A span of one frame: its ease does not matter at the frames themselves.
                const int last = static_cast<int>(out.size()) - 1;
                motion::vmdsetbezierR(out.data(), last, 20, 20, 107, 107);
                motion::vmdsetbezierX(out.data(), last, 20, 20, 107, 107);
                motion::vmdsetbezierY(out.data(), last, 20, 20, 107, 107);
                motion::vmdsetbezierZ(out.data(), last, 20, 20, 107, 107);
            }
        }
    }
    while (i < n) keep(i++);
    a.reserve(static_cast<std::int32_t>(out.size()));  // room for the keys made (keys is not used again)
    std::copy(out.begin(), out.end(), a.block.get());
    std::copy(flags.begin(), flags.end(), a.blockflag.get());
    a.maxblock = static_cast<std::int32_t>(out.size());
    return true;
}

// The shoulder P compensation of a side's arm, when the arm was corrected: 3 when it could not be made.
int shoulderp(int side) {
    if (followshoulderp(side)) return 0;
    const rowname& arm = kArmRows[side][1];
    if (run.japanese())
        platform::conprintf(SJ("%sは肩Pに合わせられません: キーが %d を超えます. \n"), foundation::sjlit(arm.jp),
                            static_cast<int>(motion::kTrackMaxKeys));
    else
        platform::conprintf("%s cannot follow the shoulder P: it would need more than %d keys. \n", arm.en,
                            static_cast<int>(motion::kTrackMaxKeys));
    return 3;
}

// A bone of the side's arm (0 shoulder .. 3 wrist) runs when its own switch or its parent's is on; the
// arm follows the shoulder P.
int correctarm(int side) {
    const sideswitches sw = switchesof(side);
    const int base = side == 0 ? bLeftShoulder : bRightShoulder;
    const std::uint8_t own[4] = {sw.shoulder, sw.arm, sw.elbow, sw.wrist};
    int r = 0;
    for (int i = 0; i < 4; ++i) {
        const bool runs = own[i] != 0 || (i > 0 && own[i - 1] != 0);
        if (runs) posecnvbone(base + i);
        if (runs && i == 1) r = std::max(r, shoulderp(side));
        if (own[i] != 0) r = std::max(r, reportrow(kArmRows[side][i], {base + i}));
    }
    return r;
}

// The thumb and the four fingers of a side's hand.
int correcthand(int side) {
    const sideswitches sw = switchesof(side);
    const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
    const int asked0 = sw.thumbzero != 0 ? thumb0 : -1;  // thumb 0's own correction is asked for
    int r = 0;
    if (sw.thumb != 0) {
        for (int j = 0; j < 3; ++j) posecnvbone(thumb0 + j);
        r = std::max(r, reportrow(kArmRows[side][4], {asked0, thumb0 + 1, thumb0 + 2}));
    } else {
        if (sw.thumbzero != 0 || sw.wrist != 0 || sw.addrotset()) {
            posecnvbone(thumb0);
            r = std::max(r, reportrow(kArmRows[side][5], {asked0}));
        }
        if (sw.thumbzero != 0 || sw.addrotset()) posecnvbone(thumb0 + 1);
    }
    const int index1 = side == 0 ? bLeftIndex1 : bRightIndex1;
    for (int f = 0; f < 4; ++f) {
        const int first = index1 + 3 * f;
        if (sw.finger[f] != 0) {
            for (int j = 0; j < 3; ++j) posecnvbone(first + j);
            r = std::max(r, reportrow(kArmRows[side][6 + f], {first, first + 1, first + 2}));
        } else if (sw.wrist != 0) {
            posecnvbone(first);
        }
    }
    return r;
}

int correctleg(int side) {
    const sideswitches sw = switchesof(side);
    const int base = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
    const std::uint8_t own[3] = {sw.upperleg, sw.lowerleg, sw.foot};
    int r = 0;
    for (int i = 0; i < 3; ++i) {
        if (own[i] != 0 || (i > 0 && own[i - 1] != 0)) posecnvbone(base + i);
        if (own[i] != 0) r = std::max(r, reportrow(kLegRows[side][i], {base + i}));
    }
    return r;
}

// Full capture prints no line per bone; only the bones the switches ask for that were left uncorrected
// are named.
int reportchains() {
    int r = 0;
    for (int side = 0; side < 2; ++side) {
        const sideswitches sw = switchesof(side);
        const int base = side == 0 ? bLeftShoulder : bRightShoulder;
        const std::uint8_t own[4] = {sw.shoulder, sw.arm, sw.elbow, sw.wrist};
        for (int i = 0; i < 4; ++i)
            if (own[i] != 0) r = std::max(r, reportrow(kArmRows[side][i], {base + i}, false));
        const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
        if (sw.thumbzero != 0) r = std::max(r, reportrow(kArmRows[side][5], {thumb0}, false));
        if (sw.thumb != 0) r = std::max(r, reportrow(kArmRows[side][4], {thumb0 + 1, thumb0 + 2}, false));
        for (int f = 0; f < 4; ++f) {
            const int first = thumb0 + 3 + 3 * f;
            if (sw.finger[f] != 0) r = std::max(r, reportrow(kArmRows[side][6 + f], {first, first + 1, first + 2}, false));
        }
    }
    for (int side = 0; side < 2; ++side) {
        const sideswitches sw = switchesof(side);
        const int base = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
        const std::uint8_t own[3] = {sw.upperleg, sw.lowerleg, sw.foot};
        for (int i = 0; i < 3; ++i)
            if (own[i] != 0) r = std::max(r, reportrow(kLegRows[side][i], {base + i}, false));
    }
    return r;
}

}  // namespace

int posecnvbone(int b) { return correctbone(b, keyparent(b)); }

int correctposes() {
    if (opt.PoseCorrection == 0) return 0;
    // The standard edition has no full-capture mode: its option changes nothing there.
    const bool fullcapture = opt.FULLCAPTURE_mode != 0 && run.professional();
    givethumbzerokeys();
    if (fullcapture) {
        int r = vmdinsertvacantkeysAllSyetem();
        if (r != 0) platform::conprintf("Err %d in vmdinsertvacantkeysAllSyetem(). \n", r);
        r = posecnvAllSyetem();
        if (r != 0) platform::conprintf("Err %d in posecnvAllSyetem(). \n", r);
        return std::max({reportchains(), shoulderp(0), shoulderp(1)});
    }
    int r = correctarm(0);
    r = std::max(r, correcthand(0));
    r = std::max(r, correctarm(1));
    r = std::max(r, correcthand(1));
    r = std::max(r, correctleg(0));
    return std::max(r, correctleg(1));
}

}  // namespace posecorrection
