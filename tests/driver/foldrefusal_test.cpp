// Folds that cannot go through: a bone at the key limit, or key frames that cannot be paired, refuses a
// mix. The fold then leaves every track as it came (the feet play as before), a line in the run's language
// names the bones and the reason, the summary does not count them as mixed, and the run ends with 3. And
// what the summary and the totals say the run did.
#include "support/driverrun.h"
#include "support/posefiles.h"
#include "worldplay.h"

#include "platform/textconv.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using drivertest::DriverRun;
using drivertest::key;
using drivertest::keysof;
using drivertest::lang;
using drivertest::u8s;
using testsupport::vmdbone;
using worldtest::motionkeys;
using worldtest::skeleton;

std::string n(const char8_t* s) { return foundation::sjlit(s); }

// 32767 keys of one bone on the even frames 0 .. 65532, turning a little: no other frame fits in.
void fullbone(std::vector<vmdbone>& keys, const char* name) {
    for (int i = 0; i < 32767; ++i) keys.push_back(key(name, 2 * i, {}, {0.0f, 0.05f * static_cast<float>(i % 7), 0}));
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t c = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++c;
    return c;
}

class FoldRefusal : public DriverRun {
protected:
    using converted = convertedkeys;
    converted convertkeys(const std::vector<vmdbone>& keys, std::vector<std::string> options,
                          lang l = lang::english) {
        testsupport::resetallstate();
        return convertmotion("fold" + std::to_string(++runs) + ".vmd", keys, std::move(options), l);
    }
    // The bone's keys are written as they came: frames, positions and rotations.
    static void expectascame(const std::vector<vmdbone>& before, const std::vector<vmdbone>& after,
                             const std::string& name) {
        SCOPED_TRACE(platform::sjis_to_utf8(name));
        const std::vector<vmdbone> a = keysof(before, name), b = keysof(after, name);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].frame, b[i].frame);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(a[i].pos[c], b[i].pos[c]);
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[i].rot[c], b[i].rot[c], 1e-6);
        }
    }
    static std::string boxtext(const drivertest::runresult& r) { return r.boxes.empty() ? "" : r.boxes.back().text; }
    int runs = 0;
};

// The mother carries the IK bones and the center; the leg IK bones stand on their parents.
skeleton feet() {
    skeleton s;
    s.add(n(u8"全ての親"), "", 0, 0, 0);
    s.add(n(u8"センター"), n(u8"全ての親"), 0, 8.403, 0);
    s.add(n(u8"左足IK親"), n(u8"全ての親"), 1, 0, 0);
    s.add(n(u8"左足ＩＫ"), n(u8"左足IK親"), 1, 1.624, 0);
    s.add(n(u8"右足IK親"), n(u8"全ての親"), -1, 0, 0);
    s.add(n(u8"右足ＩＫ"), n(u8"右足IK親"), -1, 1.624, 0);
    return s;
}

// The mother walks 10 units and turns; one of its mixes is refused. Whichever it is, the fold gives every
// track back: both feet play as before at every frame, and the mother keeps its keys. Two keys of one bone
// on one frame refuse nothing: the last one, the one a player shows, is kept, and the fold goes through
// with the feet playing as the player showed them.
TEST_F(FoldRefusal, TheMotherFoldGoesThroughWholeOrNotAtAll) {
    const std::string mother = n(u8"全ての親"), center = n(u8"センター");
    const std::string leftp = n(u8"左足IK親"), left = n(u8"左足ＩＫ"), right = n(u8"右足ＩＫ");
    const std::vector<vmdbone> walk = {
        key(mother.c_str(), 1),
        key(mother.c_str(), 31, {0, 0, 10}, {0.0f, 0.26f, 0}),
        key(left.c_str(), 0, {0.5f, 0, 0}),
        key(left.c_str(), 30, {0.5f, 1, 3}),
        key(right.c_str(), 0),
        key(right.c_str(), 20, {-0.5f, 0, 2}),
    };
    struct foldcase {
        const char* what;
        std::vector<vmdbone> extra;
        const char* line;
        bool refused;
    };
    std::vector<vmdbone> fullcenter;
    fullbone(fullcenter, center.c_str());
    const char* leftout = "  1 key left out: a later key of the same bone on the same frame takes its place. \n";
    const std::vector<foldcase> cases = {
        {"a leg-IK parent with two keys on one frame",
         {key(leftp.c_str(), 0), key(leftp.c_str(), 10, {0, 0, 1}), key(leftp.c_str(), 10, {0, 0, 2}),
          key(center.c_str(), 0, {0, 1, 0}), key(center.c_str(), 30, {0, 2, 0})},
         leftout,
         false},
        {"a center with two keys on one frame, after both leg IK bones took the mother",
         {key(center.c_str(), 0, {0, 1, 0}), key(center.c_str(), 15, {0, 2, 0}), key(center.c_str(), 15, {0, 3, 0}),
          key(center.c_str(), 30, {0, 2, 0})},
         leftout,
         false},
        {"a center at the key limit", fullcenter,
         "Not mixed: [Mother] (a bone would pass 32767 keys); the bones keep their own keys. \n", true},
    };
    // The mother turns: the model poses say where the IK bones stand from it (at its origin, the left leg
    // IK 1.624 above its parent), the same model both ways.
    const std::string poses = testsupport::completeposefile() +
                              "MTH= 0 0 0\r\nLLKP= 0 0 0\r\nLLK= 0 1.624 0\r\nRLKP= 0 0 0\r\nRLK= 0 0 0\r\n";
    dir.write("srcpose.ini", poses);
    dir.write("trgpose.ini", poses);
    const skeleton s = feet();
    for (const foldcase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<vmdbone> keys = walk;
        keys.insert(keys.end(), c.extra.begin(), c.extra.end());
        const converted r = convertkeys(keys, {"-PC", "-MXMTC"});
        if (!c.refused) {
            EXPECT_EQ(r.run.code, 0);
            EXPECT_NE(r.run.out.find(c.line), std::string::npos) << r.run.out.substr(0, 4000);
            EXPECT_EQ(r.run.out.find("Not mixed"), std::string::npos) << r.run.out.substr(0, 4000);
            // Within the mix's admittance (0.06 units, 1.5 degrees of half the relative angle), the IK
            // bones turning about the mother's origin as the poses put them.
            skeleton origin;
            origin.add(mother, "", 0, 0, 0);
            origin.add(leftp, mother, 0, 0, 0);
            origin.add(left, leftp, 0, 1.624, 0);
            origin.add(n(u8"右足IK親"), mother, 0, 0, 0);
            origin.add(right, n(u8"右足IK親"), 0, 0, 0);
            const std::vector<worldtest::stray> st = worldtest::compare(origin, motionkeys(worldtest::playerview(keys)),
                                                                        motionkeys(r.after), {left, right}, {0, 40});
            for (const worldtest::stray& x : st) {
                EXPECT_LT(x.pos, 0.06) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
                EXPECT_LT(x.ang, 1.5) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
            }
            EXPECT_NE(boxtext(r.run).find("Mixed [Mother]"), std::string::npos) << boxtext(r.run);
            continue;
        }
        EXPECT_EQ(r.run.code, 3);
        EXPECT_NE(r.run.out.find(c.line), std::string::npos) << r.run.out.substr(0, 4000);
        EXPECT_LE(count(r.run.out, "block memory over capacity"), 2u);
        const std::vector<worldtest::stray> st =
            worldtest::compare(s, motionkeys(keys), motionkeys(r.after), {left, right}, {0, 40});
        for (const worldtest::stray& x : st) {
            EXPECT_LT(x.pos, 1e-4) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
            EXPECT_LT(x.ang, 1e-3) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
        }
        for (const std::string& b : {mother, left, right, leftp}) expectascame(keys, r.after, b);
        EXPECT_EQ(keysof(r.after, center).size(), keysof(keys, center).size());
        const std::string box = boxtext(r.run);
        EXPECT_NE(box.find("Not mixed [Mother] bone(s).\r\n"), std::string::npos) << box;
        EXPECT_EQ(box.find("Mixed [Mother]"), std::string::npos) << box;
    }
}

// Upper body 3 at the key limit with -MXUB3, thumb 0 at the key limit with -MXTZ: the bones are written as
// they came, the run says so in its language and ends at that file with 3 (the file after it is not
// converted), and the capacity lines are one per track the mix could not align.
TEST_F(FoldRefusal, ABoneAtTheKeyLimitIsNotMixedAndTheRunSaysSo) {
    struct foldcase {
        const char* what;
        const char8_t* full;
        const char8_t* other;
        const char* option;
        lang language;
        std::string line, converted, stops, box;
    };
    const std::vector<foldcase> cases = {
        {"upper body 3",
         u8"上半身3",
         u8"上半身2",
         "-MXUB3",
         lang::english,
         "Not mixed: [UpperBody3] (a bone would pass 32767 keys); the bones keep their own keys. \n",
         "Written with the steps named above left undone. \n",
         "The run stops here: 1 of the 2 files given was not converted. \n",
         "Not mixed [UpperBody3] bone(s).\r\n"},
        {"upper body 3, Japanese",
         u8"上半身3",
         u8"上半身2",
         "-MXUB3",
         lang::japanese,
         u8s(u8"統合できませんでした: [上半身3] (キー数が上限 32767 を超えます). 元のキーのままです. \n"),
         u8s(u8"上記の処理を行わないまま出力しました. \n"),
         u8s(u8"ここで処理を終了します: 変換していないファイルが 1 個あります (指定 2 個のうち). \n"),
         u8s(u8"[上半身3] の統合はできませんでした.\r\n")},
        {"thumb 0",
         u8"左親指０",
         u8"左親指１",
         "-MXTZ",
         lang::english,
         "Not mixed: [Thumb0] (a bone would pass 32767 keys); the bones keep their own keys. \n",
         "Written with the steps named above left undone. \n",
         "The run stops here: 1 of the 2 files given was not converted. \n",
         "Not mixed [Thumb0] bone(s).\r\n"},
    };
    for (const foldcase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetallstate();
        std::vector<vmdbone> keys;
        fullbone(keys, n(c.full).c_str());
        keys.push_back(key(n(c.other).c_str(), 1, {}, {0.2f, 0, 0}));
        keys.push_back(key(n(c.other).c_str(), 3, {}, {0.0f, 0.0f, 0.3f}));
        const std::string name = "full" + std::to_string(++runs);
        const std::string first = motion(name + ".vmd", keys);
        const std::string second = motion(name + "next.vmd", {key(SJ("首"), 0, {}, {0.2f, 0, 0}), key(SJ("首"), 9)});
        const drivertest::runresult r = convert({c.option, "-MXNEK", first, second}, c.language);
        EXPECT_EQ(r.code, 3);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out.substr(0, 4000);
        EXPECT_NE(r.out.find(c.converted), std::string::npos);
        EXPECT_NE(r.out.find(c.stops), std::string::npos);
        EXPECT_EQ(r.out.find("Conversion OK."), std::string::npos);
        if (c.language == lang::english) {
            EXPECT_NE(r.out.find("Error code 3. \n: not every bone could be mixed. \n 1 file converted. \n"),
                      std::string::npos);
        }
        EXPECT_EQ(count(r.out, "block memory over capacity"), 2u) << r.out.substr(0, 4000);
        testsupport::parsedvmd out, none;
        ASSERT_TRUE(output(name + ".vmd", out)) << r.out.substr(0, 4000);
        EXPECT_FALSE(output(name + "next.vmd", none));
        expectascame(keys, out.bones, n(c.full));
        expectascame(keys, out.bones, n(c.other));
        const std::string box = boxtext(r);
        EXPECT_NE(box.find(c.box), std::string::npos) << box;
        EXPECT_EQ(box.find("Mixed ["), std::string::npos) << box;
        EXPECT_EQ(box.find(u8s(u8"の統合を行いました")), std::string::npos) << box;
    }
}

// The groove keyed on one frame under both its names (or at the key limit) cannot be folded. The fold
// changes nothing, and no fold of the trunk runs on top of it: the groove's vertical share would copy the
// center over the groove, and the waist or the lower body would go into the center past the groove that
// still carries its motion. One line names every bone left, the summary names them once, and the run ends
// with 3 after the file is written, saying so. The groove is then written under its Japanese name (as many
// keys carry each name), the key of its English name on that frame left out.
TEST_F(FoldRefusal, ARefusedGrooveFoldChangesNothingAndNoTrunkFoldRunsPastIt) {
    const std::string center = n(u8"センター"), groove = n(u8"グルーブ"), waist = n(u8"腰"), lower = n(u8"下半身");
    const std::string upper = n(u8"上半身"), leg = n(u8"左足");
    // 40 and 30 degrees about X.
    const float s40 = 0.34202f, s30 = 0.25882f;
    const std::vector<vmdbone> trunk = {
        key(center.c_str(), 0),
        key(center.c_str(), 20),
        key(groove.c_str(), 10, {0, -2, 0}),
        key("groove", 10, {0, -2, 0}),
        key(waist.c_str(), 0, {}, {s40, 0, 0}),
        key(lower.c_str(), 0, {}, {s30, 0, 0}),
    };
    std::vector<vmdbone> fullgroove = {key(center.c_str(), 1, {0, 1, 0}), key(center.c_str(), 21, {0, 0, 1})};
    for (int i = 0; i < 32767; ++i) fullgroove.push_back(key(groove.c_str(), 2 * i, {0, -2, 0.001f * (i % 5)}));
    const std::string unpaired = "(key frames that cannot be paired); the bones keep their own keys. \n";
    const struct {
        const char* option;
        const std::vector<vmdbone>* keys;
        std::string line, box;
    } cases[] = {
        {"-MXGTM", &trunk, "Not mixed: [Groove] " + unpaired, "Not mixed [Groove] bone(s).\r\n"},
        {"-MXGTC", &trunk, "Not mixed: [Groove] " + unpaired, "Not mixed [Groove] bone(s).\r\n"},
        {"-MXWSTC", &trunk, "Not mixed: [Groove][Waist] " + unpaired, "Not mixed [Groove][Waist] bone(s).\r\n"},
        {"-MXLBTC", &trunk, "Not mixed: [Groove][LowerBody] " + unpaired, "Not mixed [Groove][LowerBody] bone(s).\r\n"},
        {"-MXGTM", &fullgroove,
         "Not mixed: [Groove] (a bone would pass 32767 keys); the bones keep their own keys. \n",
         "Not mixed [Groove] bone(s).\r\n"},
    };
    skeleton s;
    s.add(center, "", 0, 8.403, 0);
    s.add(groove, center, 0, 8.903, 0);
    s.add(waist, groove, 0, 8.403, 0.263);
    s.add(lower, waist, 0, 8.403, -0.512);
    s.add(upper, waist, 0, 8.403, -0.512);
    s.add("LC", lower, 0.9, 7.8, -0.512, waist);
    s.add(leg, "LC", 0.9, 7.8, -0.512);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.keys == &trunk ? "" : ", a groove at the key limit"));
        const converted r = convertkeys(*c.keys, {c.option});
        EXPECT_EQ(r.run.code, 3);
        EXPECT_EQ(count(r.run.out, "Not mixed:"), 1u) << r.run.out;
        EXPECT_NE(r.run.out.find(c.line), std::string::npos) << r.run.out;
        EXPECT_NE(r.run.out.find("Written with the steps named above left undone. \n"), std::string::npos);
        EXPECT_EQ(r.run.out.find("Conversion OK."), std::string::npos);
        for (const std::string& b : {center, groove, waist, lower}) expectascame(*c.keys, r.after, b);
        EXPECT_TRUE(keysof(r.after, "groove").empty());
        if (c.keys == &trunk) {
            EXPECT_NE(r.run.out.find("  1 key renamed to its bone's name, keyed under another of its names, and left "
                                     "out: it met a key of that name on the same frame, which is kept. \n"),
                      std::string::npos)
                << r.run.out;
        }
        const std::vector<worldtest::stray> st =
            worldtest::compare(s, motionkeys(*c.keys), motionkeys(r.after), {upper, lower, leg}, {0, 40});
        for (const worldtest::stray& x : st) {
            EXPECT_LT(x.pos, 1e-5) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
            EXPECT_LT(x.ang, 1e-3) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
        }
        const std::string box = boxtext(r.run);
        EXPECT_NE(box.find(c.box), std::string::npos) << box;
        EXPECT_EQ(box.find("Mixed ["), std::string::npos) << box;
    }
}

// Two tracks at the key limit on the same frames, each swinging between 0 and 120 degrees from key to key
// about axes of their own: their fold would need a key in every span, which full tracks cannot take. It is
// refused: both bones as they came (the bone below them plays as before), the line says why, result 3.
TEST_F(FoldRefusal, AFoldThatAFullTrackCannotKeepIsRefused) {
    const float s60 = 0.8660254f;
    const struct {
        const char* option;
        const char8_t *parent, *child;  // in the skeleton
        const char* line;
    } cases[] = {
        {"-MXTZ", u8"左親指０", u8"左親指１",
         "Not mixed: [Thumb0] (a bone would pass 32767 keys); the bones keep their own keys. \n"},
        {"-MXUB3", u8"上半身2", u8"上半身3",
         "Not mixed: [UpperBody3] (a bone would pass 32767 keys); the bones keep their own keys. \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string parent = n(c.parent), child = n(c.child);
        std::vector<vmdbone> keys;
        for (int i = 0; i < 32767; ++i) {
            const float sn = i % 2 == 0 ? 0.0f : s60;
            keys.push_back(key(parent.c_str(), 2 * i, {}, {0, 0, sn}));
            keys.push_back(key(child.c_str(), 2 * i, {}, {sn, 0, 0}));
        }
        const converted r = convertkeys(keys, {c.option});
        EXPECT_EQ(r.run.code, 3);
        EXPECT_NE(r.run.out.find(c.line), std::string::npos) << r.run.out.substr(0, 4000);
        EXPECT_EQ(count(r.run.out, "Not mixed:"), 1u);
        EXPECT_EQ(count(r.run.out, "block memory over capacity"), 1u);
        expectascame(keys, r.after, parent);
        expectascame(keys, r.after, child);
        skeleton s;
        s.add(parent, "", 0, 10, 0);
        s.add(child, parent, 0.3, 10.5, 0);
        s.add("tip", child, 0.6, 11, 0);
        const motionkeys before(keys), after(r.after);
        for (const std::int64_t from : {0, 65400}) {
            const std::vector<worldtest::stray> st = worldtest::compare(s, before, after, {"tip"}, {from, from + 120});
            EXPECT_LT(st[0].ang, 1e-3) << "at frame " << st[0].angframe;
            EXPECT_LT(st[0].pos, 1e-5) << "at frame " << st[0].posframe;
        }
    }
}

// The partial lower-body fold with key insertion: split about the vertical axis, the lower body swinging
// 40 degrees while it turns 100 needs keys between its keys to keep its turn. At the key limit it cannot
// take them, and the fold is refused whole: the bones as they came (the lower body plays as before), one
// line, the summary, result 3. With room for the keys the same fold goes through and holds the turn.
// Without a rest offset (-LBCTRDZ=0: the lower body turns about the center's rest point) the center's
// mixes need no keys of their own.
TEST_F(FoldRefusal, APartialLowerBodyFoldWhoseKeysAFullBoneCannotTakeIsRefused) {
    const std::string center = n(u8"センター"), lower = n(u8"下半身");
    const double h = 3.14159265358979 / 180.0;
    const float cy = static_cast<float>(std::cos(50 * h)), sy = static_cast<float>(std::sin(50 * h));
    const float cx = static_cast<float>(std::cos(20 * h)), sx = static_cast<float>(std::sin(20 * h));
    skeleton s;
    s.add(center, "", 0, 8.403, 0);
    s.add(lower, center, 0, 8.403, 0);
    s.add("knee", lower, 0.9, 4.5, 0);
    for (const int count : {32767, 1000}) {
        SCOPED_TRACE(count);
        std::vector<vmdbone> keys = {key(center.c_str(), 0), key(center.c_str(), 30, {0, 1, 0})};
        for (int i = 0; i < count; ++i) {
            // 100 degrees about Y, then 40 about X, on every other key
            keys.push_back(i % 2 == 0 ? key(lower.c_str(), 2 * i)
                                      : key(lower.c_str(), 2 * i, {}, {cy * sx, sy * cx, -sy * sx}));
        }
        const converted r = convertkeys(keys, {"-MXPLBTC", "-AI", "-LBCTRDZ=0"});
        const bool full = count == 32767;
        const std::string box = boxtext(r.run);
        if (full) {
            EXPECT_EQ(r.run.code, 3);
            EXPECT_NE(r.run.out.find("Not mixed: [LowerBody] (a bone would pass 32767 keys); the bones keep their own "
                                     "keys. \n"),
                      std::string::npos)
                << r.run.out.substr(0, 4000);
            EXPECT_NE(r.run.out.find("Written with the steps named above left undone. \n"), std::string::npos);
            EXPECT_EQ(r.run.out.find("Conversion OK."), std::string::npos);
            EXPECT_NE(box.find("Not mixed [LowerBody] bone(s).\r\n"), std::string::npos) << box;
            for (const std::string& b : {center, lower}) expectascame(keys, r.after, b);
        } else {
            EXPECT_EQ(r.run.code, 0) << r.run.out.substr(0, 4000);
            EXPECT_EQ(r.run.out.find("Not mixed"), std::string::npos);
            EXPECT_NE(box.find("Mixed [LowerBody] bone(s).\r\n"), std::string::npos) << box;
        }
        const motionkeys before(keys), after(r.after);
        const std::int64_t last = 2 * (count - 1);
        for (const std::int64_t from : {std::int64_t{0}, last - 120}) {
            for (const worldtest::stray& x :
                 worldtest::compare(s, before, after, {lower, "knee"}, {from, from + 120})) {
                EXPECT_LT(x.ang, full ? 1e-3 : 1.5) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
                EXPECT_LT(x.pos, full ? 1e-5 : 0.06) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
            }
        }
    }
}

// A refused fold that a later step would try again (the groove's share into the center after the groove
// fold; the arm remix of -RMX, which the twist separation repeats) is said in one line. The arm twist keyed
// on one frame under its English name too: the renaming of the arm keys leaves that key out.
TEST_F(FoldRefusal, ARefusedFoldIsSaidOnce) {
    const std::string arm = n(u8"左腕"), twist = n(u8"左腕捩"), elbow = n(u8"左ひじ");
    const std::vector<vmdbone> keys = {
        key(arm.c_str(), 0),
        key(arm.c_str(), 20, {}, {0.2f, 0, 0}),
        key(twist.c_str(), 0),
        key("arm twist_L", 10, {}, {0.3f, 0, 0}),
        key(twist.c_str(), 10, {}, {0.3f, 0, 0}),
    };
    const converted r = convertkeys(keys, {"-RMX", "-LA1"});
    EXPECT_EQ(r.run.code, 3);
    EXPECT_EQ(count(r.run.out, "Not mixed:"), 1u) << r.run.out;
    EXPECT_EQ(count(r.run.out, "err: vmdmixbones( )"), 1u) << "the refused remix is not tried again" << r.run.out;
    EXPECT_NE(r.run.out.find("Not mixed: [LeftArmTwist] (key frames that cannot be paired); the bones keep their own "
                             "keys. \n"),
              std::string::npos)
        << r.run.out;
    for (const std::string& b : {arm, twist}) expectascame(keys, r.after, b);
    EXPECT_TRUE(keysof(r.after, "arm twist_L").empty());
    skeleton s;
    s.add(arm, "", 1.6, 12.4, 0.15);
    s.add(twist, arm, 2.7, 11.7, 0.17);
    s.add(elbow, twist, 3.9, 11.2, 0.2);
    s.add("wrist", elbow, 5.9, 10.0, 0.3);
    const std::vector<worldtest::stray> st =
        worldtest::compare(s, motionkeys(keys), motionkeys(r.after), {elbow, "wrist"}, {0, 30});
    for (const worldtest::stray& x : st) {
        EXPECT_LT(x.ang, 1e-3) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
        EXPECT_LT(x.pos, 1e-5) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
    }
}

// The bones the summary names are those a fold took; the totals of a sort-only run count its copies.
TEST_F(FoldRefusal, TheSummarySaysWhatWasDone) {
    const std::string groove = n(u8"グルーブ"), center = n(u8"センター"), waist = n(u8"腰"), lower = n(u8"下半身");
    const std::vector<vmdbone> trunk = {
        key(groove.c_str(), 0),
        key(groove.c_str(), 20, {0, 1, 0}),
        key(center.c_str(), 0),
        key(center.c_str(), 25, {1, 0, 0}, {0.0f, 0.1f, 0}),
        key(waist.c_str(), 0, {}, {0.02f, 0, 0}),
        key(waist.c_str(), 26, {}, {0.0f, 0.04f, 0}),
        key(lower.c_str(), 0, {}, {0.03f, 0, 0}),
        key(lower.c_str(), 24, {}, {0.0f, 0.0f, 0.05f}),
    };
    const struct {
        std::vector<std::string> options;
        const char* mixed;  // the box's line, or nullptr for none
        bool groovekept;
    } cases[] = {
        {{"-MXGTC=0"}, nullptr, true},
        {{"-MXWSTC=1"}, "Mixed [Groove][Waist] bone(s).\r\n", false},
        {{"-MXLBTC=1"}, "Mixed [Groove][LowerBody] bone(s).\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0]);
        const converted r = convertkeys(trunk, c.options);
        EXPECT_EQ(r.run.code, 0);
        const std::string box = boxtext(r.run);
        if (c.mixed != nullptr) {
            EXPECT_NE(box.find(c.mixed), std::string::npos) << box;
        } else {
            EXPECT_EQ(box.find("Mixed"), std::string::npos) << box;
        }
        EXPECT_EQ(keysof(r.after, groove).size(), c.groovekept ? 2u : 0u);
    }

    testsupport::resetallstate();
    const drivertest::runresult r = convert({"-SORT", motion("sort.vmd", trunk)});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("done. \n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("No file was output."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 1 file sorted. \n\n"), std::string::npos) << r.out;
}

// The waist fold gives each upper leg the waist's inverse turn: its own keys and the waist's frames, none
// of the other leg's, and the legs turn in the world as before.
TEST_F(FoldRefusal, TheWaistFoldAddsNoKeysOfOneLegToTheOther) {
    const std::string waist = n(u8"腰"), leftleg = n(u8"左足"), rightleg = n(u8"右足");
    const std::vector<vmdbone> keys = {
        key(waist.c_str(), 0, {}, {0.02f, 0, 0}),          key(waist.c_str(), 13, {}, {0.0f, 0.03f, 0}),
        key(waist.c_str(), 26, {}, {0.0f, 0.0f, 0.02f}),   key(leftleg.c_str(), 0, {}, {0.03f, 0, 0}),
        key(leftleg.c_str(), 7, {}, {0.0f, 0.02f, 0}),     key(leftleg.c_str(), 21, {}, {0.04f, 0, 0}),
        key(rightleg.c_str(), 0, {}, {0.0f, 0.0f, 0.03f}), key(rightleg.c_str(), 10, {}, {0.02f, 0, 0}),
        key(rightleg.c_str(), 30, {}, {0.0f, 0.03f, 0}),
    };
    const converted r = convertkeys(keys, {"-MXWSTC=1"});
    const auto frames = [&](const std::string& name) {
        std::vector<std::int32_t> f;
        for (const vmdbone& b : keysof(r.after, name)) f.push_back(b.frame);
        return f;
    };
    EXPECT_EQ(frames(leftleg), (std::vector<std::int32_t>{0, 7, 13, 21, 26}));
    EXPECT_EQ(frames(rightleg), (std::vector<std::int32_t>{0, 10, 13, 26, 30}));
    // The waist's cancel bones under the lower body undo its turn for the legs.
    skeleton s;
    s.add(n(u8"センター"), "", 0, 8.403, 0);
    s.add(waist, n(u8"センター"), 0, 8.403, 0.263);
    s.add(n(u8"下半身"), waist, 0, 8.403, -0.512);
    const struct {
        std::string leg, cancel;
        double x;
    } legs[] = {{leftleg, "LC", 0.9}, {rightleg, "RC", -0.9}};
    for (const auto& l : legs) {
        s.add(l.cancel, n(u8"下半身"), l.x, 7.8, -0.512, waist);
        s.add(l.leg, l.cancel, l.x, 7.8, -0.512);
    }
    const std::vector<worldtest::stray> st =
        worldtest::compare(s, motionkeys(keys), motionkeys(r.after), {leftleg, rightleg}, {0, 32});
    for (const worldtest::stray& x : st) {
        EXPECT_LT(x.ang, 1.5) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
        EXPECT_LT(x.pos, 0.05) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
    }
}

}  // namespace
