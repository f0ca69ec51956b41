// Chain key synchronisation: every channel of a limb gets every frame of the limb, the motion of every
// bone stays within the curve-fit tolerance from its first key on, and the arm operations number their
// progress lines.
#include "posecorrection/chains.h"
#include "posecorrection/chainsync.h"
#include "posecorrection/posetest.h"

#include <set>

namespace {

using namespace posetest;
using namespace posecorrection;
using testsupport::ConsoleCapture;

using ChainSync = PoseTest;

std::vector<int> chainchannels(bool arm, int side) {
    std::vector<int> chs;
    for (int i = 0; i < (arm ? kArmChainBones : kLegChainBones); ++i)
        chs.push_back(bonechannel(arm ? armchainbone(side, i) : legchainbone(side, i)));
    return chs;
}

struct sampled {
    std::vector<dq> rot;
    std::vector<double> pos;
    double spanturn = 0;  // the largest turn of one span, the scale of the fitting tolerance
    std::int32_t first = 0;
};

sampled sample(int ch, std::int32_t last) {
    const motion::vmdbonetrack& t = motion::channel(ch);
    sampled s;
    s.first = t.block[0].frame;
    for (std::int32_t f = s.first; f <= last; ++f) {
        s.rot.push_back(playat(t.block.get(), t.maxblock, f));
        s.pos.push_back(positionat(t.block.get(), t.maxblock, f, 1));
    }
    for (std::int32_t i = 0; i + 1 < t.maxblock; ++i)
        s.spanturn = std::max(s.spanturn, rotangle(of(t.block[i].rot), of(t.block[i + 1].rot)));
    return s;
}

TEST_F(ChainSync, EveryChannelOfALimbTakesEveryFrameAndKeepsItsMotion) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> gap(2, 30);
    std::int32_t last = 0;
    std::vector<int> all;
    for (int side = 0; side < 2; ++side)
        for (const bool arm : {true, false})
            for (const int ch : chainchannels(arm, side)) all.push_back(ch);
    for (const int ch : all) {
        std::vector<std::int32_t> frames;
        for (std::int32_t f = gap(rng); frames.size() < 4; f += gap(rng)) frames.push_back(f);
        std::vector<key> keys = randomkeys(rng, frames, 1.0);
        for (key& k : keys) {
            // Curves of the shapes motions use: linear, eased in, eased out, s-shaped.
            static const int kShapes[4][4] = {{20, 20, 107, 107}, {64, 0, 107, 107}, {20, 20, 64, 127}, {64, 0, 64, 127}};
            const int* c = kShapes[std::uniform_int_distribution<int>(0, 3)(rng)];
            std::copy(c, c + 4, k.curve);
        }
        keys[2].pos[1] = 3.0f;
        setkeys(ch, keys);
        last = std::max(last, frames.back());
    }
    std::map<int, sampled> before;
    std::map<int, std::vector<std::int32_t>> framesbefore;
    for (const int ch : all) before[ch] = sample(ch, last), framesbefore[ch] = framesof(ch);

    ConsoleCapture cap;
    vmdinsertvacantkeysAllSyetem(settings());

    for (int side = 0; side < 2; ++side) {
        for (const bool arm : {true, false}) {
            // The union of the limb's frames, with the rest key at frame 0 before every later first key.
            const std::vector<int> chs = chainchannels(arm, side);
            std::set<std::int32_t> frames{0};
            for (const int ch : chs) frames.insert(framesbefore[ch].begin(), framesbefore[ch].end());
            const std::vector<std::int32_t> want(frames.begin(), frames.end());
            for (const int ch : chs) {
                EXPECT_EQ(framesof(ch), want) << "channel " << ch;
                const motion::vmdbonetrack& t = motion::channel(ch);
                EXPECT_EQ(t.block[0].rot.w, 1.0f);
                EXPECT_EQ(t.block[0].rot.x, 0.0f);
                EXPECT_EQ(t.block[0].pos[1], 0.0f);
                // From the channel's first key on it plays as before.
                const sampled& b = before[ch];
                const sampled a = sample(ch, last);
                const std::size_t off = static_cast<std::size_t>(b.first);
                for (std::size_t i = 0; i < b.rot.size(); ++i) {
                    EXPECT_LE(rotangle(a.rot[i + off], b.rot[i]), 0.03 * b.spanturn + 1e-4)
                        << "channel " << ch << " frame " << b.first + static_cast<std::int32_t>(i);
                    EXPECT_NEAR(a.pos[i + off], b.pos[i], 0.03 * 3.0 + 1e-4) << "channel " << ch;
                }
            }
        }
    }
}

TEST_F(ChainSync, AFrameOfTheLastFingerJointReachesTheWholeArm) {
    const std::vector<key> keys{key{0, dq{}}, key{40, axisangle(dv{0, 0, 1}, 0.8)}};
    for (const int ch : chainchannels(true, 0)) setkeys(ch, keys);
    std::vector<key> little = keys;
    little.insert(little.begin() + 1, key{17, axisangle(dv{0, 0, 1}, 0.2)});
    setkeys(motion::LeftLittle3, little);
    setkeys(motion::RightFoot, {key{5, dq{}}});
    ConsoleCapture cap;
    vmdinsertvacantkeysLeftArm(settings());
    // Every other channel played from 0 to 40 as the little finger's frames 0 and 40 still do.
    const motion::vmdbonekey plain[2] = {motion::channel(motion::LeftLittle3).block[0], motion::channel(motion::LeftLittle3).block[2]};
    const dq at17 = playat(plain, 2, 17);
    for (const int ch : chainchannels(true, 0)) {
        EXPECT_EQ(framesof(ch), (std::vector<std::int32_t>{0, 17, 40})) << ch;
        if (ch != motion::LeftLittle3) {
            EXPECT_TRUE(samerot(of(motion::channel(ch).block[1].rot), at17, 1e-5)) << ch;  // its pose at 17
        }
    }
    EXPECT_EQ(framesof(motion::RightFoot), (std::vector<std::int32_t>{5}));  // another limb
}

TEST_F(ChainSync, ProgressLinesForTheArmsOnlyOnTheFirstPass) {
    foundation::run.proccnt = 5;
    setkeys(motion::LeftWrist, {key{0, dq{}}, key{30, dq{}}});
    setkeys(motion::LeftShoulder, {key{0, dq{}}});
    setkeys(motion::RightUpperLeg, {key{0, dq{}}});
    setkeys(motion::RightFoot, {key{0, dq{}}, key{12, dq{}}});
    ConsoleCapture cap;
    vmdinsertvacantkeysAllSyetem(settings());
    EXPECT_EQ(cap.text(), "Processing ... (6) \nProcessing ... (7) \nProcessing ... (8) \nProcessing ... (9) \n"
                          "Processing ... (10) \nProcessing ... (11) \nProcessing ... (12) \n"
                          "Processing ... (13) \nProcessing ... (14) \nProcessing ... (15) \nProcessing ... (16) \n"
                          "Processing ... (17) \nProcessing ... (18) \nProcessing ... (19) \n");
    EXPECT_EQ(framesof(motion::RightUpperLeg), (std::vector<std::int32_t>{0, 12}));
    EXPECT_EQ(framesof(motion::RightLowerLeg), (std::vector<std::int32_t>{}));  // no keys: it passes nothing on
    // Empty channels between the wrist and the shoulder pass no frame on.
    EXPECT_EQ(framesof(motion::LeftShoulder), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(framesof(motion::LeftArm), (std::vector<std::int32_t>{}));

    foundation::run.jpui = foundation::run.sjiscon = -1;
    ConsoleCapture jp;
    vmdinsertvacantkeysRightArm(settings());
    EXPECT_EQ(jp.utf8().rfind(u8s(u8"処理中 ... (20) \n"), 0), 0u);
}

}  // namespace
