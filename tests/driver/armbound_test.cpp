// Every converted arm within twice the error admittance at every frame: whole runs of Tandelio on random
// arms (swings past 160 degrees, twist steps past half a turn inside a span, keys doubled on a frame,
// bones with one key, twist bones with keys of their own) in every mode of the arm steps, with and
// without key insertion, at two admittances, with and without pose correction (held to the input's arm
// and twist bones composed and corrected), each chain played frame by frame before and after by the
// tests' own player; the corrected arm under a turning shoulder P; the inputs that showed arms thrown off;
// the lines of the keys the bound added, for the form written only; the arm a step could not convert as
// asked; and an arm past the key limit.
#include "foundation/sjlit.h"
#include "posecorrection/posestate.h"
#include "support/armplay.h"
#include "support/driverrun.h"
#include "support/posefiles.h"
#include "worldplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using armplay::rot;
using drivertest::u8s;

const armplay::armchain kChains[2] = {armplay::standardchain(true), armplay::standardchain(false)};

using armplay::keyat;

rot about(const rot& axis, double degrees) { return armplay::axisangle(axis.x, axis.y, axis.z, degrees); }

// A random arm of one side: every bone of the chain keyed at its own irregular frames. With twistkeyed the
// twist bones always turn on frames of their own, each key a twist about the bone's axis tilted off it by up
// to 8 degrees, as the twist bones of real dances are keyed.
void randomside(std::mt19937& g, bool left, bool twistkeyed, std::vector<testsupport::vmdbone>& v) {
    const armplay::armchain& c = kChains[left ? 0 : 1];
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto between = [&](double a, double b) { return a + (b - a) * u(g); };
    const auto randomaxis = [&] {
        rot a{between(-1, 1), between(-1, 1), between(-1, 1), 0};
        const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        return l < 1e-3 ? rot{0, 0, 1, 0} : rot{a.x / l, a.y / l, a.z / l, 0};
    };
    // A bone's keys: swings about random axes up to maxswing, its twist about the axis walking by up to
    // maxstep a key (past half a turn: the span's twist goes the long way round for the split).
    const auto bone = [&](int b, const rot& axis, double maxswing, double maxstep, int maxkeys) {
        const int n = u(g) < 0.12 ? 1 : 2 + static_cast<int>(u(g) * (maxkeys - 1));
        int frame = static_cast<int>(u(g) * 12);
        double twist = between(-90, 90);
        for (int i = 0; i < n; ++i) {
            const rot swing = about(randomaxis(), between(0, maxswing));
            twist += between(-maxstep, maxstep);
            int curve[4] = {20, 20, 107, 107};
            if (u(g) < 0.6)
                for (int& p : curve) p = static_cast<int>(u(g) * 127.99);
            v.push_back(keyat(c.names[b], frame, armplay::mul(swing, about(axis, twist)), curve));
            // Now and then a second key on the frame, in front of the one a player shows.
            if (u(g) < 0.1) v.insert(v.end() - 1, keyat(c.names[b], frame, about(randomaxis(), between(0, 120))));
            frame += 1 + static_cast<int>(u(g) * u(g) * 45);
        }
    };
    bone(2, c.upperaxis, 175, 230, 9);  // the upper arm
    bone(4, c.foreaxis, 150, 230, 9);   // the elbow
    bone(6, c.foreaxis, 80, 150, 5);    // the wrist
    if (twistkeyed) {
        bone(3, c.upperaxis, 8, 150, 7);
        bone(5, c.foreaxis, 8, 150, 7);
    } else if (u(g) < 0.5) {  // twist bones with twists of their own
        bone(3, c.upperaxis, 0, 150, 4);
        bone(5, c.foreaxis, 0, 150, 4);
    }
    if (u(g) < 0.5) bone(1, rot{0, 0, 1, 0}, 15, 10, 3);  // the shoulder
}

// A shoulder P that turns 20 to 35 degrees every 10 to 25 frames, back and forth about a tilted axis, over
// the first 150 frames or so (real dances key it hundreds of times a side).
void turningshoulderp(std::mt19937& g, bool left, std::vector<testsupport::vmdbone>& v) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const rot axis{0.2 + 0.2 * u(g), 0.3 + 0.3 * u(g), left ? 1.0 : -1.0, 0};
    double sign = u(g) < 0.5 ? 1.0 : -1.0;
    for (int f = static_cast<int>(u(g) * 6); f <= 150; f += 10 + static_cast<int>(u(g) * 16)) {
        v.push_back(keyat(kChains[left ? 0 : 1].names[0], f, about(axis, sign * (20.0 + 15.0 * u(g)))));
        sign = -sign;
    }
}

std::vector<testsupport::vmdbone> randomarms(unsigned seed, bool twistkeyed = false, bool shoulderp = false) {
    std::mt19937 g(seed);
    std::vector<testsupport::vmdbone> v;
    randomside(g, true, twistkeyed, v);
    randomside(g, false, twistkeyed, v);
    if (shoulderp)
        for (const bool left : {true, false}) turningshoulderp(g, left, v);
    return v;
}

// A pose file whose shoulders rest turned: up (about the z axis, the side's shoulder tip rising) and
// forward (towards -z, where a model faces), by the degrees given; its shoulder points move, its arms stay.
std::string turnedshoulders(std::string pose, double up, double forward) {
    for (const bool left : {true, false}) {
        const std::string key = left ? "\nLSL= " : "\nRSL= ";
        const std::size_t at = pose.find(key);
        if (at == std::string::npos) continue;
        const std::size_t end = pose.find('\r', at + 1);
        double x = 0, y = 0, z = 0;
        std::sscanf(pose.c_str() + at + key.size(), "%lf %lf %lf", &x, &y, &z);
        const double ua[3] = {left ? 1.5 : -1.5, 15.4, 0.4};
        double d[3] = {ua[0] - x, ua[1] - y, ua[2] - z};
        const double a = (left ? up : -up) * 3.14159265358979 / 180.0, b = forward * 3.14159265358979 / 180.0;
        const double dx = d[0] * std::cos(a) - d[1] * std::sin(a), dy = d[0] * std::sin(a) + d[1] * std::cos(a);
        const double s = left ? 1.0 : -1.0;  // forward turns the tip towards -z on both sides
        d[0] = dx * std::cos(b) + s * d[2] * std::sin(b);
        d[2] = -s * dx * std::sin(b) + d[2] * std::cos(b);
        d[1] = dy;
        char line[96];
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f", ua[0] - d[0], ua[1] - d[1], ua[2] - d[2]);
        pose.replace(at + key.size(), end - at - key.size(), line);
    }
    return pose;
}

// The arm steps' modes: what each asks for, and which joints keep only the direction of their axis.
struct armmode {
    const char* what;
    std::vector<std::string> options;
    unsigned directions;
};
const unsigned kPlain = armplay::kDirectionArm | armplay::kDirectionElbow;
const armmode kModes[] = {
    {"plain", {}, kPlain},
    {"elbow branch", {"-ATE"}, kPlain | armplay::kDirectionArmTwist},
    {"elbow branch, sleeve", {"-ATE", "-SLV1"}, kPlain | armplay::kDirectionArmTwist},
    {"elbow branch, unlimited", {"-ATE", "-UL"}, kPlain | armplay::kDirectionArmTwist},
    {"wrist to elbow", {"-WTE1", "-LW3", "-RW3"}, kPlain | armplay::kDirectionHandTwist},
    {"both corrections",
     {"-ATE", "-WTE1", "-LW3", "-RW3"},
     kPlain | armplay::kDirectionArmTwist | armplay::kDirectionHandTwist},
    {"half the twist", {"-LA2", "-LH2", "-RA2", "-RH2", "-kLA0.5", "-kLH0.5", "-kRA0.5", "-kRH0.7"}, kPlain},
};

class ArmBound : public drivertest::DriverRun {
protected:
    testsupport::parsedvmd parsed(const std::string& path) {
        testsupport::parsedvmd p;
        EXPECT_TRUE(testsupport::parsevmd(testsupport::readfile(path), p)) << path;
        return p;
    }
    // Every bone of both chains of out against in (as a player shows it), within twice the admittance
    // (and what float rounding and the tests' own player leave).
    void expectheld(const std::string& what, const std::vector<testsupport::vmdbone>& in,
                    const testsupport::parsedvmd& out, unsigned directions, double admittance) {
        testsupport::parsedvmd shown;
        shown.bones = worldtest::playerview(in);
        const armplay::motionplay before(shown), after(out);
        for (int s = 0; s < 2; ++s) {
            const armplay::chaindeviation d = comparechain(before, after, kChains[s], directions);
            for (int b = 2; b < armplay::kChainBones; ++b)
                EXPECT_LE(d.worst[b], 2.0 * admittance + 0.01)
                    << what << (s == 0 ? ", left " : ", right ") << armplay::kChainLabels[b] << " at frame "
                    << d.worstframe[b];
            for (int b = 0; b < 2; ++b) EXPECT_LE(d.worst[b], 1e-3) << what << " " << armplay::kChainLabels[b];
        }
    }
    // Every joint of both chains of out, played under the shoulder P and its cancel, against where the
    // source's pointed in in (pointing, below), within twice the admittance.
    void expectpointing(const std::string& what, const std::vector<testsupport::vmdbone>& in,
                        const testsupport::parsedvmd& out, unsigned directions, double admittance);
};

using armplay::conj;

// A motion's arms as the pose correction turns them, composed by the tests' own player at every frame: each
// bone of the chain becomes parent x (bone x its twist bone) x conj(own), with the corrections the run
// derived from the two model poses (shoulder, arm, elbow, wrist), the twist bones folded into the bones
// they twist. Played back from keys on every frame (linear), from the first key of the bone or its twist
// bone on, so that the joints are measured from where the input's are. With pointing, the shoulder keeps
// its keys and the arm takes no parent correction: each joint then points where the source's did, under
// its parents as they came (what the corrected arm plays under a turning shoulder P).
std::vector<testsupport::vmdbone> correctedarms(const std::vector<testsupport::vmdbone>& in, bool pointing = false) {
    testsupport::parsedvmd p;
    p.bones = worldtest::playerview(in);
    const armplay::motionplay input(p);
    std::vector<testsupport::vmdbone> v;
    std::vector<std::string> chainbones;
    for (const armplay::armchain& c : kChains)
        for (int b = 1; b < 7; ++b) chainbones.push_back(c.names[b]);
    for (const testsupport::vmdbone& b : p.bones)
        if (std::find(chainbones.begin(), chainbones.end(), b.name) == chainbones.end()) v.push_back(b);
    const std::int32_t last = input.lastframe() + 2;
    for (int s = 0; s < 2; ++s) {
        const armplay::armchain& c = kChains[s];
        // Shoulder, arm (with the arm twist), elbow (with the hand twist), wrist: chain index and twist bone.
        const struct { int bone, twist; } parts[4] = {{1, -1}, {2, 3}, {4, 5}, {6, -1}};
        const int first = s == 0 ? posecorrection::bLeftShoulder : posecorrection::bRightShoulder;
        for (int i = 0; i < 4; ++i) {
            const posecorrection::bonecorrection& k = posecorrection::pose.bonecorrtable[first + i];
            const rot own = pointing && i == 0 ? rot{} : armplay::of(k.own);
            const rot parent = pointing && i <= 1 ? rot{} : armplay::of(k.parent);
            std::int32_t from = last;
            for (const int b : {parts[i].bone, parts[i].twist})
                if (b >= 0)
                    if (const auto* t = input.find(c.names[b])) from = std::min(from, t->front().frame);
            if (from == last) from = 0;
            for (std::int32_t f = from; f <= last; ++f) {
                rot r = input.at(c.names[parts[i].bone], f);
                if (parts[i].twist >= 0) r = armplay::mul(r, input.at(c.names[parts[i].twist], f));
                v.push_back(keyat(c.names[parts[i].bone], f, armplay::mul(armplay::mul(parent, r), conj(own))));
            }
        }
    }
    return v;
}

// The pose pairs the modes run under: none (no correction); models whose arms differ by 20 to 40 degrees;
// and models whose shoulders differ as well (the target's rest 12 degrees higher and 8 further forward)
// under a shoulder P that turns.
enum posepair : int { kUncorrected, kArmsDiffer, kShouldersDiffer };

void ArmBound::expectpointing(const std::string& what, const std::vector<testsupport::vmdbone>& in,
                              const testsupport::parsedvmd& out, unsigned directions, double admittance) {
    testsupport::parsedvmd pointing;
    pointing.bones = correctedarms(in, true);
    const armplay::motionplay before(pointing), after(out);
    for (int s = 0; s < 2; ++s) {
        const armplay::chaindeviation d = comparechain(before, after, kChains[s], directions, true);
        for (int b = 2; b < armplay::kChainBones; ++b)
            EXPECT_LE(d.worst[b], 2.0 * admittance + 0.01)
                << what << (s == 0 ? ", left " : ", right ") << armplay::kChainLabels[b] << " at frame "
                << d.worstframe[b];
    }
}

class ArmBoundModes : public ArmBound, public ::testing::WithParamInterface<std::tuple<int, bool, double, int>> {};

}  // namespace

// Random arms in every mode: each chain within twice the admittance at every frame from its first key. With
// pose correction between models whose arms differ by 20 to 40 degrees, on arms whose twist bones turn on
// frames of their own: each chain within twice the admittance of the input's as the correction turns it,
// the arm and its twist bones composed. Where the models' shoulders differ too, under a shoulder P that
// turns: each joint, played under the shoulder P and its cancel, within twice the admittance of where the
// source's pointed (the whole arm from the shoulder P down, composed and corrected).
TEST_P(ArmBoundModes, RandomArmsHoldAtEveryFrame) {
    const auto [m, insert, admittance, poses] = GetParam();
    const armmode& mode = kModes[m];
    const bool corrected = poses != kUncorrected;
    // The source model's arms hang lower than the target's; with the shoulders the source's arms hang 40
    // degrees lower.
    const double lower =
        poses == kShouldersDiffer ? 40.0 : 20.0 + 5.0 * ((m + (insert ? 2 : 0) + (admittance < 1.0 ? 1 : 0)) % 5);
    dir.write("srcpose.ini", testsupport::completeposefile(lower));
    dir.write("trgpose.ini", poses == kShouldersDiffer ? turnedshoulders(testsupport::completeposefile(), 12.0, 8.0)
                                                       : testsupport::completeposefile());
    std::vector<std::string> args = mode.options;
    char ea[16];
    std::snprintf(ea, sizeof ea, "-EA%g", admittance);
    // Both arms and forearms whole, unless the mode gives its own share.
    if (std::find(args.begin(), args.end(), "-LA2") == args.end()) args.insert(args.end(), {"-LA3", "-LH3", "-RA3", "-RH3"});
    args.insert(args.end(), {"-ND", ea});
    if (insert) args.push_back("-AI");
    if (corrected) args.push_back("-PC");
    std::vector<std::vector<testsupport::vmdbone>> inputs;
    // ARMBOUND_SEEDS tries more motions (and ARMBOUND_FIRST others) when set.
    const unsigned first = std::getenv("ARMBOUND_FIRST") ? static_cast<unsigned>(std::atoi(std::getenv("ARMBOUND_FIRST"))) : 1u;
    const unsigned n = std::getenv("ARMBOUND_SEEDS") ? static_cast<unsigned>(std::atoi(std::getenv("ARMBOUND_SEEDS"))) : 4u;
    for (unsigned seed = 1; seed <= n; ++seed) {
        inputs.push_back(
            randomarms((first + seed - 1) * 7919u + static_cast<unsigned>(m), corrected, poses == kShouldersDiffer));
        args.push_back(motion("r" + std::to_string(seed) + ".vmd", inputs.back()));
    }
    const drivertest::runresult r = convert(args);
    if (const char* keep = std::getenv("ARMBOUND_KEEP")) {
        fs::create_directories(keep);
        for (const auto& e : fs::directory_iterator(dir.file("")))
            fs::copy_file(e.path(), fs::path(keep) / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    ASSERT_EQ(r.code, 0) << r.out;
    if (corrected) {
        // The correction turns the arms as far as the poses differ, and with the shoulders the shoulders too.
        const double arm =
            armplay::angle(armplay::of(posecorrection::pose.bonecorrtable[posecorrection::bLeftArm].own), rot{});
        ASSERT_NEAR(arm, lower, 1.0);
        if (poses == kShouldersDiffer) {
            const posecorrection::bonecorrection& sh =
                posecorrection::pose.bonecorrtable[posecorrection::bLeftShoulder];
            ASSERT_GT(armplay::angle(armplay::of(sh.own), rot{}), 10.0);
        }
    }
    for (unsigned seed = 1; seed <= n; ++seed) {
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("r" + std::to_string(seed) + ".vmd", out));
        const std::vector<testsupport::vmdbone>& in = inputs[seed - 1];
        const std::string what = std::string(mode.what) + (insert ? " -AI" : "") + (corrected ? " -PC" : "") +
                                 (poses == kShouldersDiffer ? " shoulders" : "") + " " + ea + " seed " +
                                 std::to_string(first + seed - 1);
        if (poses == kShouldersDiffer) {
            expectpointing(what, in, out, mode.directions, admittance);
        } else {
            expectheld(what, corrected ? correctedarms(in) : in, out, mode.directions, admittance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ArmBoundModes,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kModes))), ::testing::Bool(),
                                            ::testing::Values(1.5, 0.3),
                                            ::testing::Values(kUncorrected, kArmsDiffer, kShouldersDiffer)));

namespace {

// The arm's joints with the shoulder P taken back under the shoulder (its cancel bone), as a model with a
// shoulder P plays them: the worst whole angle of each of the three joints between two motions, from
// `from` on.
double worstjoint(const armplay::motionplay& a, const armplay::motionplay& b, const armplay::armchain& c, int from) {
    double worst = 0;
    const int last = std::max(a.lastframe(), b.lastframe()) + 2;
    for (int f = from; f <= last; ++f) {
        rot w[2];
        const armplay::motionplay* m[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            const rot p = m[i]->at(c.names[0], f);
            w[i] = armplay::mul(armplay::mul(p, m[i]->at(c.names[1], f)), rot{-p.x, -p.y, -p.z, p.w});
        }
        for (int bone = 2; bone < 7; ++bone) {
            for (int i = 0; i < 2; ++i) w[i] = armplay::mul(w[i], m[i]->at(c.names[bone], f));
            if (bone == 3 || bone >= 5) worst = std::max(worst, armplay::angle(w[0], w[1]));
        }
    }
    return worst;
}

}  // namespace

// The shoulder P folded into the shoulder and the arm (-MXSP) while the arm is separated: the arm keeps
// its pose under its parents within twice the admittance.
TEST_F(ArmBound, TheShoulderPFoldAndTheSeparationTogether) {
    std::vector<testsupport::vmdbone> v = randomarms(4242);
    for (int s = 0; s < 2; ++s)
        for (int f = 0; f <= 60; f += 20)
            v.push_back(keyat(kChains[s].names[0], f, about(rot{0.2, 0.4, s == 0 ? 1.0 : -1.0, 0}, 12.0 * (f / 20 % 2 ? 1 : -1))));
    const std::string in = motion("sp.vmd", v);
    const drivertest::runresult r = convert({"-ND", "-MXSP", "-LA3", "-LH3", "-RA3", "-RH3", in});
    ASSERT_EQ(r.code, 0) << r.out;
    testsupport::parsedvmd out, shown;
    ASSERT_TRUE(output("sp.vmd", out));
    shown.bones = worldtest::playerview(v);
    const armplay::motionplay before(shown), after(out);
    for (int s = 0; s < 2; ++s) {
        int from = 0;
        for (const int b : {2, 4, 6})
            if (const auto* t = before.find(kChains[s].names[b])) from = std::max(from, t->front().frame);
        EXPECT_LE(worstjoint(before, after, kChains[s], from), 3.01) << (s == 0 ? "left" : "right");
        EXPECT_EQ(after.find(kChains[s].names[0]), nullptr) << "the shoulder P was folded";
    }
}

// Pose correction between models whose shoulders differ, under a turning shoulder P, on arms whose twist
// bones turn on frames of their own: the arm follows the shoulder P within the admittance, and the bound
// holds the converted arm to the arm that takes the shoulder P's turn exactly, so each joint points where
// the source's did within twice the admittance, the follow's own fit and the steps' refits together.
TEST_F(ArmBound, TheCorrectedArmUnderATurningShoulderPHoldsWithItsTwistBones) {
    // The source model's shoulders rise 20 degrees less than the target's, and its arms hang 30 lower.
    std::string source = testsupport::completeposefile(30.0);
    for (const char* side : {"L", "R"}) {
        const std::string from =
            std::string(side) + (side[0] == 'L' ? "SL= 0.400000 15.600000" : "SL= -0.400000 15.600000");
        const std::size_t at = source.find(from);
        ASSERT_NE(at, std::string::npos);
        source.replace(at + from.size() - 9, 9, "15.200000");
    }
    dir.write("srcpose.ini", source);
    dir.write("trgpose.ini", testsupport::completeposefile());
    std::vector<testsupport::vmdbone> v = randomarms(5151, true);
    for (int s = 0; s < 2; ++s)
        for (int f = 0; f <= 120; f += 15)
            v.push_back(keyat(kChains[s].names[0], f,
                              about(rot{0.2, 0.4, s == 0 ? 1.0 : -1.0, 0}, 15.0 * (f / 15 % 2 ? 1 : -1))));
    const std::string in = motion("spc.vmd", v);
    for (const char* insert : {"-AI", "-EA0.3"}) {
        SCOPED_TRACE(insert);
        testsupport::resetallstate();
        fs::remove(dir.file("spc-ret.vmd"));
        const drivertest::runresult r = convert({"-ND", "-PC", "-EA0.3", insert, "-LA3", "-LH3", "-RA3", "-RH3", in});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_GT(
            armplay::angle(armplay::of(posecorrection::pose.bonecorrtable[posecorrection::bLeftShoulder].own), rot{}),
            10.0);
        testsupport::parsedvmd out, pointing;
        ASSERT_TRUE(output("spc.vmd", out));
        pointing.bones = correctedarms(v, true);
        const armplay::motionplay before(pointing), after(out);
        testsupport::parsedvmd shown;
        shown.bones = worldtest::playerview(v);
        const armplay::motionplay input(shown);
        for (int s = 0; s < 2; ++s) {
            int from = 0;
            for (const int b : {2, 4, 6})
                if (const auto* t = input.find(kChains[s].names[b])) from = std::max(from, t->front().frame);
            EXPECT_LE(worstjoint(before, after, kChains[s], from), 2 * 0.3 + 0.01) << (s == 0 ? "left" : "right");
        }
    }
}

namespace {

// The inputs that showed arms thrown off: one arm bone's keys (rotation x y z w, the rotation curve).
struct smallkey {
    const char8_t* bone;
    int frame;
    float q[4];
    int curve[4];
};
testsupport::vmdbone smallbone(const smallkey& k) {
    testsupport::vmdbone b = keyat(foundation::sjlit(k.bone), k.frame, rot{k.q[0], k.q[1], k.q[2], k.q[3]}, k.curve);
    return b;
}

}  // namespace

// The inputs that came out thrown off: a swing near half a turn (-AI), a wrist whose twist goes into the
// hand twist (-WTE, at a narrow admittance), the elbow branch on a folding elbow with its own hand twist,
// and a forearm that turns 300 degrees in a few spans through the elbow branch without key insertion. Each
// arm now holds at every frame, and the bones that took keys for it say so.
TEST_F(ArmBound, TheArmsThatCameOutThrownOffHold) {
    constexpr int L[4] = {20, 20, 107, 107};
    struct Case {
        const char* what;
        std::vector<smallkey> keys;
        std::vector<std::string> options;
        unsigned directions;
        double admittance;
    };
    std::vector<smallkey> ramp;
    {
        const armplay::armchain& c = kChains[0];
        const rot bend = about(rot{0, 1, 0.2, 0}, 60);
        for (int i = 0; i < 4; ++i) {
            const mathematics::quat q = armplay::toquat(armplay::mul(bend, about(c.foreaxis, 100.0 * i)));
            ramp.push_back(smallkey{u8"左ひじ", 12 * i, {q.x, q.y, q.z, q.w}, {20, 20, 107, 107}});
        }
        const mathematics::quat a = armplay::toquat(about(rot{0, 0, 1, 0}, 30));
        ramp.push_back(smallkey{u8"左腕", 0, {a.x, a.y, a.z, a.w}, {20, 20, 107, 107}});
    }
    const Case cases[] = {
        {"a swing near half a turn",
         {{u8"左腕", 0, {0.429882f, 0.561428f, 0.706434f, 0.030844f}, {L[0], L[1], L[2], L[3]}},
          {u8"左腕", 30, {-0.149159f, -0.211516f, 0.965917f, 0.004215f}, {L[0], L[1], L[2], L[3]}}},
         {"-AI"},
         kPlain,
         1.5},
        {"the wrist's twist into the hand twist",
         {{u8"左手首", 0, {0.104819f, -0.444765f, 0.319664f, 0.830067f}, {L[0], L[1], L[2], L[3]}},
          {u8"左手首", 24, {0.030222f, 0.068564f, -0.285148f, 0.95555f}, {20, 20, 39, 120}},
          {u8"左ひじ", 0, {0, 0, 0, 1}, {L[0], L[1], L[2], L[3]}},
          {u8"左腕", 0, {0, 0, 0, 1}, {L[0], L[1], L[2], L[3]}}},
         {"-AI", "-WTE1", "-LW3", "-RW3", "-EA0.3"},
         kPlain | armplay::kDirectionHandTwist,
         0.3},
        {"the elbow branch on a folding elbow",
         {{u8"右ひじ", 0, {0.087505f, -0.121139f, 0, 0.988771f}, {45, 0, 81, 127}},
          {u8"右ひじ", 14, {0.557492f, -0.771801f, 0, 0.305817f}, {47, 0, 102, 127}},
          {u8"右手捩", 10, {-0.186357f, -0.163161f, -0.004207f, 0.96883f}, {47, 0, 102, 127}},
          {u8"右手捩", 14, {0.628918f, 0.550636f, 0.014197f, 0.54869f}, {47, 0, 102, 127}},
          {u8"右腕", 0, {0, 0, 0, 1}, {L[0], L[1], L[2], L[3]}}},
         {"-AI", "-ATE"},
         kPlain | armplay::kDirectionArmTwist,
         1.5},
        {"a forearm ramp through the elbow branch", ramp, {"-ATE"}, kPlain | armplay::kDirectionArmTwist, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetallstate();
        std::vector<testsupport::vmdbone> v;
        for (const smallkey& k : c.keys) v.push_back(smallbone(k));
        fs::remove(dir.file("s-ret.vmd"));
        const std::string in = motion("s.vmd", v);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-ND", "-LA3", "-LH3", "-RA3", "-RH3", in});
        const drivertest::runresult r = convert(args);
        ASSERT_EQ(r.code, 0) << r.out;
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("s.vmd", out));
        expectheld(c.what, v, out, c.directions, c.admittance);
        EXPECT_NE(r.out.find(" added to hold the arm within the admittance. \n"), std::string::npos) << r.out;
    }
}

// The lines of the keys the bound added, in both languages; a motion that the steps already hold gets
// none.
TEST_F(ArmBound, TheKeysTheBoundAddsAreSaid) {
    const std::vector<testsupport::vmdbone> v = {
        keyat(SJ("左腕"), 0, armplay::mul(about(rot{0, 0, 1, 0}, 10), about(kChains[0].upperaxis, -80))),
        keyat(SJ("左腕"), 40, armplay::mul(about(rot{0.3, 0, 1, 0}, 70), about(kChains[0].upperaxis, 90))),
    };
    const std::string in = motion("k.vmd", v);
    const drivertest::runresult en = convert({"-ND", "-LA3", "-LH3", "-RA3", "-RH3", in});
    ASSERT_EQ(en.code, 0) << en.out;
    EXPECT_NE(en.out.find("  Left arm: "), std::string::npos) << en.out;
    EXPECT_NE(en.out.find(" keys added to hold the arm within the admittance. \n"), std::string::npos) << en.out;
    testsupport::resetallstate();
    fs::remove(dir.file("k-ret.vmd"));
    const drivertest::runresult ja = convert({"-ND", "-LA3", "-LH3", "-RA3", "-RH3", in}, drivertest::lang::japanese);
    EXPECT_NE(ja.out.find(u8s(u8"  左腕: 許容誤差に収めるため ")), std::string::npos) << ja.out;
    EXPECT_NE(ja.out.find(u8s(u8" 個のキーを追加しました. \n")), std::string::npos) << ja.out;

    // With key insertion the same arm needs nothing more.
    testsupport::resetallstate();
    fs::remove(dir.file("k-ret.vmd"));
    const drivertest::runresult ai = convert({"-ND", "-AI", "-LA3", "-LH3", "-RA3", "-RH3", in});
    EXPECT_EQ(ai.out.find(" keys added to hold the arm"), std::string::npos) << ai.out;
}

namespace {

// A left arm and elbow keyed on alternate frames, 16,384 keys each: handing the upper arm's twist to the
// elbow would take 32,768 keys.
std::vector<testsupport::vmdbone> crowdedarm() {
    std::vector<testsupport::vmdbone> v;
    const armplay::armchain& c = kChains[0];
    for (int i = 0; i < 16384; ++i) {
        v.push_back(keyat(c.names[4], 2 * i,
                          armplay::mul(about(rot{0, 1, 0.2, 0}, 40 + 30 * std::sin(i * 0.1)),
                                       about(c.foreaxis, 60 * std::sin(i * 0.05)))));
        v.push_back(keyat(c.names[2], 2 * i + 1,
                          armplay::mul(about(rot{0, 0, 1, 0}, 30 + 20 * std::sin(i * 0.07)),
                                       about(c.upperaxis, 50 * std::sin(i * 0.03)))));
    }
    return v;
}

}  // namespace

// A step that cannot do its work: the elbow branch cannot take the upper arm's twist (a bone would pass
// 32,767 keys). The arm is written with the plain separation, held, a line names it and the reason, and
// the file ends the run with 3.
TEST_F(ArmBound, AnArmAStepCouldNotConvertIsSaidAndEndsTheRunWith3) {
    const std::vector<testsupport::vmdbone> v = crowdedarm();
    const std::string in = motion("c.vmd", v);
    for (const drivertest::lang l : {drivertest::lang::english, drivertest::lang::japanese}) {
        testsupport::resetallstate();
        fs::remove(dir.file("c-ret.vmd"));
        const drivertest::runresult r = convert({"-ND", "-AI", "-ATE", "-LA3", "-LH3", "-RA3", "-RH3", in}, l);
        EXPECT_EQ(r.code, 3) << r.out;
        EXPECT_NE(r.out.find(l == drivertest::lang::english
                                 ? "  Left arm: not converted as asked (a bone would pass 32767 keys); written as "
                                   "converted, within the admittance. \n"
                                 : u8s(u8"  左腕: 指定どおりに変換できませんでした (キー数が上限 32767 を超えます). "
                                       u8"許容誤差内の形で書き出します. \n")),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Error code 3. \n: not every arm could be converted as asked. \n"), std::string::npos)
            << r.out;
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("c.vmd", out));
        if (l == drivertest::lang::english) expectheld("crowded arm", v, out, kPlain, 1.5);
    }
}

// The bound itself cannot be held: a full upper arm (32,767 keys) whose one span turns too far for the
// plain split, without key insertion. The arm is written as it came, the line says so, and the result is 3.
TEST_F(ArmBound, AnArmTheBoundCannotHoldIsWrittenAsItCame) {
    std::vector<testsupport::vmdbone> v;
    const armplay::armchain& c = kChains[0];
    for (int i = 0; i < motion::kTrackMaxKeys; ++i)
        v.push_back(keyat(c.names[2], 3 * i,
                          i == 100 ? armplay::mul(about(rot{0, 0, 1, 0}, 80), about(c.upperaxis, 170))
                                   : about(rot{0, 0, 1, 0}, 10)));
    const std::string in = motion("f.vmd", v);
    const drivertest::runresult r = convert({"-ND", "-LA3", "-LH3", "-RA3", "-RH3", in});
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_NE(r.out.find("  Left arm: not converted as asked (a bone would pass 32767 keys); written as it came. \n"),
              std::string::npos)
        << r.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("f.vmd", out));
    const std::vector<testsupport::vmdbone> arm = drivertest::keysof(out.bones, c.names[2]);
    ASSERT_EQ(arm.size(), v.size());
    for (std::size_t i = 0; i < arm.size(); ++i)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(arm[i].rot[k], v[i].rot[k]) << "key " << i;
}

// An upper arm keyed on every frame 0..32767, one key more than its channel holds: that key goes out as it
// came. Where the arm is converted the whole arm goes out as it came, a line says so and the run ends with
// 3; where it is not, it keeps every key and the run goes on. Either way it plays the input at every frame.
TEST_F(ArmBound, AnArmPastTheKeyLimitKeepsItsMotion) {
    std::vector<testsupport::vmdbone> v;
    const armplay::armchain& c = kChains[0];
    for (int f = 0; f <= motion::kTrackMaxKeys; ++f)
        v.push_back(keyat(c.names[2], f,
                          armplay::mul(about(rot{0, 0.3, 1, 0}, 30 + 25 * std::sin(f * 0.05)),
                                       about(c.upperaxis, 70 * std::sin(f * 0.031)))));
    // A right arm the runs convert (the first run the left arm too).
    for (int f = 0; f <= 300; f += 30)
        v.push_back(keyat(kChains[1].names[2], f,
                          armplay::mul(about(rot{0, 0, 1, 0}, f / 10.0), about(kChains[1].upperaxis, f / 3.0))));
    const std::string in = motion("p.vmd", v);
    const struct {
        const char* arms;
        int code;
    } cases[] = {{"-LA3", 3}, {"-RA3", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.arms);
        testsupport::resetallstate();
        fs::remove(dir.file("p-ret.vmd"));
        const drivertest::runresult r = convert({"-ND", k.arms, in});
        EXPECT_EQ(r.code, k.code) << r.out;
        const std::string line =
            "  Left arm: not converted as asked (a bone holds more than 32767 keys); written as it came. \n";
        EXPECT_EQ(r.out.find(line) != std::string::npos, k.code == 3) << r.out;
        testsupport::parsedvmd out, shown;
        ASSERT_TRUE(output("p.vmd", out));
        shown.bones = v;
        const armplay::chaindeviation d = comparechain(armplay::motionplay(shown), armplay::motionplay(out), c, 0);
        for (int b = 2; b < armplay::kChainBones; ++b)
            EXPECT_LE(d.worst[b], 1e-3) << armplay::kChainLabels[b] << " at frame " << d.worstframe[b];
    }
}

// A full upper arm (32,767 keys on every other frame) whose spans the bound cannot hold, converted at a
// narrow admittance, and converted again the plain way, is written as it came: the keys the bound added
// to the elbow and the wrist on the way went with the forms not written, and no line tells of them.
TEST_F(ArmBound, TheBoundSaysOnlyTheKeysOfTheFormWritten) {
    std::vector<testsupport::vmdbone> v;
    const armplay::armchain& c = kChains[0];
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double twist = 0;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) {
        twist = std::max(-160.0, std::min(160.0, twist + 80 * u(g)));
        const rot swing = about(rot{u(g), u(g), u(g), 0}, 50 + 50 * u(g));
        v.push_back(keyat(c.names[2], 2 * i, armplay::mul(swing, about(c.upperaxis, twist))));
    }
    for (int i = 0; i < 44; ++i) {
        v.push_back(keyat(
            c.names[4], 1500 * i,
            armplay::mul(about(rot{0, 1, 0.2, 0}, 40 + 20 * std::sin(i)), about(c.foreaxis, 50 * std::sin(i * 0.7)))));
        v.push_back(keyat(c.names[6], 1500 * i + 7, about(c.foreaxis, 30 * std::sin(i * 1.3))));
    }
    const std::string in = motion("w.vmd", v);
    const drivertest::runresult r = convert({"-ND", "-EA0.3", "-LA3", "-LH3", in});
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_EQ(r.out.find("keys added to hold the arm"), std::string::npos) << r.out;
    const std::string line =
        "  Left arm: not converted as asked (a bone would pass 32767 keys); written as it came. \n";
    const std::size_t at = r.out.find(line);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << r.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("w.vmd", out));
    for (const int b : {2, 4, 6}) {
        const std::vector<testsupport::vmdbone> written = drivertest::keysof(out.bones, c.names[b]);
        const std::vector<testsupport::vmdbone> given = drivertest::keysof(v, c.names[b]);
        ASSERT_EQ(written.size(), given.size()) << armplay::kChainLabels[b];
    }
}
