// A mix keeps the composed motion. The composition of the two sources (parent * child, in the mix's order)
// is sampled before the mix, and the mix track after it, at every frame from the later of the two first
// keys, by the tests' own player (mixeval.h).
//
// What the mix answers for is measured against its own input, the two sources after their alignment to
// each other: equal at the mix keys up to rounding, and at the middle of every span, as at every other
// frame, within the admittance (half the relative angle) and ErrorAdmittancePosition; the mixing measures
// every frame of a span, so the other frames hold the same bound. Against the sources as they were the
// stray adds what the alignment's own refits lose (the landed key insertion): that is measured beside it
// and the sum is checked.
#include "editing/mix.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/trackops.h"
#include "support/mixeval.h"
#include "support/support.h"
#include "support/tracksample.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using mathematics::beziercurve;
using mathematics::quat;
using mixtest::snapshot;
using mixtest::strays;
using motion::vmdbonekey;
using tracktest::axisangle;
using tracktest::worktrack;

const editing::mixsetup kMix{};  // the run's default admittances and fitting level

class MixMotion : public testsupport::CleanState {};

const beziercurve kLinear{};
const beziercurve kSoft{64, 0, 64, 127};     // S-shaped: eases in and out
const beziercurve kSteep{0, 127, 0, 127};    // nearly all of the move at the start
const beziercurve kLate{127, 0, 127, 0};     // nearly all of it at the end
const beziercurve kStrongS{127, 0, 0, 127};  // still at both ends, a jump in the middle
const beziercurve kEase{10, 60, 90, 120};

struct keyspec {
    std::int32_t frame;
    quat rot;
    float x, y, z;
    beziercurve rc, pc;
};
using trackspec = std::vector<keyspec>;

void build(worktrack& t, const trackspec& s, const char* name) {
    for (const keyspec& k : s) t.add(k.frame, k.rot, k.x, k.y, k.z, k.rc, k.pc, name);
}

void copyinto(worktrack& t, const snapshot& s) {
    for (const vmdbonekey& k : s.keys) t.add(0) = k;
}

struct paircase {
    const char* what;
    trackspec parent, child;
};

// Synthetic pairs: keys on different frames, different first frames, one key each, two keys on one frame in
// both, steep, late and S-shaped curves, half turns between neighbouring keys, positions only.
std::vector<paircase> pairs() {
    const quat I{};
    const double half = 3.14159265358979;
    return {
        {"different frames",
         {{0, axisangle(0, 1, 0, 0.2), 0, 10, 0, kLinear, kLinear},
          {20, axisangle(0, 1, 0, 1.1), 1, 10, 0, kSoft, kEase},
          {45, axisangle(0.6f, 0.8f, 0, 0.4), 2, 11, -1, kEase, kSoft},
          {60, axisangle(1, 0, 0, -0.7), 0, 12, 0, kSoft, kLinear}},
         {{0, axisangle(1, 0, 0, 0.1), 0, 2, 0, kLinear, kLinear},
          {10, axisangle(1, 0, 0, 0.9), 0, 2, 0.5f, kEase, kSoft},
          {30, axisangle(0, 0, 1, 0.6), 0.3f, 2, 0, kSoft, kEase},
          {50, axisangle(0, 0.6f, 0.8f, -0.5), 0, 2.5f, 0, kLinear, kLinear},
          {70, axisangle(1, 0, 0, 0.3), 0, 2, 0, kEase, kSoft}}},
        {"different first frames",
         {{5, axisangle(0, 1, 0, 0.3), 1, 0, 0, kLinear, kLinear}, {30, axisangle(0, 1, 0, 1.3), 3, 0, 1, kSoft, kSoft}},
         {{10, axisangle(1, 0, 0, 0.5), 0, 1, 0, kLinear, kLinear},
          {40, axisangle(0, 0, 1, 0.8), 0, 2, 0, kEase, kEase}}},
        {"one key each", {{10, axisangle(0, 1, 0, 0.7), 1, 2, 3, kLinear, kLinear}},
         {{25, axisangle(1, 0, 0, 0.4), 0, 1, 0, kLinear, kLinear}}},
        {"two keys on one frame in both",
         {{0, I, 0, 0, 0, kLinear, kLinear},
          {10, axisangle(0, 1, 0, 0.5), 1, 0, 0, kSoft, kSoft},
          {10, axisangle(0, 1, 0, 0.9), 1, 1, 0, kLinear, kLinear},
          {30, axisangle(0, 1, 0, 0.2), 0, 1, 0, kEase, kEase}},
         {{0, axisangle(1, 0, 0, 0.2), 0, 1, 0, kLinear, kLinear},
          {10, axisangle(1, 0, 0, 0.6), 0, 1, 0, kEase, kEase},
          {10, axisangle(1, 0, 0, 0.1), 0, 1, 0, kLinear, kLinear},
          {30, axisangle(0, 0, 1, 0.4), 0, 1, 0, kSoft, kSoft}}},
        {"steep, late and S-shaped curves",
         {{0, axisangle(0, 1, 0, -0.4), 0, 0, 0, kLinear, kLinear},
          {16, axisangle(0, 1, 0, 0.9), 2, 1, 0, kSteep, kLate},
          {40, axisangle(0, 0.6f, 0.8f, 0.3), -1, 0, 2, kStrongS, kSteep},
          {64, axisangle(0, 1, 0, 1.2), 0, 0, 0, kLate, kStrongS}},
         {{0, axisangle(1, 0, 0, 0.3), 0, 1, 0, kLinear, kLinear},
          {24, axisangle(1, 0, 0, -0.8), 0.5f, 1, 0, kStrongS, kSoft},
          {50, axisangle(0, 0, 1, 0.7), 0, 1.5f, 0.5f, kLate, kSteep},
          {64, axisangle(1, 0, 0, 0.1), 0, 1, 0, kSteep, kLate}}},
        {"half turns between neighbouring keys, the child offset from the parent",
         {{0, I, 0, 0, 0, kLinear, kLinear},
          {12, axisangle(0, 1, 0, half), 0, 0, 0, kLinear, kLinear},
          {30, axisangle(0, 1, 0, half + 2.0), 0, 0, 0, kSoft, kLinear}},
         {{0, I, 1, 0, 0, kLinear, kLinear},
          {12, axisangle(1, 0, 0, 0.5), 1, 0, 0, kLinear, kLinear},
          {30, axisangle(1, 0, 0, -2.9), 1, 0.5f, 0, kEase, kEase}}},
        {"positions only, each with its own curves",
         {{0, I, 0, 0, 0, kLinear, kLinear}, {30, I, 5, 8, -3, kLinear, kSteep}, {60, I, 2, 0, 4, kLinear, kStrongS}},
         {{0, I, 0, 1, 0, kLinear, kLinear}, {20, I, -3, 6, 2, kLinear, kLate}, {60, I, 1, 1, 5, kLinear, kSoft}}},
        {"the child empty", {{0, axisangle(0, 0, 1, 0.2), 1, 0, 0, kLinear, kLinear},
                             {40, axisangle(0, 1, 0, 1.0), 0, 3, 0, kSoft, kEase}},
         {}},
        {"the parent empty", {},
         {{8, axisangle(1, 0, 0, 0.4), 0, 1, 0, kLinear, kLinear}, {40, axisangle(0, 1, 0, -0.6), 2, 1, 0, kEase, kSoft}}},
    };
}

// The two sources given each other's frames, as the mix does before it composes them (an empty source takes
// part as one neutral key).
void alignpair(worktrack& a, worktrack& b) {
    for (worktrack* t : {&a, &b})
        if (*t->count() == 0) t->add(0, quat{}, 0, 0, 0, kLinear, kLinear);
    testsupport::ConsoleCapture quiet;
    for (;;) {
        const std::int32_t before = *a.count() + *b.count();
        motion::vmdforcealignkeyframes(a.keys(), a.count(), a.flags(), b.keys(), *b.count(), kMix.fittinglevel,
                                       nullptr);
        motion::vmdforcealignkeyframes(b.keys(), b.count(), b.flags(), a.keys(), *a.count(), kMix.fittinglevel,
                                       nullptr);
        if (*a.count() + *b.count() == before) break;
    }
}

struct mixcheck {
    strays input;  // the mix against the composition of its aligned sources
    strays align;  // the composition of the aligned sources against that of the sources as they were
    strays total;  // the mix against the composition of the sources as they were
};

// Measures a mix track against the parent * child composition of the sources as they were (and as the
// mix's alignment gives them).
mixcheck checkmix(const snapshot& parent, const snapshot& child, const vmdbonekey* mix, std::int32_t mixcount) {
    worktrack ap, ac;
    copyinto(ap, parent);
    copyinto(ac, child);
    alignpair(ap, ac);
    const snapshot sap(ap.keys(), *ap.count()), sac(ac.keys(), *ac.count());
    std::int64_t from, to;
    mixtest::comparedframes(parent, child, from, to);
    auto original = [&](std::int64_t f) { return mixtest::compose(parent.at(f), child.at(f)); };
    auto aligned = [&](std::int64_t f) { return mixtest::compose(sap.at(f), sac.at(f)); };
    auto mixed = [&](std::int64_t f) { return mixtest::play(mix, mixcount, f); };
    return mixcheck{mixtest::measure(mix, mixcount, from, to, aligned, mixed),
                    mixtest::measure(mix, mixcount, from, to, original, aligned),
                    mixtest::measure(mix, mixcount, from, to, original, mixed)};
}

// What the mix answers for, and the sum with the alignment's own loss.
void expectkept(const mixcheck& m, const std::string& what) {
    const double adm = kMix.admittance;
    const double posadm = kMix.posadmittance;
    // My player and the program's differ by float rounding: 0.02 degrees and 0.001 in a span, less at keys.
    EXPECT_LE(m.input.keyang, 2e-3) << what << " frame " << m.input.worstkey;
    EXPECT_LE(m.input.keypos, 2e-4) << what << " frame " << m.input.worstkey;
    EXPECT_LE(m.input.midang, adm + 0.02) << what << " frame " << m.input.worstmid;
    EXPECT_LE(m.input.midpos, posadm + 1e-3) << what << " frame " << m.input.worstmid;
    EXPECT_LE(m.input.otherang, adm + 0.02) << what << " frame " << m.input.worstother;
    EXPECT_LE(m.input.otherpos, posadm + 1e-3) << what << " frame " << m.input.worstother;
    EXPECT_LE(m.total.maxang(), m.align.maxang() + adm + 0.02) << what;
    EXPECT_LE(m.total.maxpos(), m.align.maxpos() + posadm + 1e-3) << what;
}

std::vector<std::int32_t> framesof(const vmdbonekey* keys, std::int32_t n) {
    std::vector<std::int32_t> f;
    for (std::int32_t i = 0; i < n; ++i) f.push_back(keys[i].frame);
    return f;
}

TEST_F(MixMotion, SyntheticPairsKeepTheComposedMotionInBothOrders) {
    for (const bool fwd : {false, true}) {
        for (const paircase& c : pairs()) {
            const std::string what = std::string(c.what) + (fwd ? " (FWD)" : "");
            worktrack p, ch, dst;
            build(p, c.parent, "parent");
            build(ch, c.child, "child");
            const snapshot sp(p.keys(), *p.count()), sc(ch.keys(), *ch.count());
            int r;
            {
                testsupport::ConsoleCapture quiet;
                // FWD: the second source is the parent.
                r = fwd ? editing::vmdmixbones(editing::mixbones::vmdmixbonesFWD, dst.ref(), ch.ref(), p.ref(), kMix)
                        : editing::vmdmixbones(editing::mixbones::vmdmixbones, dst.ref(), p.ref(), ch.ref(), kMix);
            }
            ASSERT_EQ(r, 0) << what;
            EXPECT_EQ(*p.count(), 0) << what;
            EXPECT_EQ(*ch.count(), 0) << what;
            ASSERT_GT(*dst.count(), 0) << what;
            // Every frame of either source is a key of the mix, and every mix key is one the program made.
            const auto frames = framesof(dst.keys(), *dst.count());
            for (const snapshot* s : {&sp, &sc})
                for (const vmdbonekey& k : s->keys)
                    EXPECT_TRUE(std::binary_search(frames.begin(), frames.end(), k.frame)) << what << " " << k.frame;
            EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << what;
            for (int i = 0; i < *dst.count(); ++i) EXPECT_EQ(dst.flags()[i], 0) << what;
            expectkept(checkmix(sp, sc, dst.keys(), *dst.count()), what);
        }
    }
}

// The keep-mix scales only what goes into the mix: with factors the mix is the composition of the scaled
// sources, and the sources are the aligned tracks, unscaled; with factors of 1.0 the sources also take the
// mix's keys and each still plays its own motion.
TEST_F(MixMotion, KeepMixScalesOnlyWhatGoesIntoTheMix) {
    const auto all = pairs();
    for (const paircase* c : {&all[0], &all[4], &all[5]}) {
        for (const bool scaled : {false, true}) {
            const std::string what = std::string(c->what) + (scaled ? " scaled" : " unit factors");
            worktrack p, ch, dst;
            build(p, c->parent, "parent");
            build(ch, c->child, "child");
            const snapshot sp(p.keys(), *p.count()), sc(ch.keys(), *ch.count());
            const editing::mixfactors f1 = scaled ? editing::mixfactors{0.5f, 2.0f, 1.0f, 0.5f} : editing::mixfactors{};
            const editing::mixfactors f2 = scaled ? editing::mixfactors{1.0f, 1.0f, 1.0f, 1.5f} : editing::mixfactors{};
            {
                editing::mixsetup s = kMix;
                s.f1 = f1;
                s.f2 = f2;
                ASSERT_EQ(editing::vmdmixbones(editing::mixbones::vmdmixbonesNoRESET, dst.ref(), p.ref(), ch.ref(), s),
                          0);
            }
            worktrack ap, ac;
            copyinto(ap, sp);
            copyinto(ac, sc);
            alignpair(ap, ac);
            std::int64_t from, to;
            mixtest::comparedframes(sp, sc, from, to);
            if (scaled) {
                // The sources are exactly the aligned tracks.
                ASSERT_EQ(*p.count(), *ap.count()) << what;
                ASSERT_EQ(*ch.count(), *ac.count()) << what;
                EXPECT_EQ(std::memcmp(p.keys(), ap.keys(), sizeof(vmdbonekey) * *p.count()), 0) << what;
                EXPECT_EQ(std::memcmp(ch.keys(), ac.keys(), sizeof(vmdbonekey) * *ch.count()), 0) << what;
                // The mix composes the scaled aligned sources.
                worktrack sap, sac;
                copyinto(sap, snapshot(ap.keys(), *ap.count()));
                copyinto(sac, snapshot(ac.keys(), *ac.count()));
                motion::vmdscaleposition(sap.keys(), *sap.count(), f1.x, f1.y, f1.z);
                motion::vmdscalerotangle(sap.keys(), *sap.count(), f1.angle);
                motion::vmdscalerotangle(sac.keys(), *sac.count(), f2.angle);
                const snapshot s1(sap.keys(), *sap.count()), s2(sac.keys(), *sac.count());
                const strays in = mixtest::measure(
                    dst.keys(), *dst.count(), from, to, [&](std::int64_t f) { return mixtest::compose(s1.at(f), s2.at(f)); },
                    [&](std::int64_t f) { return mixtest::play(dst.keys(), *dst.count(), f); });
                EXPECT_LE(in.keyang, 2e-3) << what;
                EXPECT_LE(in.maxang(), kMix.admittance + 0.02) << what;
                EXPECT_LE(in.maxpos(), kMix.posadmittance + 1e-3) << what;
            } else {
                // Both sources hold the mix's frames, and each still plays its own motion: the alignment's loss
                // and what the refits of the mix's splits add to it (measured up to 0.12 degrees and 0.002;
                // bound 0.25 degrees and 0.01).
                EXPECT_EQ(framesof(p.keys(), *p.count()), framesof(dst.keys(), *dst.count())) << what;
                EXPECT_EQ(framesof(ch.keys(), *ch.count()), framesof(dst.keys(), *dst.count())) << what;
                for (int k = 0; k < 2; ++k) {
                    const snapshot& before = k == 0 ? sp : sc;
                    const worktrack& aligned = k == 0 ? ap : ac;
                    const worktrack& kept = k == 0 ? p : ch;
                    auto orig = [&](std::int64_t f) { return before.at(f); };
                    const strays al = mixtest::measure(
                        dst.keys(), *dst.count(), from, to, orig,
                        [&](std::int64_t f) { return mixtest::play(aligned.t.block.get(), aligned.t.maxblock, f); });
                    const strays own = mixtest::measure(
                        dst.keys(), *dst.count(), from, to, orig,
                        [&](std::int64_t f) { return mixtest::play(kept.t.block.get(), kept.t.maxblock, f); });
                    EXPECT_LE(own.maxang(), al.maxang() + 0.25) << what << " source " << k;
                    EXPECT_LE(own.maxpos(), al.maxpos() + 0.01) << what << " source " << k;
                }
                expectkept(checkmix(sp, sc, dst.keys(), *dst.count()), what);
            }
        }
    }
}

// ---- real motions -----------------------------------------------------------------------------------------


// The pairs the driver mixes (parent first), and busy tracks paired with others moved a few frames later,
// so that the alignment and the mix cut real curves.
TEST_F(MixMotion, RealPairsKeepTheComposedMotion) {
    struct realpair {
        const char* parent;
        const char* child;
        std::int32_t later;  // frames the child is moved by
    };
    const realpair named[] = {
        {SJ("上半身"), SJ("上半身2"), 0}, {SJ("上半身2"), SJ("上半身3"), 0}, {SJ("左肩P"), SJ("左肩"), 0},
        {SJ("右肩P"), SJ("右肩"), 0},     {SJ("センター"), SJ("グルーブ"), 0}, {SJ("センター"), SJ("右肩"), 3},
        {SJ("全ての親"), SJ("センター"), 5}, {SJ("左肩"), SJ("右肩"), 7},      {SJ("上半身"), SJ("センター"), 4},
    };
    int mixed = 0;
    for (const char* file : {"vmdgadgets_gunner.vmd", "mcmmd_Drink.vmd", "physics_toggle_test_yyb10th.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        const auto bones = tracktest::realtracks(path);
        ASSERT_FALSE(bones.empty()) << file;
        for (std::size_t n = 0; n < std::size(named); ++n) {
            const auto pi = bones.find(named[n].parent), ci = bones.find(named[n].child);
            if (pi == bones.end() || ci == bones.end()) continue;
            for (const bool fwd : {false, true}) {
                const std::string what = std::string(file) + " pair " + std::to_string(n) + (fwd ? " FWD" : "");
                worktrack p, ch, dst;
                for (const vmdbonekey& k : pi->second) p.add(0) = k;
                for (const vmdbonekey& k : ci->second) {
                    ch.add(0) = k;
                    ch[*ch.count() - 1].frame += named[n].later;
                }
                const snapshot sp(p.keys(), *p.count()), sc(ch.keys(), *ch.count());
                {
                    testsupport::ConsoleCapture quiet;
                    ASSERT_EQ(
                        fwd ? editing::vmdmixbones(editing::mixbones::vmdmixbonesFWD, dst.ref(), ch.ref(), p.ref(),
                                                   kMix)
                            : editing::vmdmixbones(editing::mixbones::vmdmixbones, dst.ref(), p.ref(), ch.ref(), kMix),
                        0)
                        << what;
                }
                expectkept(checkmix(sp, sc, dst.keys(), *dst.count()), what);
                ++mixed;
            }
        }
    }
    EXPECT_GT(mixed, 0);
}

}  // namespace
