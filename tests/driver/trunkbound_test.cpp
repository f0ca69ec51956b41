// Folds keep what rides on the bones they change: whole runs of the professional edition on made dances
// (a mother that turns and travels, a keyed groove, leg-IK parents keyed or not, a walk, a center that
// steps far between groove keys), under every
// fold option and the usual combinations, played at every frame by the tests' own player (worldplay.h) on
// one skeleton: mother > center > groove > waist > upper body > upper body 2 > upper body 3 > neck > head;
// waist > lower body > waist cancel > upper leg; mother > leg-IK parent > leg IK > toe IK; mother > arm
// IK. The feet (and the arm IK) keep their place within the position admittance and their turn within
// twice the admittance; the trunk's chain ends keep their turn within twice the admittance and, where the
// folds keep the trunk's travel, the lower body its place within the position admittance. And what the
// run says: a line per bone that took keys, a mother that cannot be folded, a trunk that cannot be held. The
// toe IK bones ride on the leg IK bones and keep their place as the leg IK bones do.
#include "dancegen.h"
#include "support/driverrun.h"
#include "support/posefiles.h"
#include "worldplay.h"

#include "platform/textconv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using drivertest::DriverRun;
using drivertest::lang;
using drivertest::u8s;
using testsupport::vmdbone;
using worldtest::motionkeys;
using worldtest::skeleton;
using worldtest::stray;

std::string n(const char8_t* s) { return foundation::sjlit(s); }

// The model: its points as the pose files give them (the same model both ways), the toe IK bones among
// them, which no fold reads but the feet carry.
struct point {
    const char* key;  // the pose file's key
    const char8_t* bone;
    const char8_t* parent;
    double x, y, z;
};
const point kModel[] = {
    {"MTH", u8"全ての親", u8"", 0, 0, 0},
    {"CTR", u8"センター", u8"全ての親", 0, 8.0, 0.3},
    {"GRV", u8"グルーブ", u8"センター", 0, 8.6, 0.3},
    {"WST", u8"腰", u8"グルーブ", 0, 10.5, 0.6},
    {"UB1", u8"上半身", u8"腰", 0, 11.0, 0.5},
    {"UB2", u8"上半身2", u8"上半身", 0, 12.2, 0.45},
    {"UB3", u8"上半身3", u8"上半身2", 0, 14.0, 0.4},
    {"NEK", u8"首", u8"上半身3", 0, 15.5, 0.2},
    {"HED", u8"頭", u8"首", 0, 16.3, 0.1},
    {"LB1", u8"下半身", u8"腰", 0, 11.0, 0.5},
    {"LLKP", u8"左足IK親", u8"全ての親", 1.0, 0.0, 0.2},
    {"LLK", u8"左足ＩＫ", u8"左足IK親", 1.0, 1.5, 0.25},
    {"LFK", u8"左つま先ＩＫ", u8"左足ＩＫ", 1.0, 0.1, -1.35},
    {"RLKP", u8"右足IK親", u8"全ての親", -1.0, 0.0, 0.2},
    {"RLK", u8"右足ＩＫ", u8"右足IK親", -1.0, 1.5, 0.25},
    {"RFK", u8"右つま先ＩＫ", u8"右足ＩＫ", -1.0, 0.1, -1.35},
    {"LAK", u8"左腕ＩＫ", u8"全ての親", 7.3, 15.4, 0.45},
};

std::string posefile() {
    std::string text = testsupport::completeposefile();
    char line[96];
    for (const point& p : kModel) {
        if (p.key == nullptr) continue;
        std::snprintf(line, sizeof line, "%s= %.6f %.6f %.6f\r\n", p.key, p.x, p.y, p.z);
        text += line;
    }
    return text;
}

skeleton model() {
    skeleton s;
    for (const point& p : kModel) s.add(n(p.bone), p.parent[0] == 0 ? "" : n(p.parent), p.x, p.y, p.z);
    // The upper legs, where the pose files put them, under the waist cancel bones.
    for (const double side : {1.0, -1.0}) {
        const bool left = side > 0;
        s.add(n(left ? u8"腰キャンセル左" : u8"腰キャンセル右"), n(u8"下半身"), 0.9 * side, 10.2, 0.1, n(u8"腰"));
        s.add(n(left ? u8"左足" : u8"右足"), n(left ? u8"腰キャンセル左" : u8"腰キャンセル右"), 0.9 * side, 10.2, 0.1);
    }
    return s;
}

// ---- Made dances ----

struct dancespec {
    const char* what;
    double motherturn = 0;    // degrees about the vertical over the dance (0: a mother that stays)
    double mothertravel = 0;  // units, forward
    bool groove = true;       // the groove keyed, travelling up and down
    bool legikparents = true;
    bool walk = false;     // the leg IK bones step, planted between steps; the center walks on
    int firstfootkey = 0;  // the leg IK bones' first key
    int last = 300;
    // The center keyed 20 to 40 frames apart, crossing 5 units in a few frames mid-span (sharp eases), the
    // groove keyed between its keys: a fold of one into the other must place the trunk on the steep part.
    bool steps = false;
};

// A made key: its bone and frame, its place, a turn of `degrees` about an axis of any length, and eased
// curves or linear ones.
struct madekey {
    std::string name;
    int frame = 0;
    double pos[3] = {};
    double axis[3] = {0, 1, 0};
    double degrees = 0;
    bool eased = false;
};

vmdbone keyof(const madekey& k) {
    vmdbone b;
    b.name = k.name;
    b.frame = k.frame;
    for (int a = 0; a < 3; ++a) b.pos[a] = static_cast<float>(k.pos[a]);
    const double ax = k.axis[0], ay = k.axis[1], az = k.axis[2];
    const double l = std::sqrt(ax * ax + ay * ay + az * az), h = k.degrees * 3.141592653589793 / 360.0;
    b.rot[0] = static_cast<float>(ax / l * std::sin(h));
    b.rot[1] = static_cast<float>(ay / l * std::sin(h));
    b.rot[2] = static_cast<float>(az / l * std::sin(h));
    b.rot[3] = static_cast<float>(std::cos(h));
    if (k.eased) b.bz = testsupport::bzfrom({40, 40, 40, 40, 10, 10, 10, 10, 90, 90, 90, 90, 115, 115, 115, 115});
    return b;
}

// One bone keyed at irregular gaps (from..to frames apart, as the seed picks them) from its first frame up
// to the last, turning about a wandering axis by up to amp degrees and travelling by up to travel units.
struct keying {
    const char8_t* bone = nullptr;
    int seed = 0;
    int from = 0, to = 0;
    int last = 0;
    double amp = 0, travel = 0;
    int first = 0;
};

void keyed(std::vector<vmdbone>& keys, const keying& k) {
    const std::string name = n(k.bone);
    const int seed = k.seed, from = k.from, to = k.to, last = k.last;
    const double amp = k.amp, travel = k.travel;
    int f = k.first;
    for (int i = 0; f <= last; ++i) {
        const double t = 0.043 * f + 0.9 * seed;
        keys.push_back(keyof({.name = name,
                              .frame = f,
                              .pos = {travel * std::sin(0.7 * t), 0.6 * travel * std::cos(1.1 * t),
                                      0.5 * travel * std::sin(0.4 * t + 1)},
                              .axis = {std::sin(1.3 * seed + 0.01 * f), 1.0, 0.5 * std::cos(0.8 * seed + t)},
                              .degrees = amp * std::sin(t + i),
                              .eased = i % 2 == 1}));
        f += from + (seed * 7 + i * 11) % (to - from + 1);
    }
}

std::vector<vmdbone> dance(const dancespec& d) {
    std::vector<vmdbone> keys;
    const int last = d.last;
    if (d.motherturn != 0 || d.mothertravel != 0) {
        // Turning and travelling along an eased path; a small tilt on the way.
        const std::string mother = n(u8"全ての親");
        for (int f = 0, i = 0; f <= last; f += 17 + (i * 13) % 23, ++i) {
            const double s = std::min(1.0, static_cast<double>(f) / (0.6 * last));
            const double e = s * s * (3 - 2 * s);
            keys.push_back(keyof({.name = mother,
                                  .frame = f,
                                  .pos = {0.3 * d.mothertravel * std::sin(3 * s), 0, -d.mothertravel * e},
                                  .axis = {0.05 * std::sin(f * 0.1), 1, 0.04},
                                  .degrees = d.motherturn * e,
                                  .eased = i % 2 == 1}));
        }
    }
    if (d.walk) {
        // The center walks forward and bobs; each foot is planted, then swings forward in 12 frames.
        const std::string center = n(u8"センター");
        for (int f = 0; f <= last; f += 4)
            keys.push_back(keyof({.name = center,
                                  .frame = f,
                                  .pos = {0.2 * std::sin(f * 0.2), 0.3 * std::fabs(std::sin(f * 0.1)), -0.06 * f},
                                  .degrees = 6 * std::sin(f * 0.1)}));
        for (int side = 0; side < 2; ++side) {
            const std::string ik = n(side == 0 ? u8"左足ＩＫ" : u8"右足ＩＫ");
            for (int step = 0, f = d.firstfootkey + 15 * side; f <= last; ++step, f += 30) {
                const double z = -0.06 * (f + 15);
                keys.push_back(keyof({.name = ik, .frame = f, .pos = {0, 0, z + 1.8}, .axis = {1, 0, 0}}));
                keys.push_back(keyof({.name = ik,
                                      .frame = f + 6,
                                      .pos = {0, 0.8, z},
                                      .axis = {1, 0, 0},
                                      .degrees = -20,
                                      .eased = true}));
                keys.push_back(
                    keyof({.name = ik, .frame = f + 12, .pos = {0, 0, z - 1.8}, .axis = {1, 0, 0}, .eased = true}));
            }
        }
    } else if (d.steps) {
        const std::string center = n(u8"センター");
        for (int f = 0, i = 0; f <= last; f += 20 + (i * 13) % 21, ++i) {
            vmdbone k = keyof({.name = center,
                               .frame = f,
                               .pos = {i % 2 == 0 ? 2.5 : -2.5, 0.5 * std::cos(0.11 * f), 1.5 * std::sin(0.04 * f + i)},
                               .degrees = 6 * std::sin(0.05 * f)});
            // Each curve: the start held, the travel in the middle, the end held.
            std::array<int, 16> bz{};
            for (int c = 0; c < 4; ++c) {
                bz[static_cast<std::size_t>(c)] = 95 + (i * 7 + c * 5) % 33;
                bz[static_cast<std::size_t>(4 + c)] = (i * 3 + c) % 11;
                bz[static_cast<std::size_t>(8 + c)] = (i * 5 + c * 3) % 21;
                bz[static_cast<std::size_t>(12 + c)] = 117 + (i + c * 4) % 11;
            }
            k.bz = testsupport::bzfrom(bz);
            keys.push_back(k);
        }
        keyed(keys, {.bone = u8"グルーブ", .seed = 2, .from = 2, .to = 15, .last = last, .amp = 4, .travel = 0.6});
    } else {
        keyed(keys, {.bone = u8"センター", .seed = 1, .from = 3, .to = 12, .last = last, .amp = 10, .travel = 1.5});
    }
    if (!d.walk) {
        keyed(keys, {.bone = u8"左足ＩＫ",
                     .seed = 11,
                     .from = 5,
                     .to = 14,
                     .last = last,
                     .amp = 20,
                     .travel = 0.6,
                     .first = d.firstfootkey});
        keyed(keys, {.bone = u8"右足ＩＫ",
                     .seed = 12,
                     .from = 4,
                     .to = 16,
                     .last = last,
                     .amp = 20,
                     .travel = 0.6,
                     .first = d.firstfootkey + 3});
    }
    if (d.groove && !d.steps)
        keyed(keys, {.bone = u8"グルーブ", .seed = 2, .from = 5, .to = 15, .last = last, .amp = 8, .travel = 1.5});
    keyed(keys, {.bone = u8"腰", .seed = 3, .from = 6, .to = 15, .last = last, .amp = 12});
    keyed(keys, {.bone = u8"下半身", .seed = 4, .from = 4, .to = 12, .last = last, .amp = 20});
    keyed(keys, {.bone = u8"上半身", .seed = 5, .from = 4, .to = 10, .last = last, .amp = 20});
    keyed(keys, {.bone = u8"上半身2", .seed = 6, .from = 5, .to = 12, .last = last, .amp = 15});
    keyed(keys, {.bone = u8"上半身3", .seed = 7, .from = 6, .to = 14, .last = last, .amp = 10});
    keyed(keys, {.bone = u8"首", .seed = 8, .from = 3, .to = 9, .last = last, .amp = 25});
    keyed(keys, {.bone = u8"頭", .seed = 9, .from = 3, .to = 8, .last = last, .amp = 25});
    keyed(keys, {.bone = u8"左足", .seed = 10, .from = 4, .to = 10, .last = last, .amp = 25});
    keyed(keys, {.bone = u8"右足", .seed = 13, .from = 4, .to = 11, .last = last, .amp = 25});
    if (d.legikparents) {
        keyed(keys, {.bone = u8"左足IK親", .seed = 14, .from = 10, .to = 30, .last = last, .amp = 10, .travel = 0.3});
        keyed(keys, {.bone = u8"右足IK親", .seed = 15, .from = 12, .to = 28, .last = last, .amp = 10, .travel = 0.3});
    }
    keyed(keys, {.bone = u8"左つま先ＩＫ", .seed = 16, .from = 20, .to = 40, .last = last, .amp = 0, .travel = 0.2});
    keyed(keys, {.bone = u8"左腕ＩＫ", .seed = 17, .from = 8, .to = 20, .last = last, .amp = 15, .travel = 0.8});
    // The arms and shoulders, their twist bones keyed on frames of their own, and the thumbs.
    const char8_t* arms[] = {u8"左肩P",  u8"右肩P",  u8"左肩",   u8"右肩",   u8"左腕",     u8"右腕",
                             u8"左腕捩", u8"右腕捩", u8"左ひじ", u8"右ひじ", u8"左親指０", u8"右親指０"};
    for (int i = 0; i < 12; ++i)
        keyed(keys, {.bone = arms[i],
                     .seed = 20 + i,
                     .from = 3 + i % 4,
                     .to = 11 + i % 6,
                     .last = last,
                     .amp = i < 4 ? 10.0 : 40.0,
                     .first = i % 5});
    // Hair and skirt bones outside the channels, a few keys each.
    for (int i = 0; i < 150; ++i) {
        const std::string hair = "hair" + std::to_string(i);
        for (int f = i % 9; f <= last; f += 40 + i % 37)
            keys.push_back(keyof({.name = hair, .frame = f, .axis = {1, 0, 0}, .degrees = 5.0 * std::sin(f + i)}));
    }
    return keys;
}

const std::vector<std::string>& chainends() {
    static const std::vector<std::string> names = {n(u8"上半身3"), n(u8"頭"), n(u8"下半身"), n(u8"左足"), n(u8"右足")};
    return names;
}
const std::vector<std::string>& feet() {
    static const std::vector<std::string> names = {n(u8"左足ＩＫ"), n(u8"右足ＩＫ"), n(u8"左腕ＩＫ")};
    return names;
}
const std::vector<std::string>& toes() {
    static const std::vector<std::string> names = {n(u8"左つま先ＩＫ"), n(u8"右つま先ＩＫ")};
    return names;
}

std::string describe(const std::vector<stray>& s) { return worldtest::describe(s, true); }

class TrunkAndFeet : public DriverRun {
protected:
    using converted = convertedkeys;
    converted convertkeys(const std::vector<vmdbone>& keys, std::vector<std::string> options) {
        testsupport::resetallstate();  // every run a fresh program
        return convertmotion("trunk" + std::to_string(++runs) + ".vmd", keys, std::move(options));
    }
    int runs = 0;
};

// The admittances of the runs below: the default -EA 1.5 (half the angle: a turn of 3 degrees in all)
// and -EAP 0.06; a little more for the tests' own player, which eases and turns in double precision.
constexpr double kHalfAngle = 1.5 + 0.005, kPlace = 0.06 + 0.001;
constexpr double kDegree = 1 / 57.29577951308232;

// How far a bone's rest point stands from the lower body's.
double lever(const skeleton& s, const std::string& bone) {
    const double *a = s.rest(bone), *b = s.rest(n(u8"下半身"));
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class FoldsOnMadeDances : public TrunkAndFeet {
protected:
    // Every fold option and the usual combinations on one dance, each run against the same run without the
    // folds (the pose correction of the same model both ways, whose poses put the IK bones where a model
    // has them).
    void expectkept(const dancespec& d) {
        dir.write("srcpose.ini", posefile());
        dir.write("trgpose.ini", posefile());
        struct optionset {
            std::vector<std::string> options;
            bool trunkrises = false;  // both shares of the groove's travel asked for: the trunk takes it twice
        };
        const std::vector<optionset> optionsets = {
            {{"-MXMTC"}},
            {{"-MXGTM"}},
            {{"-MXGTC", "-MXGTM"}, true},
            {{"-MXGTMY=0.3", "-MXGTCY=0.4"}},
            {{"-MXGTC"}},
            {{"-MXLIKP"}},
            {{"-MXMTC", "-MXLIKP"}},
            {{"-MXWSTC"}},
            {{"-MXLBTC"}},
            {{"-MXPLBTC", "-AI"}},
            {{"-MXUB3"}},
            {{"-MXUB2", "-MXUB3", "-MXNEK"}},
            {{"-MXNEK", "-MXUB2", "-MXUB3", "-MXGTC", "-MXWSTC", "-MXLBTC", "-MXTZ"}},
            {{"-MXMTC", "-MXGTM", "-MXLIKP", "-MXWSTC", "-MXLBTC", "-MXSP"}},
            {{"-AS"}},
        };
        const skeleton s = model();
        const bool show = std::getenv("TRUNKBOUND_SHOW") != nullptr;
        const std::vector<vmdbone> keys = dance(d);
        const converted plain = convertkeys(keys, {"-PC"});
        ASSERT_EQ(plain.run.code, 0) << plain.run.out;
        for (const optionset& o : optionsets) {
            std::string what;
            for (const std::string& x : o.options) what += x + " ";
            SCOPED_TRACE(what);
            std::vector<std::string> options = {"-PC"};
            options.insert(options.end(), o.options.begin(), o.options.end());
            const converted r = convertkeys(keys, options);
            EXPECT_EQ(r.run.code, 0) << r.run.out;
            const motionkeys before(plain.after), after(r.after);
            const std::int64_t to = d.last + 2;
            const std::vector<stray> ends = worldtest::compare(s, before, after, chainends(), {0, to});
            const std::vector<stray> ik = worldtest::compare(s, before, after, feet(), {0, to});
            const std::vector<stray> toe = worldtest::compare(s, before, after, toes(), {0, to});
            if (show)
                std::printf("%s| %s\n%s%s%s", d.what, what.c_str(), describe(ends).c_str(), describe(ik).c_str(),
                            describe(toe).c_str());
            for (const stray& x : ends) {
                EXPECT_LE(x.ang, kHalfAngle) << describe(ends);
                // The lower body keeps its place within the position admittance, and each chain end within
                // that and what a turn within the admittance moves it by from there: the upper legs 1.3
                // units off by up to 0.07 more, the head, 5.3 units above, by up to 0.28 more.
                if (!o.trunkrises) {
                    EXPECT_LE(x.pos, kPlace + lever(s, x.name) * 2 * std::sin(kHalfAngle * kDegree)) << describe(ends);
                } else {
                    // The travel asked for is not taken back.
                    EXPECT_GT(x.pos, kPlace) << describe(ends);
                }
            }
            for (const stray& x : ik) {
                EXPECT_LE(x.ang, kHalfAngle) << describe(ik);
                EXPECT_LE(x.pos, kPlace) << describe(ik);
            }
            // A toe IK rides on its leg IK, 2.1 units from it along the foot: it keeps its place as the leg IK
            // does, which the leg IK's turn alone would not hold it to.
            for (const stray& x : toe) EXPECT_LE(x.pos, kPlace) << describe(toe);
        }
    }
};

TEST_F(FoldsOnMadeDances, AMotherTurningAndTravellingWithAKeyedGroove) {
    expectkept({"a mother turning 39 degrees and travelling, a keyed groove", 39, 6});
}

// The leg IK bones are keyed first after the turn: before their first key they play it, under the mother.
TEST_F(FoldsOnMadeDances, ANinetyDegreeMotherTurnWithoutLegIKParents) {
    expectkept(
        {"a 90-degree mother turn, the feet keyed from frame 40, no leg-IK parents", 90, 4, true, false, false, 40});
}

// The groove and the center keyed on frames of their own, the center crossing far in few frames: the
// center that took the groove stands where the two stood together.
TEST_F(FoldsOnMadeDances, ACenterSteppingFarBetweenGrooveKeys) {
    dancespec d{"a center stepping far, a groove keyed between its keys"};
    d.steps = true;
    expectkept(d);
}

TEST_F(FoldsOnMadeDances, AWalk) { expectkept({"a walk, no groove, no leg-IK parents", 0, 0, false, false, true}); }

// The dance shaped like a real one, whose mother turns and travels, folded into the feet (and with the
// leg-IK parents, or with the groove's travel into the mother): the toe IK bones, which ride on the leg IK
// bones two units from them, keep their place within the position admittance as the leg IK bones do,
// which a turn of the leg IK within the admittance alone would not hold them to.
TEST_F(TrunkAndFeet, TheToeIKsKeepTheirPlaceUnderAFoldedTurningMother) {
    dir.write("srcpose.ini", posefile());
    dir.write("trgpose.ini", posefile());
    const std::string in = dir.file("dance.vmd");
    ASSERT_EQ(dancegen::write(in.c_str(), {}), dancegen::kBoneKeys);
    testsupport::parsedvmd given;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(in), given));
    ASSERT_FALSE(drivertest::keysof(given.bones, n(u8"全ての親")).empty());
    const converted plain = convertkeys(given.bones, {"-PC"});
    ASSERT_EQ(plain.run.code, 0) << plain.run.out;
    std::vector<std::string> feetandtoes = {n(u8"左足ＩＫ"), n(u8"右足ＩＫ")};
    feetandtoes.insert(feetandtoes.end(), toes().begin(), toes().end());
    for (const std::vector<std::string>& o :
         {std::vector<std::string>{"-PC", "-MXMTC"}, {"-PC", "-MXMTC", "-MXLIKP"}, {"-PC", "-MXMTC", "-MXGTM"}}) {
        SCOPED_TRACE(o.back());
        const converted r = convertkeys(given.bones, o);
        EXPECT_EQ(r.run.code, 0) << r.run.out;
        const std::vector<stray> x = worldtest::compare(model(), motionkeys(plain.after), motionkeys(r.after),
                                                        feetandtoes, {0, dancegen::kFrames + 1});
        for (const stray& b : x) {
            EXPECT_LE(b.ang, kHalfAngle) << describe(x);
            EXPECT_LE(b.pos, kPlace) << describe(x);
        }
    }
}

// A center that turns far (60 degrees), over a groove keyed with turns and travel of its own: through the
// trunk step with nothing folding the groove the whole body below the groove plays as it came, frame by
// frame; with the groove's vertical travel into the mother (-MXGTM, whole or in part) what the groove
// keeps of the travel is re-based on the center's turn, the groove takes no turn, and the body keeps the
// center's turn within twice the admittance.
TEST_F(TrunkAndFeet, TheCentersTurnStaysThroughTheGroovesReBase) {
    dir.write("srcpose.ini", posefile());
    dir.write("trgpose.ini", posefile());
    std::vector<vmdbone> keys;
    for (int f = 0; f <= 200; f += 10)
        keys.push_back(keyof({.name = n(u8"センター"),
                              .frame = f,
                              .pos = {0.5 * std::sin(0.05 * f), 1.2 * std::sin(0.08 * f), -0.02 * f},
                              .degrees = 60 * std::sin(0.02 * f) + 30}));
    keyed(keys, {.bone = u8"グルーブ", .seed = 2, .from = 5, .to = 15, .last = 200, .amp = 8, .travel = 1.0});
    keyed(keys, {.bone = u8"下半身", .seed = 4, .from = 4, .to = 12, .last = 200, .amp = 20});
    keyed(keys, {.bone = u8"上半身", .seed = 5, .from = 4, .to = 10, .last = 200, .amp = 20});
    const std::vector<std::string> below = {n(u8"グルーブ"), n(u8"腰"), n(u8"下半身"), n(u8"上半身"), n(u8"左足")};
    const converted plain = convertkeys(keys, {"-PC"});
    ASSERT_EQ(plain.run.code, 0) << plain.run.out;
    EXPECT_FALSE(drivertest::keysof(plain.after, n(u8"グルーブ")).empty());
    std::vector<stray> x = worldtest::compare(model(), motionkeys(keys), motionkeys(plain.after), below, {0, 202});
    for (const stray& b : x) {
        EXPECT_LT(b.ang, 1e-3) << describe(x);
        EXPECT_LT(b.pos, 1e-4) << describe(x);
    }
    // The groove's whole vertical travel into the mother, and 0.3 of it: the groove keeps 0.7 of the travel,
    // re-based, and no turn.
    for (const char* share : {"-MXGTM", "-MXGTMY=0.3"}) {
        SCOPED_TRACE(share);
        const converted moved = convertkeys(keys, {"-PC", share});
        ASSERT_EQ(moved.run.code, 0) << moved.run.out;
        const std::vector<vmdbone> groove = drivertest::keysof(moved.after, n(u8"グルーブ"));
        EXPECT_EQ(groove.empty(), std::string(share) == "-MXGTM");
        for (const vmdbone& k : groove) EXPECT_EQ(k.rot[3], 1.0f) << k.frame;
        x = worldtest::compare(model(), motionkeys(keys), motionkeys(moved.after), below, {0, 202});
        for (const stray& b : x) {
            EXPECT_LE(b.ang, kHalfAngle) << describe(x);
            EXPECT_LE(b.pos, kPlace + lever(model(), b.name) * 2 * std::sin(kHalfAngle * kDegree)) << describe(x);
        }
    }
}

// The bone that took the feet's keys is named, with their count, in the run's language.
TEST_F(TrunkAndFeet, TheBonesThatTookKeysAreNamed) {
    dir.write("srcpose.ini", posefile());
    dir.write("trgpose.ini", posefile());
    const std::vector<vmdbone> keys = dance({"a mother turning and travelling", 39, 6});
    const converted plain = convertkeys(keys, {"-PC"});
    for (const lang l : {lang::english, lang::japanese}) {
        testsupport::resetallstate();
        const std::string name = "named" + std::to_string(static_cast<int>(l)) + ".vmd";
        const drivertest::runresult r = convert({"-PC", "-MXGTM", motion(name, keys)}, l);
        testsupport::parsedvmd out;
        ASSERT_TRUE(output(name, out)) << r.out;
        for (const auto& [bone, en] :
             {std::pair{u8"左足IK親", "Left leg IK parent"}, {u8"右足IK親", "Right leg IK parent"}}) {
            const std::size_t added =
                drivertest::keysof(out.bones, n(bone)).size() - drivertest::keysof(plain.after, n(bone)).size();
            ASSERT_GT(added, 0u);
            const std::string line = l == lang::english
                                         ? "  " + std::string(en) + ": " + std::to_string(added) +
                                               (added == 1 ? " key" : " keys") +
                                               " added to hold the feet within the admittance. \n"
                                         : "  " + drivertest::u8s(bone) + u8s(u8": 許容誤差に収めるため ") +
                                               std::to_string(added) + u8s(u8" 個のキーを追加しました. \n");
            EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
        }
    }
}

// A mother that turns carries the IK bones about its own origin: folded into them only where the model
// poses say where they stand from it. Without poses it keeps its keys, the run says why and ends with 3;
// a mother that only travels folds all the same; poses that give the IK bones' points without the
// mother's put the mother at the model's origin.
TEST_F(TrunkAndFeet, ATurningMotherIsFoldedOnlyWhereThePosesPlaceTheIKBones) {
    const std::vector<vmdbone> turning = dance({"a mother turning and travelling", 39, 6});
    const converted refused = convertkeys(turning, {"-MXMTC"});
    EXPECT_EQ(refused.run.code, 3);
    EXPECT_NE(refused.run.out.find("Not mixed: [Mother] (the model poses do not give where the IK bones stand); "
                                   "the bones keep their own keys. \n"),
              std::string::npos)
        << refused.run.out;
    EXPECT_NE(refused.run.out.find("Written with the steps named above left undone. \n"), std::string::npos);
    const skeleton s = model();
    std::vector<std::string> all = chainends();
    all.insert(all.end(), feet().begin(), feet().end());
    all.push_back(n(u8"全ての親"));
    for (const stray& x : worldtest::compare(s, motionkeys(turning), motionkeys(refused.after), all, {0, 302})) {
        EXPECT_LT(x.ang, 1e-3) << platform::sjis_to_utf8(x.name);
        EXPECT_LT(x.pos, 1e-4) << platform::sjis_to_utf8(x.name);
    }

    const std::vector<vmdbone> travelling = dance({"a mother travelling", 0, 6});
    const converted folded = convertkeys(travelling, {"-MXMTC"});
    EXPECT_EQ(folded.run.code, 0) << folded.run.out;
    for (const stray& x : worldtest::compare(s, motionkeys(travelling), motionkeys(folded.after), feet(), {0, 302})) {
        EXPECT_LE(x.ang, kHalfAngle) << platform::sjis_to_utf8(x.name);
        EXPECT_LE(x.pos, kPlace) << platform::sjis_to_utf8(x.name);
    }

    std::string withoutmother = posefile();
    withoutmother.erase(withoutmother.find("MTH="),
                        withoutmother.find("\r\n", withoutmother.find("MTH=")) + 2 - withoutmother.find("MTH="));
    ASSERT_EQ(withoutmother.find("MTH="), std::string::npos);
    dir.write("srcpose.ini", withoutmother);
    dir.write("trgpose.ini", withoutmother);
    const converted plain = convertkeys(turning, {"-PC"});
    const converted placed = convertkeys(turning, {"-PC", "-MXMTC"});
    EXPECT_EQ(placed.run.code, 0) << placed.run.out;
    for (const stray& x : worldtest::compare(s, motionkeys(plain.after), motionkeys(placed.after), feet(), {0, 302})) {
        EXPECT_LE(x.ang, kHalfAngle) << platform::sjis_to_utf8(x.name);
        EXPECT_LE(x.pos, kPlace) << platform::sjis_to_utf8(x.name);
    }
}

// The groove's vertical travel into the mother, under a leg-IK parent at the key limit that cannot take
// the keys between its own that would keep the foot down: the folds that moved the trunk and the feet
// are refused whole, in one line, and the trunk and the feet are written as they came.
TEST_F(TrunkAndFeet, FeetThatCannotBeHeldGiveTheirFoldsBack) {
    std::vector<vmdbone> keys;
    const std::string parent = n(u8"左足IK親"), center = n(u8"センター");
    for (int i = 0; i < 32767; ++i)
        keys.push_back(keyof({.name = parent, .frame = 2 * i, .pos = {0, 0, 0.01 * (i % 5)}}));
    for (int f = 0; f <= 400; ++f)
        keys.push_back(keyof({.name = center, .frame = f, .pos = {0, f % 2 == 0 ? 0 : 0.8, 0}}));
    keyed(keys, {.bone = u8"グルーブ", .seed = 2, .from = 5, .to = 15, .last = 400, .amp = 8, .travel = 0.5});
    keyed(keys, {.bone = u8"左足ＩＫ", .seed = 11, .from = 5, .to = 14, .last = 400, .amp = 20, .travel = 0.6});
    keyed(keys, {.bone = u8"上半身", .seed = 5, .from = 4, .to = 10, .last = 400, .amp = 20});
    const converted r = convertkeys(keys, {"-MXGTM"});
    EXPECT_EQ(r.run.code, 3);
    EXPECT_NE(r.run.out.find("Not mixed: [Groove] (a bone would pass 32767 keys); the bones keep their own keys. \n"),
              std::string::npos)
        << r.run.out.substr(0, 4000);
    EXPECT_EQ(r.run.out.find("keys added to hold"), std::string::npos);
    std::vector<std::string> all = chainends();
    all.insert(all.end(), feet().begin(), feet().end());
    // The leg-IK parent's keys are written as they came, and every bone plays as it came where the trunk
    // moves.
    const std::vector<vmdbone> before = drivertest::keysof(keys, parent), after = drivertest::keysof(r.after, parent);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].frame, before[i].frame);
        EXPECT_EQ(after[i].pos[2], before[i].pos[2]);
    }
    EXPECT_TRUE(drivertest::keysof(r.after, n(u8"全ての親")).empty());
    for (const stray& x : worldtest::compare(model(), motionkeys(keys), motionkeys(r.after), all, {0, 402})) {
        EXPECT_LT(x.ang, 1e-3) << platform::sjis_to_utf8(x.name);
        EXPECT_LT(x.pos, 1e-4) << platform::sjis_to_utf8(x.name);
    }
}

// Real motions under the folds that move their feet or their trunk (without model poses: the feet keep
// their place whatever their rest points, as nothing turns them about the mother's origin). Neither
// motion keys an arm IK bone, which their models lack.
TEST_F(TrunkAndFeet, RealMotionsKeepTheirFeetAndTrunk) {
    const std::vector<std::vector<std::string>> optionsets = {
        {"-MXGTM"},
        {"-MXGTMY=0.3", "-MXGTCY=0.4"},
        {"-MXLIKP"},
        {"-MXNEK", "-MXUB2", "-MXUB3", "-MXGTC", "-MXWSTC", "-MXLBTC", "-MXTZ"},
    };
    const std::vector<std::string> legiks = {n(u8"左足ＩＫ"), n(u8"右足ＩＫ")};
    for (const char* file : {"vmdgadgets_gunner.vmd", "physics_toggle_test_yyb10th.vmd"}) {
        SCOPED_TRACE(file);
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        testsupport::parsedvmd in;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(path), in));
        const motionkeys before(worldtest::playerview(in.bones));
        for (const std::vector<std::string>& o : optionsets) {
            SCOPED_TRACE(o.front());
            const converted r = convertkeys(in.bones, o);
            EXPECT_EQ(r.run.code, 0) << r.run.out;
            const motionkeys after(r.after);
            const std::int64_t to = std::max(before.lastframe(), after.lastframe()) + 2;
            for (const stray& x : worldtest::compare(model(), before, after, chainends(), {0, to}))
                EXPECT_LE(x.ang, kHalfAngle) << platform::sjis_to_utf8(x.name) << " at " << x.angframe;
            for (const stray& x : worldtest::compare(model(), before, after, legiks, {0, to})) {
                EXPECT_LE(x.ang, kHalfAngle) << platform::sjis_to_utf8(x.name) << " at " << x.angframe;
                EXPECT_LE(x.pos, kPlace) << platform::sjis_to_utf8(x.name) << " at " << x.posframe;
            }
        }
    }
}

}  // namespace
