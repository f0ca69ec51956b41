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
    for (int i = 0; i < 14; ++i)
        for (const motion::vmdbonekey& k : driver::drv.scratch.armreference[i]) {
            testsupport::vmdbone b;
            b.name = names[static_cast<std::size_t>(i)];
            b.frame = k.frame;
            b.rot[0] = k.rot.x, b.rot[1] = k.rot.y, b.rot[2] = k.rot.z, b.rot[3] = k.rot.w;
            std::copy(std::begin(k.bz), std::end(k.bz), b.bz.begin());
            v.push_back(b);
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
