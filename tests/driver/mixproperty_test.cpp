// A conversion that folds auxiliary bones into their neighbours keeps the motion: whole runs of the
// professional edition on built dances and on real motions, every bone of a skeleton played at every frame
// before and after by the tests' own player (worldplay.h), and the folded bones left without motion.
#include "support/driverrun.h"
#include "worldplay.h"

#include "platform/textconv.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

namespace {

namespace fs = std::filesystem;
using drivertest::DriverRun;
using worldtest::compare;
using worldtest::motionkeys;
using worldtest::skeleton;
using worldtest::stray;

std::string n(const char8_t* s) { return foundation::sjlit(s); }

// The rest points the program assumes without model poses, with -UBDH=1.25 -NECKDH=0.75 -GRVDH=0.5 and
// the defaults of the center (8.403 above the mother), the heel (1.624 above the leg-IK parent), the lower
// body (0.512 before the center) and the waist (0.263 behind it); the upper body at the lower body's point,
// upper body 3 at upper body 2's, the shoulder at the shoulder P's, the shoulder cancel at the arm's. The
// IK bones stand at the mother's origin, the left leg IK 1.624 above its parent.
struct restpoints {
    double mother[3] = {0, 0, 0};
    double center[3] = {0, 8.403, 0};
    double groove[3] = {0, 8.903, 0};
    double waist[3] = {0, 8.403, 0.263};
    double lower[3] = {0, 8.403, -0.512};
    double ub2[3] = {0, 9.653, -0.512};
    double ub3[3] = {0, 9.653, -0.512};
    double neck[3] = {0, 13.2, -0.3};
    double head[3] = {0, 13.95, -0.3};
    double leftlegikp[3] = {0, 0, 0}, leftlegik[3] = {0, 1.624, 0};
    double rightlegikp[3] = {0, 0, 0}, rightlegik[3] = {0, 0, 0};
    double leftarmik[3] = {0, 0, 0};
};

skeleton makeskeleton(const restpoints& r) {
    skeleton s;
    s.add(n(u8"全ての親"), "", r.mother[0], r.mother[1], r.mother[2]);
    s.add(n(u8"センター"), n(u8"全ての親"), r.center[0], r.center[1], r.center[2]);
    s.add(n(u8"グルーブ"), n(u8"センター"), r.groove[0], r.groove[1], r.groove[2]);
    s.add(n(u8"腰"), n(u8"グルーブ"), r.waist[0], r.waist[1], r.waist[2]);
    s.add(n(u8"下半身"), n(u8"腰"), r.lower[0], r.lower[1], r.lower[2]);
    s.add(n(u8"上半身"), n(u8"腰"), r.lower[0], r.lower[1], r.lower[2]);
    s.add(n(u8"上半身2"), n(u8"上半身"), r.ub2[0], r.ub2[1], r.ub2[2]);
    s.add(n(u8"上半身3"), n(u8"上半身2"), r.ub3[0], r.ub3[1], r.ub3[2]);
    s.add(n(u8"首"), n(u8"上半身3"), r.neck[0], r.neck[1], r.neck[2]);
    s.add(n(u8"頭"), n(u8"首"), r.head[0], r.head[1], r.head[2]);
    const double y = r.ub2[1];
    for (const double side : {1.0, -1.0}) {
        const bool left = side > 0;
        const auto b = [left](const char8_t* l, const char8_t* rt) { return n(left ? l : rt); };
        s.add(b(u8"左肩P", u8"右肩P"), n(u8"上半身3"), 0.6 * side, y + 3.0, 0.1);
        s.add(b(u8"左肩", u8"右肩"), b(u8"左肩P", u8"右肩P"), 0.6 * side, y + 3.0, 0.1);
        s.add(b(u8"左肩C", u8"右肩C"), b(u8"左肩", u8"右肩"), 1.6 * side, y + 2.8, 0.15, b(u8"左肩P", u8"右肩P"));
        s.add(b(u8"左腕", u8"右腕"), b(u8"左肩C", u8"右肩C"), 1.6 * side, y + 2.8, 0.15);
        s.add(b(u8"左ひじ", u8"右ひじ"), b(u8"左腕", u8"右腕"), 3.9 * side, y + 1.2, 0.2);
        s.add(b(u8"左手首", u8"右手首"), b(u8"左ひじ", u8"右ひじ"), 5.9 * side, y - 0.3, 0.3);
        s.add(b(u8"左親指０", u8"右親指０"), b(u8"左手首", u8"右手首"), 6.2 * side, y - 0.5, -0.2);
        s.add(b(u8"左親指１", u8"右親指１"), b(u8"左親指０", u8"右親指０"), 6.5 * side, y - 0.7, -0.4);
        s.add(b(u8"左腰C", u8"右腰C"), n(u8"下半身"), 0.9 * side, r.lower[1] - 0.6, r.lower[2], n(u8"腰"));
        s.add(b(u8"左足", u8"右足"), b(u8"左腰C", u8"右腰C"), 0.9 * side, r.lower[1] - 0.6, r.lower[2]);
    }
    s.add(n(u8"左足IK親"), n(u8"全ての親"), r.leftlegikp[0], r.leftlegikp[1], r.leftlegikp[2]);
    s.add(n(u8"左足ＩＫ"), n(u8"左足IK親"), r.leftlegik[0], r.leftlegik[1], r.leftlegik[2]);
    s.add(n(u8"右足IK親"), n(u8"全ての親"), r.rightlegikp[0], r.rightlegikp[1], r.rightlegikp[2]);
    s.add(n(u8"右足ＩＫ"), n(u8"右足IK親"), r.rightlegik[0], r.rightlegik[1], r.rightlegik[2]);
    s.add(n(u8"左腕ＩＫ"), n(u8"全ての親"), r.leftarmik[0], r.leftarmik[1], r.leftarmik[2]);
    return s;
}

// One keyed bone of a built dance: keys every `step` frames up to frame 120, turning about a wandering
// axis by up to `amp` degrees, moving when it is a bone that moves.
struct dancebone {
    const char8_t* name;
    int step;
    double amp;
    bool moves;
};

testsupport::vmdbone dancekey(const dancebone& d, int index, int frame) {
    testsupport::vmdbone b;
    b.name = n(d.name);
    b.frame = frame;
    const double t = frame * 0.045 + index * 0.7;
    double ax[3] = {std::sin(1.3 * index + 0.01 * frame), std::cos(0.9 * index), 0.6 * std::sin(0.5 * index + t)};
    const double len = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    const double half = d.amp * std::sin(t) * 3.141592653589793 / 360.0;
    for (int a = 0; a < 3; ++a) b.rot[a] = static_cast<float>(ax[a] / len * std::sin(half));
    b.rot[3] = static_cast<float>(std::cos(half));
    if (d.moves) {
        b.pos[0] = static_cast<float>(2.0 * std::sin(0.03 * frame + index));
        b.pos[1] = static_cast<float>(1.5 * std::cos(0.04 * frame + index));
        b.pos[2] = static_cast<float>(std::sin(0.05 * frame));
    }
    // Every other key eases in and out.
    if ((frame / d.step) % 2 == 1)
        b.bz = testsupport::bzfrom({40, 40, 40, 40, 10, 10, 10, 10, 90, 90, 90, 90, 115, 115, 115, 115});
    return b;
}

const dancebone kDance[] = {
    {u8"全ての親", 17, 30, true}, {u8"センター", 7, 25, true},   {u8"グルーブ", 11, 20, true},
    {u8"腰", 13, 15, false},      {u8"下半身", 9, 30, false},    {u8"上半身", 8, 25, false},
    {u8"上半身2", 10, 20, false}, {u8"上半身3", 12, 15, false},  {u8"首", 6, 30, false},
    {u8"頭", 5, 25, false},       {u8"左肩P", 14, 20, false},    {u8"左肩", 10, 15, false},
    {u8"左腕", 8, 40, false},     {u8"右肩P", 9, 20, false},     {u8"右腕", 11, 40, false},
    {u8"左ひじ", 15, 50, false},  {u8"左手首", 20, 30, false},   {u8"左親指０", 7, 30, false},
    {u8"左親指１", 9, 25, false}, {u8"右親指０", 12, 30, false}, {u8"左足", 10, 20, false},
    {u8"右足", 12, 20, false},    {u8"左足IK親", 16, 20, true},  {u8"左足ＩＫ", 6, 25, true},
    {u8"左腕ＩＫ", 10, 20, true},
};

std::vector<testsupport::vmdbone> dance(const std::set<std::string>& without = {}) {
    std::vector<testsupport::vmdbone> keys;
    int index = 0;
    for (const dancebone& d : kDance) {
        ++index;
        if (without.count(n(d.name)) != 0) continue;
        for (int f = 0; f <= 120; f += d.step) keys.push_back(dancekey(d, index, f));
    }
    return keys;
}

// A bone folded away keeps no motion of its own in the written file.
bool stillkeys(const motionkeys& m, const std::string& name) {
    const auto* k = m.keys(name);
    if (k == nullptr) return true;
    for (const auto& key : *k) {
        const double q[3] = {key.rot.x, key.rot.y, key.rot.z};
        for (int a = 0; a < 3; ++a)
            if (std::fabs(q[a]) > 1e-6 || std::fabs(key.pos[a]) > 1e-6) return false;
    }
    return true;
}

std::string describe(const std::vector<stray>& s) { return worldtest::describe(s, false); }

const std::vector<std::string>& keptbones() {
    static const std::vector<std::string> names = {
        n(u8"センター"), n(u8"グルーブ"), n(u8"腰"),   n(u8"下半身"), n(u8"上半身"),   n(u8"上半身2"),  n(u8"上半身3"),
        n(u8"頭"),       n(u8"左肩"),     n(u8"左腕"), n(u8"左ひじ"), n(u8"左手首"),   n(u8"左親指１"), n(u8"右肩"),
        n(u8"右腕"),     n(u8"右親指１"), n(u8"左足"), n(u8"右足"),   n(u8"左足ＩＫ"), n(u8"右足ＩＫ"), n(u8"左腕ＩＫ"),
    };
    return names;
}

// Thumb 1 stands where the target model puts it: only its turn can be kept.
const std::vector<std::string>& turnonly() {
    static const std::vector<std::string> names = {n(u8"左親指１"), n(u8"右親指１")};
    return names;
}

class MixProperty : public DriverRun {
protected:
    struct converted {
        std::vector<testsupport::vmdbone> before, after;
        std::string console;
    };
    converted convertkeys(const std::vector<testsupport::vmdbone>& keys, std::vector<std::string> options) {
        testsupport::resetallstate();  // every run a fresh program
        convertedkeys c = convertmotion("dance" + std::to_string(++runs) + ".vmd", keys, std::move(options));
        return converted{keys, std::move(c.after), std::move(c.run.out)};
    }
    int runs = 0;
};

// A bone that took a child's turn stands for both in the target model: its own world pose changes on
// purpose, and so does that of a folded bone riding on it once it took more. Every other bone keeps its
// world pose within the admittance of each mix fitted on its way (fits of them, EA each).
struct foldcase {
    const char* what;
    std::vector<std::string> options;
    int fits;
    std::set<std::string> without;     // bones the dance leaves unkeyed
    std::vector<std::string> folded;   // bones left without motion
    std::vector<std::string> skipped;  // bones that took a child's turn (or ride on one that did)
};

void expectkept(const skeleton& s, const motionkeys& before, const motionkeys& after, const foldcase& c) {
    std::vector<std::string> names;
    for (const std::string& k : keptbones())
        if (std::find(c.skipped.begin(), c.skipped.end(), k) == c.skipped.end()) names.push_back(k);
    const std::vector<stray> st = compare(s, before, after, names, {0, before.lastframe() + 2}, turnonly());
    // The error admittance (half the relative angle, degrees), and a quarter unit of the model per fitted
    // mix for a bone's origin (a turn within the admittance moves a hand 15 units away by about that).
    const double ea = 1.5, lever = 0.25;
    if (std::getenv("MIXPROPERTY_SHOW")) std::printf("%s\n%s", c.what, describe(st).c_str());
    for (const stray& x : st) {
        EXPECT_LE(x.ang, c.fits * ea) << describe(st);
        EXPECT_LE(x.pos, c.fits * lever) << describe(st);
    }
    for (const std::string& f : c.folded) EXPECT_TRUE(stillkeys(after, f)) << platform::sjis_to_utf8(f);
}

TEST_F(MixProperty, FoldedBonesKeepTheMotionOfEveryBone) {
    const std::vector<std::string> offsets = {"-UBDH=1.25", "-NECKDH=0.75", "-GRVDH=0.5"};
    const std::string center = n(u8"センター"), groove = n(u8"グルーブ"), waist = n(u8"腰");
    const std::vector<foldcase> cases = {
        {"neck into head", {"-MXNEK"}, 1, {}, {n(u8"首")}, {}},
        {"upper body 3 into 2", {"-MXUB3"}, 1, {}, {n(u8"上半身3")}, {n(u8"上半身2")}},
        {"upper body 2 into 1", {"-MXUB2"}, 1, {}, {n(u8"上半身2")}, {n(u8"上半身")}},
        // The dance's mother turns, and without model poses nothing says where the IK bones stand from it:
        // the mother keeps its keys (trunkbound_test.cpp has the fold with poses).
        {"mother", {"-MXMTC"}, 1, {}, {}, {}},
        {"leg-IK parent", {"-MXLIKP"}, 1, {}, {n(u8"左足IK親")}, {}},
        {"groove into center", {"-MXGTC=1"}, 1, {}, {groove}, {center}},
        {"shoulder P", {"-MXSP"}, 1, {}, {n(u8"左肩P"), n(u8"右肩P")}, {}},
        {"thumb 0", {"-MXTZ"}, 1, {}, {n(u8"左親指０"), n(u8"右親指０")}, {}},
        {"waist and groove", {"-MXWSTC=1", "-MXGTC=1"}, 2, {}, {waist, groove}, {center, groove}},
        {"lower body", {"-MXLBTC=1"}, 2, {waist}, {n(u8"下半身"), groove}, {center, groove, waist}},
        {"partial lower body", {"-MXPLBTC=1", "-AK"}, 2, {waist}, {groove}, {center, groove, waist}},
        {"half shoulder P and thumb 0", {"-MXSP=0.5", "-MXTZ=0.5"}, 1, {}, {}, {}},
        // The mother takes 0.3 of the center's vertical motion, the center keeps 0.4, the groove the rest;
        // the IK bones on the mother keep their place.
        {"groove's vertical share", {"-MXGTMY=0.3", "-MXGTCY=0.4"}, 2, {}, {}, {center}},
        // Every fold but the mother's, which turns without model poses.
        {"every fold",
         {"-MXNEK", "-MXUB3", "-MXUB2", "-MXMTC", "-MXLIKP", "-MXGTC=1", "-MXWSTC=1", "-MXLBTC=1", "-MXSP", "-MXTZ"},
         3,
         {},
         {n(u8"首"), n(u8"上半身2"), n(u8"上半身3"), groove, waist, n(u8"下半身"), n(u8"左足IK親"), n(u8"左肩P"),
          n(u8"右肩P"), n(u8"左親指０"), n(u8"右親指０")},
         {center, groove, waist, n(u8"上半身"), n(u8"上半身2")}},
    };
    const skeleton s = makeskeleton(restpoints{});
    for (const foldcase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options = offsets;
        options.insert(options.end(), c.options.begin(), c.options.end());
        const converted r = convertkeys(dance(c.without), options);
        expectkept(s, motionkeys(r.before), motionkeys(r.after), c);
    }
}

// A bone folded away, and the bone it folds into, with keys doubled on a frame (the first of each pair
// turned far away): the folds work on the keys a player shows, the last of each pair, and every bone keeps
// the world pose the player showed.
TEST_F(MixProperty, DoubledKeysFoldAsAPlayerShowsThem) {
    const std::string center = n(u8"センター"), groove = n(u8"グルーブ"), ub2 = n(u8"上半身2");
    const struct {
        std::string bone;
        int frame;
    } doubles[] = {{groove, 22}, {ub2, 30}, {center, 21}, {groove, 66}};
    std::vector<testsupport::vmdbone> keys;
    for (const testsupport::vmdbone& b : dance()) {
        for (const auto& d : doubles) {
            if (b.name != d.bone || b.frame != d.frame) continue;
            testsupport::vmdbone x = b;
            x.rot[0] = 0.6f;
            x.rot[3] = 0.8f;
            x.pos[1] += 3.0f;
            keys.push_back(x);
        }
        keys.push_back(b);
    }
    ASSERT_EQ(keys.size(), dance().size() + 4);
    const foldcase c{"doubled keys", {"-MXGTC=1", "-MXUB2"}, 2, {}, {groove, ub2}, {center, groove, n(u8"上半身")}};
    std::vector<std::string> options = {"-UBDH=1.25", "-NECKDH=0.75", "-GRVDH=0.5"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const converted r = convertkeys(keys, options);
    EXPECT_NE(r.console.find("  4 keys left out: "), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("err: "), std::string::npos) << r.console;
    expectkept(makeskeleton(restpoints{}), motionkeys(worldtest::playerview(r.before)), motionkeys(r.after), c);
}

// A groove that never moves but is keyed on 753 frames in a row, folded into a center that eases between
// keys 30 frames apart with steep, S-shaped and plain curves: the alignment cuts every center span at each
// of its frames, one cut after the other, and the center must play on where it was, within the rounding
// of the curves to bytes (the fold adds no key of its own on a still groove).
TEST_F(MixProperty, AStillGrooveOfManyKeysFoldsIntoTheCenterWithoutDrift) {
    const std::string center = n(u8"センター"), groove = n(u8"グルーブ");
    static const std::array<int, 4> kCurves[] = {
        {20, 20, 107, 107}, {64, 0, 64, 127}, {0, 127, 0, 127}, {127, 0, 127, 0}, {40, 10, 90, 117}, {10, 90, 30, 127},
    };
    std::vector<testsupport::vmdbone> keys;
    for (int i = 0, f = 0; f <= 780; ++i, f += 30) {
        testsupport::vmdbone b = dancekey(kDance[1], 2, f);
        b.pos[0] *= 3.0f;
        b.pos[1] *= 3.0f;
        const std::array<int, 4>& c = kCurves[i % 6];
        b.bz = testsupport::bzfrom({c[0], c[0], c[0], c[0], c[1], c[1], c[1], c[1], c[2], c[2], c[2], c[2], c[3], c[3],
                                    c[3], c[3]});
        keys.push_back(b);
    }
    for (int f = 0; f < 753; ++f) {
        testsupport::vmdbone b;
        b.name = groove;
        b.frame = f;
        keys.push_back(b);
    }
    for (const dancebone& d : kDance)
        if (n(d.name) == n(u8"上半身"))
            for (int f = 0; f <= 780; f += 24) keys.push_back(dancekey(d, 6, f));
    const converted r = convertkeys(keys, {"-MXGTC"});
    const skeleton s = makeskeleton(restpoints{});
    const std::vector<stray> st =
        compare(s, motionkeys(r.before), motionkeys(r.after), {center, n(u8"上半身"), n(u8"頭")}, {0, 790});
    if (std::getenv("MIXPROPERTY_SHOW")) std::printf("%s", describe(st).c_str());
    // Each part of a cut span is rounded to bytes once: a few thousandths of the span's travel.
    for (const stray& x : st) {
        EXPECT_LE(x.ang, 0.05) << describe(st);
        EXPECT_LE(x.pos, 0.02) << describe(st);
    }
    EXPECT_TRUE(stillkeys(motionkeys(r.after), groove));
}

}  // namespace

namespace {

// The rest offsets come from the model poses when the pose files give both points (the target's first):
// every fold turns about the points the poses give, the mother's into the IK bones too.
TEST_F(MixProperty, RestOffsetsFromThePoseFiles) {
    const char* points =
        "Type=PMX\r\nMTH= 0 0 0\r\nCTR= 0 8 0.3\r\nGRV= 0.3 9.5 0.2\r\nWST= 0 10.5 0.6\r\nLB1= 0 11 0.5\r\n"
        "UB1= 0 11 0.5\r\nUB2= 0 12.2 0.45\r\nUB3= 0 14 0.4\r\nNEK= 0 15.5 0.2\r\nHED= 0 16.3 0.1\r\n"
        "LLKP= 1 0.1 0.2\r\nLLK= 1.05 1.5 0.1\r\nRLKP= -1 0.1 0.2\r\nRLK= -1.05 1.5 0.1\r\nLAK= 3 10 1\r\n";
    // The same model both ways: the pose correction changes nothing, the mixes take the poses' points.
    dir.write("srcpose.ini", points);
    dir.write("trgpose.ini", points);
    restpoints rp;
    const auto set = [](double* p, double x, double y, double z) {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    };
    set(rp.center, 0, 8, 0.3);
    set(rp.groove, 0.3, 9.5, 0.2);
    set(rp.waist, 0, 10.5, 0.6);
    set(rp.lower, 0, 11, 0.5);
    set(rp.ub2, 0, 12.2, 0.45);
    set(rp.ub3, 0, 14, 0.4);
    set(rp.neck, 0, 15.5, 0.2);
    set(rp.head, 0, 16.3, 0.1);
    set(rp.leftlegikp, 1, 0.1, 0.2);
    set(rp.leftlegik, 1.05, 1.5, 0.1);
    set(rp.rightlegikp, -1, 0.1, 0.2);
    set(rp.rightlegik, -1.05, 1.5, 0.1);
    set(rp.leftarmik, 3, 10, 1);
    const std::string center = n(u8"センター"), groove = n(u8"グルーブ"), waist = n(u8"腰");
    const std::vector<foldcase> cases = {
        {"upper body 3 about its own point", {"-MXUB3"}, 1, {}, {n(u8"上半身3")}, {n(u8"上半身2")}},
        {"upper body 3 and 2, neck",
         {"-MXUB3", "-MXUB2", "-MXNEK"},
         2,
         {},
         {n(u8"上半身3"), n(u8"上半身2"), n(u8"首")},
         {n(u8"上半身"), n(u8"上半身2")}},
        {"mother and leg-IK parent", {"-MXMTC", "-MXLIKP"}, 2, {}, {n(u8"全ての親"), n(u8"左足IK親")}, {}},
        {"groove, waist and lower body",
         {"-MXGTC=1", "-MXWSTC=1", "-MXLBTC=1"},
         3,
         {},
         {groove, waist, n(u8"下半身")},
         {center, groove, waist}},
        {"groove alone into an empty center", {"-MXGTC=1"}, 1, {center}, {groove}, {center}},
    };
    const skeleton s = makeskeleton(rp);
    for (const foldcase& c : cases) {
        SCOPED_TRACE(c.what);
        // Against the same run without the mixes.
        const converted r = convertkeys(dance(c.without), {"-PC"});
        std::vector<std::string> options = {"-PC"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const converted m = convertkeys(dance(c.without), options);
        EXPECT_NE(m.console.find("trgpose.ini -- correctly read-in. OK. \n"), std::string::npos) << m.console;
        expectkept(s, motionkeys(r.after), motionkeys(m.after), c);
    }
}

// Real motions: every bone keeps its world pose, their upper body 2, groove, waist, lower body, neck,
// mother, leg-IK parents and thumb 0 folded away.
TEST_F(MixProperty, RealMotionsKeepTheirMotion) {
    struct realcase {
        const char* file;
        foldcase c;
    };
    const std::string center = n(u8"センター"), groove = n(u8"グルーブ"), waist = n(u8"腰");
    // Neither motion keys an arm IK bone: their models have none for the mother to carry.
    const std::string armik = n(u8"左腕ＩＫ");
    const std::vector<realcase> cases = {
        // Gunner's mother turns: without model poses it keeps its keys.
        {"vmdgadgets_gunner.vmd",
         {"gunner",
          {"-MXMTC", "-MXGTC=1", "-MXWSTC=1", "-MXLBTC=1", "-MXLIKP", "-MXUB2", "-MXNEK", "-MXTZ"},
          3,
          {},
          {groove, waist, n(u8"下半身"), n(u8"上半身2"), n(u8"首"), n(u8"左親指０"), n(u8"右親指０"), n(u8"左足IK親")},
          {center, groove, waist, n(u8"上半身"), armik}}},
        {"mcmmd_Drink.vmd",
         {"Drink",
          {"-MXUB3", "-MXUB2", "-MXNEK", "-MXMTC", "-MXTZ"},
          3,
          {},
          {n(u8"上半身3"), n(u8"上半身2"), n(u8"首"), n(u8"全ての親"), n(u8"左親指０"), n(u8"右親指０")},
          {n(u8"上半身"), n(u8"上半身2"), armik}}},
    };
    restpoints rp;  // the program's defaults, no offsets given
    rp.groove[1] = rp.center[1];
    rp.ub2[1] = rp.ub3[1] = rp.lower[1];
    rp.head[1] = rp.neck[1];
    rp.leftlegik[1] = 1.624;
    const skeleton s = makeskeleton(rp);
    for (const realcase& rc : cases) {
        SCOPED_TRACE(rc.c.what);
        const std::string path = testsupport::testdata_vmd(rc.file);
        SKIP_WITHOUT_TESTDATA(path, rc.file);
        testsupport::parsedvmd in;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(path), in));
        const converted r = convertkeys(in.bones, rc.c.options);
        expectkept(s, motionkeys(r.before), motionkeys(r.after), rc.c);
    }
}

}  // namespace
