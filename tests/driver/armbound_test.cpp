// Every converted arm within twice the error admittance at every frame: whole runs of Tandelio on random
// arms (swings past 160 degrees, twist steps past half a turn inside a span, keys doubled on a frame,
// bones with one key, twist bones with keys of their own) in every mode of the arm steps, with and
// without key insertion, at two admittances, each chain played frame by frame before and after by the
// tests' own player; the inputs that showed arms thrown off; the lines of the keys the bound added; and
// the arm a step could not convert as asked.
#include "driver/driverstate.h"
#include "foundation/sjlit.h"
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

testsupport::vmdbone keyat(const std::string& name, int frame, const rot& r, const int curve[4] = nullptr) {
    testsupport::vmdbone b;
    b.name = name;
    b.frame = frame;
    const mathematics::quat q = armplay::toquat(r);
    b.rot[0] = q.x, b.rot[1] = q.y, b.rot[2] = q.z, b.rot[3] = q.w;
    if (curve != nullptr)
        b.bz = testsupport::bzfrom({20, 20, 20, curve[0], 20, 20, 20, curve[1], 107, 107, 107, curve[2], 107, 107,
                                    107, curve[3]});
    return b;
}

rot about(const rot& axis, double degrees) { return armplay::axisangle(axis.x, axis.y, axis.z, degrees); }

// A random arm of one side: every bone of the chain keyed at its own irregular frames.
void randomside(std::mt19937& g, bool left, std::vector<testsupport::vmdbone>& v) {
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
    if (u(g) < 0.5) {                   // twist bones with twists of their own
        bone(3, c.upperaxis, 0, 150, 4);
        bone(5, c.foreaxis, 0, 150, 4);
    }
    if (u(g) < 0.5) bone(1, rot{0, 0, 1, 0}, 15, 10, 3);  // the shoulder
}

std::vector<testsupport::vmdbone> randomarms(unsigned seed) {
    std::mt19937 g(seed);
    std::vector<testsupport::vmdbone> v;
    randomside(g, true, v);
    randomside(g, false, v);
    return v;
}

// The arm steps' modes: what each asks for, and which joints keep only the direction of their axis. A mode
// with pose correction is held to the arm as the correction made it: a run with the same pose files that
// separates nothing.
struct armmode {
    const char* what;
    std::vector<std::string> options;
    unsigned directions;
    bool corrected = false;
};
const unsigned kPlain = armplay::kDirectionArm | armplay::kDirectionElbow;
const armmode kModes[] = {
    {"plain", {}, kPlain},
    {"elbow branch", {"-ATE"}, kPlain | armplay::kDirectionArmTwist},
    {"elbow branch, sleeve", {"-ATE", "-SLV1"}, kPlain | armplay::kDirectionArmTwist},
    {"elbow branch, unlimited", {"-ATE", "-UL"}, kPlain | armplay::kDirectionArmTwist},
    {"wrist to elbow", {"-WTE1", "-LW3", "-RW3"}, kPlain | armplay::kDirectionHandTwist},
    {"both corrections", {"-ATE", "-WTE1", "-LW3", "-RW3"},
     kPlain | armplay::kDirectionArmTwist | armplay::kDirectionHandTwist},
    {"half the twist", {"-LA2", "-LH2", "-RA2", "-RH2", "-kLA0.5", "-kLH0.5", "-kRA0.5", "-kRH0.7"}, kPlain},
    {"pose correction", {"-PC"}, kPlain, true},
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
};

// The motion with each arm (shoulder P, shoulder and the five arm bones) as the run kept it once the pose
// correction made it.
std::vector<testsupport::vmdbone> corrected(const std::vector<testsupport::vmdbone>& in) {
    std::vector<testsupport::vmdbone> v;
    std::vector<std::string> names;
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 7; ++b) names.push_back(kChains[s].names[b]);
    for (const testsupport::vmdbone& b : in)
        if (std::find(names.begin(), names.end(), b.name) == names.end()) v.push_back(b);
    for (int s = 0; s < 2; ++s) {
        // In the chain's order: shoulder P, shoulder, then the five arm bones.
        const driver::keptarm& kept = driver::drv.scratch.armreference[s];
        const std::vector<motion::vmdbonekey>* chain[7] = {
            &kept.shoulderp, &kept.shoulder, &kept.bone[0], &kept.bone[1], &kept.bone[2], &kept.bone[3], &kept.bone[4]};
        for (int i = 0; i < 7; ++i)
            for (const motion::vmdbonekey& k : *chain[i]) {
                testsupport::vmdbone b;
                b.name = kChains[s].names[i];
                b.frame = k.frame;
                b.rot[0] = k.rot.x, b.rot[1] = k.rot.y, b.rot[2] = k.rot.z, b.rot[3] = k.rot.w;
                std::copy(std::begin(k.bz), std::end(k.bz), b.bz.begin());
                v.push_back(b);
            }
    }
    return v;
}

class ArmBoundModes : public ArmBound, public ::testing::WithParamInterface<std::tuple<int, bool, double>> {};

}  // namespace

// Random arms in every mode: each chain within twice the admittance at every frame from its first key.
TEST_P(ArmBoundModes, RandomArmsHoldAtEveryFrame) {
    const auto [m, insert, admittance] = GetParam();
    const armmode& mode = kModes[m];
    // The source model's arms hang 20 degrees lower than the target model's.
    dir.write("srcpose.ini", testsupport::completeposefile(20.0));
    dir.write("trgpose.ini", testsupport::completeposefile());
    std::vector<std::string> args = mode.options;
    char ea[16];
    std::snprintf(ea, sizeof ea, "-EA%g", admittance);
    // Both arms and forearms whole, unless the mode gives its own share.
    if (std::find(args.begin(), args.end(), "-LA2") == args.end()) args.insert(args.end(), {"-LA3", "-LH3", "-RA3", "-RH3"});
    args.insert(args.end(), {"-ND", ea});
    if (insert) args.push_back("-AI");
    std::vector<std::vector<testsupport::vmdbone>> inputs;
    // ARMBOUND_SEEDS tries more motions (and ARMBOUND_FIRST others) when set.
    const unsigned first = std::getenv("ARMBOUND_FIRST") ? static_cast<unsigned>(std::atoi(std::getenv("ARMBOUND_FIRST"))) : 1u;
    const unsigned n = std::getenv("ARMBOUND_SEEDS") ? static_cast<unsigned>(std::atoi(std::getenv("ARMBOUND_SEEDS"))) : 4u;
    for (unsigned seed = 1; seed <= n; ++seed) {
        inputs.push_back(randomarms((first + seed - 1) * 7919u + static_cast<unsigned>(m)));
        args.push_back(motion("r" + std::to_string(seed) + ".vmd", inputs.back()));
    }
    // A corrected arm is held to the arm as the correction made it, which the run keeps: one file a run.
    std::vector<std::vector<testsupport::vmdbone>> reference = inputs;
    std::vector<std::vector<std::string>> runs;
    if (mode.corrected) {
        for (unsigned seed = 1; seed <= n; ++seed) {
            runs.push_back(std::vector<std::string>(args.begin(), args.end() - n));
            runs.back().push_back(args[args.size() - n - 1 + seed]);
        }
    } else {
        runs.push_back(args);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        testsupport::resetallstate();
        const drivertest::runresult r = convert(runs[i]);
        if (const char* keep = std::getenv("ARMBOUND_KEEP")) {
            fs::create_directories(keep);
            for (const auto& e : fs::directory_iterator(dir.file("")))
                fs::copy_file(e.path(), fs::path(keep) / e.path().filename(), fs::copy_options::overwrite_existing);
        }
        ASSERT_EQ(r.code, 0) << r.out;
        if (mode.corrected) reference[i] = corrected(reference[i]);
    }
    for (unsigned seed = 1; seed <= n; ++seed) {
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("r" + std::to_string(seed) + ".vmd", out));
        expectheld(std::string(mode.what) + (insert ? " -AI" : "") + " " + ea + " seed " + std::to_string(first + seed - 1),
                   reference[seed - 1], out, mode.directions, admittance);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ArmBoundModes,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kModes))),
                                            ::testing::Bool(), ::testing::Values(1.5, 0.3)));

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
        EXPECT_NE(r.out.find(" keys added to hold the arm within the admittance. \n"), std::string::npos) << r.out;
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
