#include "posecorrection/posesetup.h"

#include "config/modelpose.h"
#include "foundation/bonewords.h"
#include "foundation/encoding.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "posecorrection/posestate.h"
#include "posecorrection/switches.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace posecorrection {

using mathematics::quat;
using mathematics::vec3;

namespace {

namespace pk = config::pose;
using config::modelpose;
using foundation::run;
using mathematics::tofloat;
using platform::conprintf;

constexpr quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

enum { kLeft = 0, kRight = 1, kNoTurn = -1 };
enum { kSource = 0, kTarget = 1 };

bonecorrection& rec(int b) { return pose.bonecorrtable[b]; }

// Degrees to radians as a float: degrees x (1/180) x 3.1415927, in double.
float radians(float degrees) { return tofloat(static_cast<double>(degrees) * (1.0 / 180.0) * 3.1415927); }

// One model as the bone rules see it.
struct model {
    const modelpose& m;
    bool pmx;
    bool vrm;
    float angle[2];        // VRM arm angle of the left and the right side
    const vec3* twist;     // the model's twist-axis slots
    int which;             // kSource or kTarget

    bool has(pk::key k) const { return m.given(k); }
    // to - from, when the model has both points.
    bool diff(pk::key from, pk::key to, vec3& out) const {
        if (!has(from) || !has(to)) return false;
        mathematics::vecsub(out, m.point[to], m.point[from]);
        return true;
    }
    // A VRM model's arm, hand and finger directions are turned down by its arm angle of the side
    // (kNoTurn: a shoulder or leg direction, never turned).
    void turn(vec3& v, int side) const {
        if (!vrm || side == kNoTurn) return;
        const double a = angle[side];
        const double c = std::cos(a), s = std::sin(a);
        const double x = v.x, y = v.y;
        if (side == kLeft) {
            v.x = tofloat(x * c + y * s);
            v.y = tofloat(-x * s + y * c);
        } else {
            v.x = tofloat(x * c - y * s);
            v.y = tofloat(x * s + y * c);
        }
    }
};

model sourcemodel(const correctionsetup& su) {
    return model{su.sourcepose(), pose.srcpmx != 0, pose.srcvrm != 0, {pose.aSL, pose.aSR}, pose.srctwistaxes, kSource};
}
model targetmodel(const correctionsetup& su) {
    return model{su.targetpose(), pose.trgpmx != 0, pose.trgvrm != 0, {pose.aTL, pose.aTR}, pose.trgtwistaxes, kTarget};
}

// A direction the correction can be derived from: finite, of a length that neither vanishes nor
// overflows when it is normalised.
bool usable(const vec3& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    const double sq = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z;
    return sq >= 1e-12 && sq <= static_cast<double>(FLT_MAX);
}

const char* bonelabel(int b) { return motion::channeltable(bonechannel(b)).id; }

// The shortest arc from unit direction s onto unit direction t, formed from their cross product and
// 1 + s.t (in double): exact also for nearly parallel directions, where a sine taken from 1 - s.t would
// turn the bone by hundredths of a degree from the rounding of the unit vectors alone. The identity for
// parallel directions; false for opposite ones.
bool shortestarc(const vec3& s, const vec3& t, quat& q) {
    const double sx = s.x, sy = s.y, sz = s.z, tx = t.x, ty = t.y, tz = t.z;
    const double cx = sy * tz - sz * ty, cy = sz * tx - sx * tz, cz = sx * ty - sy * tx;
    const double c = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double d = sx * tx + sy * ty + sz * tz;
    if (c < 1e-6) {
        q = kIdentity;
        return d >= 0.0;
    }
    const double w = 1.0 + d;
    const double n = std::sqrt(c * c + w * w);
    q = quat{tofloat(cx / n), tofloat(cy / n), tofloat(cz / n), tofloat(w / n)};
    return true;
}

// Stores the directions formed for a bone (a null one leaves the stored value) and, when both were
// formed, derives the shortest arc from the source direction onto the target's into arc. False, with arc
// the identity and the reason in pose.why, when a direction is missing, unusable or the two are opposite
// (the last two say so). Directions taken over from another bone's record are used as they stand
// (normalise false).
bool derivearc(int b, const vec3* s, const vec3* t, quat& arc, bool normalise = true) {
    bonecorrection& r = rec(b);
    if (s) r.srcdir = *s;
    if (t) r.trgdir = *t;
    arc = kIdentity;
    if (!s || !t) {
        pose.why[b] = kNoPoseData;
        return false;
    }
    if (!usable(r.srcdir) || !usable(r.trgdir)) {
        conprintf("Pose correction: %s direction of zero length or not finite; bone left uncorrected. \n",
                  bonelabel(b));
        pose.why[b] = kUnusable;
        return false;
    }
    if (normalise) {
        mathematics::vecnormalize(r.srcdir);
        mathematics::vecnormalize(r.trgdir);
    }
    quat q;
    if (!shortestarc(r.srcdir, r.trgdir, q)) {
        // The directions point against each other (a mirrored or swapped pose file).
        conprintf("Pose correction: %s source and target directions are opposite; bone left uncorrected. \n",
                  bonelabel(b));
        pose.why[b] = kUnusable;
        return false;
    }
    arc = q;
    pose.why[b] = kCorrected;
    return true;
}

// The general rule: own from the two directions when the bone's switch is on, the identity otherwise.
void setown(int b, bool on, const vec3* s, const vec3* t, bool normalise = true) {
    quat arc = kIdentity;
    if (on) derivearc(b, s, t, arc, normalise);
    rec(b).own = arc;
}

// A bone as the model's points give it: from its own point to the next one's.
struct bonepoints {
    pk::key from, to;
};

// The model's twist axis a direction falls back on: the point whose axis it is, and its slot.
struct twistaxis {
    pk::key key;
    int slot;
};

// Arm and elbow directions: from the two points, else from the model's twist axis (the right side's
// turned round, as the right arm points towards -x).
bool armdirection(const model& m, int side, bonepoints b, twistaxis axis, vec3& out) {
    if (m.diff(b.from, b.to, out)) {
        m.turn(out, side);
        return true;
    }
    if (!m.has(axis.key) && !m.vrm) return false;
    const vec3& a = m.twist[axis.slot];
    out = side == kRight ? vec3{-a.x, -a.y, -a.z, 0.0f} : vec3{a.x, a.y, a.z, 0.0f};
    m.turn(out, side);
    return true;
}

// Both models have both keys: the two directions, each turned for its model.
bool bothdiff(const model& S, const model& T, bonepoints b, int side, vec3& s, vec3& t) {
    if (!S.diff(b.from, b.to, s) || !T.diff(b.from, b.to, t)) return false;
    S.turn(s, side);
    T.turn(t, side);
    return true;
}

struct sidekeys {
    pk::key SL, UA, LA, W, HT, AT, WT;
    pk::key thumb[4];     // proximal, intermediate, distal, tip
    pk::key finger[4][4];  // index, middle, ring, little: the same four joints
    pk::key UL, LL, F, FT, FK;
};

const sidekeys kKeys[2] = {
    {pk::LSL, pk::LUA, pk::LLA, pk::LW, pk::LHT, pk::LAT, pk::LWT,
     {pk::LTP, pk::LTI, pk::LTD, pk::LTT},
     {{pk::LIP, pk::LII, pk::LID, pk::LIT}, {pk::LMP, pk::LMI, pk::LMD, pk::LMT},
      {pk::LRP, pk::LRI, pk::LRD, pk::LRT}, {pk::LLP, pk::LLI, pk::LLD, pk::LLT}},
     pk::LUL, pk::LLL, pk::LF, pk::LFT, pk::LFK},
    {pk::RSL, pk::RUA, pk::RLA, pk::RW, pk::RHT, pk::RAT, pk::RWT,
     {pk::RTP, pk::RTI, pk::RTD, pk::RTT},
     {{pk::RIP, pk::RII, pk::RID, pk::RIT}, {pk::RMP, pk::RMI, pk::RMD, pk::RMT},
      {pk::RRP, pk::RRI, pk::RRD, pk::RRT}, {pk::RLP, pk::RLI, pk::RLD, pk::RLT}},
     pk::RUL, pk::RLL, pk::RF, pk::RFT, pk::RFK},
};

// The added thumb-0 rotation E of a hand: identity, or Rz, Ry, Rx multiplied on in that order.
quat addedthumbrotation(const sideswitches& sw) {
    quat e = kIdentity;
    if (!sw.addrotset()) return e;
    for (int axis = 2; axis >= 0; --axis) {
        const double half = static_cast<double>(sw.addrot[axis]) * (1.0 / 180.0) * 3.14159265359 * 0.5;
        quat r{0.0f, 0.0f, 0.0f, tofloat(std::cos(half))};
        const float s = tofloat(std::sin(half));
        if (axis == 0) r.x = s;
        if (axis == 1) r.y = s;
        if (axis == 2) r.z = s;
        mathematics::quatmulw(e, e, r);
    }
    return e;
}

// The three thumb directions of one model: a PMX thumb runs along proximal-intermediate,
// intermediate-distal and distal-tip, a VRM thumb along wrist-proximal, proximal-intermediate and
// intermediate-distal. Thumb 2 of a PMX model without distal and tip takes the thumb-1 direction of this
// setup (the left side only when the model has the proximal and intermediate points).
struct thumbdirs {
    bool has[3] = {false, false, false};
    vec3 d[3];
};

thumbdirs thumbsof(const model& m, int side, const correctionsetup& su) {
    const sidekeys& k = kKeys[side];
    const pk::key P = k.thumb[0], I = k.thumb[1], D = k.thumb[2], T = k.thumb[3];
    thumbdirs t;
    pose.thumb1formed[side][m.which] = 0;
    if (m.pmx) {
        t.has[0] = m.diff(P, I, t.d[0]);
        t.has[1] = m.diff(I, D, t.d[1]);
        t.has[2] = m.diff(D, T, t.d[2]);
        pose.thumb1formed[side][m.which] = t.has[1] ? 0xFF : 0;
        if (!t.has[2] && pose.thumb1formed[side][m.which] != 0 && (side == kRight || (m.has(I) && m.has(P)))) {
            t.d[2] = t.d[1];
            t.has[2] = true;
        }
    } else if (m.vrm) {
        t.has[0] = m.diff(k.W, P, t.d[0]);
        t.has[1] = m.diff(P, I, t.d[1]);
        t.has[2] = m.diff(I, D, t.d[2]);
        pose.thumb1formed[side][m.which] = t.has[1] ? 0xFF : 0;
    }
    if (!t.has[0] && su.forcethumbzero && (m.pmx || m.vrm)) {
        // The default thumb-0 direction from the model type's thumb-0 angles.
        const float* angles = m.pmx ? su.pmxthumbzero : su.vrmthumbzero;
        const float y = radians(angles[0]);
        const float z = radians(angles[1]);
        const double cy = std::cos(static_cast<double>(y)), sy = std::sin(static_cast<double>(y));
        const double cz = std::cos(static_cast<double>(z)), sz = std::sin(static_cast<double>(z));
        const double x = cz * cy;
        t.d[0] = vec3{tofloat(side == kLeft ? x : -x), tofloat(-cz * sy), tofloat(-sz), 0.0f};
        t.has[0] = true;
    }
    for (int j = 0; j < 3; ++j)
        if (t.has[j]) m.turn(t.d[j], side);
    return t;
}

void thumbrules(int side, const model& S, const model& T, const correctionsetup& su, const quat& wristown) {
    const sideswitches& sw = su.side[side];
    const int b0 = side == kLeft ? bLeftThumb0 : bRightThumb0;
    const thumbdirs ts = thumbsof(S, side, su), tt = thumbsof(T, side, su);

    // Thumb 0.
    const quat e = addedthumbrotation(sw);
    bonecorrection& r0 = rec(b0);
    quat arc = kIdentity;
    if (sw.thumbzero != 0) {
        derivearc(b0, ts.has[0] ? &ts.d[0] : nullptr, tt.has[0] ? &tt.d[0] : nullptr, arc);
    } else {
        if (ts.has[0]) r0.srcdir = ts.d[0];
        if (tt.has[0]) r0.trgdir = tt.d[0];
    }
    // An inactive thumb 0 keeps its key rotations as they are (own and parent the identity): it turns
    // with the corrected wrist, and thumb 1 takes the wrist's correction.
    const bool active = sw.thumbzero != 0 || sw.addrotset();
    if (active) {
        mathematics::quatmulw(r0.own, e, arc);
        r0.parent = wristown;
    } else {
        r0.own = kIdentity;
        r0.parent = kIdentity;
    }
    pose.thumbformed[side] = 0;
    for (int j = 0; j < 3; ++j)
        if (ts.has[j] && tt.has[j]) pose.thumbformed[side] |= static_cast<std::uint8_t>(1 << j);

    // Thumb 1 and thumb 2; their directions are formed whatever the switch says.
    for (int j = 1; j <= 2; ++j) {
        const int b = b0 + j;
        const vec3* s = ts.has[j] ? &ts.d[j] : nullptr;
        const vec3* t = tt.has[j] ? &tt.d[j] : nullptr;
        if (sw.thumb != 0) {
            setown(b, true, s, t);
        } else {
            if (s) rec(b).srcdir = *s;
            if (t) rec(b).trgdir = *t;
            rec(b).own = kIdentity;
        }
    }
    rec(b0 + 1).parent = active ? r0.own : wristown;
    rec(b0 + 2).parent = rec(b0 + 1).own;

    // A model that is neither PMX nor VRM has no thumb directions at all.
    if ((S.pmx || S.vrm) && (T.pmx || T.vrm)) return;
    if (sw.thumbzero != 0) pose.why[b0] = kNotForTypes;
    if (sw.thumb != 0) pose.why[b0 + 1] = pose.why[b0 + 2] = kNotForTypes;
}

void armchain(int side, const correctionsetup& su) {
    const model S = sourcemodel(su), T = targetmodel(su);
    const sideswitches& sw = su.side[side];
    const sidekeys& k = kKeys[side];
    const int base = side == kLeft ? bLeftShoulder : bRightShoulder;
    const int shoulder = base, arm = base + 1, elbow = base + 2, wrist = base + 3;
    vec3 s, t;

    // Shoulder: two PMX models with both points in both.
    const bool pmx = pose.srcpmx != 0 && pose.trgpmx != 0;
    const bool sh = pmx && bothdiff(S, T, {k.SL, k.UA}, kNoTurn, s, t);
    setown(shoulder, sw.shoulder != 0, sh ? &s : nullptr, sh ? &t : nullptr);
    if (sw.shoulder != 0 && !pmx) pose.why[shoulder] = kNotForTypes;
    rec(shoulder).parent = kIdentity;

    // Arm: source and target directions are found independently.
    {
        quat own = kIdentity;
        if (sw.arm != 0) {
            const int slot = side == kLeft ? kLeftArmAxis : kRightArmAxis;
            const bool hs = armdirection(S, side, {k.UA, k.LA}, {k.AT, slot}, s);
            if (hs) conprintf(side == kLeft ? "bonevecLeftArmS=(%g %g) \n" : "bonevecRightArmS=(%g %g) \n",
                              static_cast<double>(s.x), static_cast<double>(s.y));
            const bool ht = armdirection(T, side, {k.UA, k.LA}, {k.AT, slot}, t);
            if (ht) conprintf(side == kLeft ? "bonevecLeftArmT=(%g %g) \n" : "bonevecRightArmT=(%g %g) \n",
                              static_cast<double>(t.x), static_cast<double>(t.y));
            derivearc(arm, hs ? &s : nullptr, ht ? &t : nullptr, own);
        }
        rec(arm).own = own;
        rec(arm).parent = rec(shoulder).own;
    }

    // Elbow.
    {
        const int slot = side == kLeft ? kLeftHandAxis : kRightHandAxis;
        bool hs = false, ht = false;
        if (sw.elbow != 0) {
            hs = armdirection(S, side, {k.LA, k.W}, {k.WT, slot}, s);
            ht = armdirection(T, side, {k.LA, k.W}, {k.WT, slot}, t);
        }
        setown(elbow, sw.elbow != 0, hs ? &s : nullptr, ht ? &t : nullptr);
        rec(elbow).parent = rec(arm).own;
    }

    // Wrist: towards the hand tip, else towards the middle finger's root.
    {
        bool h = false;
        if (sw.wrist != 0)
            h = bothdiff(S, T, {k.W, k.HT}, side, s, t) || bothdiff(S, T, {k.W, k.finger[1][0]}, side, s, t);
        setown(wrist, sw.wrist != 0, h ? &s : nullptr, h ? &t : nullptr);
        rec(wrist).parent = rec(elbow).own;
    }

    thumbrules(side, S, T, su, rec(wrist).own);

    // Index, middle, ring and little finger, three joints each.
    const int firstfinger = side == kLeft ? bLeftIndex1 : bRightIndex1;
    for (int f = 0; f < 4; ++f) {
        const pk::key* j = k.finger[f];
        const int b1 = firstfinger + 3 * f;
        const bool on = sw.finger[f] != 0;
        for (int n = 0; n < 3; ++n) {
            const int b = b1 + n;
            bool h = false, asitstands = false;
            if (on) {
                if (n < 2) {
                    h = bothdiff(S, T, {j[n], j[n + 1]}, side, s, t);
                } else if (bothdiff(S, T, {j[2], j[3]}, side, s, t)) {
                    h = true;
                } else if (S.has(j[1]) && S.has(j[2]) && T.has(j[1]) && T.has(j[2])) {
                    // No tips: the third joint runs on along the second joint's directions.
                    s = rec(b - 1).srcdir;
                    t = rec(b - 1).trgdir;
                    h = true;
                    asitstands = true;
                }
            }
            setown(b, on, h ? &s : nullptr, h ? &t : nullptr, !asitstands);
            rec(b).parent = n == 0 ? rec(wrist).own : rec(b - 1).own;
        }
    }
}

void legchain(int side, const correctionsetup& su) {
    const model S = sourcemodel(su), T = targetmodel(su);
    const sideswitches& sw = su.side[side];
    const sidekeys& k = kKeys[side];
    const int upper = side == kLeft ? bLeftUpperLeg : bRightUpperLeg, lower = upper + 1, foot = upper + 2;
    vec3 s, t;

    bool h = sw.upperleg != 0 && bothdiff(S, T, {k.UL, k.LL}, kNoTurn, s, t);
    setown(upper, sw.upperleg != 0, h ? &s : nullptr, h ? &t : nullptr);
    rec(upper).parent = kIdentity;

    // Knee and ankle take the plain arc, as the arm bones do: their parent correction already turns the
    // upper leg's (the knee's) correction back.
    h = sw.lowerleg != 0 && bothdiff(S, T, {k.LL, k.F}, kNoTurn, s, t);
    setown(lower, sw.lowerleg != 0, h ? &s : nullptr, h ? &t : nullptr);
    rec(lower).parent = rec(upper).own;

    h = sw.foot != 0 && (bothdiff(S, T, {k.F, k.FT}, kNoTurn, s, t) || bothdiff(S, T, {k.F, k.FK}, kNoTurn, s, t));
    setown(foot, sw.foot != 0, h ? &s : nullptr, h ? &t : nullptr);
    rec(foot).parent = rec(lower).own;
}

// One twist-axis slot of a model: the pose file's direction turned to x >= 0, else a VRM model's
// direction from its arm angle, else not set by this call.
void twistslotfrom(const modelpose& p, bool vrm, float angle, int slot, vec3* axes, std::uint8_t* set) {
    static const pk::key kAxisKeys[kTwistSlots] = {pk::LAT, pk::LWT, pk::RAT, pk::RWT};
    const pk::key k = kAxisKeys[slot];
    set[slot] = 0;
    if (p.given(k)) {
        const vec3& v = p.point[k];
        axes[slot] = v.x < 0.0f ? vec3{-v.x, -v.y, -v.z, 0.0f} : vec3{v.x, v.y, v.z, 0.0f};
        set[slot] = 0xFF;
    } else if (vrm) {
        const double a = angle;
        const float c = tofloat(std::cos(a)), s = tofloat(std::sin(a));
        const bool left = slot == kLeftArmAxis || slot == kLeftHandAxis;
        axes[slot] = vec3{c, left ? -s : s, 0.0f, 0.0f};
        set[slot] = 0xFF;
    }
}

void printdump() {
    static const char8_t* const kTrunkLabels[kTrunkEntries] = {u8"頭",     u8"首",       u8"上半身3",
                                                               u8"上半身2", u8"上半身",   u8"グルーブ",
                                                               u8"センター", u8"下半身", u8"腰"};
    struct entry {
        const char8_t* label;
        int bone;
    };
    static const entry kBones[] = {
        {u8"左肩", bLeftShoulder},     {u8"左腕", bLeftArm},        {u8"左ひじ", bLeftElbow},
        {u8"左手首", bLeftWrist},      {u8"左親指０", bLeftThumb0}, {u8"左親指１", bLeftThumb1},
        {u8"左中指０", bLeftMiddle1},  {u8"左中指１", bLeftMiddle2}, {u8"左薬指０", bLeftRing1},
        {u8"左薬指１", bLeftRing2},    {u8"左小指０", bLeftLittle1}, {u8"左小指１", bLeftLittle2},
        {u8"右肩", bRightShoulder},    {u8"右腕", bRightArm},       {u8"右ひじ", bRightElbow},
        {u8"右手首", bRightWrist},     {u8"右親指０", bRightThumb0}, {u8"右親指１", bRightThumb1},
        {u8"右中指０", bRightMiddle1}, {u8"右中指１", bRightMiddle2}, {u8"右薬指０", bRightRing1},
        {u8"右薬指１", bRightRing2},   {u8"右小指０", bRightLittle1}, {u8"右小指１", bRightLittle2},
        {u8"左足", bLeftUpperLeg},     {u8"左ひざ", bLeftLowerLeg}, {u8"左足首", bLeftFoot},
        {u8"右足", bRightUpperLeg},    {u8"右ひざ", bRightLowerLeg}, {u8"右足首", bRightFoot},
    };
    // The labels in Shift-JIS, converted once.
    static const std::array<const char*, kTrunkEntries> kTrunkNames = [] {
        std::array<const char*, kTrunkEntries> n{};
        for (int i = 0; i < kTrunkEntries; ++i) n[static_cast<std::size_t>(i)] = foundation::sjlit(kTrunkLabels[i]);
        return n;
    }();
    static const std::array<const char*, std::size(kBones)> kBoneNames = [] {
        std::array<const char*, std::size(kBones)> n{};
        for (std::size_t i = 0; i < n.size(); ++i) n[i] = foundation::sjlit(kBones[i].label);
        return n;
    }();
    auto line = [](const char* label, const quat& q) {
        char name[520];
        std::snprintf(name, sizeof name, "%s", label);
        char shown[520];
        if (run.jpui != 0 && run.utf8con != 0) {
            foundation::sjis2utf8str(shown, name);
        } else if (run.jpui == 0 || (run.sjiscon == 0 && run.utf8con == 0)) {
            foundation::bonenamejp2eng(shown, name);
        } else {
            std::snprintf(shown, sizeof shown, "%s", name);
        }
        conprintf("%s - (%g %g %g %g) \n", shown, static_cast<double>(q.x), static_cast<double>(q.y),
                  static_cast<double>(q.z), static_cast<double>(q.w));
    };
    platform::conputs("-- \n");
    for (int i = 0; i < kTrunkEntries; ++i) line(kTrunkNames[static_cast<std::size_t>(i)], pose.trunk[i]);
    for (std::size_t i = 0; i < kBoneNames.size(); ++i) line(kBoneNames[i], rec(kBones[i].bone).own);
}

}  // namespace

setupresult posecnvsetup(int dump, const correctionsetup& su) {
    const config::modelpose& src = su.sourcepose();
    const config::modelpose& trg = su.targetpose();

    // Model types.
    pose.srcpmx = foundation::strheadcmpi(src.Type, "PMX") == 0 ? 0xFF : 0;
    pose.srcvrm = foundation::strheadcmpi(src.Type, "VRM") == 0 ? 0xFF : 0;
    pose.trgpmx = foundation::strheadcmpi(trg.Type, "PMX") == 0 ? 0xFF : 0;
    pose.trgvrm = foundation::strheadcmpi(trg.Type, "VRM") == 0 ? 0xFF : 0;

    // VRM arm angles.
    pose.aSL = radians(su.vrmarmsrc[0]);
    pose.aSR = radians(su.vrmarmsrc[1]);
    pose.aTL = radians(su.vrmarmtrg[0]);
    pose.aTR = radians(su.vrmarmtrg[1]);

    // A VRM pose without a center point but with a waist point: the waist point serves as the center (no
    // rule below reads either point).
    setupresult found;
    found.waistascenter[kSource] = pose.srcvrm != 0 && src.given(pk::WST) && !src.given(pk::CTR);
    found.waistascenter[kTarget] = pose.trgvrm != 0 && trg.given(pk::WST) && !trg.given(pk::CTR);

    // Twist axes: target before source, slot by slot.
    const float srcangle[kTwistSlots] = {pose.aSL, pose.aSL, pose.aSR, pose.aSR};
    const float trgangle[kTwistSlots] = {pose.aTL, pose.aTL, pose.aTR, pose.aTR};
    for (int slot = 0; slot < kTwistSlots; ++slot) {
        twistslotfrom(trg, pose.trgvrm != 0, trgangle[slot], slot, pose.trgtwistaxes, pose.trgtwistset);
        twistslotfrom(src, pose.srcvrm != 0, srcangle[slot], slot, pose.srctwistaxes, pose.srctwistset);
    }

    for (quat& q : pose.trunk) q = kIdentity;
    std::memset(pose.why, kCorrected, sizeof pose.why);
    std::memset(pose.turned, kNotTurned, sizeof pose.turned);
    std::memset(pose.rowwhy, kCorrected, sizeof pose.rowwhy);

    armchain(kLeft, su);
    armchain(kRight, su);
    legchain(kLeft, su);
    legchain(kRight, su);

    // A pose file of type VMD (the standard edition's learned file, "VMD-ext") holds the four twist axes
    // only: the bones they cannot describe are beyond that kind of file, not data missing from it.
    if (foundation::strheadcmpi(src.Type, "VMD") == 0 || foundation::strheadcmpi(trg.Type, "VMD") == 0)
        for (std::uint8_t& why : pose.why)
            if (why == kNoPoseData) why = kNotForTypes;

    if ((dump & 0xFF) != 0) printdump();
    return found;
}

void waistascenter(config::modelpose& p) {
    p.point[pk::CTR] = p.point[pk::WST];
    p.has[pk::CTR] = 0xFF;
    p.has[pk::WST] = 0;
    p.point[pk::WST] = vec3{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace posecorrection
