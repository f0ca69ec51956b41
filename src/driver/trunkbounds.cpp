#include "driver/trunkbounds.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "driver/plansteps.h"
#include "driver/reports.h"
#include "driver/trunksteps.h"
#include "editing/trunkbound.h"
#include "foundation/keypoll.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/namekey.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace driver {

using foundation::opt;
using motion::trackref;
using motion::vmdbonekey;
namespace pk = config::pose;

namespace {

// The channels the trunk bound reads, and gives back when the trunk cannot be held.
const int kTrunkChannels[] = {
    motion::MotherCenter, motion::CenterBone,    motion::GrooveBone, motion::WaistBone,   motion::LowerBody,
    motion::UpperBody,    motion::UpperBody2,    motion::UpperBody3, motion::NeckBone,    motion::HeadBone,
    motion::LeftUpperLeg, motion::RightUpperLeg, motion::LeftLegIKp, motion::RightLegIKp, motion::LeftLegIK,
    motion::RightLegIK,   motion::LeftArmIK,     motion::RightArmIK,
};

// The folds that move the trunk or the feet (in the layout of planstate::foldedbits): the mother, the
// groove (into the center, into the mother), the leg-IK parents, the waist, the lower body, the neck and
// upper body 2 and 3.
constexpr std::uint32_t kTrunkFolds = 0x1 | 0x2 | 0x4 | 0x10 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400;
// Of them the folds that move positions into the center or the mother: the mother, the groove (into
// both), the waist and the lower body.
constexpr std::uint32_t kPlaceFolds = 0x1 | 0x2 | 0x4 | 0x40 | 0x80;

void keep(int ch) {
    keptchannel& k = drv.scratch.trunkreference[ch];
    const trackref t = motion::sizedref(motion::channel(ch));
    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(*t.count, 0));
    k.keys.assign(t.keys.get(), t.keys.get() + n);
    k.flags.assign(t.flags.get(), t.flags.get() + n);
    k.moving = motion::channel(ch).moving;
}

// The channel kept where a fold asked for may move the trunk or the feet; elsewhere nothing reads it, and
// the file keeps none (nor what the file before it kept).
void keeporforget(int ch) {
    if ((foldsasked() & kTrunkFolds) != 0) {
        keep(ch);
        return;
    }
    keptchannel& k = drv.scratch.trunkreference[ch];
    std::vector<vmdbonekey>().swap(k.keys);
    std::vector<std::uint8_t>().swap(k.flags);
    k.moving = 0;
}

void giveback(int ch) {
    const keptchannel& k = drv.scratch.trunkreference[ch];
    putbackchannel(ch, k.keys, k.flags, k.moving);
}

// One bone of a chain: its channel (or -1 for a cancel bone, or for a bone outside the channels that
// plays as it came: its keys), its rest point relative to its parent's, the earlier bone of the chain
// whose turn it takes back.
struct bone {
    int ch;
    offset3 rest{};
    int cancels = -1;
    const std::vector<vmdbonekey>* keys = nullptr;
};

// What a chain end is held by.
enum class held { turn, turnandplace };

// Which lines say what a chain's keys hold.
enum class part { trunk, feet, hands };

struct chainresult {
    int ch;  // the free bone's channel
    part what;
    editing::trunkboundresult r;
};

// A chain whose last bone, rider, rides on its end: its place is held too where the end's is.
chainresult holdchain(const std::vector<bone>& bones, int free, held how, part what, bool rider = false) {
    std::vector<editing::chainlink> links(bones.size());
    // The keys of a bone outside the channels (never written to: it is not the free bone).
    std::vector<std::int32_t> counts(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const bone& b = bones[i];
        editing::chainlink& l = links[i];
        l.rest = mathematics::vec3{b.rest.x, b.rest.y, b.rest.z, 0.0f};
        l.cancels = b.cancels;
        if (b.keys != nullptr) {
            counts[i] = static_cast<std::int32_t>(b.keys->size());
            vmdbonekey* keys = const_cast<vmdbonekey*>(b.keys->data());
            l.out = trackref{keys, &counts[i], nullptr};
            l.ref = motion::keyrange{keys, counts[i]};
            continue;
        }
        if (b.ch < 0) {
            static std::int32_t none = 0;
            l.out = trackref{nullptr, &none, nullptr};
            continue;
        }
        // The free bone may take keys (its track grows as they come); the others are only read.
        l.out = static_cast<int>(i) == free ? chtrack(b.ch) : motion::sizedref(motion::channel(b.ch));
        const keptchannel& k = drv.scratch.trunkreference[b.ch];
        l.ref = motion::keyrange{k.keys.data(), static_cast<std::int32_t>(k.keys.size())};
    }
    editing::trunkboundsetup su;
    su.bound = 2.0f * opt.ErrorAdmittance;
    su.posbound = how == held::turnandplace ? opt.ErrorAdmittancePosition : 0.0f;
    su.fittinglevel = opt.Fitting_level;
    su.measurebudget = drv.start.measurebudget;
    su.poll = foundation::takekey;
    const int ch = bones[static_cast<std::size_t>(free)].ch;
    su.name = keyname(ch);
    su.rider = rider;
    return chainresult{ch, what, editing::holdtrunkbound(links.data(), static_cast<int>(links.size()), free, su)};
}

// A toe IK's keys as a player shows them (AllVmdBones under its name, by frame; of the keys of one frame
// the last in the file). No step changes them: they go out as they came.
std::vector<vmdbonekey> toekeys(const char* name) {
    std::vector<vmdbonekey> keys;
    const motion::namekey toe = motion::namekey::offield(name);
    const std::int32_t all = std::min(motion::mot.actualnumdat, motion::mot.bonecapacity);
    for (std::int32_t i = 0; i < all; ++i)
        if (motion::namekey::offield(motion::mot.AllVmdBones[i].name) == toe)
            keys.push_back(motion::mot.AllVmdBones[i]);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const vmdbonekey& a, const vmdbonekey& b) { return a.frame < b.frame; });
    std::vector<vmdbonekey> shown;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (i + 1 == keys.size() || keys[i + 1].frame != keys[i].frame) shown.push_back(keys[i]);
    return shown;
}

// Where a toe IK stands from its leg IK: from the model poses' toe IK and leg IK points, else from their
// toe and ankle points (where a model puts the two), else where a standard model has it, on the ground
// 1.5 units before the heel.
offset3 toerestoffset(pk::key toeik, pk::key legik, pk::key toe, pk::key ankle) {
    const config::modelpose& trg = config::poses.trgmodelpose;
    const config::modelpose& src = config::poses.srcmodelpose;
    const auto both = [&](pk::key a, pk::key b) {
        return (trg.given(a) && trg.given(b)) || (src.given(a) && src.given(b));
    };
    if (both(toeik, legik)) return restoffset(toeik, legik, 0.0f, false, nullptr);
    if (both(toe, ankle)) return restoffset(toe, ankle, 0.0f, false, nullptr);
    return offset3{0.0f, -1.624f, -1.5f};
}

offset3 less(const offset3& a, const offset3& b) { return offset3{a.x - b.x, a.y - b.y, a.z - b.z}; }

bool keyedthen(int ch) { return !drv.scratch.trunkreference[ch].keys.empty(); }

// True when the channel plays as it came to the folds: the same keys, frames, places, turns and curves.
bool asitcame(int ch) {
    const keptchannel& k = drv.scratch.trunkreference[ch];
    const trackref t = motion::sizedref(motion::channel(ch));
    if (*t.count != static_cast<std::int32_t>(k.keys.size())) return false;
    for (std::size_t i = 0; i < k.keys.size(); ++i) {
        const vmdbonekey &a = t.keys[i], &b = k.keys[i];
        if (a.frame != b.frame || std::memcmp(a.pos, b.pos, sizeof a.pos) != 0 ||
            std::memcmp(&a.rot, &b.rot, sizeof a.rot) != 0 || std::memcmp(a.bz, b.bz, sizeof a.bz) != 0)
            return false;
    }
    return true;
}

// The chains in the order they are held: the lower body first (its free bone, the center, carries
// everything else of the trunk), then the upper body and the head above it, the legs below it; then the
// feet and the arm IK bones, which ride on the mother.
std::vector<chainresult> holdall() {
    using namespace motion;
    std::vector<chainresult> out;
    const std::uint32_t folded = drv.plan.foldedbits & ~foldbones(drv.plan.refusedbits);
    // The lower chain at the rest points the folds turn its bones about. Where a fold moved positions into
    // the center (or the mother), the center holds where the lower body stands too, unless the groove's
    // shares change the travel as asked; the other chains hold their turn only: the bones that take the
    // folds' motion there (the upper body, the head, the legs) take no positions in a model.
    // A chain that goes on from a held one through bones that play as they came holds with it (a turn
    // composed after the same turns strays as much as without them): it is not measured.
    const offset3 center = restoffset(pk::CTR, pk::MTH, opt.CenterHeight, true, &opt.CenterHeightGiven);
    const offset3 groove = restoffset(pk::GRV, pk::CTR, opt.GrooveCenterDH, false, &opt.GrooveCenterDHGiven);
    const offset3 waist = waistoffset();
    const offset3 lowerbody = (folded & 0xC0) == 0xC0 ? waistlowerbodyoffset() : less(lowerbodyoffset(), waist);
    const std::vector<bone> below = {
        {MotherCenter}, {CenterBone, center}, {GrooveBone, groove}, {WaistBone, less(waist, groove)}};
    std::vector<bone> lower = below;
    lower.push_back({LowerBody, lowerbody});
    const bool place = (folded & kPlaceFolds) != 0 && !drv.plan.travelscaled;
    out.push_back(holdchain(lower, 1, place ? held::turnandplace : held::turn, part::trunk));
    const bool lowerheld = out.back().r.held;
    std::vector<bone> upper = below;
    upper.insert(upper.end(), {{UpperBody}, {UpperBody2}, {UpperBody3}});
    bool upperheld =
        lowerheld && asitcame(LowerBody) && asitcame(UpperBody) && asitcame(UpperBody2) && asitcame(UpperBody3);
    if (!upperheld) {
        // Upper body 3 folded into upper body 2 alone leaves upper body 2 to take the keys; else the upper
        // body.
        const bool ub2free = (folded & 0x400) != 0 && (folded & 0x200) == 0;
        out.push_back(holdchain(upper, ub2free ? 5 : 4, held::turn, part::trunk));
        upperheld = out.back().r.held;
    }
    if (!(upperheld && asitcame(NeckBone) && asitcame(HeadBone))) {
        std::vector<bone> head = upper;
        head.insert(head.end(), {{NeckBone}, {HeadBone}});
        out.push_back(holdchain(head, 8, held::turn, part::trunk));
    }
    for (const int leg : {LeftUpperLeg, RightUpperLeg}) {
        // The waist cancel takes back the waist's turn: the waist too must play as it came.
        if (lowerheld && asitcame(WaistBone) && asitcame(leg)) continue;
        std::vector<bone> chain = lower;
        chain.push_back({-1, {}, 3});
        chain.push_back({leg});
        out.push_back(holdchain(chain, 6, held::turn, part::trunk));
    }
    // The feet: the leg IK under its parent under the mother, at the rest points the folds take, and the
    // toe IK riding on it (unless its IK was switched off), whose place a turn of the leg IK moves the
    // further the longer the foot.
    const struct {
        int parent, ik;
        pk::key parentpoint, ikpoint, toepoint, tip, ankle;
        const char8_t* toe;
    } legs[2] = {{LeftLegIKp, LeftLegIK, pk::LLKP, pk::LLK, pk::LFK, pk::LFT, pk::LF, u8"左つま先ＩＫ"},
                 {RightLegIKp, RightLegIK, pk::RLKP, pk::RLK, pk::RFK, pk::RFT, pk::RF, u8"右つま先ＩＫ"}};
    const bool toeiks = (drv.plan.ikchangebits & 4) == 0;
    for (const auto& l : legs) {
        std::vector<bone> chain = {{MotherCenter}};
        int free = 1;
        if (holdskeys(l.parent) || keyedthen(l.parent)) {
            chain.push_back({l.parent, ikrestoffset(l.parentpoint)});
            chain.push_back({l.ik, restoffset(l.ikpoint, l.parentpoint, opt.HeelHeight, true, &opt.HeelHeightGiven)});
            free = holdskeys(l.parent) ? 1 : 2;
        } else {
            chain.push_back({l.ik, ikrestoffset(l.ikpoint)});
        }
        const std::vector<vmdbonekey> toe = toeiks ? toekeys(foundation::sjlit(l.toe)) : std::vector<vmdbonekey>{};
        if (toeiks) chain.push_back({-1, toerestoffset(l.toepoint, l.ikpoint, l.tip, l.ankle), -1, &toe});
        out.push_back(holdchain(chain, free, held::turnandplace, part::feet, toeiks));
    }
    for (const auto& [ik, point] : {std::pair{LeftArmIK, pk::LAK}, std::pair{RightArmIK, pk::RAK}}) {
        if (!keyedthen(ik)) continue;
        out.push_back(holdchain({{MotherCenter}, {ik, ikrestoffset(point)}}, 1, held::turnandplace, part::hands));
    }
    return out;
}

// The bone words of the lines below.
const bilingual& boneword(int ch) {
    static const struct {
        int ch;
        bilingual word;
    } words[] = {
        {motion::CenterBone, {u8"センター", "Center"}},
        {motion::UpperBody, {u8"上半身", "Upper body"}},
        {motion::UpperBody2, {u8"上半身2", "Upper body 2"}},
        {motion::HeadBone, {u8"頭", "Head"}},
        {motion::LeftUpperLeg, {u8"左足", "Left leg"}},
        {motion::RightUpperLeg, {u8"右足", "Right leg"}},
        {motion::LeftLegIKp, {u8"左足IK親", "Left leg IK parent"}},
        {motion::RightLegIKp, {u8"右足IK親", "Right leg IK parent"}},
        {motion::LeftLegIK, {u8"左足ＩＫ", "Left leg IK"}},
        {motion::RightLegIK, {u8"右足ＩＫ", "Right leg IK"}},
        {motion::LeftArmIK, {u8"左腕ＩＫ", "Left arm IK"}},
        {motion::RightArmIK, {u8"右腕ＩＫ", "Right arm IK"}},
    };
    for (const auto& w : words)
        if (w.ch == ch) return w.word;
    return words[0].word;
}

}  // namespace

step keeptrunk() {
    for (const int ch : kTrunkChannels) keeporforget(ch);
    return step::next;
}

step keeplegs() {
    keeporforget(motion::LeftUpperLeg);
    keeporforget(motion::RightUpperLeg);
    return step::next;
}

step holdtrunkbounds() {
    const std::uint32_t folded = drv.plan.foldedbits & ~foldbones(drv.plan.refusedbits) & kTrunkFolds;
    if (folded == 0) return step::next;
    const std::vector<chainresult> results = holdall();
    const chainresult* failed = nullptr;
    for (const chainresult& c : results)
        if (!c.r.held && failed == nullptr) failed = &c;
    if (failed != nullptr) {
        // What the folds did cannot be held: the trunk and the feet as they came to them, the folds refused.
        for (const int ch : kTrunkChannels) giveback(ch);
        const editing::trunkboundresult& r = failed->r;
        foldrefused(folded, r.full ? editing::kMixKeyLimit : r.budget ? kArmBudget : kArmUnheld);
        return step::next;
    }
    // By what the chain holds, then one key or more.
    static const bitext added[3][2] = {
        {{{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
          {"  %s: %d key added to hold the trunk within the admittance. \n"}},
         {{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
          {"  %s: %d keys added to hold the trunk within the admittance. \n"}}},
        {{{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
          {"  %s: %d key added to hold the feet within the admittance. \n"}},
         {{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
          {"  %s: %d keys added to hold the feet within the admittance. \n"}}},
        {{{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
          {"  %s: %d key added to hold the hands within the admittance. \n"}},
         {{u8"  %s: 許容誤差に収めるため %d 個のキーを追加しました. \n"},
          {"  %s: %d keys added to hold the hands within the admittance. \n"}}},
    };
    for (const chainresult& c : results)
        if (c.r.added > 0)
            sayf(added[static_cast<int>(c.what)][c.r.added == 1 ? 0 : 1], boneword(c.ch).text(),
                 static_cast<int>(c.r.added));
    return step::next;
}

}  // namespace driver
