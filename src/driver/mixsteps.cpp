#include "driver/mixsteps.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "driver/reports.h"
#include "editing/trunkbound.h"
#include "foundation/keypoll.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "mathematics/quaternion.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"
#include "posecorrection/posestate.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace driver {

using foundation::opt;
using motion::channel;
using motion::trackref;
using motion::vmdbonekey;
namespace pk = config::pose;

namespace {

float ea() { return opt.ErrorAdmittance; }
float halfea() { return opt.ErrorAdmittance / 2.0f; }

const editing::mixfactors kUnit{};

// True when some key of the channel turns the bone.
bool turns(int ch) {
    const trackref t = chtrack(ch);
    for (std::int32_t i = 0; i < *t.count; ++i)
        if (!motion::samekeyrotation(mathematics::quatwpos(t.keys[i].rot), mathematics::quat{})) return true;
    return false;
}

// The keys of channel ch that the channel could not hold go out as they stand in memory: a twist bone
// folded into the channel (its keys as they came) goes into each of them at its frame, as into the
// channel's.
void foldintokeyspast(int ch, const std::vector<motion::vmdbonekey>& twist) {
    if (twist.empty()) return;
    const std::int32_t n = static_cast<std::int32_t>(twist.size());
    for (const std::int32_t i : motion::unheldkeysof(ch)) {
        motion::vmdbonekey& k = motion::mot.AllVmdBones[i];
        mathematics::quat t;
        motion::calqatframe(&t, 0, twist.data(), n, k.frame);
        mathematics::quatmulw(k.rot, mathematics::quatwpos(k.rot), t);
    }
}

// The moving flag of a folded bone goes to the bone that took its motion.
void movemoving(int to, int from) {
    channel(to).moving |= channel(from).moving;
    channel(from).moving = 0;
}

// Upper body 3 into 2, 2 into 1, when switched on and the child holds keys: the parent, made when empty,
// takes the child's turn, the child turning about its own rest point o (relative to the parent's), so the
// parent's keys lose o turned by their rotation. When the mix, or the keys the offset needs, is refused
// both tracks are given back as they came.
void upperbodyfold(std::uint8_t on, int child, int parent, const offset3& o, std::uint32_t bit) {
    if (on == 0 || !holdskeys(child)) return;
    foundation::progressline();
    channelsnapshot before;
    before.take({parent, child});
    makeifempty(parent);
    const trackref p = chtrack(parent);
    const trackref c = chtrack(child);
    addoffset(c, o);
    int r = mixinto(p, p, c, ea());
    if (r >= 0) r = subtractturnedoffset(p, o, ea());
    if (r < 0) {
        before.giveback();
        foldrefused(bit, r);
        return;
    }
    movemoving(parent, child);
    folded(bit);
}

// A parent folded into its child, the child taking the result: the child's keys carry the offset through
// the mix, which turns it about the parent's rest point, and lose it again. The child keeps its name.
// Negative when the mix was refused: the child still carries the offset, and the caller gives its tracks
// back.
int parentintochild(const trackref& parent, int child, const offset3& o, float admittance) {
    const std::array<char, 17> name = savedname(child);
    const trackref c = chtrack(child);
    addoffset(c, o);
    const int r = mixinto(c, parent, c, admittance);
    if (r < 0) return r;
    setname(c, name.data());
    addoffset(c, o, -1.0f);
    return r;
}

// The mother's motion into one IK bone, which turns about its rest point relative to the mother's.
int mothertoik(int ik, pk::key ikpoint) {
    foundation::progressline();
    const offset3 o = ikrestoffset(ikpoint);
    const trackref work = worktrack(1);
    copytrack(work, chtrack(motion::MotherCenter));
    return parentintochild(work, ik, o, halfea());
}

// Work track 1 into one side's shoulder or arm: copied into an empty track, else composed in front of its
// keys. Negative when the mix was refused.
int shoulderpinto(int ch) {
    const std::array<char, 17> name = savedname(ch);
    const trackref t = chtrack(ch);
    const trackref work = worktrack(1);
    if (!holdskeys(t)) {
        motion::copyrenamed(t, work, name.data());
    } else if (const int r = keepmixinto(t, {work, kUnit}, {t, kUnit}, halfea()); r < 0) {
        return r;
    }
    setname(t, name.data());
    return 0;
}

// What stays in a shoulder P or thumb 0 track once the share k of it moved on.
void keeprest(int ch, float k) {
    if (k == 1.0f) {
        emptychannel(ch);
        return;
    }
    const trackref t = chtrack(ch);
    motion::vmdscaleposition(t.keys, *t.count, 1.0f - k, 1.0f - k, 1.0f - k);
    motion::vmdscalerotangle(t.keys, *t.count, 1.0f - k);
}

// A thumb as it must play once folded: thumb 0 and thumb 1 under the wrist.
struct keptthumb {
    std::vector<vmdbonekey> t0, t1;
};

// The thumb of a side as it came to the fold. Where thumb 1 followed an inactive thumb 0 in the pose
// correction, its keys hold thumb 0's turn only within the admittance: the thumb is taken as it must play
// exactly, thumb 1 as corrected before it followed and thumb 0 turned by the correction thumb 1 carries
// (Qw, the wrist's): T0 x conj(T0) Qw T0 conj(Qw) x T1 = Qw T0 conj(Qw) x T1, whose first track plays as
// thumb 0's keys do, turned by Qw. The follow's fit and the fold's refit are then held within one
// admittance, not two.
keptthumb thumbasitmustplay(int side, int t0, int t1) {
    keptthumb k{keysof(channel(t0)), keysof(channel(t1))};
    if (!drv.file.unfollowed.thumbfollowed[side]) return k;
    k.t1 = drv.file.unfollowed.thumb1[side];
    const int b1 = side == 0 ? posecorrection::bLeftThumb1 : posecorrection::bRightThumb1;
    const mathematics::quat qw = posecorrection::pose.bonecorrtable[b1].parent;
    const mathematics::quat conjqw = mathematics::quatconj(qw);
    for (vmdbonekey& key : k.t0) {
        mathematics::quat r;
        mathematics::quatmulw(r, mathematics::quatwpos(key.rot), conjqw);
        mathematics::quatmulw(key.rot, qw, r);
    }
    return k;
}

// Thumb 0 x thumb 1 after the fold held within twice the admittance of the thumb as it must play, at every
// frame from the thumb's first key, by the bound the trunk's chains are held with (a chain of two bones,
// their turn only); thumb 1 takes the keys (thumb 0 is emptied or keeps what the share leaves of it).
editing::trunkboundresult holdthumb(const keptthumb& came, int t0, int t1, const char* name) {
    editing::chainlink links[2];
    links[0].out = motion::sizedref(channel(t0));
    links[0].ref = rangeof(came.t0);
    links[1].out = chtrack(t1);
    links[1].ref = rangeof(came.t1);
    editing::trunkboundsetup su;
    su.bound = 2.0f * ea();
    su.fittinglevel = opt.Fitting_level;
    su.measurebudget = drv.start.measurebudget;
    su.poll = foundation::takekey;
    su.name = name;
    return editing::holdtrunkbound(links, 2, 1, su);
}

void sayheld(int side, std::int32_t added) {
    if (added <= 0) return;
    static const bilingual thumbs[2] = {{u8"左親指", "Left thumb"}, {u8"右親指", "Right thumb"}};
    static const bitext lines[2] = {{{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
                                     {"  %s: %d key added to hold the thumb within the admittance. \n"}},
                                    {{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
                                     {"  %s: %d keys added to hold the thumb within the admittance. \n"}}};
    sayf(lines[added == 1 ? 0 : 1], thumbs[side].text(), static_cast<int>(added));
}

}  // namespace

step neckintohead() {
    using namespace motion;
    if (opt.MixNeckToHead == 0 || !holdskeys(NeckBone)) return step::next;
    foundation::progressline();
    channelsnapshot before;
    before.take({HeadBone, NeckBone});
    makeifempty(HeadBone);
    const offset3 o = restoffset(pk::HED, pk::NEK, opt.HeadNeckDH, false, &opt.HeadNeckDHGiven);
    if (const int r = parentintochild(chtrack(NeckBone), HeadBone, o, ea()); r < 0) {
        before.giveback();
        foldrefused(0x100, r);
        return step::next;
    }
    movemoving(HeadBone, NeckBone);
    folded(0x100);
    return step::next;
}

step upperbody3mix() {
    using namespace motion;
    // Upper body 3 turns about its own rest point when the model poses give it.
    upperbodyfold(opt.MixUpperBody3ToUpperBody, UpperBody3, UpperBody2,
                  restoffset(pk::UB3, pk::UB2, 0.0f, false, nullptr), 0x400);
    return step::next;
}

step upperbody2mix() {
    using namespace motion;
    upperbodyfold(opt.MixUpperBody2ToUpperBody, UpperBody2, UpperBody,
                  restoffset(pk::UB2, pk::UB1, opt.UpperBodyDH, false, &opt.UpperBodyDHGiven), 0x200);
    return step::next;
}

step forcethumb0() {
    if (opt.PoseCorrection == 0 || opt.ForceThumbZeroCnv == 0) return step::next;
    const struct {
        int ch;
        const char* line;
    } sides[2] = {{motion::LeftThumb0, "Force-LeftThumb0-added. \n"},
                  {motion::RightThumb0, "Force-RightThumb0-added. \n"}};
    for (const auto& s : sides) {
        if (channel(s.ch).moving != 0) continue;
        const trackref t = chtrack(s.ch);
        motion::vmdinitbone(t.keys, t.count, t.flags, keyname(s.ch));
        t.flags[0] = 0xFF;
        channel(s.ch).moving = 0xFF;
        platform::conputs(s.line);
    }
    return step::next;
}

step armtwistpremix() {
    if (opt.PoseCorrection == 0) return step::next;
    using namespace motion;
    using editing::kArmElbow;
    using editing::kArmUpper;
    const struct {
        std::uint8_t on;
        int arm, twist;
        std::uint8_t bit;
        std::uint32_t fold;
        int side, slot;  // where the two are kept: the side, and the arm bone's place in editing::armbone
    } parts[4] = {{opt.PoseCorrectionLeftUpperArm, LeftArm, LeftArmTwist, 1, 0x800, 0, kArmUpper},
                  {opt.PoseCorrectionLeftLowerArm, LeftElbow, LeftHandTwist, 4, 0x2000, 0, kArmElbow},
                  {opt.PoseCorrectionRightUpperArm, RightArm, RightArmTwist, 2, 0x1000, 1, kArmUpper},
                  {opt.PoseCorrectionRightLowerArm, RightElbow, RightHandTwist, 8, 0x4000, 1, kArmElbow}};
    for (const auto& p : parts) {
        if (p.on == 0 || (drv.file.twistkeybits & p.bit) == 0) continue;
        foundation::progressline();
        const trackref arm = chtrack(p.arm);
        const trackref twist = chtrack(p.twist);
        // The two as they came: the arm bound holds the converted arm to their composition, corrected,
        // not to the fold's refitted curves.
        keptarm& kept = drv.scratch.premixed[p.side];
        kept.bone[p.slot].assign(arm.keys.get(), arm.keys.get() + std::max(*arm.count, 0));
        kept.bone[p.slot + 1].assign(twist.keys.get(), twist.keys.get() + std::max(*twist.count, 0));
        // A refused mix gives both tracks back: the bit stays, so the arm remix takes the twist keys. So
        // does a twist bone with keys its channel could not hold: they would go out as they came, after
        // the channel's keys went into the arm.
        if (motion::mot.unheldkeys[p.twist] > 0) {
            foldrefused(p.fold, kArmPastLimit);
        } else if (const int r = mixinto(arm, arm, twist, ea()); r < 0) {
            foldrefused(p.fold, r);
        } else {
            foldintokeyspast(p.arm, kept.bone[p.slot + 1]);
            drv.file.twistkeybits = static_cast<std::uint8_t>(drv.file.twistkeybits & ~p.bit);
            drv.file.premixedbits |= p.bit;
        }
    }
    return step::next;
}

step mothermix() {
    using namespace motion;
    if (opt.MixMotherToCenter == 0.0f || !holdskeys(MotherCenter)) return step::next;
    const std::array<char, 17> mothername = savedname(MotherCenter);
    // Per leg one track takes the mother's motion: its leg-IK parent when that is keyed, else the leg IK,
    // made when empty so that the legs follow the mother.
    const struct {
        int parent, ik;
        pk::key parentpoint, ikpoint;
    } legs[2] = {{LeftLegIKp, LeftLegIK, pk::LLKP, pk::LLK}, {RightLegIKp, RightLegIK, pk::RLKP, pk::RLK}};
    // A turning mother turns the IK bones about its own origin, so it goes into them only where the model
    // poses tell where each stands from it; else the feet would turn about another point.
    if (turns(MotherCenter)) {
        const auto known = [](pk::key point) {
            bool k = false;
            ikrestoffset(point, &k);
            return k;
        };
        bool all = (!holdskeys(LeftArmIK) || known(pk::LAK)) && (!holdskeys(RightArmIK) || known(pk::RAK));
        for (const auto& l : legs) all = all && known(holdskeys(l.parent) ? l.parentpoint : l.ikpoint);
        if (!all) {
            foldrefused(0x1, kRestUnknown);
            return step::next;
        }
    }
    // The mother goes into every IK bone and the center, or into none: the first refused mix gives every
    // track back as it came.
    channelsnapshot before;
    before.take({LeftArmIK, RightArmIK, LeftLegIKp, LeftLegIK, RightLegIKp, RightLegIK, CenterBone, MotherCenter});
    int r = 0;
    if (holdskeys(LeftArmIK)) r = mothertoik(LeftArmIK, pk::LAK);
    if (r >= 0 && holdskeys(RightArmIK)) r = mothertoik(RightArmIK, pk::RAK);
    for (const auto& l : legs) {
        if (r < 0) break;
        if (holdskeys(l.parent)) {
            r = mothertoik(l.parent, l.parentpoint);
            continue;
        }
        makeifempty(l.ik);
        r = mothertoik(l.ik, l.ikpoint);
    }
    if (r >= 0) {
        const offset3 o = restoffset(pk::CTR, pk::MTH, opt.CenterHeight, true, &opt.CenterHeightGiven);
        const std::array<char, 17> centername = savedname(CenterBone);
        foundation::progressline();
        const trackref center = chtrack(CenterBone);
        if (!holdskeys(center)) motion::vmdinitbone(center.keys, center.count, center.flags, centername.data());
        r = parentintochild(chtrack(MotherCenter), CenterBone, o, halfea());
    }
    if (r < 0) {
        before.giveback();
        foldrefused(0x1, r);
        return step::next;
    }
    emptytrack(chtrack(MotherCenter), mothername.data());
    folded(0x1);
    return step::next;
}

step legikparentmix() {
    using namespace motion;
    if (opt.MixLegIKParentToLegIK == 0.0f) return step::next;
    const struct {
        int parent, ik;
        pk::key parentpoint, ikpoint;
    } legs[2] = {{LeftLegIKp, LeftLegIK, pk::LLKP, pk::LLK}, {RightLegIKp, RightLegIK, pk::RLKP, pk::RLK}};
    for (const auto& l : legs) {
        const std::array<char, 17> parentname = savedname(l.parent);
        if (!holdskeys(l.parent)) continue;
        channelsnapshot before;
        before.take({l.parent, l.ik});
        makeifempty(l.ik);
        foundation::progressline();
        const offset3 o = restoffset(l.ikpoint, l.parentpoint, opt.HeelHeight, true, &opt.HeelHeightGiven);
        if (const int r = parentintochild(chtrack(l.parent), l.ik, o, halfea()); r < 0) {
            before.giveback();
            foldrefused(0x10, r);
            continue;
        }
        emptytrack(chtrack(l.parent), parentname.data());
        folded(0x10);
    }
    return step::next;
}

step shoulderpmix() {
    using namespace motion;
    const float k = opt.MixShoulderP;
    if (k == 0.0f) return step::next;
    const struct {
        int p, shoulder, arm;
    } sides[2] = {{LeftShoulderP, LeftShoulder, LeftArm}, {RightShoulderP, RightShoulder, RightArm}};
    for (const auto& s : sides) {
        if (!holdskeys(s.p)) continue;
        foundation::progressline();
        // The shoulder takes the share k of the shoulder P's turn, the arm its inverse (the shoulder
        // cancel); both or neither.
        channelsnapshot before;
        before.take({s.shoulder, s.arm});
        const trackref work = worktrack(1);
        copytrack(work, chtrack(s.p));
        motion::vmdscalerotangle(work.keys, *work.count, k);
        motion::vmdscaleposition(work.keys, *work.count, k, k, k);
        int r = shoulderpinto(s.shoulder);
        if (r >= 0) {
            copytrack(work, chtrack(s.p));
            motion::vmdscalerotangle(work.keys, *work.count, k);
            motion::vmdnegaterotationaxis(work.keys, *work.count);
            motion::vmdscaleposition(work.keys, *work.count, -k, -k, -k);
            r = shoulderpinto(s.arm);
        }
        if (r < 0) {
            before.giveback();
            foldrefused(0x20, r);
            continue;
        }
        keeprest(s.p, k);
        folded(0x20);
    }
    return step::next;
}

step thumb0mix() {
    using namespace motion;
    const float k = opt.MixThumbZero;
    if (k == 0.0f) return step::next;
    const struct { int t0, t1; } sides[2] = {{LeftThumb0, LeftThumb1}, {RightThumb0, RightThumb1}};
    for (int side = 0; side < 2; ++side) {
        const auto& s = sides[side];
        if (!holdskeys(s.t0)) continue;
        foundation::progressline();
        const std::array<char, 17> name = savedname(s.t1);
        const keptthumb came = thumbasitmustplay(side, s.t0, s.t1);
        channelsnapshot before;
        before.take({s.t0, s.t1});
        const trackref t1 = chtrack(s.t1);
        if (!holdskeys(t1)) {
            const trackref work = worktrack(1);
            copytrack(work, chtrack(s.t0));
            motion::vmdscaleposition(work.keys, *work.count, k, k, k);
            motion::vmdscalerotangle(work.keys, *work.count, k);
            motion::copyrenamed(t1, work, name.data());
        } else if (const int r =
                       keepmixinto(t1, {chtrack(s.t0), editing::mixfactors{k, k, k, k}}, {t1, kUnit}, halfea());
                   r < 0) {
            foldrefused(0x8, r);  // the mixing gave both thumbs back as they came
            continue;
        }
        setname(t1, name.data());
        keeprest(s.t0, k);
        // The fold refits thumb 1 within the admittance, and the pose correction may have fitted it to
        // thumb 0's turns within it already: the thumb is held to what it must play. One that cannot be
        // held goes out as it came to the fold.
        const editing::trunkboundresult held = holdthumb(came, s.t0, s.t1, name.data());
        if (!held.held) {
            before.giveback();
            foldrefused(0x8, held.full ? editing::kMixKeyLimit : held.budget ? kArmBudget : kArmUnheld);
            continue;
        }
        sayheld(side, held.added);
        folded(0x8);
    }
    return step::next;
}

}  // namespace driver
