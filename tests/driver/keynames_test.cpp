// The names the written keys carry: a bone keyed under several of its names is written under one, the one
// most of its keys carry (as many under each: its Japanese name); where a key renamed so meets a key that
// already had that name on the same frame, the one that had it is kept (it is the one the model shows).
// One line counts the keys renamed and those left out.
#include "support/driverrun.h"
#include "worldplay.h"

#include "platform/textconv.h"

#include <string>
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

class KeyNames : public DriverRun {};

// The bone as the file keys it under both its names: every key under the one name.
std::vector<vmdbone> asonebone(std::vector<vmdbone> keys, const std::string& from, const std::string& to) {
    for (vmdbone& k : keys)
        if (k.name == from) k.name = to;
    return keys;
}

// The leg-IK parent keyed under its English name on frame 10, where its own name holds a key 1.5 units
// away; the run folds nothing (-RA3 only separates the right arm).
TEST_F(KeyNames, ARenamedKeyLeavesTheKeyOfTheBonesOwnName) {
    const std::string parent = foundation::sjlit(u8"左足IK親"), ik = foundation::sjlit(u8"左足ＩＫ");
    const std::string arm = foundation::sjlit(u8"右腕");
    const std::vector<vmdbone> keys = {
        key(parent.c_str(), 0),
        key(parent.c_str(), 10, {0, 0, 1.5f}),
        key("leg IKP_L", 10),
        key(parent.c_str(), 20, {0, 0, 3}),
        key(ik.c_str(), 0, {0, 0.5f, 0}),
        key(ik.c_str(), 20, {1, 0.5f, 0}),
        key(arm.c_str(), 0),
        key(arm.c_str(), 20, {}, {0.3f, 0, 0}),
    };
    const struct {
        lang language;
        std::string line;
    } cases[] = {
        {lang::english,
         "  1 key renamed to its bone's name, keyed under another of its names, and left out: it met a key of that "
         "name on the same frame, which is kept. \n"},
        {lang::japanese,
         u8s(u8"  別の名前で記録されていた 1 個のキーは、同じボーン・同じフレームに元からその名前のキーがあるため除きました (元のキーを使います). \n")},
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        testsupport::resetallstate();
        const std::string name = "names" + std::to_string(++runs) + ".vmd";
        const drivertest::runresult r = convert({"-RA3", motion(name, keys)}, c.language);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        testsupport::parsedvmd out;
        ASSERT_TRUE(output(name, out)) << r.out;
        const std::vector<vmdbone> written = keysof(out.bones, parent), given = keysof(keys, parent);
        ASSERT_EQ(written.size(), given.size());
        for (std::size_t i = 0; i < given.size(); ++i) {
            EXPECT_EQ(written[i].frame, given[i].frame);
            for (int a = 0; a < 3; ++a) EXPECT_EQ(written[i].pos[a], given[i].pos[a]) << "frame " << given[i].frame;
        }
        EXPECT_TRUE(keysof(out.bones, "leg IKP_L").empty());
        // The foot plays as the model showed it, from the keys of its bones' own names.
        skeleton s;
        s.add(parent, "", 1, 0, 0);
        s.add(ik, parent, 1, 1.624, 0);
        const std::vector<worldtest::stray> st =
            worldtest::compare(s, motionkeys(keys), motionkeys(out.bones), {ik}, {0, 30});
        EXPECT_LT(st[0].pos, 1e-5) << "at frame " << st[0].posframe;
    }
}

// Each bone keyed under two of its names, the other name on the file's last key of the bone: the arm
// (folded with its shoulder P by -MXSP), the leg-IK parent and the center (no fold touches them) and the
// waist (one key under each name). Every bone is written under one name, the arm turning as the bone did
// under both names, and one line counts the keys that took their bone's name.
TEST_F(KeyNames, ABoneKeyedUnderTwoNamesIsWrittenUnderTheNameMostOfItsKeysCarry) {
    const std::string arm = foundation::sjlit(u8"左腕"), shoulderp = foundation::sjlit(u8"左肩P");
    const std::string shoulder = foundation::sjlit(u8"左肩"), parent = foundation::sjlit(u8"左足IK親");
    const std::string center = foundation::sjlit(u8"センター"), waist = foundation::sjlit(u8"腰");
    const std::vector<vmdbone> keys = {
        key(arm.c_str(), 0),
        key(arm.c_str(), 10, {}, {0, 0, 0.3f}),
        key(arm.c_str(), 20, {}, {0.2f, 0, 0.4f}),
        key(shoulderp.c_str(), 0),
        key(shoulderp.c_str(), 30, {}, {0, 0, 0.1f}),
        key("arm_L", 30, {}, {0, 0.1f, 0.2f}),
        key(parent.c_str(), 0),
        key(parent.c_str(), 20, {0, 0, 2}),
        key("leg IKP_L", 10, {0, 0, 1}),
        key("center", 0, {0, 1, 0}),
        key("center", 20, {0, 2, 0}),
        key(center.c_str(), 10, {0, 3, 0}),
        key(waist.c_str(), 0, {}, {0.1f, 0, 0}),
        key("waist", 10, {}, {0.2f, 0, 0}),
    };
    // Bone, the name written, the name no key is left under.
    const struct {
        std::string bone, written, gone;
    } bones[] = {{"arm", arm, "arm_L"},
                 {"parent", parent, "leg IKP_L"},
                 {"center", "center", center},
                 {"waist", waist, "waist"}};
    const struct {
        lang language;
        std::string line, box;
    } cases[] = {
        {lang::english, "  4 keys renamed to their bone's name, keyed under another of its names. \n",
         "Mixed [ShoulderP] bone(s).\r\n"},
        {lang::japanese, u8s(u8"  別の名前で記録されていた 4 個のキーをボーンの名前に揃えました. \n"),
         u8s(u8"[肩P] の統合を行いました.\r\n")},
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        testsupport::resetallstate();
        const std::string name = "twonames" + std::to_string(++runs) + ".vmd";
        const drivertest::runresult r = convert({"-MXSP", motion(name, keys)}, c.language);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        ASSERT_FALSE(r.boxes.empty());
        EXPECT_NE(r.boxes.back().text.find(c.box), std::string::npos) << r.boxes.back().text;
        testsupport::parsedvmd out;
        ASSERT_TRUE(output(name, out)) << r.out;
        for (const auto& b : bones) {
            SCOPED_TRACE(b.bone);
            EXPECT_TRUE(keysof(out.bones, b.gone).empty());
            const std::vector<vmdbone> given = keysof(asonebone(keys, b.gone, b.written), b.written);
            const std::vector<vmdbone> written = keysof(out.bones, b.written);
            if (b.bone == "arm") continue;  // the fold gives it keys of its own, played below
            ASSERT_EQ(written.size(), given.size());
            for (std::size_t i = 0; i < given.size(); ++i) {
                EXPECT_EQ(written[i].frame, given[i].frame);
                for (int a = 0; a < 3; ++a) EXPECT_EQ(written[i].pos[a], given[i].pos[a]) << given[i].frame;
                for (int a = 0; a < 4; ++a) EXPECT_NEAR(written[i].rot[a], given[i].rot[a], 1e-6) << given[i].frame;
            }
        }
        // The arm under the shoulder P and its cancel bone, as a model with Japanese names plays it: the
        // arm's key of frame 30 counts, now that it carries the arm's name.
        skeleton s;
        s.add(shoulderp, "", 1.2, 12.6, 0.1);
        s.add(shoulder, shoulderp, 1.2, 12.6, 0.1);
        s.add("cancel", shoulder, 1.6, 12.4, 0.15, shoulderp);
        s.add(arm, "cancel", 1.6, 12.4, 0.15);
        s.add("elbow", arm, 3.9, 11.2, 0.2);
        const std::vector<worldtest::stray> st = worldtest::compare(s, motionkeys(asonebone(keys, "arm_L", arm)),
                                                                    motionkeys(out.bones), {arm, "elbow"}, {0, 40});
        for (const worldtest::stray& x : st) {
            EXPECT_LT(x.ang, 1.5) << platform::sjis_to_utf8(x.name) << " at frame " << x.angframe;
            EXPECT_LT(x.pos, 0.06) << platform::sjis_to_utf8(x.name) << " at frame " << x.posframe;
        }
    }
}

}  // namespace
