#include "posecorrection/chaincorrect.h"

#include "config/modelpose.h"
#include "foundation/vmdoptions.h"
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "posecorrection/chains.h"
#include "posecorrection/switches.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace posecorrection {

namespace {

namespace pk = config::pose;
using mathematics::quatmulw;
using platform::conprintf;

constexpr quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

motion::vmdbonetrack& track(int b) { return motion::channel(bonechannel(b)); }

// The count names of the chain bones in the messages ("maxleftthumbblock0").
struct countname {
    const char* word;
    const char* suffix;
};
const countname kArmNames[kArmChainBones] = {
    {"shoulder", ""}, {"arm", ""},    {"elbow", ""},  {"wrist", ""},  {"thumb", "0"}, {"thumb", "1"}, {"thumb", "2"},
    {"index", "1"},   {"index", "2"}, {"index", "3"}, {"middle", "1"}, {"middle", "2"}, {"middle", "3"},
    {"ring", "1"},    {"ring", "2"},  {"ring", "3"},  {"little", "1"}, {"little", "2"}, {"little", "3"},
};
const countname kLegNames[kLegChainBones] = {{"upperleg", ""}, {"lowerleg", ""}, {"foot", ""}};

struct pair {
    int a, b;
};
const pair kArmPairs[] = {{0, 1},  {1, 2},   {2, 3},   {3, 4},   {4, 5},   {5, 6},   {3, 7},   {7, 8},   {8, 9},
                          {3, 10}, {10, 11}, {11, 12}, {3, 13},  {13, 14}, {14, 15}, {3, 16},  {16, 17}, {17, 18}};
const pair kLegPairs[] = {{0, 1}, {1, 2}};

// One limb chain of a side.
struct chain {
    int side;
    int bones;
    int (*bone)(int side, int i);
    const countname* names;
    const pair* pairs;
    int npairs;
    const char* title;  // for the bone-by-bone line
};

std::string countlabel(const chain& c, int i) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "max%s%sblock%s", c.side == 0 ? "left" : "right", c.names[i].word,
                  c.names[i].suffix);
    return buf;
}

// The channels hold keys at the same frames, pair by pair (the counts first). The first pair that
// differs is named.
bool synchronised(const chain& c) {
    for (int n = 0; n < c.npairs; ++n) {
        const pair p = c.pairs[n];
        const motion::vmdbonetrack& a = track(c.bone(c.side, p.a));
        const motion::vmdbonetrack& b = track(c.bone(c.side, p.b));
        const std::string la = countlabel(c, p.a), lb = countlabel(c, p.b);
        if (a.maxblock != b.maxblock) {
            if (n == 0)
                conprintf("%s %d != %s %d doesnot match.\n", la.c_str(), static_cast<int>(a.maxblock), lb.c_str(),
                          static_cast<int>(b.maxblock));
            else
                conprintf("%s != %s doesnot match.\n", la.c_str(), lb.c_str());
            return false;
        }
        for (std::int32_t k = 0; k < a.maxblock; ++k) {
            if (a.block[k].frame != b.block[k].frame) {
                conprintf("%s != %s key frames doesnot match at key %d (frame %d != %d).\n", la.c_str(), lb.c_str(),
                          static_cast<int>(k), static_cast<int>(a.block[k].frame), static_cast<int>(b.block[k].frame));
                return false;
            }
        }
    }
    return true;
}

// Gates of the cross-axis correction.
struct models {
    const config::modelpose& S = config::poses.srcmodelpose;
    const config::modelpose& T = config::poses.trgmodelpose;
    bool both(pk::key k) const { return S.given(k) && T.given(k); }
    // A condition that must hold for the source model and, separately, for the target model.
    template <typename F>
    bool each(F f) const {
        return f(S, pose.srcpmx != 0, pose.srcvrm != 0) && f(T, pose.trgpmx != 0, pose.trgvrm != 0);
    }
};

struct handkeys {
    pk::key SL, UA, LA, W, AT, WT, HT, MP, TP, TI, TD, TT;
    pk::key finger[4][4];
};
const handkeys kHand[2] = {
    {pk::LSL, pk::LUA, pk::LLA, pk::LW, pk::LAT, pk::LWT, pk::LHT, pk::LMP, pk::LTP, pk::LTI, pk::LTD, pk::LTT,
     {{pk::LIP, pk::LII, pk::LID, pk::LIT}, {pk::LMP, pk::LMI, pk::LMD, pk::LMT},
      {pk::LRP, pk::LRI, pk::LRD, pk::LRT}, {pk::LLP, pk::LLI, pk::LLD, pk::LLT}}},
    {pk::RSL, pk::RUA, pk::RLA, pk::RW, pk::RAT, pk::RWT, pk::RHT, pk::RMP, pk::RTP, pk::RTI, pk::RTD, pk::RTT,
     {{pk::RIP, pk::RII, pk::RID, pk::RIT}, {pk::RMP, pk::RMI, pk::RMD, pk::RMT},
      {pk::RRP, pk::RRI, pk::RRD, pk::RRT}, {pk::RLP, pk::RLI, pk::RLD, pk::RLT}}},
};

void armgates(int side, const correctionsetup& su, bool gate[kArmChainBones]) {
    const models m;
    const sideswitches& sw = su.side[side];
    const handkeys& k = kHand[side];
    using config::modelpose;
    gate[0] = sw.shoulder != 0 && m.both(k.SL) && m.both(k.UA);
    gate[1] = sw.arm != 0 && m.each([&](const modelpose& p, bool, bool vrm) {
        return (p.given(k.UA) && p.given(k.LA)) || p.given(k.AT) || vrm;
    });
    gate[2] = sw.elbow != 0 && m.each([&](const modelpose& p, bool, bool vrm) {
        return (p.given(k.LA) && p.given(k.W)) || p.given(k.WT) || vrm;
    });
    gate[3] = sw.wrist != 0 && ((m.both(k.W) && m.both(k.HT)) || (m.both(k.W) && m.both(k.MP)));
    gate[4] = sw.thumbzero != 0 && m.each([&](const modelpose& p, bool pmx, bool vrm) {
        return (pmx && p.given(k.TP) && p.given(k.TI)) || (vrm && p.given(k.W) && p.given(k.TP)) ||
               (su.forcethumbzero && (pmx || vrm));
    });
    gate[5] = sw.thumb != 0 && m.each([&](const modelpose& p, bool pmx, bool vrm) {
        return (pmx && p.given(k.TI) && p.given(k.TD)) || (vrm && p.given(k.TP) && p.given(k.TI));
    });
    gate[6] = sw.thumb != 0 && m.each([&](const modelpose& p, bool pmx, bool vrm) {
        return (pmx && ((p.given(k.TD) && p.given(k.TT)) || (p.given(k.TP) && p.given(k.TI)))) ||
               (vrm && p.given(k.TI) && p.given(k.TD));
    });
    for (int f = 0; f < 4; ++f) {
        const pk::key* j = k.finger[f];
        const bool on = sw.finger[f] != 0;
        bool* g = gate + 7 + 3 * f;
        g[0] = on && m.both(j[0]) && m.both(j[1]);
        g[1] = on && m.both(j[1]) && m.both(j[2]);
        g[2] = on && ((m.both(j[2]) && m.both(j[3])) || (m.both(j[1]) && m.both(j[2])));
    }
}

void leggates(int side, const correctionsetup& su, bool gate[kLegChainBones]) {
    const models m;
    const sideswitches& sw = su.side[side];
    const pk::key UL = side == 0 ? pk::LUL : pk::RUL, LL = side == 0 ? pk::LLL : pk::RLL;
    const pk::key F = side == 0 ? pk::LF : pk::RF, FT = side == 0 ? pk::LFT : pk::RFT, FK = side == 0 ? pk::LFK : pk::RFK;
    gate[0] = sw.upperleg != 0 && m.both(UL) && m.both(LL);
    gate[1] = sw.lowerleg != 0 && m.both(LL) && m.both(F);
    gate[2] = sw.foot != 0 && ((m.both(F) && m.both(FT)) || (m.both(F) && m.both(FK)));
}

// The rotation that takes the bone's cross axis, as the key's rotation R places it, onto where the
// rest-corrected rotation o places it (the identity when the axis is too short for the admittance ea or
// they agree).
quat crossaxis(const bonecorrection& c, const quat& R, const quat& o, double ea, const char* zrot) {
    vec3 s = c.srcdir, t = c.trgdir;
    if (!finite(s) || !finite(t)) return kIdentity;
    mathematics::vecnormalize(s);
    mathematics::vecnormalize(t);
    vec3 a;
    mathematics::veccross(a, t, s);
    vec3 u = mathematics::quatrotate(R, s);
    vec3 v = mathematics::quatrotate(o, t);
    if (std::fabs(v.x - u.x) > 0.01 || std::fabs(v.y - u.y) > 0.01 || std::fabs(v.z - u.z) > 0.01)
        conprintf("X-axis DIFFER: T(%g %g %g)!=S(%g %g %g) \n", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z), static_cast<double>(u.x), static_cast<double>(u.y),
                  static_cast<double>(u.z));
    const double len2 = static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y + static_cast<double>(a.z) * a.z;
    if (ea * ea * 0.01 * 9e-08 > len2) return kIdentity;
    mathematics::vecnormalize(a);
    u = mathematics::quatrotate(R, a);
    v = mathematics::quatrotate(o, a);
    quat corr = kIdentity;
    if (std::fabs(v.x - u.x) > 1e-7 || std::fabs(v.y - u.y) > 1e-7 || std::fabs(v.z - u.z) > 1e-7)
        mathematics::quatfromvecs(corr, u, v);
    if (!finite(corr)) corr = kIdentity;  // a broken key rotation carries nothing on to the children
    if (zrot && foundation::opt.Info_displayLevel != 0)
        conprintf(zrot, static_cast<double>(corr.x), static_cast<double>(corr.y), static_cast<double>(corr.z),
                  static_cast<double>(corr.w));
    return corr;
}

// One bone at key index p. K carries the parent's cross-axis correction in and this bone's out; the
// parent correction is the one the per-bone correctors apply; ea is the admittance.
void bonestep(int b, std::int32_t p, bool gate, quat& K, double ea, const char* zrot) {
    const bonecorrection& c = pose.bonecorrtable[b];
    const quat P = c.parent;
    motion::vmdbonekey& key = track(b).block[p];
    const quat R = mathematics::quatwpos(key.rot);
    quat o;
    quatmulw(o, R, mathematics::quatconj(c.own));
    const quat corr = gate ? crossaxis(c, R, o, ea, zrot) : kIdentity;
    quat n = o;
    if (P.w != 1.0f) quatmulw(n, P, n);
    if (corr.w != 1.0f) quatmulw(n, n, mathematics::quatconj(corr));
    if (K.w != 1.0f) quatmulw(n, K, n);
    key.rot = n;
    K = corr;
}

const char* const kZrot[2][4] = {
    {"L Shoulder Z-ROT = (%g %g %g %g) \n", "L Arm Z-ROT = (%g %g %g %g) \n", "L Elbow Z-ROT = (%g %g %g %g) \n",
     "L Wrist Z-ROT = (%g %g %g %g) \n"},
    {"R Shoulder Z-ROT = (%g %g %g %g) \n", "R Arm Z-ROT = (%g %g %g %g) \n", "R Elbow Z-ROT = (%g %g %g %g) \n",
     "R Wrist Z-ROT = (%g %g %g %g) \n"},
};

// A chain that cannot go key index by key index: every bone's keys get the per-bone rule, without the
// cross-axis correction, as the per-bone correctors turn them.
void bonebybone(const chain& c) {
    for (int i = 0; i < c.bones; ++i) {
        const int b = c.bone(c.side, i);
        pose.turned[b] = kTurnedPerBone;
        for (std::int32_t p = 0; p < track(b).maxblock; ++p) {
            quat K = kIdentity;
            bonestep(b, p, false, K, 0.0, nullptr);
        }
    }
    conprintf("%s chain: key frames could not be synchronised; corrected bone by bone. \n", c.title);
}

int armchain(int side, const correctionsetup& su) {
    const chain c{side, kArmChainBones, armchainbone, kArmNames, kArmPairs,
                  static_cast<int>(sizeof kArmPairs / sizeof kArmPairs[0]), side == 0 ? "Left arm" : "Right arm"};
    if (!synchronised(c)) {
        bonebybone(c);
        return 1;
    }
    bool gate[kArmChainBones];
    armgates(side, su, gate);
    const double ea = su.admittance;
    const std::int32_t n = track(armchainbone(side, 1)).maxblock;
    for (std::int32_t p = 0; p < n; ++p) {
        if (foundation::opt.Info_displayLevel != 0) conprintf("Starting Frame=%d \n", static_cast<int>(p));
        quat K = kIdentity;
        for (int i = 0; i < 4; ++i) bonestep(armchainbone(side, i), p, gate[i], K, ea, kZrot[side][i]);
        const quat H = K;
        for (int i = 4; i < 7; ++i) bonestep(armchainbone(side, i), p, gate[i], K, ea, nullptr);
        for (int f = 0; f < 4; ++f) {
            K = H;
            for (int i = 7 + 3 * f; i < 10 + 3 * f; ++i) bonestep(armchainbone(side, i), p, gate[i], K, ea, nullptr);
        }
    }
    return 0;
}

int legchain(int side, const correctionsetup& su) {
    const chain c{side, kLegChainBones, legchainbone, kLegNames, kLegPairs,
                  static_cast<int>(sizeof kLegPairs / sizeof kLegPairs[0]), side == 0 ? "Left leg" : "Right leg"};
    if (!synchronised(c)) {
        bonebybone(c);
        return 1;
    }
    bool gate[kLegChainBones];
    leggates(side, su, gate);
    const std::int32_t n = track(legchainbone(side, 0)).maxblock;
    for (std::int32_t p = 0; p < n; ++p) {
        quat K = kIdentity;
        for (int i = 0; i < kLegChainBones; ++i) bonestep(legchainbone(side, i), p, gate[i], K, su.admittance, nullptr);
    }
    return 0;
}

}  // namespace

int posecnvLeftArmChain(const correctionsetup& su) { return armchain(0, su); }
int posecnvRightArmChain(const correctionsetup& su) { return armchain(1, su); }
int posecnvLeftLegChain(const correctionsetup& su) { return legchain(0, su); }
int posecnvRightLegChain(const correctionsetup& su) { return legchain(1, su); }

int posecnvAllSyetem(const correctionsetup& su) {
    // Every chain is corrected, a chain that fails bone by bone; the first failure is the result.
    const int r[4] = {posecnvLeftArmChain(su), posecnvRightArmChain(su), posecnvLeftLegChain(su),
                      posecnvRightLegChain(su)};
    for (const int v : r)
        if (v != 0) return v;
    return 0;
}

}  // namespace posecorrection
