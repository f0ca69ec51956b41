#include "driver/twiststeps.h"

#include "config/twistaxes.h"
#include "driver/armsteps.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "driver/plansteps.h"
#include "driver/posesteps.h"
#include "driver/reports.h"
#include "editing/armbound.h"
#include "editing/autoinsert.h"
#include "editing/mix.h"
#include "editing/sepspan.h"
#include "editing/twistsep.h"
#include "foundation/keypoll.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "mathematics/armtwist.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"
#include "posecorrection/posecorrect.h"
#include "posecorrection/posestate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace driver {

using foundation::opt;
using foundation::run;
using mathematics::quat;
using motion::channel;
using motion::trackref;
using motion::vmdbonetrack;
using platform::conprintf;
using platform::conputs;

namespace {

constexpr std::int32_t kArmKeyLimit = editing::kMixKeyLimit;  // a bone would pass 32767 keys

void armfailed(int side, std::int32_t why) {
    if (drv.file.armfailure[side] == 0) drv.file.armfailure[side] = why;
}

bool anypart() { return (opt.Conv_mode & 15) != 0; }
bool detailed() { return opt.Info_displayLevel >= 1; }
float ea() { return opt.ErrorAdmittance; }

// ---- Upper arms and forearms: the exact twist about the part's axis ----

void insertkeys(const armpart& p, int side) {
    if (opt.Keyframe_autoinsert == 0 || (opt.Conv_mode & p.bit) == 0) return;
    foundation::progressline();
    editing::insertsetup su = insertsettings();
    su.axis = config::twist.*p.axis;
    editing::insertresult found;
    const int n = editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe00, chtrack(p.bone), su, &found);
    keepmaxima(found);
    if (detailed()) conprintf(foundation::sjlit(p.added), n);
    if (found.full) armfailed(side, kArmKeyLimit);
}

void separate(const armpart& p) {
    if (!anypart() || drv.plan.*p.sep == 0) return;
    if (opt.*p.mode >= 3) opt.*p.ratio = 1.0f;
    foundation::progressline();
    const cutname name(channel(p.twist));
    editing::tunesetup su = tunesettings();
    su.axis = config::twist.*p.axis;
    su.name = name.text;
    su.ratio = opt.*p.ratio;
    editing::vmdaxistune(editing::axistune::vmdaxistune00, chtrack(p.bone), chtrack(p.twist), su);
}

// ---- The elbow branch ----

// The last entry of the side's table that the elbow operations read; later frames read it too.
std::int32_t lastentry(const armside& s) {
    const std::int32_t last = drv.scratch.*s.lastframe;
    return last < 0 ? 0 : (last >= motion::kQatTableSize ? motion::kQatTableSize - 1 : last);
}

// The upper arm's rotation at every frame from 0 to its last key (at most 131071), the entries the elbow
// operations read (a later frame reads the last); an arm without keys has the identity at frame 0. The
// table holds those entries only, made afresh for each file's arms.
void filltable(const armside& s) {
    motion::rawarray<quat>& table = drv.scratch.*s.table;
    const trackref a = chtrack(s.upper.bone);
    drv.scratch.*s.lastframe = motion::vmdlastframe(a.keys, *a.count);
    const std::int32_t entries = lastentry(s) + 1;
    table.reset();
    table = motion::makerawarray<quat>(static_cast<std::size_t>(entries));
    motion::calqattable(table.get(), a.keys, *a.count, entries);
}

// The elbow branch's part of a setup: the upper arm's axis, the forearm's as the second (the sleeve mode
// reads it), the hinge angle, the upper arm's table and what the hand-over left.
void elbowsetup(editing::twistsetup& su, const armside& s, const editing::sepreference* handed) {
    su.axis = config::twist.*s.upper.axis;
    su.axis2 = config::twist.*s.fore.axis;
    su.offset = opt.ElbowHingeAngle;
    su.table = (drv.scratch.*s.table).get();
    su.lastindex = lastentry(s);
    su.handed = handed;
}

// The elbow's key insertion about the upper arm's axis: in the sleeve mode with the forearm's axis as the
// second; the unlimited arm without the table.
int elbowinsert(const armside& s, const editing::sepreference* handed, editing::insertresult& found) {
    using editing::autoinsert;
    editing::insertsetup su = insertsettings();
    elbowsetup(su, s, handed);
    const autoinsert entry =
        opt.Sleeve_mode != 0  ? (s.left ? autoinsert::vmdautoinskeyframeEFL : autoinsert::vmdautoinskeyframeEFR)
        : opt.*s.unlimit != 0 ? (s.left ? autoinsert::vmdautoinskeyframeECNL : autoinsert::vmdautoinskeyframeECNR)
                              : (s.left ? autoinsert::vmdautoinskeyframeECL : autoinsert::vmdautoinskeyframeECR);
    return editing::vmdautoinskeyframe(entry, chtrack(s.fore.bone), su, &found);
}

// The elbow's separation into the arm twist, with the entry the key insertion took.
void elbowseparate(const armside& s, const editing::sepreference* handed) {
    using editing::axistune;
    const cutname name(channel(s.upper.twist));
    editing::tunesetup su = tunesettings();
    elbowsetup(su, s, handed);
    su.name = name.text;
    const axistune entry = opt.Sleeve_mode != 0  ? (s.left ? axistune::vmdaxistuneEFL : axistune::vmdaxistuneEFR)
                           : opt.*s.unlimit != 0 ? (s.left ? axistune::vmdaxistuneECNL : axistune::vmdaxistuneECNR)
                                                 : (s.left ? axistune::vmdaxistuneECL : axistune::vmdaxistuneECR);
    editing::vmdaxistune(entry, chtrack(s.fore.bone), chtrack(s.upper.twist), su);
}

// The arm twist handed to the elbow and separated from there with the elbow-aware split. A side whose
// hand-over the mixing refused keeps its arm twist where the plain separation put it.
void elbowbranch() {
    bool handed[2] = {};
    // The elbow and the arm twist as they are handed over: the mix's refitted curves may stray from their
    // composition by the admittance themselves, so the branch's spans are measured against the two.
    std::vector<motion::vmdbonekey> came[2][2];
    editing::sepreference reference[2];
    // The spans the key insertion refits and measures against them, which the separation meets again.
    editing::sepmemo memo[2];
    for (int i = 0; i < 2; ++i) {
        const armside& s = kArmSides[i];
        if (!armtoelbow(i)) continue;
        foundation::progressline();
        const trackref elbow = chtrack(s.fore.bone);
        const trackref twist = chtrack(s.upper.twist);
        std::vector<motion::vmdbonekey>& e = came[i][0];
        std::vector<motion::vmdbonekey>& a = came[i][1];
        e.assign(elbow.keys.get(), elbow.keys.get() + std::max(*elbow.count, 0));
        a.assign(twist.keys.get(), twist.keys.get() + std::max(*twist.count, 0));
        reference[i] = editing::sepreference{
            e.data(), static_cast<std::int32_t>(e.size()), a.data(), static_cast<std::int32_t>(a.size()), 0, 0,
            &memo[i]};
        // A refused hand-over leaves the side with its plain separation, and says so.
        const int r = mixarm(elbow, elbow, twist, true);
        handed[i] = r >= 0;
        if (r < 0) armfailed(i, r);
        drv.file.elbowhanded[i] = handed[i] ? 0xFF : 0;
    }
    for (int i = 0; i < 2; ++i) {
        const armside& s = kArmSides[i];
        if (!handed[i] || opt.Keyframe_autoinsert == 0) continue;
        foundation::progressline();
        run.unsureoff = 0xFF;
        editing::insertresult found;
        const int n = elbowinsert(s, &reference[i], found);
        keepmaxima(found);
        if (detailed()) conprintf(jp() ? foundation::sjlit(s.fore.added) : s.elbowaddeden, n);
        run.unsureoff = 0;
        if (found.full) armfailed(i, kArmKeyLimit);
    }
    for (int i = 0; i < 2; ++i) {
        if (!handed[i]) continue;
        foundation::progressline();
        elbowseparate(kArmSides[i], &reference[i]);
    }
}

// ---- The plain conversion again: the 360-degree retry, and an arm the bound cannot hold ----

// A set of sides: bit 0 the left, bit 1 the right.
constexpr std::uint8_t kBothSides = 3;
bool hasside(std::uint8_t sides, int side) { return ((sides >> side) & 1) != 0; }

// Both forearms of the sides, unless remixed: the key insertions before the separations.
void forearms(std::uint8_t sides) {
    for (int i = 0; i < 2; ++i)
        if (hasside(sides, i) && opt.*kArmSides[i].remixhand == 0) insertkeys(kArmSides[i].fore, i);
    for (int i = 0; i < 2; ++i)
        if (hasside(sides, i) && opt.*kArmSides[i].remixhand == 0) separate(kArmSides[i].fore);
}

// One side's arm channels, twist bits and hand-overs back as they were before the arm remix (the backups).
void restoreside(int side) {
    const armside& s = kArmSides[side];
    const std::array<int, editing::kArmBones> channels = armchannels(s);
    for (int b = 0; b < editing::kArmBones; ++b)
        copytrack(chtrack(channels[b]), motion::sizedref(drv.scratch.armbackups[side][b]));
    const std::uint8_t bits = sidebits(s);
    drv.file.twistkeybits =
        static_cast<std::uint8_t>((drv.file.twistkeybits & ~bits) | (drv.scratch.backuptwistkeybits & bits));
    drv.plan.twistmixbits =
        static_cast<std::uint8_t>((drv.plan.twistmixbits & ~bits) | (drv.scratch.backuptwistmixbits & bits));
    drv.file.elbowhanded[side] = drv.file.wristhanded[side] = 0;
}

std::uint8_t remixbits() {
    return static_cast<std::uint8_t>((opt.RemixLeftArm != 0 ? 1 : 0) | (opt.RemixLeftHand != 0 ? 4 : 0) |
                                     (opt.RemixRightArm != 0 ? 2 : 0) | (opt.RemixRightHand != 0 ? 8 : 0));
}

// The sides converted once more from the backups the plain way: the twist bones folded back, then the
// upper arms' and the forearms' exact split, without the elbow branch.
void reconvertplain(std::uint8_t sides) {
    std::uint8_t bits = 0;
    for (int i = 0; i < 2; ++i) {
        if (!hasside(sides, i)) continue;
        restoreside(i);
        bits |= sidebits(kArmSides[i]);
    }
    mixtwistback((drv.plan.twistmixbits | remixbits()) & drv.file.twistkeybits & bits & ~refusedtwistparts());
    if (!anypart()) return;
    for (int i = 0; i < 2; ++i) {
        if (!hasside(sides, i) || opt.*kArmSides[i].remixarm != 0) continue;
        insertkeys(kArmSides[i].upper, i);
        separate(kArmSides[i].upper);
    }
    forearms(sides);
}

}  // namespace

step separatetwist() {
    if (anypart()) {
        conputs(" \n");
        conputs(jp() ? SJ("捩り分離処理を行っています ... \n") : "Processing twist motion ... \n");
    }

    // Upper arms: key insertion and the exact split about the arm's axis.
    for (int i = 0; i < 2; ++i) insertkeys(kArmSides[i].upper, i);
    for (const armside& s : kArmSides) separate(s.upper);

    // With the arm-to-elbow correction the upper arm's twist goes on to the elbow, which reads the upper
    // arm's rotation per frame.
    for (const armside& s : kArmSides) filltable(s);
    elbowbranch();

    forearms(kBothSides);

    // A remixed upper arm takes its separated twist back, unless the remix before the separation was
    // refused for it (its twist bone kept its own keys; the same mix would be refused again).
    for (const armside& s : kArmSides) {
        if (opt.*s.remixarm == 0 || opt.*s.upper.mode == 0 || !holdskeys(s.upper.twist)) continue;
        if ((refusedtwistparts() & s.upper.bit) != 0) continue;
        foundation::progressline();
        const trackref arm = chtrack(s.upper.bone);
        if (const int r = mixarm(arm, arm, chtrack(s.upper.twist)); r < 0) foldrefused(s.upper.fold, r);
    }

    // A twist jump of more than half a turn met on the way: once more from the backups, keeping the twist
    // the estimate could not follow in the separated bones' plain split.
    if (run.unsureframes.count >= 1 && opt.EnableRetry360 != 0) {
        drv.file.retried360 = 0xFF;
        ++drv.totals.nretried360;
        reconvertplain(kBothSides);
        conputs(" (360-degree retrying done.) \n");
    }
    return step::next;
}

namespace {

// ---- The bound every converted arm is held to ----

// The free bones of the three joints as the lines below name them: the upper arm (which names the whole
// arm too), the elbow and the wrist; the twist bones never take the bound's keys.
const bilingual kBoundWords[2][editing::kArmBones] = {
    {{u8"左腕", "Left arm"}, {}, {u8"左ひじ", "Left elbow"}, {}, {u8"左手首", "Left wrist"}},
    {{u8"右腕", "Right arm"}, {}, {u8"右ひじ", "Right elbow"}, {}, {u8"右手首", "Right wrist"}}};

// Holds one side to its arm as kept right after the pose correction (armreference) and says which bones
// got keys.
editing::armboundresult holdside(int side) {
    const armside& s = kArmSides[side];
    const keptarm& kept = drv.scratch.armreference[side];
    editing::armboundsetup su;
    su.bound = 2.0f * ea();
    su.fittinglevel = opt.Fitting_level;
    su.measurebudget = drv.start.measurebudget;
    su.poll = foundation::takekey;
    su.upperdirection = drv.file.elbowhanded[side] != 0;
    su.upperaxis = config::twist.*s.upper.axis;
    su.foredirection = drv.file.wristhanded[side] != 0;
    su.foreaxis = config::twist.*s.fore.axis;
    editing::armtracks out;
    editing::armkeys ref;
    ref.shoulderp = rangeof(kept.shoulderp);
    ref.shoulder = rangeof(kept.shoulder);
    ref.turn = kept.turn;
    const auto now = [](int ch) {
        const motion::vmdbonetrack& t = motion::channel(ch);
        return motion::keyrange{t.block.get(), t.block ? t.maxblock : 0};
    };
    out.shoulderp = now(s.shoulderp);
    out.shoulder = now(s.shoulder);
    const std::array<int, editing::kArmBones> channels = armchannels(s);
    for (int b = 0; b < editing::kArmBones; ++b) {
        out.bone[b] = chtrack(channels[b]);
        ref.bone[b] = rangeof(kept.bone[b]);
        su.names[b] = keyname(channels[b]);
    }
    return editing::holdarmbound(out, ref, su);
}

void sayadded(int side, const editing::armboundresult& r) {
    static const bitext added[2] = {{{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
                                     {"  %s: %d key added to hold the arm within the admittance. \n"}},
                                    {{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
                                     {"  %s: %d keys added to hold the arm within the admittance. \n"}}};
    for (int b = 0; b < editing::kArmBones; ++b)
        if (r.added[b] > 0)
            sayf(added[r.added[b] == 1 ? 0 : 1], kBoundWords[side][b].text(), static_cast<int>(r.added[b]));
}

// Some bone of the side's arm holds keys its channel could not hold.
bool keyspastlimit(int side) {
    for (const int ch : armchannels(kArmSides[side]))
        if (motion::mot.unheldkeys[ch] > 0) return true;
    return false;
}

// The side's arm channels hold what the backups hold: the steps left the arm as it came to them.
bool asbackedup(int side) {
    const std::array<int, editing::kArmBones> channels = armchannels(kArmSides[side]);
    for (int b = 0; b < editing::kArmBones; ++b) {
        const vmdbonetrack& now = channel(channels[b]);
        const vmdbonetrack& kept = drv.scratch.armbackups[side][b];
        if (now.maxblock != kept.maxblock) return false;
        for (std::int32_t i = 0; i < now.maxblock; ++i) {
            const motion::vmdbonekey &x = now.block[i], &y = kept.block[i];
            if (x.frame != y.frame || std::memcmp(&x.rot, &y.rot, sizeof x.rot) != 0 ||
                std::memcmp(x.pos, y.pos, sizeof x.pos) != 0 || std::memcmp(x.bz, y.bz, sizeof x.bz) != 0)
                return false;
        }
    }
    return true;
}

std::int32_t boundfailure(const editing::armboundresult& r) {
    return r.full ? kArmKeyLimit : r.budget ? kArmBudget : kArmUnheld;
}

// Keys into a track of their own.
void fill(vmdbonetrack& t, const std::vector<motion::vmdbonekey>& keys) {
    const std::int32_t n = static_cast<std::int32_t>(keys.size());
    t.reserve(std::max<std::int32_t>(n, 1));
    std::copy(keys.begin(), keys.end(), t.block.get());
    t.maxblock = n;
}

// A part whose twist bone the premix folded into its bone (slot: the upper arm or the elbow in
// editing::armbone): in the reference the two as the user gave them, turned as the correction turned
// the folded bone, so that their composition is the corrected arm and not the fold's refit of it. The
// fold's keys began at the first key of either: a bone whose first key comes later (or that has none)
// takes the value it plays there, at that frame, so that the arm is held from the same frame. The upper
// arm is kept as corrected before it follows its shoulder P, as the channel's is. Where the correction
// cannot be done so again, the folded bone stays the reference.
void keepgivenpart(int side, int slot, int posebone) {
    const keptarm& given = drv.scratch.premixed[side];
    std::vector<motion::vmdbonekey> bone = given.bone[slot];
    const std::vector<motion::vmdbonekey>& twist = given.bone[slot + 1];
    if (!twist.empty() && (bone.empty() || twist.front().frame < bone.front().frame)) {
        motion::vmdbonekey k{};
        k.rot = quat{0.0f, 0.0f, 0.0f, 1.0f};
        if (!bone.empty()) k = bone.front();
        k.frame = twist.front().frame;
        motion::bzsetlinear(k.bz);
        bone.insert(bone.begin(), k);
    }
    vmdbonetrack b, t;
    fill(b, bone);
    fill(t, twist);
    if (!posecorrection::correctfolded(posebone, b, t)) return;
    keptarm& kept = drv.scratch.armreference[side];
    kept.bone[slot] = keysof(b);
    kept.bone[slot + 1] = keysof(t);
}

}  // namespace

step keeparmreference() {
    for (int side = 0; side < 2; ++side) {
        const armside& s = kArmSides[side];
        keptarm& kept = drv.scratch.armreference[side];
        kept.shoulderp = keysof(channel(s.shoulderp));
        kept.shoulder = keysof(channel(s.shoulder));
        const std::array<int, editing::kArmBones> channels = armchannels(s);
        for (int b = 0; b < editing::kArmBones; ++b) kept.bone[b] = keysof(channel(channels[b]));
        // An upper arm that followed its shoulder P holds the turn the shoulder P gives it within the
        // admittance: the reference takes it exactly, from the arm as corrected before it followed, so
        // that the steps after it are held to the arm the user gave and not to that fit of it.
        kept.turn = quat{0.0f, 0.0f, 0.0f, 1.0f};
        if (drv.file.unfollowed.followed[side]) {
            kept.bone[editing::kArmUpper] = drv.file.unfollowed.keys[side];
            kept.turn =
                posecorrection::pose.bonecorrtable[side == 0 ? posecorrection::bLeftArm : posecorrection::bRightArm]
                    .parent;
        }
        if ((drv.file.premixedbits & s.upper.bit) != 0)
            keepgivenpart(side, editing::kArmUpper, side == 0 ? posecorrection::bLeftArm : posecorrection::bRightArm);
        if ((drv.file.premixedbits & s.fore.bit) != 0)
            keepgivenpart(side, editing::kArmElbow,
                          side == 0 ? posecorrection::bLeftElbow : posecorrection::bRightElbow);
    }
    return step::next;
}

step holdarmbounds() {
    for (int side = 0; side < 2; ++side) {
        // Keys a full channel could not hold go out as they came: where the steps changed the arm, they
        // would play against its converted keys, so the arm is written as it came.
        const bool pastlimit = keyspastlimit(side);
        editing::armboundresult r;
        if (!pastlimit || asbackedup(side)) r = holdside(side);
        std::int32_t why = drv.file.armfailure[side];
        int form = 1;  // the form it has holds the bound
        if (pastlimit && !asbackedup(side)) {
            why = kArmPastLimit;
            restoreside(side);
            form = 0;
        } else if (!r.held) {
            // A step could not do its work, or the arm cannot be held: the best form that holds the bound,
            // the plain separation, else the arm as it came.
            if (why == 0) why = boundfailure(r);
            reconvertplain(static_cast<std::uint8_t>(1 << side));
            r = holdside(side);
            form = 2;
            if (!r.held) {
                restoreside(side);
                form = 0;
            }
        }
        // The keys the bound added, for the form written.
        if (form != 0) sayadded(side, r);
        if (why == 0) continue;
        drv.file.armresult = 3;
        static const bitext notasked = {{u8"  %s: 指定どおりに変換できませんでした (%s). %s \n"},
                                        {"  %s: not converted as asked (%s); %s \n"}};
        static const bilingual written[3] = {
            {u8"変換前のまま書き出します.", "written as it came."},
            {u8"許容誤差内の形で書き出します.", "written as converted, within the admittance."},
            {u8"通常の捩り分離で書き出します.", "written with the plain twist separation."}};
        sayf(notasked, kBoundWords[side][editing::kArmUpper].text(), refusalreason(why).text(), written[form].text());
    }
    return step::next;
}

namespace {

// The 22 channels whose keys are all given their channel's name, whatever they carry.
const int kRenamed[] = {
    motion::LeftArm,      motion::LeftArmTwist,  motion::LeftElbow,  motion::LeftHandTwist,  motion::LeftWrist,
    motion::RightArm,     motion::RightArmTwist, motion::RightElbow, motion::RightHandTwist, motion::RightWrist,
    motion::LeftUpperLeg, motion::LeftLowerLeg,  motion::LeftFoot,   motion::RightUpperLeg,  motion::RightLowerLeg,
    motion::RightFoot,    motion::LeftArmIK,     motion::RightArmIK, motion::LeftLegIK,      motion::RightLegIK,
    motion::LeftLegIKp,   motion::RightLegIKp,
};

bool renamedwhole(int ch) { return std::find(std::begin(kRenamed), std::end(kRenamed), ch) != std::end(kRenamed); }

// Gives the track's keys its name (all of them, or with whole false only when a key carries another);
// returns the keys the renaming left out.
std::int32_t namekeys(vmdbonetrack& t, bool whole = true) {
    if (t.maxblock <= 0) return 0;
    const cutname name(t);
    const auto named = [&name](const motion::vmdbonekey& k) {
        return std::strncmp(k.name, name.text, sizeof k.name) == 0;
    };
    if (!whole && std::all_of(t.block.get(), t.block.get() + t.maxblock, named)) return 0;
    const trackref r = motion::sizedref(t);
    return motion::vmdgivebonename(r.keys, r.count, r.flags, name.text);
}

}  // namespace

step renamekeys() {
    std::int64_t renamed = 0, dropped = 0;
    if (opt.RenameUpperBody2 != 0) {
        vmdbonetrack& ub2 = channel(motion::UpperBody2);
        const char* name = opt.RenameUpperBody2 == 1   ? motion::fixedname(motion::UpperBody2, 0)
                           : opt.RenameUpperBody2 == 2 ? motion::fixedname(motion::UpperBody2, 1)
                                                       : nullptr;
        if (name != nullptr) {
            std::memset(ub2.name, 0, sizeof ub2.name);
            std::memcpy(ub2.name, name, strnlen(name, sizeof ub2.name - 1));
        }
        dropped += namekeys(ub2);
    }
    // Every other bone is written under one name, the one the distribution gave its channel: the keys the
    // file gave it under another of its names take it (upper body 2 keeps both spellings unless asked
    // above; upper body 3 keeps no name). A bone a fold emptied writes none of them.
    for (int ch = 0; ch < motion::kChannelCount; ++ch) {
        if (ch == motion::UpperBody2 || ch == motion::UpperBody3) continue;
        vmdbonetrack& t = channel(ch);
        if (t.maxblock <= 0) continue;
        renamed += t.othernamed;
        dropped += namekeys(t, renamedwhole(ch));
    }
    sayrenamed(std::max(renamed, dropped), dropped);  // a key left out was renamed too

    conputs("\n");
    if (anypart()) {
        conprintf(" (max TA%6.1f detected) \n", static_cast<double>(run.maxTA));
        conprintf(" (max SR %5.2f detected) \n", static_cast<double>(run.maxSR));
        conprintf(" (max SA%6.1f detected) \n", static_cast<double>(run.maxSA));
        conputs("\n");
    }

    if (detailed()) {
        conprintf("  => between start(%ld) and end(%ld) frame time, \n", static_cast<long>(opt.conv_from_Frame),
                  static_cast<long>(opt.conv_to_Frame));
        auto count = [](const char* fmt, std::uint8_t sep, int ch) {
            if (sep != 0) conprintf(fmt, static_cast<long>(channel(ch).reccnt));
        };
        count("     Left  arm   count = %ld \n", drv.plan.sepLeftArm, motion::LeftArm);
        count("     Left  elbow count = %ld \n", drv.plan.sepLeftHand, motion::LeftElbow);
        count("     Right arm   count = %ld \n", drv.plan.sepRightArm, motion::RightArm);
        count("     Right elbow count = %ld \n", drv.plan.sepRightHand, motion::RightElbow);
        conputs("\n");
        count("     Left  arm  twist count = %ld \n", drv.plan.sepLeftArm, motion::LeftArmTwist);
        count("     Left  hand twist count = %ld \n", drv.plan.sepLeftHand, motion::LeftHandTwist);
        count("     Right arm  twist count = %ld \n", drv.plan.sepRightArm, motion::RightArmTwist);
        count("     Right hand twist count = %ld \n", drv.plan.sepRightHand, motion::RightHandTwist);
        conputs("\n");
    }
    return step::next;
}

}  // namespace driver
