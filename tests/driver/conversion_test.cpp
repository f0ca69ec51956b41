// A conversion keeps the motion: both arm chains of every motion played frame by frame before and after a
// whole run of Tandelio, by the tests' own player (support/armplay.h), on built motions whose twist sits in
// the arm keys (or also in the twist bones) and on the real motions of ../shared/testdata; the arm remix,
// the separation with its elbow branch and the 360-degree retry, and the key renaming with their lines.
#include "driver/driverstate.h"
#include "driverrun.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "support/armplay.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using armplay::rot;
using drivertest::lang;
using drivertest::u8s;
using foundation::opt;

// The built-in twist axes (directions) of the left and right upper arm and forearm.
const rot kLAT{0.22654, -0.158278, 0, 0};
const rot kLHT{0.288649, -0.247435, -0.000899802, 0};
const rot kRAT{0.311656, 0.217746, 0, 0};
const rot kRHT{0.154554, 0.132486, 0.000481796, 0};

constexpr double kAdmittance = 1.5;  // the default ErrorAdmittance

// A bone key turning as r, the span into it eased on the rotation curve when asked.
testsupport::vmdbone turned(const char* name, int frame, const rot& r, bool ease = false) {
    testsupport::vmdbone b;
    b.name = name;
    b.frame = frame;
    const mathematics::quat q = armplay::toquat(r);
    b.rot[0] = q.x, b.rot[1] = q.y, b.rot[2] = q.z, b.rot[3] = q.w;
    if (ease) b.bz = testsupport::bzfrom({20, 20, 20, 64, 20, 20, 20, 0, 107, 107, 107, 64, 107, 107, 107, 127});
    return b;
}

rot about(const rot& axis, double degrees) { return armplay::axisangle(axis.x, axis.y, axis.z, degrees); }

// One arm of a dance: the upper arm, the elbow and the wrist each turn about their twist axis through
// more than half a turn at changing speeds while they swing; keys at irregular frames, every other span
// eased. With twistbones, the twist bones carry a turn of their own as well.
void danceside(std::vector<testsupport::vmdbone>& v, bool left, bool twistbones) {
    const rot at = left ? kLAT : kRAT, ht = left ? kLHT : kRHT;
    const double sgn = left ? 1.0 : -1.0;
    const rot lift{0, 0, sgn, 0}, fold{0, sgn, 0.2, 0};
    auto name = [&](const char8_t* l, const char8_t* r) { return foundation::sjlit(left ? l : r); };
    const int armframes[] = {0, 6, 17, 25, 40, 47, 61, 80, 92, 110};
    const double armtwist[] = {0, 50, 120, 170, 100, -30, -140, -60, 40, 10};
    for (int i = 0; i < 10; ++i)
        v.push_back(turned(name(u8"左腕", u8"右腕"), armframes[i],
                           armplay::mul(about(lift, 30 + 25 * std::sin(i * 1.3)), about(at, armtwist[i])), i % 2));
    const int elbowframes[] = {3, 12, 20, 33, 45, 58, 70, 88, 105};
    const double elbowtwist[] = {-20, 40, 110, 160, 60, -90, -150, -40, 20};
    for (int i = 0; i < 9; ++i)
        v.push_back(turned(name(u8"左ひじ", u8"右ひじ"), elbowframes[i],
                           armplay::mul(about(fold, 20 + 50 * (1 + std::sin(i * 0.9))), about(ht, elbowtwist[i])),
                           i % 2 == 0));
    const int wristframes[] = {0, 15, 37, 64, 90};
    for (int i = 0; i < 5; ++i)
        v.push_back(turned(name(u8"左手首", u8"右手首"), wristframes[i],
                           armplay::mul(about(rot{0, 0, 1, 0}, 15.0 * i), about(ht, 40.0 * std::sin(i * 1.1)))));
    v.push_back(turned(name(u8"左肩", u8"右肩"), 0, about(lift, 5)));
    v.push_back(turned(name(u8"左肩", u8"右肩"), 50, about(lift, -8)));
    v.push_back(turned(name(u8"左親指０", u8"右親指０"), 10, about(rot{0, 1, 0, 0}, 20)));
    v.push_back(turned(name(u8"左親指１", u8"右親指１"), 30, about(rot{0, 0.3, 1, 0}, 30)));
    v.push_back(turned(name(u8"左親指２", u8"右親指２"), 0, about(rot{0, 0.3, 1, 0}, 10)));
    v.push_back(turned(name(u8"左親指２", u8"右親指２"), 60, about(rot{0, 0.3, 1, 0}, 40)));
    if (twistbones) {
        for (int i = 0; i < 4; ++i) {
            v.push_back(turned(name(u8"左腕捩", u8"右腕捩"), 10 + 30 * i, about(at, 35.0 * std::sin(i * 1.7))));
            v.push_back(turned(name(u8"左手捩", u8"右手捩"), 5 + 27 * i, about(ht, -45.0 * std::cos(i * 1.2))));
        }
    }
}

std::vector<testsupport::vmdbone> dance(bool twistbones) {
    std::vector<testsupport::vmdbone> v;
    danceside(v, true, twistbones);
    danceside(v, false, twistbones);
    return v;
}

armplay::armchain chainof(bool left) {
    armplay::armchain c;
    const char8_t* l[] = {u8"左肩P", u8"左肩", u8"左腕", u8"左腕捩", u8"左ひじ", u8"左手捩", u8"左手首", u8"左親指０", u8"左親指１", u8"左親指２"};
    const char8_t* r[] = {u8"右肩P", u8"右肩", u8"右腕", u8"右腕捩", u8"右ひじ", u8"右手捩", u8"右手首", u8"右親指０", u8"右親指１", u8"右親指２"};
    for (int b = 0; b < armplay::kChainBones; ++b) c.names[b] = foundation::sjlit(left ? l[b] : r[b]);
    c.upperaxis = left ? kLAT : kRAT;
    c.foreaxis = left ? kLHT : kRHT;
    return c;
}

class Conversion : public drivertest::DriverRun {
protected:
    // A real motion copied into the test's folder; "" when the test data is absent.
    std::string realmotion(const std::string& name) {
        const std::string src = testsupport::testdata_vmd(name);
        if (src.empty()) return src;
        fs::copy_file(src, dir.file(name));
        return dir.file(name);
    }
    testsupport::parsedvmd parsed(const std::string& path) {
        testsupport::parsedvmd p;
        EXPECT_TRUE(testsupport::parsevmd(testsupport::readfile(path), p)) << path;
        return p;
    }
};

std::string describe(const armplay::chaindeviation& d) {
    std::string s;
    char b[96];
    for (int i = 0; i < armplay::kChainBones; ++i) {
        std::snprintf(b, sizeof b, "%s %.3f (frame %d)%s", armplay::kChainLabels[i], d.worst[i],
                      static_cast<int>(d.worstframe[i]), i + 1 < armplay::kChainBones ? ", " : "");
        s += b;
    }
    return s;
}


// What a run asks for, for the bounds of the comparison.
struct runkind {
    unsigned directions = armplay::kDirectionArm | armplay::kDirectionElbow;
    bool wristfitted = false;  // -WTE: the wrist's twist is refitted into the hand twist
    bool elbowbranch = false;  // -ATE: the elbow's twist is estimated
};

// Each fitted bone of a chain (upper arm, elbow, and with -WTE the wrist) may stray by twice the error
// admittance (which bounds half the angle of a deviation), the bones below it by the sum of their
// parents'. The elbow branch estimates the elbow's twist from the pose, and where the estimate moves
// unevenly inside a span its two parts cannot follow it with one curve each: below the elbow that
// branch is held to the 15 degrees the twist separation's own tests allow it.
double bound(const runkind& k, int bone) {
    if (bone < 2) return 1e-3;
    const int fitted = bone < 4 ? 1 : bone < 6 || !k.wristfitted ? 2 : 3;
    const double plain = 2.0 * kAdmittance * fitted;
    return k.elbowbranch && bone >= 4 ? std::max(plain, 15.0) : plain;
}

// Compares both chains of a motion before and after; returns the worst deviation of each bone over both.
std::vector<double> expectchainskept(const std::string& what, const testsupport::parsedvmd& in,
                                     const testsupport::parsedvmd& out, const runkind& k) {
    const armplay::motionplay before(in), after(out);
    std::vector<double> worst(armplay::kChainBones);
    for (const bool left : {true, false}) {
        const armplay::chaindeviation d = comparechain(before, after, chainof(left), k.directions);
        SCOPED_TRACE(what + (left ? " left: " : " right: ") + describe(d));
        for (int b = 0; b < armplay::kChainBones; ++b) {
            EXPECT_LE(d.worst[b], bound(k, b)) << armplay::kChainLabels[b];
            worst[b] = std::max(worst[b], d.worst[b]);
        }
    }
    return worst;
}

}  // namespace


// Both arms of built and real dances through the twist modes 3 and 2 (the whole twist, half of it) with
// key insertion, with the wrist-to-elbow correction, through the elbow branch, and with the twist bones
// remixed: every bone of both chains plays as before, and no key of a remix track reaches a file.
TEST_F(Conversion, BothArmChainsKeepTheirMotion) {
    std::vector<std::string> inputs = {motion("armkeys.vmd", dance(false)), motion("twistbones.vmd", dance(true))};
    for (const char* real : {"vmdgadgets_gunner.vmd", "mcmmd_Drink.vmd", "physics_toggle_test_yyb10th.vmd"}) {
        const std::string p = realmotion(real);
        if (!p.empty()) inputs.push_back(p);
    }
    using namespace armplay;
    struct Run {
        const char* what;
        std::vector<std::string> options;
        runkind kind;
        bool folded;  // the twist bones end without keys that turn
    } runs[] = {
        {"mode 3", {"-LA3", "-LH3", "-RA3", "-RH3", "-AI"}, {}, false},
        {"mode 2, half", {"-LA2", "-LH2", "-RA2", "-RH2", "-kLA=0.5", "-kLH=0.5", "-kRA=0.5", "-kRH=0.5", "-AI"}, {},
         false},
        {"mode 3, wrist to elbow",
         {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-WTE", "-kLW=0.7", "-kRW=0.7"},
         {kDirectionArm | kDirectionElbow | kDirectionHandTwist, true, false},
         false},
        {"mode 3, elbow branch",
         {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-WTE", "-ATE"},
         {kDirectionArm | kDirectionArmTwist | kDirectionElbow | kDirectionHandTwist, true, true},
         false},
        {"mode 3, remixed", {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-RMX"}, {}, true},
        {"mix only", {"-LA1", "-LH1", "-RA1", "-RH1", "-RMX"}, {}, true},
    };
    for (const Run& run : runs) {
        testsupport::resetallstate();
        for (const std::string& in : inputs) fs::remove(in.substr(0, in.size() - 4) + "-ret.vmd");
        std::vector<std::string> args = run.options;
        args.push_back("-ND");
        args.insert(args.end(), inputs.begin(), inputs.end());
        const drivertest::runresult r = convert(args);
        ASSERT_EQ(r.code, 0) << r.out;
        std::vector<double> worst(kChainBones);
        for (const std::string& in : inputs) {
            const testsupport::parsedvmd out = parsed(in.substr(0, in.size() - 4) + "-ret.vmd");
            const std::vector<double> w =
                expectchainskept(std::string(run.what) + ", " + fs::path(in).filename().string(), parsed(in), out, run.kind);
            for (int b = 0; b < kChainBones; ++b) worst[b] = std::max(worst[b], w[b]);
            for (const testsupport::vmdbone& b : out.bones) {
                EXPECT_NE(b.name, SJ("左腕混"));
                EXPECT_NE(b.name, SJ("右腕混"));
                if (!run.folded) continue;
                for (const bool left : {true, false})
                    for (const int t : {3, 5}) {
                        if (b.name != chainof(left).names[t]) continue;
                        EXPECT_LT(armplay::angle(rot{b.rot[0], b.rot[1], b.rot[2], b.rot[3]}, rot{}), 1e-3)
                            << run.what << " " << in << " frame " << b.frame;
                    }
            }
        }
        std::string figures = std::string(run.what) + ": worst";
        for (int b = 2; b < kChainBones; b += 1) figures += " " + std::to_string(worst[b]).substr(0, 5);
        std::printf("%s\n", figures.c_str());
    }
}
