// A conversion keeps the motion: both arm chains of every motion played frame by frame before and after a
// whole run of Tandelio, by the tests' own player (support/armplay.h), on built motions whose twist sits in
// the arm keys (or also in the twist bones) and on the real motions of ../shared/testdata; the arm remix,
// the separation with its elbow branch and the 360-degree retry, and the key renaming with their lines.
#include "driver/driverstate.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "support/armplay.h"
#include "support/driverrun.h"
#include "worldplay.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using armplay::rot;
using drivertest::lang;
using drivertest::u8s;
using foundation::opt;

// The built-in twist axes (directions) of the left and right upper arm and forearm.
const rot kLAT = armplay::standardchain(true).upperaxis, kLHT = armplay::standardchain(true).foreaxis;
const rot kRAT = armplay::standardchain(false).upperaxis, kRHT = armplay::standardchain(false).foreaxis;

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

armplay::armchain chainof(bool left) { return armplay::standardchain(left); }

class Conversion : public drivertest::DriverRun {
protected:
    // A real motion copied into the test's folder; "" when the test data is absent (said on stderr: the test
    // goes on with its built motions).
    std::string realmotion(const std::string& name) {
        const std::string src = testsupport::testdata_vmd(name);
        if (src.empty()) {
            testsupport::notetestdataabsent(name);
            return src;
        }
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

// Every bone of a chain may stray by twice the error admittance (which bounds half the angle of a
// deviation), whatever the steps that made it: the arm as a whole is held to it at every frame, plus what
// float rounding and the tests' own player leave. The bones above the arm are not converted at all.
double bound(const runkind&, int bone) {
    if (bone < 2) return 1e-3;
    return 2.0 * kAdmittance + 0.01;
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
        {"mode 2, half",
         {"-LA2", "-LH2", "-RA2", "-RH2", "-kLA=0.5", "-kLH=0.5", "-kRA=0.5", "-kRH=0.5", "-AI"},
         {},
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
            const std::vector<double> w = expectchainskept(
                std::string(run.what) + ", " + fs::path(in).filename().string(), parsed(in), out, run.kind);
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

namespace {

// A left elbow whose fold turns about the upper arm's axis through more than a whole turn, 45 degrees a
// key: the elbow branch's twist estimate jumps by more than half a turn; with a wrist twisting too. The
// right arm dances as in the other tests.
std::vector<testsupport::vmdbone> fullturn() {
    std::vector<testsupport::vmdbone> v;
    for (int i = 0; i < 14; ++i) {
        v.push_back(turned(SJ("左腕"), 5 * i, armplay::mul(about(rot{0, 0, 1, 0}, 20 + i), about(kLAT, 3.0 * i))));
        v.push_back(turned(SJ("左ひじ"), 5 * i, armplay::mul(about(kLAT, 45.0 * i), about(rot{0, 0, 1, 0}, 90))));
    }
    for (int i = 0; i < 4; ++i) v.push_back(turned(SJ("左手首"), 20 * i, about(kLHT, 30.0 * i)));
    danceside(v, false, false);
    return v;
}

}  // namespace

// A twist jump of more than half a turn met by the elbow branch: with -RETRY360 the arms start again from
// the backups and are separated the plain way (the wrist keeps its twist, the chains their motion), the
// doubtful frames are listed with the re-conversion; without it they are listed for checking (-C).
TEST_F(Conversion, TheRetryStartsAgainFromTheBackups) {
    const std::string in = motion("r.vmd", fullturn());
    drivertest::runresult r = convert({"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ATE", "-WTE", "-RETRY360", in});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(driver::drv.file.retried360, 0xFF);
    EXPECT_EQ(driver::drv.totals.nretried360, 1);
    // The remix: both wrists' twist out (1, 2) and copied into the hand twists (3, 4), which go into the
    // elbows (5 to 12); the upper arms (13 to 16), the elbow branch (17 to 28), the forearms (29 to 32);
    // the retry without the remix bits of the first pass: the upper arms (33 to 36), the forearms.
    const std::size_t retry = r.out.find("Processing ... (40) \n (360-degree retrying done.) \n\n (max TA");
    const std::size_t notice = r.out.find(
        "Conversion OK. \n\n r.vmd \n The converted VMD may have the motion \n"
        " rotating the hand(s) by 360 degrees. \n"
        "  Left arm (between shoulder and wrist): frame ");
    const std::size_t keep = r.out.find(" (and before) \n Re-converted in keep-twist mode. \n\n");
    EXPECT_NE(retry, std::string::npos) << r.out;
    EXPECT_NE(notice, std::string::npos) << r.out;
    EXPECT_LT(notice, keep) << r.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("r.vmd", out));
    expectchainskept("retried", parsed(in), out, runkind{});
    // The wrist went back to its own keys: its twist stays in it.
    const armplay::motionplay before(parsed(in)), after(out);
    const auto* wrist = after.find(SJ("左手首"));
    ASSERT_NE(wrist, nullptr);
    ASSERT_EQ(wrist->size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(armplay::angle(armplay::of((*wrist)[i].rot), about(kLHT, 30.0 * i)), 1e-3) << i;

    testsupport::resetallstate();
    fs::remove(dir.file("r-ret.vmd"));
    r = convert({"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ATE", "-C", in});
    EXPECT_EQ(driver::drv.file.retried360, 0);
    EXPECT_EQ(r.out.find("retrying"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" r.vmd \n The converted VMD may have motion \n rotating hand(s) by 360 degrees. \n"
                         "  Left arm (between shoulder and wrist): frame "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" (and before) \n Please confirm and adjust it manually. \n\n"), std::string::npos) << r.out;
}

namespace {

// Made ramps on both arms: each upper arm lifted by 30 degrees and turning about its own axis by `total`
// degrees over ten spans of ten frames (the way `sign` gives), each elbow folded by 60 degrees, every
// other upper-arm span eased.
std::vector<testsupport::vmdbone> ramps(double total, int sign) {
    std::vector<testsupport::vmdbone> v;
    for (const bool left : {true, false}) {
        const double s = left ? 1.0 : -1.0;
        const rot at = left ? kLAT : kRAT;
        for (int i = 0; i <= 10; ++i)
            v.push_back(turned(left ? SJ("左腕") : SJ("右腕"), 10 * i,
                               armplay::mul(about(rot{0, 0, s, 0}, 30), about(at, sign * total * i / 10.0)), i % 2));
        for (const int f : {0, 100})
            v.push_back(turned(left ? SJ("左ひじ") : SJ("右ひじ"), f, about(rot{0, s, 0.2, 0}, 60)));
    }
    return v;
}

// The worst deviation (degrees) of the chain from the upper arm to the wrist's parent, over both arms.
double chainworst(const testsupport::parsedvmd& in, const testsupport::parsedvmd& out) {
    const armplay::motionplay before(in), after(out);
    double worst = 0;
    for (const bool left : {true, false})
        worst = std::max(worst, comparechain(before, after, chainof(left), 0).worst[5]);
    return worst;
}

}  // namespace

// Made upper-arm ramps through half a turn and more, turned both ways, through the elbow branch (-ATE),
// with the unlimited arm (-UL) and in the sleeve mode (-SLV), key insertion on: the chain from the upper
// arm to the wrist's parent plays as before at every frame. The upper arm's own split is exact here (its
// swing stands still); the arm twist handed to the elbow and the elbow's estimated split are each held
// at every frame, and the forearm's split fits once more: three fits of twice the admittance.
TEST_F(Conversion, ElbowEstimateKeepsMadeRamps) {
    std::vector<std::string> inputs;
    for (const double total : {180.0, 450.0})
        for (const int sign : {1, -1})
            inputs.push_back(
                motion("ramp" + std::to_string(static_cast<int>(total * sign)) + ".vmd", ramps(total, sign)));
    const std::vector<std::string> modes[] = {{"-ATE"}, {"-ATE", "-UL"}, {"-ATE", "-SLV"}};
    for (const std::vector<std::string>& m : modes) {
        testsupport::resetallstate();
        std::vector<std::string> args = {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ND"};
        args.insert(args.end(), m.begin(), m.end());
        for (const std::string& in : inputs) {
            fs::remove(in.substr(0, in.size() - 4) + "-ret.vmd");
            args.push_back(in);
        }
        const drivertest::runresult r = convert(args);
        ASSERT_EQ(r.code, 0) << r.out;
        for (const std::string& in : inputs) {
            testsupport::parsedvmd out;
            ASSERT_TRUE(output(fs::path(in).filename().string(), out));
            EXPECT_LE(chainworst(parsed(in), out), 3 * 2.0 * kAdmittance)
                << fs::path(in).filename().string() << " " << m.back();
        }
    }
}

namespace {

// One span on each arm: the upper arm swings forward, lifts and turns about its own axis by 90 degrees on
// an S-curve while the elbow folds by 90 degrees; the left arm is the right one mirrored.
std::vector<testsupport::vmdbone> swingandfold() {
    std::vector<testsupport::vmdbone> v;
    for (const bool left : {true, false}) {
        const double s = left ? 1.0 : -1.0;
        const rot at = left ? kLAT : kRAT, lift{0, 0, s, 0};
        const char* arm = left ? SJ("左腕") : SJ("右腕");
        const char* elbow = left ? SJ("左ひじ") : SJ("右ひじ");
        v.push_back(turned(arm, 0, armplay::mul(about(lift, 20), about(at, -30))));
        const rot swing = armplay::mul(about(rot{0, s, 0, 0}, 40), about(lift, 20));
        v.push_back(turned(arm, 30, armplay::mul(swing, about(at, 60)), true));
        v.push_back(turned(elbow, 0, rot{}));
        v.push_back(turned(elbow, 30, about(rot{0, s, -0.2 * s, 0}, 90)));
    }
    return v;
}

}  // namespace

// The elbow branch is handed the arm twist by a mix whose refitted curves may stray by the admittance
// themselves; its own spans are held against what it was handed, not against that mix. So with the key
// insertion each arm, from the upper arm to the wrist's parent, plays at every frame as the same run
// without the branch writes it (whose upper arms are the same), within the admittance, and -C lists
// nothing.
TEST_F(Conversion, ElbowBranchKeepsTheArmItWasHanded) {
    const std::string in = motion("s.vmd", swingandfold());
    const std::vector<std::string> plain = {"-LA3", "-RA3", "-AI", "-ND"};
    std::vector<std::string> args = plain;
    args.push_back(in);
    ASSERT_EQ(convert(args).code, 0);
    testsupport::parsedvmd separated;
    ASSERT_TRUE(output("s.vmd", separated));
    const armplay::motionplay reference(separated);
    for (const std::vector<std::string>& m : {std::vector<std::string>{"-ATE"}, {"-ATE", "-UL"}, {"-ATE", "-SLV"}}) {
        testsupport::resetallstate();
        fs::remove(dir.file("s-ret.vmd"));
        args = plain;
        args.insert(args.end(), m.begin(), m.end());
        args.push_back("-C");
        args.push_back(in);
        const drivertest::runresult r = convert(args);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out.find("(between shoulder and wrist)"), std::string::npos) << r.out;
        testsupport::parsedvmd out;
        ASSERT_TRUE(output("s.vmd", out));
        const armplay::motionplay branch(out);
        for (const bool left : {true, false}) {
            const armplay::chaindeviation d = comparechain(reference, branch, chainof(left), 0);
            EXPECT_LE(d.worst[2], 1e-3) << m.back() << (left ? " left: " : " right: ") << describe(d);
            EXPECT_LE(d.worst[5], 2.0 * kAdmittance) << m.back() << (left ? " left: " : " right: ") << describe(d);
        }
    }
}

// Without the key insertion the elbow branch's spans on a ramp turned the way whose estimate never jumps
// stray, and the separation lists them: -C names them in the file's notice, and -RETRY360 converts the
// arms once more the plain way, which keeps the chain.
TEST_F(Conversion, StrayingElbowSpansAreListedAndRetried) {
    const std::string in = motion("r.vmd", ramps(450, -1));
    drivertest::runresult r = convert({"-LA3", "-LH3", "-RA3", "-RH3", "-ATE", "-C", in});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(driver::drv.file.retried360, 0);
    EXPECT_NE(r.out.find(" r.vmd \n The converted VMD may have motion \n rotating hand(s) by 360 degrees. \n"
                         "  Left arm (between shoulder and wrist): frame "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  Right arm (between shoulder and wrist): frame "), std::string::npos) << r.out;

    testsupport::resetallstate();
    fs::remove(dir.file("r-ret.vmd"));
    r = convert({"-LA3", "-LH3", "-RA3", "-RH3", "-ATE", "-RETRY360", in});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(driver::drv.file.retried360, 0xFF);
    EXPECT_NE(r.out.find(" (and before) \n Re-converted in keep-twist mode. \n\n"), std::string::npos) << r.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("r.vmd", out));
    EXPECT_LE(chainworst(parsed(in), out), bound(runkind{}, 5));
}

// The backups are taken after the pose correction: a retried run keeps the correction the plain run
// makes. With equal source and target poses the correction turns nothing and the motion is kept.
TEST_F(Conversion, PoseCorrectionAndTheRetry) {
    const std::string in = motion("r.vmd", fullturn());
    const std::string modes[] = {"-PC", "-LA3", "-LH3", "-RA3", "-RH3", "-AI"};
    // The pose files give the arms only: the other bones the switches ask for cannot be corrected, and
    // the result is 3.
    auto run = [&](std::vector<std::string> extra) {
        testsupport::resetallstate();
        fs::remove(dir.file("r-ret.vmd"));
        std::vector<std::string> args(std::begin(modes), std::end(modes));
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(in);
        const drivertest::runresult r = convert(args);
        EXPECT_EQ(r.code, 3) << r.out;
        EXPECT_NE(r.out.find("trgpose.ini -- correctly read-in. OK. \n"), std::string::npos) << r.out;
        testsupport::parsedvmd out;
        EXPECT_TRUE(output("r.vmd", out));
        return out;
    };
    const char* pose =
        "Type=PMX\r\nLUA= 1 10 0\r\nLLA= 4 10 0\r\nLW= 7 10 0\r\nRUA= -1 10 0\r\nRLA= -4 10 0\r\n"
        "RW= -7 10 0\r\n";
    dir.write("srcpose.ini", pose);
    dir.write("trgpose.ini", pose);
    expectchainskept("equal poses", parsed(in), run({}), runkind{});

    // The source model's left arm hangs 30 degrees lower than the target model's.
    dir.write("srcpose.ini", "Type=PMX\r\nLUA= 1 10 0\r\nLLA= 3.598076 8.5 0\r\n");
    dir.write("trgpose.ini", "Type=PMX\r\nLUA= 1 10 0\r\nLLA= 4 10 0\r\n");
    const testsupport::parsedvmd plain = run({});
    const testsupport::parsedvmd retried = run({"-ATE", "-RETRY360"});
    EXPECT_EQ(driver::drv.file.retried360, 0xFF);
    expectchainskept("corrected, retried", plain, retried, runkind{});
    const armplay::chaindeviation d =
        comparechain(armplay::motionplay(parsed(in)), armplay::motionplay(plain), chainof(true));
    EXPECT_GT(d.worst[2], 20.0) << "the left arm was corrected";
}

// The per-key switch bytes (row 0, bytes 2 and 3) of every arm, elbow and wrist key stay through the
// remix, the wrist's hand-over, the elbow branch, the separation and the renaming.
TEST_F(Conversion, KeysKeepTheirSwitchBytes) {
    std::vector<testsupport::vmdbone> v = dance(true);
    for (testsupport::vmdbone& b : v) {
        for (const bool left : {true, false})
            for (const int c : {2, 4, 6})
                if (b.name == chainof(left).names[c]) {
                    b.bz[2] = 0x63;
                    b.bz[3] = 0x0F;
                }
    }
    const std::string in = motion("s.vmd", v);
    const drivertest::runresult r = convert({"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-WTE", "-ATE", "-ND", in});
    ASSERT_EQ(r.code, 0) << r.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("s.vmd", out));
    int checked = 0;
    for (const testsupport::vmdbone& k : v) {
        for (const bool left : {true, false})
            for (const int b : {2, 4, 6}) {
                if (k.name != chainof(left).names[b]) continue;
                for (const testsupport::vmdbone& o : out.bones) {
                    if (o.name != k.name || o.frame != k.frame) continue;
                    EXPECT_EQ(o.bz[2], 0x63) << armplay::kChainLabels[b] << " frame " << k.frame;
                    EXPECT_EQ(o.bz[3], 0x0F) << armplay::kChainLabels[b] << " frame " << k.frame;
                    ++checked;
                }
            }
    }
    EXPECT_GT(checked, 40);
}

// A motion that names its bones in English gets its twist keys named in English, and plays as before.
TEST_F(Conversion, EnglishNamesStayEnglish) {
    const char* english[2][armplay::kChainBones] = {{"shoulder P_L", "shoulder_L", "arm_L", "arm twist_L", "elbow_L",
                                                     "wrist twist_L", "wrist_L", "thumb0_L", "thumb1_L", "thumb2_L"},
                                                    {"shoulder P_R", "shoulder_R", "arm_R", "arm twist_R", "elbow_R",
                                                     "wrist twist_R", "wrist_R", "thumb0_R", "thumb1_R", "thumb2_R"}};
    std::vector<testsupport::vmdbone> v = dance(false);
    for (testsupport::vmdbone& b : v)
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < armplay::kChainBones; ++i)
                if (b.name == chainof(s == 0).names[i]) b.name = english[s][i];
    const std::string in = motion("en.vmd", v);
    const drivertest::runresult r = convert({"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-WTE", "-ND", in});
    ASSERT_EQ(r.code, 0) << r.out;
    testsupport::parsedvmd out;
    ASSERT_TRUE(output("en.vmd", out));
    std::set<std::string> names;
    for (const testsupport::vmdbone& b : out.bones) names.insert(b.name);
    EXPECT_EQ(names,
              (std::set<std::string>{"shoulder_L", "arm_L", "arm twist_L", "elbow_L", "wrist twist_L", "wrist_L",
                                     "thumb0_L", "thumb1_L", "thumb2_L", "shoulder_R", "arm_R", "arm twist_R",
                                     "elbow_R", "wrist twist_R", "wrist_R", "thumb0_R", "thumb1_R", "thumb2_R"}));
    runkind k;
    k.directions |= armplay::kDirectionHandTwist;
    k.wristfitted = true;
    const armplay::motionplay before(parsed(in)), after(out);
    for (int s = 0; s < 2; ++s) {
        armplay::armchain c = chainof(s == 0);
        for (int i = 0; i < armplay::kChainBones; ++i) c.names[i] = english[s][i];
        const armplay::chaindeviation d = comparechain(before, after, c, k.directions);
        for (int b = 0; b < armplay::kChainBones; ++b)
            EXPECT_LE(d.worst[b], bound(k, b)) << armplay::kChainLabels[b] << " " << describe(d);
    }
}

// Keys of an arm bone doubled on a frame, the first of each pair turned far away from the second that a
// player shows: the key insertion and the separation, and the remix of the twist bones into the arms, work
// on the keys a player shows, so both chains play as the player showed them before, and one line says how
// many keys were left out.
TEST_F(Conversion, DoubledKeysConvertAsAPlayerShowsThem) {
    struct doubled {
        const char8_t* bone;
        int frame;
    };
    const doubled doubles[] = {{u8"左腕", 25}, {u8"左ひじ", 33}, {u8"右腕", 47}, {u8"右ひじ", 70}, {u8"左腕捩", 40}};
    struct Run {
        const char* what;
        std::vector<std::string> options;
        bool folded;  // the twist bones end without keys that turn
    } runs[] = {
        {"separation with key insertion", {"-LA3", "-LH3", "-RA3", "-RH3", "-AI"}, false},
        {"remix", {"-LA1", "-LH1", "-RA1", "-RH1", "-RMX"}, true},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        for (const lang l : {lang::english, lang::japanese}) {
            testsupport::resetallstate();
            std::vector<testsupport::vmdbone> v;
            for (const testsupport::vmdbone& b : dance(true)) {
                for (const doubled& d : doubles)
                    if (b.name == foundation::sjlit(d.bone) && b.frame == d.frame)
                        v.push_back(turned(b.name.c_str(), b.frame, about(rot{0.3, 1, 0.2, 0}, 150)));
                v.push_back(b);
            }
            ASSERT_EQ(v.size(), dance(true).size() + 5);
            fs::remove(dir.file("d-ret.vmd"));
            const std::string in = motion("d.vmd", v);
            std::vector<std::string> args = run.options;
            args.insert(args.end(), {"-ND", in});
            const drivertest::runresult r = convert(args, l);
            ASSERT_EQ(r.code, 0) << r.out;
            EXPECT_NE(r.out.find(l == lang::english
                                     ? "  5 keys left out: a later key of the same bone on the same frame takes the "
                                       "place of each. \n"
                                     : u8s(u8"  同じボーン・同じフレームに後のキーがある 5 個のキーを除きました "
                                           u8"(後のキーを使います). \n")),
                      std::string::npos)
                << r.out;
            if (l != lang::english) continue;
            testsupport::parsedvmd shown, out;
            shown.bones = worldtest::playerview(v);
            ASSERT_TRUE(output("d.vmd", out));
            expectchainskept(run.what, shown, out, runkind{});
            for (const testsupport::vmdbone& b : out.bones) {
                for (const bool left : {true, false}) {
                    for (const int t : {3, 5}) {
                        if (!run.folded || b.name != chainof(left).names[t]) continue;
                        EXPECT_LT(armplay::angle(rot{b.rot[0], b.rot[1], b.rot[2], b.rot[3]}, rot{}), 1e-3)
                            << "frame " << b.frame;
                    }
                }
            }
        }
    }
}
