// The thumb folded by -MXTZ within twice the error admittance at every frame: whole runs of Tandelio on
// random thumbs (every bone keyed on irregular frames of its own, thumb 0 turning far, curves of all
// shapes), with and without pose correction between models whose arms differ by 40 degrees, at two
// admittances, with and without key insertion and an arm mode, each thumb played below the wrist frame by
// frame before and after by the tests' own player; the lines of the keys the bound added; and a thumb the
// bound cannot hold.
#include "posecorrection/posestate.h"
#include "support/armplay.h"
#include "support/driverrun.h"
#include "support/posefiles.h"
#include "worldplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using armplay::rot;
using drivertest::u8s;

const armplay::armchain kChains[2] = {armplay::standardchain(true), armplay::standardchain(false)};
constexpr int kThumb0 = 7;  // thumbs 0, 1, 2 in an armplay::armchain

using armplay::keyat;

using armplay::conj;

// Random thumbs of both sides, each bone keyed at irregular frames of its own with turns about random
// axes (thumb 0 up to 70 degrees from rest) and random rotation curves; now and then a thumb 1 without
// keys. An upper arm and a wrist keyed too, so that the arm steps have work.
std::vector<testsupport::vmdbone> randomthumbs(unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<testsupport::vmdbone> v;
    const auto randomaxis = [&] {
        for (;;) {
            const rot a{2 * u(g) - 1, 2 * u(g) - 1, 2 * u(g) - 1, 0};
            const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
            if (l > 1e-2) return rot{a.x / l, a.y / l, a.z / l, 0};
        }
    };
    const auto bone = [&](const std::string& name, double maxturn, int maxkeys) {
        const int n = 1 + static_cast<int>(u(g) * maxkeys);
        int frame = static_cast<int>(u(g) * 15);
        for (int i = 0; i < n; ++i) {
            int curve[4] = {20, 20, 107, 107};
            if (u(g) < 0.7)
                for (int& p : curve) p = static_cast<int>(u(g) * 127.99);
            const rot a = randomaxis();
            v.push_back(keyat(name, frame, armplay::axisangle(a.x, a.y, a.z, maxturn * u(g)), curve));
            frame += 1 + static_cast<int>(u(g) * u(g) * 40);
        }
    };
    for (const armplay::armchain& c : kChains) {
        bone(c.names[kThumb0], 70, 14);
        if (u(g) < 0.85) bone(c.names[kThumb0 + 1], 60, 12);
        bone(c.names[kThumb0 + 2], 50, 6);
        bone(c.names[2], 80, 4);
        bone(c.names[6], 40, 4);
    }
    return v;
}

// The pose pairs: none (no correction), and models whose arms differ by 40 degrees (the source in the T
// pose, the target's arms 40 degrees down), whose thumbs then differ by as much.
enum posepair : int { kUncorrected, kArmsDiffer };

// The arm steps the thumbs go through untouched, and the share of thumb 0 folded.
struct thumbmode {
    const char* what;
    std::vector<std::string> options;
};
const thumbmode kModes[] = {
    {"fold alone", {"-MXTZ1"}},
    {"arms whole, key insertion", {"-MXTZ1", "-AI", "-LA3", "-LH3", "-RA3", "-RH3"}},
    {"elbow branch", {"-MXTZ1", "-ATE", "-LA3", "-LH3", "-RA3", "-RH3"}},
    {"half the share", {"-MXTZ=0.5", "-AI"}},
};

// A side's thumbs 1 and 2 below the wrist (thumb 0 x thumb 1, and x thumb 2) as they must play: as the
// input's, or, with correct, as the pose correction turns them: thumb 0 keeps its keys and turns with the
// corrected wrist (Qw, the wrist's own correction), thumb 1 takes that wrist's correction and its own (Q1)
// and thumb 2 its own (Q2): Qw T0 T1 conj(Q1), Qw T0 T1 T2 conj(Q2).
struct thumbplay {
    rot one, two;
};
thumbplay mustplay(const armplay::motionplay& in, const armplay::armchain& c, int side, bool correct, int f) {
    const rot t0 = in.at(c.names[kThumb0], f), t1 = in.at(c.names[kThumb0 + 1], f);
    const rot t2 = in.at(c.names[kThumb0 + 2], f);
    thumbplay p{armplay::mul(t0, t1), armplay::mul(armplay::mul(t0, t1), t2)};
    if (!correct) return p;
    const auto& table = posecorrection::pose.bonecorrtable;
    const int w = side == 0 ? posecorrection::bLeftWrist : posecorrection::bRightWrist;
    const int b1 = side == 0 ? posecorrection::bLeftThumb1 : posecorrection::bRightThumb1;
    const rot qw = armplay::of(table[w].own);
    p.one = armplay::mul(armplay::mul(qw, p.one), conj(armplay::of(table[b1].own)));
    p.two = armplay::mul(armplay::mul(qw, p.two), conj(armplay::of(table[b1 + 1].own)));
    return p;
}

thumbplay plays(const armplay::motionplay& out, const armplay::armchain& c, int f) {
    const rot t01 = armplay::mul(out.at(c.names[kThumb0], f), out.at(c.names[kThumb0 + 1], f));
    return thumbplay{t01, armplay::mul(t01, out.at(c.names[kThumb0 + 2], f))};
}

class ThumbBound : public drivertest::DriverRun {
protected:
    // Thumbs 1 and 2 of both sides of out below the wrist against in as they must play, at every frame up
    // to two past the last key of either (before the thumb's first key every track plays its first key).
    void expectheld(const std::string& what, const std::vector<testsupport::vmdbone>& in,
                    const testsupport::parsedvmd& out, bool correct, double admittance) {
        testsupport::parsedvmd shown;
        shown.bones = worldtest::playerview(in);
        const armplay::motionplay before(shown), after(out);
        const int last = std::max(before.lastframe(), after.lastframe()) + 2;
        for (int s = 0; s < 2; ++s) {
            const armplay::armchain& c = kChains[s];
            double worst[2] = {};
            int at[2] = {};
            for (int f = 0; f <= last; ++f) {
                const thumbplay a = mustplay(before, c, s, correct, f), b = plays(after, c, f);
                const double e[2] = {armplay::angle(a.one, b.one), armplay::angle(a.two, b.two)};
                for (int j = 0; j < 2; ++j)
                    if (e[j] > worst[j]) worst[j] = e[j], at[j] = f;
            }
            for (int j = 0; j < 2; ++j)
                EXPECT_LE(worst[j], 2.0 * admittance + 0.01)
                    << what << (s == 0 ? ", left " : ", right ") << armplay::kChainLabels[kThumb0 + 1 + j]
                    << " at frame " << at[j];
        }
    }
};

class ThumbBoundModes : public ThumbBound, public ::testing::WithParamInterface<std::tuple<int, double, int>> {};

}  // namespace

// Random thumbs in every mode: thumbs 1 and 2 within twice the admittance at every frame of the thumb as it
// came, or as the pose correction turns it (the exact thumb, not the correction's fit of thumb 1 to thumb
// 0's turns: that fit and the fold's refit are held together within the one admittance).
TEST_P(ThumbBoundModes, RandomThumbsHoldAtEveryFrame) {
    const auto [m, admittance, poses] = GetParam();
    const thumbmode& mode = kModes[m];
    const bool corrected = poses != kUncorrected;
    dir.write("srcpose.ini", testsupport::completeposefile());
    dir.write("trgpose.ini", testsupport::completeposefile(40.0));
    std::vector<std::string> args = mode.options;
    char ea[16];
    std::snprintf(ea, sizeof ea, "-EA%g", admittance);
    args.insert(args.end(), {"-ND", ea});
    if (corrected) args.push_back("-PC");
    std::vector<std::vector<testsupport::vmdbone>> inputs;
    constexpr unsigned kMotions = 4;
    for (unsigned seed = 1; seed <= kMotions; ++seed) {
        inputs.push_back(randomthumbs(seed * 104729u + static_cast<unsigned>(m) * 31u + (corrected ? 7u : 0u)));
        args.push_back(motion("t" + std::to_string(seed) + ".vmd", inputs.back()));
    }
    const drivertest::runresult r = convert(args);
    ASSERT_EQ(r.code, 0) << r.out;
    if (corrected) {
        // The correction turns the wrist and thumb 1 as far as the arms differ.
        const auto& table = posecorrection::pose.bonecorrtable;
        ASSERT_NEAR(armplay::angle(armplay::of(table[posecorrection::bLeftWrist].own), rot{}), 40.0, 1.0);
        ASSERT_GT(armplay::angle(armplay::of(table[posecorrection::bLeftThumb1].own), rot{}), 30.0);
    }
    for (unsigned seed = 1; seed <= kMotions; ++seed) {
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("t" + std::to_string(seed) + ".vmd", out));
        const std::string what =
            std::string(mode.what) + (corrected ? " -PC " : " ") + ea + " motion " + std::to_string(seed);
        expectheld(what, inputs[seed - 1], out, corrected, admittance);
        for (const armplay::armchain& c : kChains)
            EXPECT_TRUE(drivertest::keysof(out.bones, c.names[kThumb0]).empty() == (m != 3)) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ThumbBoundModes,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kModes))),
                                            ::testing::Values(1.5, 0.3), ::testing::Values(kUncorrected, kArmsDiffer)));

namespace {

// A left thumb 0 that turns 150 degrees about z over 200 frames on a sharp S-curve, and a thumb 1 keyed
// inside that span, turning about x: the fold refits thumb 1 within the admittance against thumb 0's span
// as split at thumb 1's keys, which plays it only roughly, and (at -EA1.5) leaves one stretch to the bound.
// The fold itself gives thumb 1 seven keys more. filler: keys of thumb 1 more, still, on frames 1000 on.
std::vector<testsupport::vmdbone> sharpthumb(int filler = 0) {
    const armplay::armchain& c = kChains[0];
    const int linear[4] = {20, 20, 107, 107}, sharp[4] = {127, 0, 0, 127};
    std::vector<testsupport::vmdbone> v = {keyat(c.names[kThumb0], 0, rot{}, linear),
                                           keyat(c.names[kThumb0], 200, armplay::axisangle(0, 0, 1, 150), sharp)};
    for (const auto& [f, degrees] : {std::pair{0, 0.0}, {37, 30.0}, {81, -20.0}, {133, 40.0}, {200, 10.0}})
        v.push_back(keyat(c.names[kThumb0 + 1], f, armplay::axisangle(1, 0, 0, degrees), linear));
    for (int i = 0; i < filler; ++i)
        v.push_back(keyat(c.names[kThumb0 + 1], 1000 + i, armplay::axisangle(1, 0, 0, 10), linear));
    return v;
}

}  // namespace

// The keys the bound gives a thumb are said, in both languages; a thumb the fold holds already gets none
// (thumbs 0 and 1 turning about one axis on the same frames fold exactly).
TEST_F(ThumbBound, TheKeysTheBoundAddsAreSaid) {
    const std::vector<testsupport::vmdbone> v = sharpthumb();
    const std::string in = motion("k.vmd", v);
    const drivertest::runresult en = convert({"-ND", "-MXTZ1", in});
    ASSERT_EQ(en.code, 0) << en.out;
    EXPECT_NE(en.out.find("  Left thumb: 1 key added to hold the thumb within the admittance. \n"), std::string::npos)
        << en.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("k.vmd", out));
    expectheld("sharp thumb", v, out, false, 1.5);
    testsupport::resetallstate();
    fs::remove(dir.file("k-ret.vmd"));
    const drivertest::runresult ja = convert({"-ND", "-MXTZ1", in}, drivertest::lang::japanese);
    EXPECT_NE(ja.out.find(u8s(u8"  左親指: 許容誤差に収めるため 1 個のキーを追加しました. \n")), std::string::npos)
        << ja.out;

    testsupport::resetallstate();
    std::vector<testsupport::vmdbone> plain;
    for (const int f : {0, 30, 75})
        for (const int b : {kThumb0, kThumb0 + 1})
            plain.push_back(
                keyat(kChains[1].names[b], f, armplay::axisangle(0, 0.3, 1, f * (b == kThumb0 ? 0.8 : -0.5))));
    const convertedkeys held = convertmotion("p.vmd", plain, {"-ND", "-MXTZ1", "-EA0.3"});
    EXPECT_EQ(held.run.out.find("to hold the thumb"), std::string::npos) << held.run.out;
    EXPECT_EQ(drivertest::keysof(held.after, kChains[1].names[kThumb0 + 1]).size(), 3u);
}

// The same thumb with thumb 1 so full that the fold's own keys take it to 32,767: the key the bound needs
// cannot come in. The fold is refused, both thumbs go out as they came, a line says why, the result is 3.
TEST_F(ThumbBound, AThumbTheBoundCannotHoldGoesOutAsItCame) {
    const std::vector<testsupport::vmdbone> v = sharpthumb(motion::kTrackMaxKeys - 12);
    const convertedkeys r = convertmotion("f.vmd", v, {"-ND", "-MXTZ1"});
    EXPECT_EQ(r.run.code, 3) << r.run.out.substr(0, 4000);
    EXPECT_NE(r.run.out.find("Not mixed: [Thumb0] (a bone would pass 32767 keys); the bones keep their own keys. \n"),
              std::string::npos)
        << r.run.out.substr(0, 4000);
    EXPECT_EQ(r.run.out.find("block memory over capacity"), std::string::npos) << "the fold itself went through";
    for (const int b : {kThumb0, kThumb0 + 1}) {
        const std::vector<testsupport::vmdbone> given = drivertest::keysof(v, kChains[0].names[b]);
        const std::vector<testsupport::vmdbone> written = drivertest::keysof(r.after, kChains[0].names[b]);
        ASSERT_EQ(written.size(), given.size()) << armplay::kChainLabels[b];
        for (std::size_t i = 0; i < given.size(); ++i) {
            ASSERT_EQ(written[i].frame, given[i].frame) << armplay::kChainLabels[b] << " key " << i;
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(written[i].rot[k], given[i].rot[k]) << armplay::kChainLabels[b] << " key " << i;
        }
    }
}
