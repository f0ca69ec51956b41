// Chain correction: the synchronisation check with its messages, the bone-by-bone fall-back of a chain
// that cannot be synchronised, the cross-axis gates seen through their lines, and the mirror symmetry.
#include "posecorrection/chaincorrect.h"
#include "posecorrection/chains.h"
#include "posecorrection/posecorrect.h"
#include "posecorrection/posesetup.h"
#include "posecorrection/posetest.h"

#include <functional>

namespace {

using namespace posetest;
using namespace posecorrection;
using foundation::opt;
using testsupport::ConsoleCapture;

class ChainCorrect : public PoseTest {
protected:
    // Two differing PMX models, and keys at frames 0 and 10 on every limb channel.
    void SetUp() override {
        PoseTest::SetUp();
        std::mt19937 rng(9);
        const limbshape s;
        load(posefile{"PMX", modelpoints(s, false), ""}, posefile{"PMX", modelpoints(s.perturbed(rng, 0.4), false), ""});
        ConsoleCapture quiet;
        (void)posecnvsetup(0, settings());
        for (int b = 0; b < kBoneCount; ++b) setkeys(bonechannel(b), randomkeys(rng, {0, 10}, 1.5));
    }
    std::string runall(int expected) {
        ConsoleCapture cap;
        EXPECT_EQ(posecnvAllSyetem(settings()), expected);
        return cap.text();
    }
};

TEST_F(ChainCorrect, EmptyChainsAgreeAndNothingHappens) {
    for (int b = 0; b < kBoneCount; ++b) setkeys(bonechannel(b), {});
    opt.Info_displayLevel = 1;
    EXPECT_EQ(runall(0), "");
}

TEST_F(ChainCorrect, CountAndFrameMismatchesAreNamedPairByPair) {
    struct row {
        const char* name;
        std::function<void()> change;
        std::string message;
    } rows[] = {
        {"shoulder has a key more", [] { setkeys(motion::LeftShoulder, {key{0, dq{}}, key{5, dq{}}, key{10, dq{}}}); },
         "maxleftshoulderblock 3 != maxleftarmblock 2 doesnot match.\n"},
        {"index 1 without keys", [] { setkeys(motion::LeftIndex1, {}); },
         "maxleftwristblock != maxleftindexblock1 doesnot match.\n"},
        {"right little 3 short", [] { setkeys(motion::RightLittle3, {key{0, dq{}}}); },
         "maxrightlittleblock2 != maxrightlittleblock3 doesnot match.\n"},
        {"right lower leg without keys", [] { setkeys(motion::RightLowerLeg, {}); },
         "maxrightupperlegblock 2 != maxrightlowerlegblock 0 doesnot match.\n"},
        {"left foot short", [] { setkeys(motion::LeftFoot, {key{0, dq{}}}); },
         "maxleftlowerlegblock != maxleftfootblock doesnot match.\n"},
        {"knee keyed at other frames", [] { setkeys(motion::LeftLowerLeg, {key{0, dq{}}, key{12, dq{}}}); },
         "maxleftupperlegblock != maxleftlowerlegblock key frames doesnot match at key 1 (frame 10 != 12).\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        r.change();
        const std::string out = runall(1);
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
        EXPECT_EQ(out.find("doesnot match"), out.rfind("doesnot match"));  // the other chains agree
        EXPECT_NE(out.find("chain: key frames could not be synchronised; corrected bone by bone. \n"), std::string::npos);
    }
}

TEST_F(ChainCorrect, AChainThatCannotBeSynchronisedIsCorrectedBoneByBoneAndTheOthersAsChains) {
    setkeys(motion::LeftIndex1, {});
    std::vector<motion::vmdbonekey> before[kBoneCount];
    for (int b = 0; b < kBoneCount; ++b) {
        const motion::vmdbonetrack& t = motion::channel(bonechannel(b));
        before[b].assign(t.block.get(), t.block.get() + t.maxblock);
    }
    opt.Info_displayLevel = 1;
    const std::string out = runall(1);
    EXPECT_EQ(out.rfind("maxleftwristblock != maxleftindexblock1 doesnot match.\n"
                        "Left arm chain: key frames could not be synchronised; corrected bone by bone. \n"
                        "Starting Frame=0 \n",
                        0),
              0u);
    EXPECT_EQ(out.find("L Arm Z-ROT"), std::string::npos);
    EXPECT_NE(out.find("R Arm Z-ROT"), std::string::npos);
    EXPECT_EQ(out.find("Err"), std::string::npos);
    // Every left-arm bone by the per-bone rule.
    for (int i = 0; i < kArmChainBones; ++i) {
        const int b = armchainbone(0, i);
        const motion::vmdbonetrack& t = motion::channel(bonechannel(b));
        ASSERT_EQ(static_cast<std::size_t>(t.maxblock), before[b].size());
        const dq P = of(corr(b).parent), Q = of(corr(b).own);
        for (std::int32_t k = 0; k < t.maxblock; ++k)
            EXPECT_TRUE(samerot(of(t.block[k].rot), mul(mul(P, of(before[b][k].rot)), conj(Q)), 1e-6)) << b;
    }
}

TEST_F(ChainCorrect, DuplicateFramesInTheMotionFallBackThroughTheStep) {
    opt.FULLCAPTURE_mode = 0xFF;
    setkeys(motion::RightUpperLeg, {key{0, dq{}}, key{10, dq{}}, key{10, axisangle(dv{1, 0, 0}, 0.3)}});
    ConsoleCapture cap;
    EXPECT_EQ(correctposes(settings()), 0);
    const std::string out = cap.text();
    EXPECT_NE(out.find("maxrightupperlegblock 3 != maxrightlowerlegblock 2 doesnot match.\n"
                       "Right leg chain: key frames could not be synchronised; corrected bone by bone. \n"
                       "Err 1 in posecnvAllSyetem(). \n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Err 1 in vmdinsertvacantkeysAllSyetem"), std::string::npos);
    EXPECT_TRUE(samerot(of(motion::channel(motion::RightUpperLeg).block[2].rot),
                        mul(axisangle(dv{1, 0, 0}, 0.3), conj(of(corr(bRightUpperLeg).own))), 1e-6));
}

TEST_F(ChainCorrect, CrossAxisGatesShowThroughTheirLines) {
    // A target model of the source's own shape, of a type, with or without its arm points.
    auto target = [](const char* type, bool armpoints) {
        auto p = modelpoints(limbshape{}, std::string(type) == "VRM");
        if (!armpoints) p.erase("LUA"), p.erase("LLA");
        testsupport::TempDir d;
        loadpose(d, posefile{type, p, ""}, -1);
    };
    struct row {
        const char* name;
        std::function<void()> change;
        bool armline;
    } rows[] = {
        {"differing arms", [] {}, true},
        {"arm switch off", [] { opt.PoseCorrectionLeftUpperArm = 0; }, false},
        {"target without arm points", [&] { target("PMX", false); }, false},
        {"VRM target without arm points", [&] { target("VRM", false); }, true},
        {"alike arms", [&] { target("PMX", true); }, false},
        {"alike arms, admittance 0", [&] { target("PMX", true), opt.ErrorAdmittance = 0.0f; }, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        r.change();
        {
            ConsoleCapture quiet;
            (void)posecnvsetup(0, settings());
        }
        opt.Info_displayLevel = 1;
        const std::string out = runall(0);
        EXPECT_EQ(out.find("L Arm Z-ROT = (") != std::string::npos, r.armline) << out.substr(0, 400);
        EXPECT_EQ(out.rfind("Starting Frame=0 \n", 0), 0u);
        EXPECT_NE(out.find("Starting Frame=1 \n"), std::string::npos);
    }
    SetUp();
    const std::string quiet = runall(0);  // display level 0: no frame or Z-ROT line
    EXPECT_EQ(quiet.find("Starting Frame"), std::string::npos);
    EXPECT_EQ(quiet.find("Z-ROT"), std::string::npos);
}

TEST_F(ChainCorrect, ThumbZeroTakesTheWristCorrectionOnlyWhenActive) {
    // Active (an added rotation), thumb 0 takes the wrist's correction in front and passes its own on to
    // thumb 1; inactive (its switch off), it keeps its keys and thumb 1 takes the wrist's correction, as
    // the per-bone correctors do. (The wrist's and the thumbs' cross-axis corrections are no more than
    // roundings: plain arcs.)
    for (const float add : {0.0f, 15.0f}) {
        SCOPED_TRACE(add);
        SetUp();
        opt.ForceLeftThumbZeroAddRotY = add;
        {
            ConsoleCapture quiet;
            (void)posecnvsetup(0, settings());
        }
        dq before[3][2];
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 2; ++k) before[j][k] = of(motion::channel(motion::LeftThumb0 + j).block[k].rot);
        runall(0);
        const dq wrist = of(corr(bLeftWrist).own), own0 = of(corr(bLeftThumb0).own);
        const bool active = add != 0.0f;
        EXPECT_EQ(!active, rotangle(own0, dq{}) < 1e-9);
        for (int k = 0; k < 2; ++k) {
            auto got = [&](int j) { return of(motion::channel(motion::LeftThumb0 + j).block[k].rot); };
            EXPECT_TRUE(samerot(got(0), mul(mul(active ? wrist : dq{}, before[0][k]), conj(own0)), 1e-5));
            EXPECT_TRUE(
                samerot(got(1), mul(mul(active ? own0 : wrist, before[1][k]), conj(of(corr(bLeftThumb1).own))), 1e-5));
        }
    }
}

TEST_F(ChainCorrect, HostilePoseFilesLeaveNoBrokenKey) {
    // Arm points beyond float range and on top of each other: the bones keep the identity correction.
    auto p = modelpoints(limbshape{}, false);
    p["RUA"] = dv{-3e38, 10, 0}, p["RLA"] = dv{3e38, 10, 0}, p["LLA"] = p["LUA"], p["LW"] = dv{1e30, -1e30, 0};
    load(posefile{"PMX", p, ""}, posefile{"PMX", modelpoints(limbshape{}, false), ""});
    opt.FULLCAPTURE_mode = 0xFF;
    opt.Info_displayLevel = 1;
    ConsoleCapture cap;
    (void)posecnvsetup(1, settings());
    EXPECT_EQ(correctposes(settings()), 3);  // the bones the points cannot serve are named
    for (int b = 0; b < kBoneCount; ++b) {
        const motion::vmdbonetrack& t = motion::channel(bonechannel(b));
        for (std::int32_t k = 0; k < t.maxblock; ++k) {
            const quat& q = t.block[k].rot;
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << b;
        }
    }
    EXPECT_EQ(cap.text().find("nan"), std::string::npos);
}

TEST_F(ChainCorrect, RightChainsMirrorTheLeftChains) {
    // Both models' right sides are the mirror images of their left sides; so are the keys (a rotation
    // mirrored in x keeps x and negates y and z).
    auto mirrored = [](const quat& q) { return quat{q.x, -q.y, -q.z, q.w}; };
    auto mirrorchain = [&](int n, int (*bone)(int, int)) {
        for (int i = 0; i < n; ++i) {
            const motion::vmdbonetrack& l = motion::channel(bonechannel(bone(0, i)));
            motion::vmdbonetrack& r = motion::channel(bonechannel(bone(1, i)));
            for (std::int32_t k = 0; k < l.maxblock; ++k) r.block[k].rot = mirrored(l.block[k].rot);
        }
    };
    mirrorchain(kArmChainBones, armchainbone);
    mirrorchain(kLegChainBones, legchainbone);
    runall(0);
    auto expectmirrored = [&](int n, int (*bone)(int, int)) {
        for (int i = 0; i < n; ++i) {
            const motion::vmdbonetrack& l = motion::channel(bonechannel(bone(0, i)));
            const motion::vmdbonetrack& r = motion::channel(bonechannel(bone(1, i)));
            for (std::int32_t k = 0; k < l.maxblock; ++k)
                EXPECT_TRUE(samerot(of(r.block[k].rot), of(mirrored(l.block[k].rot)), 2e-6)) << i << " key " << k;
        }
    };
    expectmirrored(kArmChainBones, armchainbone);
    expectmirrored(kLegChainBones, legchainbone);
}

}  // namespace
