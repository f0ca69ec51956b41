// Whole conversions of the made dance shaped like a real one (tools/dancegen.h: every arm bone keyed on
// frames of its own with curves of its own, the twist bones' keys folded into the arms before they are
// separated again): each arm chain, played frame by frame by the tests' own player before and after,
// stays within twice the error admittance at every frame, with key insertion and through the elbow branch.
#include "dancegen.h"
#include "support/armplay.h"
#include "support/driverrun.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class RealShapedDance : public drivertest::DriverRun {};

}  // namespace

TEST_F(RealShapedDance, EveryArmKeepsItsMotionAtEveryFrame) {
    const std::string in = dir.file("dance.vmd");
    ASSERT_EQ(dancegen::write(in.c_str(), {}), dancegen::kBoneKeys);
    testsupport::parsedvmd before;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(in), before));
    const armplay::motionplay played(before);
    const armplay::armchain chains[2] = {armplay::standardchain(true), armplay::standardchain(false)};
    struct mode {
        std::vector<std::string> options;
        unsigned directions;  // the joints that keep only their axis's direction
    };
    const unsigned plain = armplay::kDirectionArm | armplay::kDirectionElbow;
    const mode modes[] = {{{"-AI"}, plain}, {{"-AI", "-ATE"}, plain | armplay::kDirectionArmTwist}};
    for (const mode& m : modes) {
        testsupport::resetallstate();
        std::vector<std::string> args = {"-ND", "-LA3", "-LH3", "-RA3", "-RH3"};
        args.insert(args.end(), m.options.begin(), m.options.end());
        args.push_back(in);
        const drivertest::runresult r = convert(args);
        ASSERT_EQ(r.code, 0) << r.out;
        testsupport::parsedvmd after;
        ASSERT_TRUE(output("dance.vmd", after));
        const armplay::motionplay converted(after);
        const std::string what = m.options.back();
        for (int s = 0; s < 2; ++s) {
            const armplay::chaindeviation d = comparechain(played, converted, chains[s], m.directions);
            for (int b = 0; b < armplay::kChainBones; ++b)
                EXPECT_LE(d.worst[b], 2.0 * 1.5 + 0.01) << what << (s == 0 ? ", left " : ", right ")
                                                        << armplay::kChainLabels[b] << " at frame " << d.worstframe[b];
        }
        std::filesystem::remove(dir.file("dance-ret.vmd"));
    }
}
