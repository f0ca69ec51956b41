// Distribution of AllVmdBones into the 67 channels: matching, counting, moving flags, twist records.
#include "motion/distribute.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "mathematics/types.h"
#include "motion/motionstate.h"
#include "motion/trackref.h"
#include "support/support.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using motion::mot;
using motion::vmdbonekey;

vmdbonekey key(const char* name, int frame, const mathematics::quat& rot = {}, float px = 0) {
    vmdbonekey k{};
    std::strncpy(k.name, name, 15);
    k.frame = frame;
    k.pos[0] = px;
    k.rot = rot;
    return k;
}

void load(const std::vector<vmdbonekey>& keys) {
    ASSERT_TRUE(motion::newbonestore(static_cast<std::int64_t>(keys.size()) + 16, static_cast<std::int64_t>(keys.size())));
    mot.actualnumdat = static_cast<std::int32_t>(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) mot.AllVmdBones[i] = keys[i];
}

class Distribute : public testsupport::CleanState {
protected:
    void SetUp() override {
        CleanState::SetUp();
        motion::initbonenames();
    }
    int run(const std::vector<vmdbonekey>& keys, const motion::distributesetup& su = {}) {
        load(keys);
        motion::resetforfile();
        return motion::vmdreadfromMEM(su);
    }
};

TEST_F(Distribute, KeysLandInEveryChannelNamedByThem) {
    std::strcpy(motion::channel(motion::LeftWrist).alias[0], SJ("頭"));
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(run({key(SJ("上半身２"), 1), key(SJ("上半身2"), 2), key("waist", 3), key(SJ("上半身３"), 4),
                   key(SJ("頭"), 5), key("arm_L", 6), key(SJ("左足ＩＫ"), 7), key("leg IK_L", 8)}),
              0);
    const auto& ub2 = motion::channel(motion::UpperBody2);
    ASSERT_EQ(ub2.maxblock, 2);
    EXPECT_STREQ(ub2.block[0].name, SJ("上半身２"));
    EXPECT_STREQ(ub2.block[1].name, SJ("上半身2"));
    EXPECT_STREQ(ub2.name, SJ("上半身2"));
    EXPECT_EQ(motion::channel(motion::WaistBone).maxblock, 1);
    EXPECT_EQ(motion::channel(motion::UpperBody3).maxblock, 1);
    EXPECT_STREQ(motion::channel(motion::UpperBody3).name, "");  // keeps no name
    EXPECT_EQ(motion::channel(motion::HeadBone).maxblock, 1);
    EXPECT_EQ(motion::channel(motion::LeftWrist).maxblock, 1);  // the alias equal to "頭"
    EXPECT_EQ(motion::channel(motion::LeftWrist).blockflag[0], 255);
    EXPECT_EQ(motion::channel(motion::LeftArm).maxblock, 1);
    EXPECT_EQ(motion::channel(motion::LeftLegIK).maxblock, 2);
    EXPECT_NE(cap.text().find("reloading done. \n"), std::string::npos);
}

TEST_F(Distribute, NearMissNamesMatchNothing) {
    ASSERT_EQ(run({key("Head", 0), key(SJ("上半身2 "), 0), key("ARM_L", 0), key(SJ("ｗａｉｓｔ"), 0), key("", 0)}), 0);
    for (int ch = 0; ch < motion::kChannelCount; ++ch) EXPECT_EQ(motion::channel(ch).maxblock, 0) << ch;
    EXPECT_EQ(mot.actualnumdat, 5);  // they stay in AllVmdBones only
}

TEST_F(Distribute, MovingFlagLooksAtPositionAndRotationAxesOnly) {
    const struct {
        float rx, rw, px;
        bool moving;
    } cases[] = {{0, -1, 0, false}, {0, 1, 2e-7f, true}, {0, 1, 9e-8f, false}, {0, 1, 1e-7f, true} /* 1e-7f widens to just above 1e-7 */, {-2e-7f, 1, 0, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(run({key(SJ("首"), 0, {c.rx, 0, 0, c.rw}, c.px)}), 0);
        EXPECT_EQ(motion::channel(motion::NeckBone).moving, c.moving ? 255 : 0) << c.rx << " " << c.px;
    }
}

TEST_F(Distribute, InRangeCountUsesBothEndsAndUnsignedFrames) {
    ASSERT_EQ(run({key(SJ("左腕"), 99), key(SJ("左腕"), 100), key(SJ("左腕"), 200), key(SJ("左腕"), 201),
                   key(SJ("左腕"), -1)},
                  motion::distributesetup{motion::framerange{100, 200}, false}),
              0);
    EXPECT_EQ(motion::channel(motion::LeftArm).maxblock, 5);
    EXPECT_EQ(motion::channel(motion::LeftArm).reccnt, 2);
}

TEST_F(Distribute, TwistFramesOfNonMovingKeys) {
    ASSERT_EQ(run({key(SJ("左腕捩"), 0), key(SJ("右手捩"), 30)}), 0);
    EXPECT_EQ(motion::channel(motion::LeftArmTwist).firstmovingframe, 999999);
    EXPECT_EQ(motion::channel(motion::LeftArmTwist).lastmovingframe, -1);
    EXPECT_EQ(motion::channel(motion::RightHandTwist).firstmovingframe, 30);
    EXPECT_EQ(motion::channel(motion::RightHandTwist).lastmovingframe, -1);
    EXPECT_EQ(motion::channel(motion::RightHandTwist).moving, 0);
}

TEST_F(Distribute, TwistLearnedRotation) {
    const struct {
        std::vector<std::pair<float, int>> keys;  // rotation x, frame
        float learned;
    } cases[] = {
        {{{0.3f, 10}, {0.2f, 20}, {0.6f, 5}}, 0.6f},      // longer wins
        {{{0.3f, 10}, {0.2f, 20}}, 0.3f},                  // shorter and below 0.5 stays out
        {{{0.6f, 10}, {0.55f, 20}}, 0.55f},               // at least 0.5 and later
        {{{0.6f, 10}, {0.55f, 20}, {0.52f, 15}}, 0.55f},  // not later than frame 20
        {{{0.005f, 10}}, 0.0f},                            // too small to learn
    };
    for (const auto& c : cases) {
        std::vector<vmdbonekey> keys;
        for (const auto& [x, f] : c.keys) keys.push_back(key(SJ("左手捩"), f, {x, 0, 0, 0.8f}));
        ASSERT_EQ(run(keys), 0);
        const auto& t = motion::channel(motion::LeftHandTwist);
        EXPECT_EQ(t.learnrec.x, c.learned) << c.keys.size();
        EXPECT_EQ(t.learnrec.w, c.learned == 0.0f ? 1.0f : 0.8f);
        EXPECT_EQ(t.moving, 255);
    }
}

// Memory in proportion to the motion: nothing before the first file; a channel gets room for the keys its
// file hands it, all its slots only when handed to code that may insert keys (refof), and from then on its
// keys never move; a copy kept aside takes the room of what it keeps.
TEST_F(Distribute, ChannelsTakeTheRoomTheirKeysNeed) {
    {
        const auto fresh = std::make_unique<motion::MotionState>();
        for (const auto& c : fresh->channels) EXPECT_EQ(c.slots, 0);
        EXPECT_FALSE(fresh->AllVmdMorphs);
        EXPECT_FALSE(fresh->AllVmdShowIKs);
    }
    testsupport::ConsoleCapture quiet;
    ASSERT_EQ(run({key(SJ("左腕"), 0), key(SJ("左腕"), 5), key(SJ("上半身"), 1), key("hair", 2)}), 0);
    EXPECT_EQ(motion::channel(motion::LeftArm).slots, 2);
    EXPECT_EQ(motion::channel(motion::UpperBody).slots, 1);
    EXPECT_EQ(motion::channel(motion::RightArm).slots, 0);

    const motion::trackref arm = motion::refof(motion::channel(motion::LeftArm));
    EXPECT_EQ(motion::channel(motion::LeftArm).slots, motion::kTrackSlots);
    EXPECT_EQ(arm.keys[1].frame, 5);
    EXPECT_EQ(arm.flags[1], 255);
    std::vector<vmdbonekey> more;
    for (int f = 0; f < 500; ++f) more.push_back(key(SJ("左腕"), f));
    ASSERT_EQ(run(more), 0);
    EXPECT_EQ(motion::channel(motion::LeftArm).block.get(), arm.keys);
    EXPECT_EQ(arm.keys[499].frame, 499);

    motion::vmdbonetrack aside;
    const motion::trackref kept = motion::sizedref(aside, *arm.count);
    motion::copytrack(kept, arm);
    EXPECT_EQ(aside.slots, 500);
    EXPECT_EQ(aside.maxblock, 500);
    EXPECT_EQ(aside.block[499].frame, 499);
}

// A full channel holds no more keys; the ones it could not hold are noted for the writer, which puts
// them out unconverted, and one warning line says so.
TEST_F(Distribute, KeysAFullChannelCannotHoldAreNotedWithOneWarning) {
    std::vector<vmdbonekey> keys;
    for (int f = 0; f < 32769; ++f) keys.push_back(key(SJ("右ひじ"), f));
    keys.push_back(key("hair", 1));
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(run(keys), 0);
    const auto& c = motion::channel(motion::RightElbow);
    EXPECT_EQ(c.maxblock, 32767);
    EXPECT_EQ(c.reccnt, 32769);
    EXPECT_EQ(c.block[32766].frame, 32766);
    EXPECT_EQ(motion::mot.unheldbones, (std::vector<std::int32_t>{32767, 32768}));
    EXPECT_NE(cap.text().find("  warning: 2 keys of RightElbow beyond 32767 written unconverted. \n"),
              std::string::npos);
    ASSERT_EQ(run({key(SJ("右ひじ"), 0)}), 0);  // the next distribution starts afresh
    EXPECT_TRUE(motion::mot.unheldbones.empty());
}

// Of the keys of one bone name on one frame a channel keeps the last in file order, where it stands in
// the file; the ones left out still count as handed (in-range count) and one line in the run's language
// says how many. Other spellings of the channel's bone, other frames and bones of no channel keep every
// key, and AllVmdBones keeps every record.
TEST_F(Distribute, ALaterKeyOfABoneOnTheSameFrameTakesThePlaceOfTheEarlier) {
    const std::vector<vmdbonekey> keys = {
        key(SJ("左腕"), 10, {0.1f, 0, 0, 1}),
        key(SJ("左腕"), 20, {0.2f, 0, 0, 1}),
        key("hair", 3),
        key(SJ("左腕"), 10, {0.3f, 0, 0, 1}),
        key("arm_L", 20, {0.4f, 0, 0, 1}),
        key("hair", 3),
        key(SJ("上半身2"), 5),
        key(SJ("上半身２"), 5),
        key(SJ("左腕"), 10, {0.5f, 0, 0, 1}),
        key(SJ("左腕"), -7, {0.6f, 0, 0, 1}),
    };
    for (const bool japanese : {false, true}) {
        foundation::run.jpui = japanese ? -1 : 0;
        foundation::run.sjiscon = japanese ? -1 : 0;
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(run(keys), 0);
        const auto& arm = motion::channel(motion::LeftArm);
        ASSERT_EQ(arm.maxblock, 4);
        const float want[4] = {0.2f, 0.4f, 0.5f, 0.6f};  // frames 20, 20 (arm_L), 10 (the last), -7
        for (int i = 0; i < 4; ++i) EXPECT_EQ(arm.block[i].rot.x, want[i]) << i;
        EXPECT_STREQ(arm.block[1].name, "arm_L");
        EXPECT_EQ(arm.reccnt, 5);  // all six handed but frame -7, outside the range as an unsigned frame
        EXPECT_EQ(motion::channel(motion::UpperBody2).maxblock, 2);
        EXPECT_EQ(mot.actualnumdat, 10);
        EXPECT_TRUE(mot.unheldbones.empty());
        EXPECT_EQ(cap.utf8(), japanese ? "  同じボーン・同じフレームに後のキーがある 2 個のキーを除きました (後のキーを使います). \n"
                                         "reloading done. \n"
                                       : "  2 keys left out: a later key of the same bone on the same frame takes the "
                                         "place of each. \nreloading done. \n");
    }
}

TEST_F(Distribute, UnusableCopiesFailAndEmptyOnesAreNoted) {
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdreadfromMEM(), -1);
    EXPECT_EQ(cap.text(), "Fail: vmdreadfromMEM(): data already lost. \n");
    load({});
    mot.maxalloc = 0;
    EXPECT_EQ(motion::vmdreadfromMEM(), -1);
    mot.maxalloc = 16;
    mot.actualnumdat = -1;
    EXPECT_EQ(motion::vmdreadfromMEM(), -1);
    mot.actualnumdat = 0;
    EXPECT_EQ(motion::vmdreadfromMEM(), 0);
    EXPECT_EQ(cap.text(),
              "Fail: vmdreadfromMEM(): data already lost. \nFail: vmdreadfromMEM(): maxalloc < 0. \n"
              "Fail: vmdreadfromMEM(): actual num dat < 0. \nFail: vmdreadfromMEM(): no actual dat == 0. \n"
              "reloading done. \n");
}

TEST_F(Distribute, DisplayLevelMessages) {
    foundation::opt.Info_displayLevel = 4;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(run({key(SJ("上半身２"), 3, {0.5f, 0, 0, 0.5f}), key(SJ("右腕"), 7)}), 0);
    EXPECT_EQ(cap.utf8(),
              "上半身2   frame=3   pos(X,Y,Z)= 0 0 0   rot(X,Y,Z,W)= 0.5 0 0 0.5 \n"
              "  右腕 1 counted. \n"
              "reloading done. \n");
}

TEST_F(Distribute, FileResetKeepsLegNamesAndSomeFlags) {
    ASSERT_EQ(run({key(SJ("左足"), 1), key(SJ("上半身"), 1), key(SJ("左腕捩"), 1), key(SJ("首"), 1)}), 0);
    motion::channel(motion::LeftArmTwist).blockflag[0] = 7;
    motion::resetforfile();
    EXPECT_STREQ(motion::channel(motion::LeftUpperLeg).name, SJ("左足"));
    EXPECT_STREQ(motion::channel(motion::NeckBone).name, "");
    EXPECT_EQ(motion::channel(motion::UpperBody).blockflag[0], 255);
    EXPECT_EQ(motion::channel(motion::LeftArmTwist).blockflag[0], 7);
    EXPECT_EQ(motion::channel(motion::NeckBone).blockflag[0], 0);
    EXPECT_EQ(motion::channel(motion::LeftUpperLeg).blockflag[0], 0);
    for (int ch = 0; ch < motion::kChannelCount; ++ch) EXPECT_EQ(motion::channel(ch).maxblock, 0);
    EXPECT_STREQ(motion::channel(motion::LeftArm).alias[0], "arm_L");  // aliases are never reset
}

}  // namespace
