// The keys of pose-corrected bones past a channel's limit: a bone keyed on every frame 0..32767 (one key
// more than a channel holds) has its last key written from the in-memory copy of the file, and that key
// takes the correction its channel's keys took, bone by bone and in full capture, for an arm under a
// turning shoulder P, a finger and a leg. Played frame by frame by the tests' own player.
#include "foundation/sjlit.h"
#include "motion/motionstate.h"
#include "motion/vmdtypes.h"
#include "posecorrection/posestate.h"
#include "support/armplay.h"
#include "support/driverrun.h"
#include "support/posefiles.h"

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using armplay::mul;
using armplay::rot;
namespace pc = posecorrection;

using armplay::keyat;
rot about(double x, double y, double z, double degrees) { return armplay::axisangle(x, y, z, degrees); }
using armplay::conj;
rot of(const mathematics::quat& q) { return armplay::of(q); }

// The bones keyed on every frame, with the bone each is corrected as.
struct keyedbone {
    const char8_t* name;
    int bone;
    rot (*at)(int frame);
};
const keyedbone kBones[] = {
    {u8"左腕", pc::bLeftArm,
     [](int f) {
         return mul(about(0, 0.3, 1, 30 + 25 * std::sin(f * 0.05)), about(1, 0, 0, 20 * std::sin(f * 0.013)));
     }},
    {u8"左人指１", pc::bLeftIndex1, [](int f) { return about(0, 0.2, 1, 20 + 15 * std::sin(f * 0.07)); }},
    {u8"左足", pc::bLeftUpperLeg, [](int f) { return about(1, 0, 0.1, -30 * std::sin(f * 0.02)); }},
};
const char8_t* const kShoulderP = u8"左肩P";
rot shoulderp(int f) { return about(0.2, 0.4, 1, f < 150 ? 0 : 25); }
rot thumb1(int f) { return about(0.3, 1, 0.2, 25 * std::sin(f * 0.03)); }
// A twist of the left arm about its axis.
rot twist(int f) {
    const rot& a = armplay::standardchain(true).upperaxis;
    return about(a.x, a.y, a.z, 40 * std::sin(f * 0.001));
}

class PosePastLimit : public drivertest::DriverRun {
protected:
    void SetUp() override {
        DriverRun::SetUp();
        // The source model's arms hang 40 degrees lower, its left shoulder rises less, and its left leg splays
        // out from the hip.
        std::string source = testsupport::completeposefile(40.0);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"LLL= 1.000000", "LLL= 1.800000"},
                                       {"LF= 1.000000", "LF= 2.500000"},
                                       {"LFT= 1.000000", "LFT= 2.500000"},
                                       {"LSL= 0.400000 15.600000", "LSL= 0.400000 15.100000"}}) {
            const std::size_t at = source.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            source.replace(at, from.size(), to);
        }
        dir.write("srcpose.ini", source);
        dir.write("trgpose.ini", testsupport::completeposefile());
    }
    // The bones keyed on every frame to 32767, under a shoulder P that turns between frames 100 and 200;
    // with an earlier start the motion from frame `earlier` on, all of it that many frames earlier. With
    // wholearm thumb 1 is keyed on every frame too, and every other bone of the left arm's chain holds two
    // keys of its own, so that the chain goes key index by key index.
    std::vector<testsupport::vmdbone> motionfrom(int earlier = 0, bool wholearm = false) {
        std::vector<testsupport::vmdbone> v;
        const auto keyed = [&](const std::string& name, int f, const rot& r) {
            if (f >= earlier) v.push_back(keyat(name, f - earlier, r));
        };
        for (const keyedbone& b : kBones)
            for (int f = 0; f <= motion::kTrackMaxKeys; ++f) keyed(foundation::sjlit(b.name), f, b.at(f));
        for (int f : {100, 150, 200}) keyed(foundation::sjlit(kShoulderP), f, shoulderp(f));
        for (int b = pc::bLeftShoulder; wholearm && b <= pc::bLeftLittle3; ++b) {
            if (b == pc::bLeftArm || b == pc::bLeftIndex1 || (b >= pc::bRightShoulder && b <= pc::bRightWrist))
                continue;
            const char* name = motion::standardname(pc::bonechannel(b));
            if (b == pc::bLeftThumb1) {
                for (int f = 0; f <= motion::kTrackMaxKeys; ++f) keyed(name, f, thumb1(f));
                continue;
            }
            keyed(name, 10, about(0, 0, 1, 10 + b));
            keyed(name, 1000, about(0, 1, 0.3, 15 - b));
        }
        return v;
    }
    drivertest::runresult run(const std::vector<std::string>& options, const std::vector<testsupport::vmdbone>& v,
                              testsupport::parsedvmd& out) {
        testsupport::resetallstate();
        fs::remove(dir.file("p-ret.vmd"));
        std::vector<std::string> args = options;
        args.push_back(motion("p.vmd", v));
        const drivertest::runresult r = convert(args);
        EXPECT_TRUE(output("p.vmd", out)) << r.out;
        return r;
    }
};

}  // namespace

// Bone by bone, also with an arm twist bone folded into the arm before the correction and the arm
// written as it came (-LA3 past the limit): every frame of each bone plays parent x R x conj(own) (R of the
// arm with its twist), the arm with the shoulder P's turn SP M conj(SP) conj(M) in front, M its parent
// correction, thumb 1 so under an inactive thumb 0 that turns (its turn taken the other way); the key past
// the limit no less than the others, and a line says so.
TEST_F(PosePastLimit, TheKeyPastTheLimitTakesItsBonesCorrection) {
    const struct {
        std::vector<std::string> options;
        bool twist;
        int code;
    } cases[] = {{{"-ND", "-PC"}, false, 0}, {{"-ND", "-PC", "-LA3"}, true, 3}};
    const std::string armtwist = foundation::sjlit(u8"左腕捩");
    const std::string thumbs[2] = {foundation::sjlit(u8"左親指０"), foundation::sjlit(u8"左親指１")};
    std::vector<keyedbone> bones(std::begin(kBones), std::end(kBones));
    bones.push_back({u8"左親指１", pc::bLeftThumb1, thumb1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.back());
        std::vector<testsupport::vmdbone> v = motionfrom();
        if (c.twist)
            for (int f = 0; f <= motion::kTrackMaxKeys; f += 1000) v.push_back(keyat(armtwist, f, twist(f)));
        // Thumb 1 on every frame under an inactive thumb 0 that turns between frames 100 and 200.
        for (int f = 0; f <= motion::kTrackMaxKeys; ++f) v.push_back(keyat(thumbs[1], f, thumb1(f)));
        for (int f : {100, 150, 200}) v.push_back(keyat(thumbs[0], f, about(0.3, 0.2, 1, f < 150 ? 0 : 30)));
        testsupport::parsedvmd out, in;
        in.bones = v;
        const armplay::motionplay given(in);
        const drivertest::runresult r = run(c.options, v, out);
        EXPECT_EQ(r.code, c.code) << r.out;
        for (const char* id : {"LeftArm", "LeftIndex1", "LeftUpperLeg", "LeftThumb1"})
            EXPECT_NE(r.out.find(std::string("  ") + id + ": 1 key beyond 32767 pose-corrected as the others. \n"),
                      std::string::npos)
                << r.out;
        const armplay::motionplay after(out);
        for (const keyedbone& b : bones) {
            const pc::bonecorrection& k = pc::pose.bonecorrtable[b.bone];
            ASSERT_GT(armplay::angle(of(k.own), rot{}), 10.0);
            const rot M = of(k.parent);
            double worst = 0;
            int worstframe = 0;
            for (int f = 0; f <= motion::kTrackMaxKeys; ++f) {
                const bool arm = b.bone == pc::bLeftArm;
                const rot R = arm ? mul(b.at(f), given.at(armtwist, f)) : b.at(f);
                rot want = mul(mul(M, R), conj(of(k.own)));
                rot played = after.at(foundation::sjlit(b.name), f);
                if (arm) {
                    const rot sp = after.at(foundation::sjlit(kShoulderP), f);
                    want = mul(mul(mul(mul(sp, M), conj(sp)), conj(M)), want);
                    played = mul(played, after.at(armtwist, f));
                }
                if (b.bone == pc::bLeftThumb1) {
                    const rot t0 = conj(after.at(thumbs[0], f));
                    want = mul(mul(mul(mul(t0, M), conj(t0)), conj(M)), want);
                }
                const double e = armplay::angle(played, want);
                if (e > worst) worst = e, worstframe = f;
            }
            EXPECT_LE(worst, 0.01) << "bone " << b.bone << " at frame " << worstframe;
        }
    }
}

// Full capture, the arm's chain bone by bone and key by key (with thumb 0's cross axis carried on into
// thumb 1, or thumb 1 following an inactive thumb 0's turns): the key past the limit takes its chain's
// correction at its frame, as the channel's keys do.
// The motion from its second frame on, a frame earlier, fits its channels: it plays the same, a frame
// earlier.
TEST_F(PosePastLimit, FullCaptureCorrectsTheKeyPastTheLimitByItsChain) {
    const struct {
        const char* what;
        bool wholearm;
        std::vector<std::string> thumb0;
    } cases[] = {{"the arm's chain bone by bone", false, {}},
                 // Thumb 0's added turn gives thumb 0 a cross axis to carry on into thumb 1.
                 {"the arm's chain key by key", true, {"-PCLTZ", "-FLTZRX30", "-FLTZRY20"}},
                 {"key by key, thumb 1 following an inactive thumb 0", true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool wholearm = c.wholearm;
        testsupport::parsedvmd past, held;
        std::vector<std::string> options{"-ND", "-PC", "-FCAP"};
        options.insert(options.end(), c.thumb0.begin(), c.thumb0.end());
        const drivertest::runresult r = run(options, motionfrom(0, wholearm), past);
        ASSERT_EQ(posecorrection::pose.turned[pc::bLeftThumb1], wholearm ? pc::kTurnedByChain : pc::kTurnedPerBone);
        if (wholearm && c.thumb0.empty()) {
            EXPECT_NE(posecorrection::pose.followed[pc::bLeftThumb1], 0);
        }
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("  LeftArm: 1 key beyond 32767 pose-corrected as the others. \n"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Left arm chain: key frames could not be synchronised") == std::string::npos, wholearm);
        const drivertest::runresult h = run(options, motionfrom(1, wholearm), held);
        EXPECT_EQ(h.code, 0) << h.out;
        EXPECT_EQ(h.out.find("beyond"), std::string::npos) << h.out;
        const armplay::motionplay a(past), b(held);
        std::vector<keyedbone> bones(std::begin(kBones), std::end(kBones));
        if (wholearm) bones.push_back({u8"左親指１", pc::bLeftThumb1, thumb1});
        for (const keyedbone& k : bones) {
            const std::string name = foundation::sjlit(k.name);
            double worst = 0;
            int worstframe = 0;
            // From the frame every bone has its first key on (players differ on what a bone shows before).
            for (int f = 10; f <= motion::kTrackMaxKeys; ++f) {
                const double e = armplay::angle(a.at(name, f), b.at(name, f - 1));
                if (e > worst) worst = e, worstframe = f;
            }
            EXPECT_LE(worst, 0.01) << "bone " << k.bone << " at frame " << worstframe;
            // The chain's correction turned it, the last key too.
            EXPECT_GT(armplay::angle(a.at(name, motion::kTrackMaxKeys), k.at(motion::kTrackMaxKeys)), 5.0) << k.bone;
        }
    }
}
