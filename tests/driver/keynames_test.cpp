// The names the written keys of the arm, leg and IK bones carry: the renaming gives every key its bone's
// name, and where a key renamed so meets a key that already had that name on the same frame, the one that
// had it is kept (it is the one the model shows) and a line counts those left out.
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

// The leg-IK parent keyed under its English name on frame 10, where its own name holds a key 1.5 units
// away; the run folds nothing (-RA3 only separates the right arm).
TEST_F(KeyNames, ARenamedKeyLeavesTheKeyOfTheBonesOwnName) {
    const std::string parent = foundation::sjlit(u8"左足IK親"), ik = foundation::sjlit(u8"左足ＩＫ");
    const std::string arm = foundation::sjlit(u8"右腕");
    const std::vector<vmdbone> keys = {
        key(parent.c_str(), 0),         key(parent.c_str(), 10, 0, 0, 1.5f), key("leg IKP_L", 10),
        key(parent.c_str(), 20, 0, 0, 3), key(ik.c_str(), 0, 0, 0.5f, 0),     key(ik.c_str(), 20, 1, 0.5f, 0),
        key(arm.c_str(), 0),            key(arm.c_str(), 20, 0, 0, 0, 0.3f),
    };
    const struct {
        lang language;
        std::string line;
    } cases[] = {
        {lang::english,
         "  1 keys left out: renamed to their bone's name, each met a key of that name on the same frame, which "
         "is kept. \n"},
        {lang::japanese,
         u8s(u8"  同じボーン・同じフレームに元からその名前のキーがあるため、名前を揃えた 1 個のキーを除きました (元のキーを使います). \n")},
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
            worldtest::compare(s, motionkeys(keys), motionkeys(out.bones), {ik}, 0, 30);
        EXPECT_LT(st[0].pos, 1e-5) << "at frame " << st[0].posframe;
    }
}

}  // namespace
