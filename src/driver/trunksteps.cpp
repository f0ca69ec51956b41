#include "driver/trunksteps.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "editing/autoinsert.h"
#include "editing/twistsep.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"
#include "posecorrection/posestate.h"

#include <array>
#include <cmath>

namespace driver {

using foundation::opt;
using motion::copytrack;
using motion::emptytrack;
using motion::trackref;
using platform::conprintf;
using platform::conputs;
namespace pk = config::pose;
namespace ch = motion;

namespace {

const editing::mixfactors kUnit{};

float halfea() { return opt.ErrorAdmittance / 2.0f; }

bool anygtc() {
    return opt.MixGrooveToCenterX != 0.0f || opt.MixGrooveToCenterY != 0.0f || opt.MixGrooveToCenterZ != 0.0f;
}
bool anygtm() {
    return opt.MixGrooveToMotherX != 0.0f || opt.MixGrooveToMotherY != 0.0f || opt.MixGrooveToMotherZ != 0.0f;
}

// The mixes of one part of the trunk mixing: once one is refused the part stops, and its channels are
// given back as they were before it.
struct attempt {
    bool refused = false;
    int result = 0;  // the refused mix's
    bool ok(int r) {
        if (r < 0 && !refused) {
            refused = true;
            result = r;
        }
        return !refused;
    }
};

// ---- Rest offsets of the lower body and the waist ----

const config::modelpose& trg() { return config::poses.trgmodelpose; }
const config::modelpose& src() { return config::poses.srcmodelpose; }
bool both(const config::modelpose& m, pk::key a, pk::key b) { return m.given(a) && m.given(b); }

// The point child minus the point parent of a model, one axis (1 y, 2 z).
float between(const config::modelpose& m, pk::key child, pk::key parent, int axis) {
    const mathematics::vec3& c = m.point[child];
    const mathematics::vec3& p = m.point[parent];
    return axis == 1 ? c.y - p.y : c.z - p.z;
}

// The pose-derived part shared by the three rules: a VRM source gives no offset; a PMX source takes the
// height from a PMX target's pose (scaled by k) and the depth from its own.
void fromposes(offset3& o, pk::key child, pk::key parent, float k) {
    const posecorrection::PoseState& pc = posecorrection::pose;
    if (pc.srcvrm != 0) {
        o = offset3{};
    } else if (pc.srcpmx != 0 && (pc.trgpmx != 0 || pc.trgvrm != 0)) {
        o.x = 0.0f;
        if (pc.trgpmx != 0) {
            if (both(trg(), child, parent)) o.y = between(trg(), child, parent, 1) * k;
        } else {
            o.y = 0.0f;
        }
        if (both(src(), child, parent)) o.z = between(src(), child, parent, 2);
    }
}

}  // namespace

offset3 lowerbodyoffset() {
    offset3 o{0.0f, opt.lowerbodycenterdh, opt.lowerbodycenterdz};
    fromposes(o, pk::LB1, pk::CTR, opt.mixkmodelportiontmp);
    if (opt.lowerbodycenterdhGiven != 0 && opt.lowerbodycenterdzGiven != 0) o.x = 0.0f;
    if (opt.lowerbodycenterdhGiven != 0) o.y = opt.lowerbodycenterdh * opt.mixkmodelportiontmp;
    if (opt.lowerbodycenterdzGiven != 0) o.z = opt.lowerbodycenterdz;
    return o;
}

offset3 waistlowerbodyoffset() {
    offset3 o{0.0f, opt.lowerbodycenterdh - opt.WaistCenterDH, opt.lowerbodycenterdz - opt.WaistCenterDZ};
    fromposes(o, pk::LB1, pk::WST, 1.0f);
    if (opt.WaistCenterDHGiven != 0 && opt.WaistCenterDZGiven != 0) o.x = 0.0f;
    if (opt.WaistCenterDHGiven != 0) o.y = opt.lowerbodycenterdh - opt.WaistCenterDH;
    if (opt.WaistCenterDZGiven != 0) o.z = opt.lowerbodycenterdz - opt.WaistCenterDZ;
    return o;
}

offset3 waistoffset() {
    offset3 o{0.0f, opt.WaistCenterDH, opt.WaistCenterDZ};
    fromposes(o, pk::WST, pk::CTR, 1.0f);
    if (opt.WaistCenterDHGiven != 0 && opt.WaistCenterDZGiven != 0) o.x = 0.0f;
    if (opt.WaistCenterDHGiven != 0) o.y = opt.WaistCenterDH;
    if (opt.WaistCenterDZGiven != 0) o.z = opt.WaistCenterDZ;
    return o;
}

namespace {

// ---- The groove into the center ----

// Negative when refused (the result of the refused mix): the center and the groove are then as they came.
int groovetocenter(bool wg, bool lg) {
    if (!(anygtc() || anygtm() || (opt.MixGrooveToMotherGiven != 0 && opt.MixGrooveToCenterGiven != 0) || wg || lg))
        return 0;
    foundation::progressline();
    const offset3 o = restoffset(pk::GRV, pk::CTR, opt.GrooveCenterDH, false, &opt.GrooveCenterDHGiven);
    const trackref groove = chtrack(ch::GrooveBone);
    const trackref center = chtrack(ch::CenterBone);
    if (!holdskeys(groove)) return 0;
    channelsnapshot before;
    before.take({ch::CenterBone, ch::GrooveBone});
    const bool copied = !holdskeys(center);
    int r = 0;
    if (copied) {
        const std::array<char, 17> name = savedname(ch::CenterBone);
        motion::copyrenamed(center, groove, name.data());
        // The groove's turn stays about the groove's own rest point.
        addoffset(center, o);
    } else {
        addoffset(groove, o);
        r = mixinto(center, center, groove, halfea());  // which empties the groove
    }
    if (r >= 0) r = subtractturnedoffset(center, o, halfea());
    if (r < 0) {
        before.giveback();  // both as they were, the groove without the offset
        return r;
    }
    if (copied) emptychannel(ch::GrooveBone);
    folded(0x2);
    return 0;
}

// ---- Lower body and waist ----

// The partial lower body: the lower body keeps only its turn about the vertical axis, with its positions,
// for the center to take; work track 4 keeps the rest of its turn without positions. False when the
// lower body could not be split (the fold refused; the lower body is then to be given back as it came):
// keys that cannot be paired, or with key insertion a lower body too full to take the keys that hold its
// turn between keys once it is split.
bool splitlowerbody() {
    const trackref lower = chtrack(ch::LowerBody);
    if (opt.Keyframe_autoinsert != 0) {
        foundation::progressline();
        editing::insertresult found;
        const int r =
            editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe, lower, insertsettings(), &found);
        keepmaxima(found);
        if (r < 0) conprintf("err: vmdautoinskeyframe( ) (%d) \n", r);
        if (found.full) {
            foldrefused(0x80, editing::kMixKeyLimit);
            return false;
        }
    }
    const trackref w1 = worktrack(1);
    const trackref w3 = worktrack(3);
    const trackref w4 = worktrack(4);
    copytrack(w3, lower);
    motion::vmdsetrotation(w3.keys, *w3.count, 0.0f, 0.0f, 0.0f, 1.0f);
    foundation::progressline();
    const std::array<char, 17> name = savedname(ch::LowerBody);
    *w1.count = 0;  // the separation would fold an old first key of the work track into the new one
    editing::tunesetup su = tunesettings();
    su.name = SJ("下半身");
    editing::vmdaxistune(editing::axistune::vmdaxistune, lower, w1, su);
    copytrack(w4, lower);
    motion::vmdscaleposition(w4.keys, *w4.count, 0.0f, 0.0f, 0.0f);
    setname(w1, name.data());
    const bool split = motion::vmdcopyposition(w1.keys, w1.count, w1.flags, w3.keys, *w3.count, w3.flags) >= 0;
    if (split)
        copytrack(lower, w1);
    else
        foldrefused(0x80, editing::kMixUnpaired);
    emptytrack(w3, SJ("下半身"));
    emptytrack(w1, SJ("下半身"));
    if (!split) *w4.count = 0;
    return split;
}

// The turn of track t, about its rest point o relative to the parent, moved into the parent p, whose
// motion before the move is in base: p's positions take o - t(o) turned by base.
bool pivotdisplacement(attempt& a, int t, const offset3& o, const trackref& base, int p) {
    const trackref w1 = worktrack(1);
    const trackref w3 = worktrack(3);
    copytrack(w1, chtrack(t));
    motion::vmdscaleposition(w1.keys, *w1.count, 0.0f, 0.0f, 0.0f);
    copytrack(w3, chtrack(t));
    motion::vmdsetposition(w3.keys, *w3.count, -o.x, -o.y, -o.z);
    motion::vmdsetrotation(w3.keys, *w3.count, 0.0f, 0.0f, 0.0f, 1.0f);
    if (!a.ok(keepmixinto(w3, {w1, kUnit}, {w3, kUnit}, halfea()))) return false;
    setname(w3, SJ("センター"));
    motion::vmdsetrotation(w3.keys, *w3.count, 0.0f, 0.0f, 0.0f, 1.0f);
    addoffset(w3, o);
    copytrack(w1, base);
    motion::vmdscaleposition(w1.keys, *w1.count, 0.0f, 0.0f, 0.0f);
    if (!a.ok(keepmixinto(w3, {w1, kUnit}, {w3, kUnit}, halfea()))) return false;
    motion::vmdsetrotation(w3.keys, *w3.count, 0.0f, 0.0f, 0.0f, 1.0f);
    setname(w3, savedname(p).data());  // the parent's keys take the work track's names
    const trackref parent = chtrack(p);
    return a.ok(keepmixinto(parent, {w3, kUnit}, {parent, kUnit}, halfea()));
}

// The upper body, a sibling of the lower body, loses the lower body's motion that its parent took.
bool upperbodycompensation(attempt& a) {
    const std::array<char, 17> name = savedname(ch::UpperBody);
    const trackref upper = chtrack(ch::UpperBody);
    const trackref lower = chtrack(ch::LowerBody);
    const trackref w1 = worktrack(1);
    const trackref w3 = worktrack(3);
    copytrack(w3, lower);
    motion::vmdsetrotation(w3.keys, *w3.count, 0.0f, 0.0f, 0.0f, 1.0f);
    motion::vmdscaleposition(w3.keys, *w3.count, -1.0f, -1.0f, -1.0f);
    if (!a.ok(keepmixinto(upper, {w3, kUnit}, {upper, kUnit}, halfea(), failline::none))) return false;
    copytrack(w1, lower);
    motion::vmdinverserotation(w1.keys, *w1.count);
    motion::vmdscaleposition(w1.keys, *w1.count, 0.0f, 0.0f, 0.0f);
    if (!a.ok(keepmixinto(upper, {w1, kUnit}, {upper, kUnit}, halfea(), failline::none))) return false;
    setname(upper, name.data());
    return true;
}

// True when every key of the track is the rest pose: composing with it changes nothing.
bool neutral(const trackref& t) {
    const mathematics::quat rest{0.0f, 0.0f, 0.0f, 1.0f};
    for (std::int32_t i = 0; i < *t.count; ++i) {
        const motion::vmdbonekey& k = t.keys[i];
        if (k.pos[0] != 0.0f || k.pos[1] != 0.0f || k.pos[2] != 0.0f) return false;
        if (!motion::samekeyrotation(mathematics::quatwpos(k.rot), rest)) return false;
    }
    return true;
}

// The upper legs lose the waist's turn (the waist cancel bones of the model). Each leg is composed with a
// fresh copy of the waist: the keep-mix aligns its sources, so a copy used for one leg carries that leg's
// frames. A waist without motion leaves the legs as they are.
bool waistlegcompensation(attempt& a, failline fl) {
    if (neutral(chtrack(ch::WaistBone))) return true;
    const trackref w1 = worktrack(1);
    for (const int leg : {ch::LeftUpperLeg, ch::RightUpperLeg}) {
        copytrack(w1, chtrack(ch::WaistBone));
        motion::vmdinverserotation(w1.keys, *w1.count);
        const std::array<char, 17> name = savedname(leg);
        const trackref t = chtrack(leg);
        if (!a.ok(keepmixinto(t, {w1, kUnit}, {t, kUnit}, halfea(), fl))) return false;
        setname(t, name.data());
    }
    return true;
}

// The parent takes the child's turn about the child's rest point o.
bool intoparent(attempt& a, int child, int parent, const offset3& o) {
    const trackref p = chtrack(parent);
    const trackref before = worktrack(2);
    copytrack(before, p);
    copytrack(worktrack(1), chtrack(child));
    if (!a.ok(keepmixinto(p, {p, kUnit}, {worktrack(1), kUnit}, halfea()))) return false;
    return pivotdisplacement(a, child, o, before, parent);
}

void lowerbodyintocenter(attempt& a) {
    foundation::progressline();
    const trackref center = chtrack(ch::CenterBone);
    if (*center.count == 0) motion::vmdinitbone(center.keys, center.count, center.flags, keyname(ch::CenterBone));
    if (!intoparent(a, ch::LowerBody, ch::CenterBone, lowerbodyoffset()) || !upperbodycompensation(a)) return;
    emptychannel(ch::LowerBody);
}

void lowerbodyintowaist(attempt& a) {
    foundation::progressline();
    if (!waistlegcompensation(a, failline::mixbones)) return;
    if (!intoparent(a, ch::LowerBody, ch::WaistBone, waistlowerbodyoffset()) || !upperbodycompensation(a)) return;
    emptychannel(ch::LowerBody);
}

void waistintocenter(attempt& a) {
    foundation::progressline();
    if (!intoparent(a, ch::WaistBone, ch::CenterBone, waistoffset())) return;
    emptychannel(ch::WaistBone);
}

void lowerbodyandwaist(bool wg, bool lg) {
    const trackref w4 = worktrack(4);
    *w4.count = 0;
    channelsnapshot before;
    before.take({ch::CenterBone, ch::WaistBone, ch::LowerBody, ch::UpperBody, ch::LeftUpperLeg, ch::RightUpperLeg});
    const bool partial = opt.MixPartialLowerBodyToCenter > 0.0f && holdskeys(ch::LowerBody);
    if (partial && !splitlowerbody()) {
        before.giveback();
        lg = false;
    }
    attempt a;
    if (!wg && lg) {
        lowerbodyintocenter(a);
    } else if (wg && !lg) {
        if (waistlegcompensation(a, failline::none)) waistintocenter(a);
    } else if (wg && lg) {
        lowerbodyintowaist(a);
        if (!a.refused) waistintocenter(a);
    }
    const std::uint32_t bits = (wg ? 0x40u : 0u) | (lg ? 0x80u : 0u);
    if (a.refused) {
        before.giveback();
        *w4.count = 0;
        foldrefused(bits, a.result);
        return;
    }
    // The partial lower body keeps the rest of its turn, without translation.
    if (opt.MixPartialLowerBodyToCenter > 0.0f && holdskeys(w4)) {
        copytrack(chtrack(ch::LowerBody), w4);
        *w4.count = 0;
    }
    folded(bits);
}

// ---- The groove's vertical share ----

void grooveredistribution() {
    channelsnapshot before;
    before.take({ch::GrooveBone, ch::CenterBone, ch::MotherCenter});
    const trackref groove = chtrack(ch::GrooveBone);
    const trackref center = chtrack(ch::CenterBone);
    const trackref mother = chtrack(ch::MotherCenter);
    const trackref w1 = worktrack(1);
    bool transferred = false;
    std::array<char, 17> groovename{};
    if ((anygtm() || (opt.MixGrooveToMotherGiven != 0 && (anygtc() || opt.MixGrooveToCenterGiven != 0))) &&
        holdskeys(center)) {
        // The center's vertical motion moves into the groove.
        groovename = savedname(ch::GrooveBone);
        copytrack(groove, center);
        setname(groove, groovename.data());
        motion::vmdscaleposition(groove.keys, *groove.count, 0.0f, 1.0f, 0.0f);
        motion::vmdsetrotation(groove.keys, *groove.count, 0.0f, 0.0f, 0.0f, 1.0f);
        motion::vmdscaleposition(center.keys, *center.count, 1.0f, 0.0f, 1.0f);
        transferred = true;
    }
    if (!holdskeys(groove)) return;
    attempt a;
    if (anygtc()) {
        foundation::progressline();
        const std::array<char, 17> name = savedname(ch::CenterBone);
        if (!holdskeys(center)) {
            copytrack(w1, groove);
            motion::vmdscaleposition(w1.keys, *w1.count, opt.MixGrooveToCenterX, opt.MixGrooveToCenterY,
                                     opt.MixGrooveToCenterZ);
            motion::copyrenamed(center, w1, keyname(ch::CenterBone));
        } else {
            const editing::mixfactors f{opt.MixGrooveToCenterX, opt.MixGrooveToCenterY, opt.MixGrooveToCenterZ, 1.0f};
            a.ok(keepmixinto(center, {groove, f}, {center, kUnit}, halfea()));
        }
        setname(center, name.data());
    }
    if (!a.refused && anygtm()) {
        foundation::progressline();
        if (!holdskeys(mother)) {
            const std::array<char, 17> name = savedname(ch::MotherCenter);
            copytrack(w1, groove);
            motion::vmdscaleposition(w1.keys, *w1.count, opt.MixGrooveToMotherX, opt.MixGrooveToMotherY,
                                     opt.MixGrooveToMotherZ);
            motion::copyrenamed(mother, w1, keyname(ch::MotherCenter));
            setname(mother, name.data());
        } else {
            const editing::mixfactors f{opt.MixGrooveToMotherX, opt.MixGrooveToMotherY, opt.MixGrooveToMotherZ, 1.0f};
            a.ok(keepmixinto(mother, {mother, kUnit}, {groove, f}, halfea(), failline::noreset));
        }
    }
    // What the center and the mother did not take stays in the groove, re-based on the center's turn
    // (the groove is the center's child): only after the transfer, when the groove holds the center's
    // vertical travel and no turn, and the re-base is for that travel alone, so that the groove's rotation
    // is cleared again after it. A groove whose motion was not transferred keeps it as it is, whatever the
    // factors (all of them 0 too): re-based on the inverse of the center's turn it would carry that
    // inverse, and the whole body below it would lose the center's own turn.
    if (!a.refused && transferred) {
        const float w = 1.0f - (opt.MixGrooveToMotherY + opt.MixGrooveToCenterY);
        if (opt.MixGrooveToCenterY < 1.0f && opt.MixGrooveToMotherY < 1.0f && w >= 0.0001f) {
            copytrack(w1, center);
            motion::vmdinverserotation(w1.keys, *w1.count);
            motion::vmdscaleposition(w1.keys, *w1.count, 0.0f, 0.0f, 0.0f);
            if (a.ok(mixinto(groove, w1, groove, halfea(), failline::none))) {
                motion::vmdsetrotation(groove.keys, *groove.count, 0.0f, 0.0f, 0.0f, 1.0f);
                setname(groove, groovename.data());
                motion::vmdscaleposition(groove.keys, *groove.count, w, w, w);
            }
        } else {
            emptychannel(ch::GrooveBone);
        }
    }
    const std::uint32_t bits = (anygtc() ? 0x2u : 0u) | (anygtm() || transferred ? 0x4u : 0u);
    if (a.refused) {
        before.giveback();
        foldrefused(bits, a.result);
    } else {
        folded(bits);
        // The vertical travel the center, the mother and the groove carry now, as a share of what it was.
        const float shares = opt.MixGrooveToCenterY + opt.MixGrooveToMotherY;
        const bool residual =
            opt.MixGrooveToCenterY < 1.0f && opt.MixGrooveToMotherY < 1.0f && 1.0f - shares >= 0.0001f;
        if (transferred && !residual && std::fabs(shares - 1.0f) >= 0.0001f) drv.plan.travelscaled = true;
    }
}

}  // namespace

step trunkmix() {
    const bool wg = opt.MixWaistToCenter != 0.0f && holdskeys(ch::WaistBone);
    const bool lg = opt.MixLowerBodyToCenter + opt.MixPartialLowerBodyToCenter != 0.0f && holdskeys(ch::LowerBody);
    // The waist and the lower body hang below the groove: while the groove keeps its own keys they cannot
    // go into the center past it, and the groove's vertical share has no fold to build on. One refusal
    // names them all.
    if (const int r = groovetocenter(wg, lg); r < 0) {
        foldrefused(0x2u | (anygtm() ? 0x4u : 0u) | (wg ? 0x40u : 0u) | (lg ? 0x80u : 0u), r);
        return step::next;
    }
    lowerbodyandwaist(wg, lg);
    grooveredistribution();
    return step::next;
}

}  // namespace driver
