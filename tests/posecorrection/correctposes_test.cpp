// The pose-correction step: which per-bone correctors the switches run, the line of each row, the
// full-capture paths and the languages.
#include "posecorrection/posecorrect.h"
#include "posecorrection/posetest.h"
#include "posecorrection/switches.h"

#include "foundation/sjlit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace posetest;
using namespace posecorrection;
using foundation::opt;
using testsupport::ConsoleCapture;

class CorrectPoses : public PoseTest {
protected:
    void SetUp() override {
        PoseTest::SetUp();
        // Every corrected bone has one key and a correction that visibly changes it.
        for (int b = 0; b < kBoneCount; ++b) {
            setkeys(bonechannel(b), {key{0, axisangle(dv{0, 1, 0}, 0.3)}});
            pose.bonecorrtable[b].own = tof(axisangle(dv{1, 0, 0}, 0.2));
            pose.bonecorrtable[b].parent = quat{};
        }
    }
    // Runs the step; the bones whose key changed, and the lines printed.
    std::set<int> run(std::string& out) {
        quat before[kBoneCount];
        for (int b = 0; b < kBoneCount; ++b) before[b] = motion::channel(bonechannel(b)).block[0].rot;
        ConsoleCapture cap;
        EXPECT_EQ(correctposes(settings()), 0);
        out = cap.utf8();
        std::set<int> changed;
        for (int b = 0; b < kBoneCount; ++b)
            if (std::memcmp(&before[b], &motion::channel(bonechannel(b)).block[0].rot, sizeof(quat)) != 0)
                changed.insert(b);
        return changed;
    }
};

std::set<int> range(int first, int last) {
    std::set<int> s;
    for (int b = first; b <= last; ++b) s.insert(b);
    return s;
}

std::string alllines() {
    std::string s;
    for (const char* side : {"Left", "Right"}) {
        for (const char* b : {"Shoulder", "Arm", "Elbow", "Wrist"}) s += std::string("Corrected ") + side + " " + b + " bone angles. \n";
        for (const char* b : {"Thumb", "Fore finger", "Middle finger", "Third (Ring) finger", "Little finger"})
            s += std::string("Corrected ") + side + " " + b + " bone angles. \n";
    }
    for (const char* side : {"Left", "Right"})
        for (const char* b : {"Upper Leg", "Lower Leg (Knee)", "Foot (Ankle)"})
            s += std::string("Corrected ") + side + " " + b + " bone angles. \n";
    return s;
}

TEST_F(CorrectPoses, SwitchesChooseTheCorrectorsAndTheirLines) {
    struct row {
        const char* name;
        std::function<void()> set;
        std::set<int> corrected;
        std::string lines;
    };
    auto alloff = [] {
        for (int side = 0; side < 2; ++side) {
            auto& o = opt;
            (side == 0 ? o.PoseCorrectionLeftShoulder : o.PoseCorrectionRightShoulder) = 0;
            (side == 0 ? o.PoseCorrectionLeftUpperArm : o.PoseCorrectionRightUpperArm) = 0;
            (side == 0 ? o.PoseCorrectionLeftLowerArm : o.PoseCorrectionRightLowerArm) = 0;
            (side == 0 ? o.PoseCorrectionLeftWrist : o.PoseCorrectionRightWrist) = 0;
            (side == 0 ? o.PoseCorrectionFingerLeftThumb : o.PoseCorrectionFingerRightThumb) = 0;
            (side == 0 ? o.PoseCorrectionFingerLeftIndex : o.PoseCorrectionFingerRightIndex) = 0;
            (side == 0 ? o.PoseCorrectionFingerLeftMiddle : o.PoseCorrectionFingerRightMiddle) = 0;
            (side == 0 ? o.PoseCorrectionFingerLeftRing : o.PoseCorrectionFingerRightRing) = 0;
            (side == 0 ? o.PoseCorrectionFingerLeftLittle : o.PoseCorrectionFingerRightLittle) = 0;
            (side == 0 ? o.PoseCorrectionLeftUpperLeg : o.PoseCorrectionRightUpperLeg) = 0;
            (side == 0 ? o.PoseCorrectionLeftLowerLeg : o.PoseCorrectionRightLowerLeg) = 0;
            (side == 0 ? o.PoseCorrectionLeftFoot : o.PoseCorrectionRightFoot) = 0;
        }
    };
    const row rows[] = {
        {"defaults", [] {}, range(0, kBoneCount - 1), alllines()},
        {"pose correction off", [] { opt.PoseCorrection = 0; }, {}, ""},
        {"every switch off", alloff, {}, ""},
        {"left shoulder alone", [&] { alloff(); opt.PoseCorrectionLeftShoulder = 1; },
         {bLeftShoulder, bLeftArm}, "Corrected Left Shoulder bone angles. \n"},
        {"right elbow alone", [&] { alloff(); opt.PoseCorrectionRightLowerArm = 1; },
         {bRightElbow, bRightWrist}, "Corrected Right Elbow bone angles. \n"},
        {"left wrist, fingers off",
         [&] { alloff(); opt.PoseCorrectionLeftWrist = 1; },
         {bLeftWrist, bLeftThumb0, bLeftIndex1, bLeftMiddle1, bLeftRing1, bLeftLittle1},
         "Corrected Left Wrist bone angles. \nCorrected Left Thumb-0 bone angles. \n"},
        {"thumb-0 switch alone", [&] { alloff(); opt.PoseCorrectionRightThumbZero = 1; },
         {bRightThumb0, bRightThumb1}, "Corrected Right Thumb-0 bone angles. \n"},
        {"tiny added thumb-0 rotation", [&] { alloff(); opt.ForceLeftThumbZeroAddRotY = 1e-30f; },
         {bLeftThumb0, bLeftThumb1}, "Corrected Left Thumb-0 bone angles. \n"},
        {"left thumb switch", [&] { alloff(); opt.PoseCorrectionFingerLeftThumb = 1; },
         {bLeftThumb0, bLeftThumb1, bLeftThumb2}, "Corrected Left Thumb bone angles. \n"},
        {"right ring finger", [&] { alloff(); opt.PoseCorrectionFingerRightRing = 1; },
         range(bRightRing1, bRightRing3), "Corrected Right Third (Ring) finger bone angles. \n"},
        {"left knee", [&] { alloff(); opt.PoseCorrectionLeftLowerLeg = 1; },
         {bLeftLowerLeg, bLeftFoot}, "Corrected Left Lower Leg (Knee) bone angles. \n"},
        {"right upper leg", [&] { alloff(); opt.PoseCorrectionRightUpperLeg = 1; },
         {bRightUpperLeg, bRightLowerLeg}, "Corrected Right Upper Leg bone angles. \n"},
    };
    for (const row& r : rows) {
        testsupport::resetallstate();
        SetUp();
        r.set();
        std::string out;
        EXPECT_EQ(run(out), r.corrected) << r.name;
        EXPECT_EQ(out, r.lines) << r.name;
    }
}

// A bone the switches ask for whose correction the pose files could not serve is named with the reason,
// never claimed; the step's result is 3 unless only the model types rule the correction out.
TEST_F(CorrectPoses, BonesLeftUncorrectedAreNamedNotClaimed) {
    struct row {
        const char* name;
        std::map<int, std::uint8_t> why;
        std::function<void()> set;
        std::string line;     // printed
        std::string claimed;  // not printed
        int result;
    } rows[] = {
        {"arm without points", {{bLeftArm, kNoPoseData}}, [] {},
         "Left Arm bone angles not corrected: the pose files lack its points. \n",
         "Corrected Left Arm bone angles. \n", 3},
        {"finger joint unusable", {{bRightIndex3, kUnusable}}, [] {},
         "Right Fore finger bone angles not corrected: its directions in the pose files cannot be used. \n",
         "Corrected Right Fore finger bone angles. \n", 3},
        {"shoulder of a VRM model", {{bLeftShoulder, kNotForTypes}}, [] {},
         "Left Shoulder bone angles not corrected: not for these model types. \n",
         "Corrected Left Shoulder bone angles. \n", 0},
        {"thumb 0 asked for", {{bLeftThumb0, kNoPoseData}}, [] { opt.PoseCorrectionLeftThumbZero = 1; },
         "Left Thumb bone angles not corrected: the pose files lack its points. \n",
         "Corrected Left Thumb bone angles. \n", 3},
        {"thumb 0 not asked for", {{bLeftThumb0, kNoPoseData}}, [] {}, "Corrected Left Thumb bone angles. \n",
         "not corrected", 0},
        {"knee switched off", {{bLeftLowerLeg, kNoPoseData}}, [] { opt.PoseCorrectionLeftLowerLeg = 0; },
         "Corrected Left Foot (Ankle) bone angles. \n", "not corrected", 0},
        {"full capture", {{bLeftArm, kNoPoseData}, {bRightShoulder, kNotForTypes}},
         [] { opt.FULLCAPTURE_mode = 0xFF; },
         "Left Arm bone angles not corrected: the pose files lack its points. \n"
         "Right Shoulder bone angles not corrected: not for these model types. \n",
         "Corrected", 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::resetallstate();
        SetUp();
        r.set();
        for (const auto& [b, why] : r.why) pose.why[b] = why;
        ConsoleCapture cap;
        EXPECT_EQ(correctposes(settings()), r.result);
        const std::string out = cap.utf8();
        EXPECT_NE(out.find(r.line), std::string::npos) << out;
        EXPECT_EQ(out.find(r.claimed), std::string::npos) << out;
    }
    // In Japanese.
    testsupport::resetallstate();
    SetUp();
    foundation::run.jpui = foundation::run.sjiscon = -1;
    pose.why[bLeftArm] = kNoPoseData;
    ConsoleCapture cap;
    EXPECT_EQ(correctposes(settings()), 3);
    EXPECT_EQ(cap.utf8().rfind(u8s(u8"左肩を変換しました. \n左腕は変換できませんでした: 姿勢ファイルに位置がありません. \n"
                                    u8"左ひじを変換しました. \n"),
                               0),
              0u);
}

// The keys below a bone are corrected as if it carried its own correction, and a bone without keys
// follows its parent's. A bone without keys whose correction is no identity gets a key at frame 0 to
// carry it when bones below it hold keys, or a bone above it in its stretch (the arm down to the wrist, the
// thumb, a finger, the leg); in full capture every such bone does, so that its chain goes key by key,
// unless the chain cannot anyway. A stretch without keys below a keyed bone of another (a finger below
// the wrist), and an inactive thumb 0 (thumb 1 then takes the wrist's correction), get none.
TEST_F(CorrectPoses, BonesWithoutKeysBetweenOrBelowKeyedBonesCarryTheirCorrection) {
    std::vector<int> leftarm;  // but thumb 0
    for (int b = bLeftShoulder; b <= bLeftLittle3; ++b)
        if (b <= bLeftWrist || b > bLeftThumb0) leftarm.push_back(b);
    std::vector<int> righthand;  // the wrist and everything below it
    for (int b = bRightThumb0; b <= bRightLittle3; ++b) righthand.push_back(b);
    righthand.push_back(bRightWrist);
    struct row {
        const char* name;
        bool fullcapture;
        std::vector<int> keyless;
        std::set<int> given;     // of the keyless, those that get a key
        bool identity = false;   // the keyless bones' corrections are the identity
        bool unsynced = false;   // the chain cannot go key by key (a keyless bone with nothing keyed below)
        bool thumbzero = false;  // -PCLTZ
    } rows[] = {
        {"between two keyed joints", false, {bLeftIndex2}, {bLeftIndex2}},
        {"the knee, full capture", true, {bRightLowerLeg}, {bRightLowerLeg}},
        {"two in a row", false, {bLeftArm, bLeftElbow}, {bLeftArm, bLeftElbow}},
        {"the last joint", false, {bLeftIndex3}, {bLeftIndex3}},
        {"the last joint, full capture", true, {bLeftIndex3}, {bLeftIndex3}},
        {"the last two joints", false, {bLeftIndex2, bLeftIndex3}, {bLeftIndex2, bLeftIndex3}},
        {"thumb 2 and a knee with the ankle",
         false,
         {bRightThumb2, bLeftLowerLeg, bLeftFoot},
         {bRightThumb2, bLeftLowerLeg, bLeftFoot}},
        {"a wrist and a hand without keys", false, righthand, {bRightWrist}},
        {"a finger without keys", false, {bLeftRing1, bLeftRing2, bLeftRing3}, {}},
        {"a finger without keys, full capture", true, {bLeftRing1, bLeftRing2, bLeftRing3}, {}, false, true},
        {"no correction to carry", false, {bLeftIndex2}, {}, true},
        {"no correction to carry, full capture", true, {bLeftIndex2}, {bLeftIndex2}, true},
        // A chain that goes bone by bone all the same gives keys only where they carry something.
        {"and a finger without keys, full capture",
         true,
         {bLeftIndex2, bLeftRing1, bLeftRing2, bLeftRing3},
         {bLeftIndex2},
         false,
         true},
        {"no correction, and a finger without keys, full capture",
         true,
         {bLeftIndex2, bLeftRing1, bLeftRing2, bLeftRing3},
         {},
         true,
         true},
        {"inactive thumb 0", false, {bLeftThumb0}, {}},
        // The key an active thumb 0 gets carries its own correction only: it asks nothing above it.
        {"an active thumb 0 in an arm without keys", false, leftarm, {}, false, false, true},
        {"inactive thumb 0, full capture", true, {bLeftThumb0}, {bLeftThumb0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::resetallstate();
        SetUp();
        opt.FULLCAPTURE_mode = r.fullcapture ? 0xFF : 0;
        opt.PoseCorrectionLeftThumbZero = r.thumbzero ? 1 : 0;
        if (r.thumbzero) setkeys(bonechannel(bLeftThumb0), {});
        for (const int b : r.keyless) {
            setkeys(bonechannel(b), {});
            if (r.identity) pose.bonecorrtable[b].own = quat{};
        }
        ConsoleCapture cap;
        EXPECT_EQ(correctposes(settings()), 0);
        const std::string out = cap.text();
        for (const int b : r.keyless) {
            const motion::vmdbonetrack& t = motion::channel(bonechannel(b));
            const bool given = r.given.count(b) != 0;
            const std::string line = std::string(motion::channeltable(bonechannel(b)).id) +
                                     ": a key added at frame 0 to carry its correction. \n";
            EXPECT_EQ(out.find(line) != std::string::npos, given) << out;
            ASSERT_EQ(t.maxblock, given ? 1 : 0) << b;
            if (!given) continue;
            EXPECT_EQ(t.block[0].frame, 0);
            EXPECT_EQ(t.blockflag[0], 255);
            EXPECT_TRUE(samerot(of(t.block[0].rot),
                                mul(of(pose.bonecorrtable[b].parent), conj(of(pose.bonecorrtable[b].own))), 1e-6));
        }
        EXPECT_EQ(out.find(" doesnot match.\n") != std::string::npos, r.unsynced);
        EXPECT_EQ(out.find("Err ") != std::string::npos, r.unsynced) << out;
    }
}

TEST_F(CorrectPoses, JapaneseConsolePrintsTheJapaneseLines) {
    foundation::run.jpui = -1;
    foundation::run.sjiscon = -1;
    opt.PoseCorrectionLeftShoulder = 0;
    std::string out;
    run(out);
    EXPECT_EQ(out.rfind(u8s(u8"左腕を変換しました. \n左ひじを変換しました. \n"), 0), 0u);
    EXPECT_NE(out.find(u8s(u8"右ひざを変換しました. \n右足首を変換しました. \n")), std::string::npos);

    // A Japanese interface on a UTF-8 console prints the English lines.
    testsupport::resetallstate();
    SetUp();
    foundation::run.jpui = -1;
    foundation::run.utf8con = -1;
    run(out);
    EXPECT_EQ(out, alllines());
}

TEST_F(CorrectPoses, FullCaptureRunsOnlyTheChainSteps) {
    opt.FULLCAPTURE_mode = 0xFF;
    opt.PoseCorrection = 0;
    std::string out;
    EXPECT_TRUE(run(out).empty());
    EXPECT_EQ(out, "");

    // Pose correction on: no per-bone line; the chains are synchronised (all keys at frame 0 already)
    // and corrected.
    opt.PoseCorrection = 1;
    const std::set<int> changed = run(out);
    EXPECT_EQ(out.find("Corrected"), std::string::npos);
    EXPECT_NE(out.find("Processing ... (1) \n"), std::string::npos);
    EXPECT_EQ(out.find("Err "), std::string::npos);
    EXPECT_EQ(changed.size(), static_cast<std::size_t>(kBoneCount));
}

TEST_F(CorrectPoses, StandardEditionHasNoFullCaptureMode) {
    foundation::run.edition = foundation::Edition::Standard;
    opt.FULLCAPTURE_mode = 0xFF;
    std::string out;
    EXPECT_EQ(run(out).size(), static_cast<std::size_t>(kBoneCount));
    EXPECT_EQ(out, alllines());
}

}  // namespace

// With the thumb corrected and thumb 0 inactive (the defaults), thumb 0 keeps its keys and the wrist's
// correction reaches the thumb once, through thumb 1, whether thumb 0 holds keys or not: taken through
// thumb 0's turn (conj(T0) W T0 in place of W), so that thumb 1 points where the source's did.
TEST_F(CorrectPoses, InactiveThumbZeroPassesTheWristCorrectionOnce) {
    ASSERT_FALSE(settings().thumbzeroactive(0));
    const dq wrist = axisangle(dv{0, 0, 1}, 0.5), r = axisangle(dv{0, 1, 0}, 0.3);
    const dq own1 = of(pose.bonecorrtable[bLeftThumb1].own);
    pose.bonecorrtable[bLeftThumb0].own = pose.bonecorrtable[bLeftThumb0].parent = quat{};
    pose.bonecorrtable[bLeftThumb1].parent = tof(wrist);
    const auto rot = [](int b) { return of(motion::channel(bonechannel(b)).block[0].rot); };
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "thumb 0 keyed" : "thumb 0 without keys");
        setkeys(bonechannel(bLeftThumb0), keyed ? std::vector<key>{key{0, r}} : std::vector<key>{});
        setkeys(bonechannel(bLeftThumb1), {key{0, r}});
        ConsoleCapture quiet;
        EXPECT_EQ(correctposes(settings()), 0);
        EXPECT_EQ(motion::channel(bonechannel(bLeftThumb0)).maxblock, keyed ? 1 : 0);
        EXPECT_EQ(motion::channel(bonechannel(bLeftThumb1)).maxblock, 1);
        const dq through = keyed ? mul(mul(conj(r), wrist), r) : wrist;
        if (keyed) {
            EXPECT_TRUE(samerot(rot(bLeftThumb0), r, 1e-7));
        }
        EXPECT_TRUE(samerot(rot(bLeftThumb1), mul(mul(through, r), conj(own1)), 1e-6));
    }
}

namespace {

// The arm follows the shoulder P: its own keys stay, and where the shoulder P turns it gets only the keys
// its spans need to hold the compensation within the admittance (at admittance 0 at least every frame at
// which the shoulder P turns). An arm that would need more keys than a track holds, or whose shoulder P
// turns too long to be measured, keeps its keys, and the step says so and claims no correction of it.
TEST_F(CorrectPoses, TheArmFollowsTheShoulderPWhereItTurns) {
    const dq turn = axisangle(dv{0, 0, 1}, 0.3);
    pose.bonecorrtable[bLeftArm].parent = tof(axisangle(dv{0, 1, 0}, 0.2));
    // The shoulder P turns from 40 to 44, inside the arm's span from 30 to 45; two keys on frame 45 (as
    // motions may have them): one key of that frame is left.
    const auto framesfor = [&](float admittance) {
        opt.ErrorAdmittance = admittance;
        setkeys(motion::LeftShoulderP, {key{0, dq{}}, key{40, dq{}}, key{44, turn}, key{90, turn}});
        setkeys(motion::LeftArm,
                {key{0, dq{}}, key{30, dq{}}, key{45, dq{}}, key{45, turn}, key{60, dq{}}, key{100, dq{}}});
        std::string out;
        run(out);
        EXPECT_NE(out.find("Corrected Left Arm bone angles. \n"), std::string::npos);
        EXPECT_EQ(framesof(motion::RightArm), std::vector<std::int32_t>{0});  // no shoulder P keys
        return framesof(motion::LeftArm);
    };
    auto within = [](const std::vector<std::int32_t>& frames, std::vector<std::int32_t> need) {
        std::vector<std::int32_t> every{0};
        for (std::int32_t f = 30; f <= 45; ++f) every.push_back(f);
        every.insert(every.end(), {60, 100});
        return std::includes(frames.begin(), frames.end(), need.begin(), need.end()) &&
               std::includes(every.begin(), every.end(), frames.begin(), frames.end());
    };
    const std::vector<std::int32_t> exact = framesfor(0.0f), fitted = framesfor(1.5f);
    EXPECT_TRUE(within(exact, {0, 30, 40, 41, 42, 43, 44, 45, 60, 100}));
    EXPECT_TRUE(within(fitted, {0, 30, 45, 60, 100}));
    EXPECT_LT(fitted.size(), exact.size());

    const struct {
        float admittance;
        std::int32_t last;
        const char* line;
    } refused[] = {
        {0.0f, 40000, "Left Arm cannot follow the shoulder P: it would need more than 32767 keys. \n"},
        {1.5f, 2000000, "Left Arm cannot follow the shoulder P: it turns over more than 1048576 frames. \n"},
    };
    for (const auto& r : refused) {
        opt.ErrorAdmittance = r.admittance;
        setkeys(motion::LeftArm, {key{0, dq{}}, key{r.last, dq{}}});
        setkeys(motion::LeftShoulderP, {key{0, dq{}}, key{r.last, turn}});
        ConsoleCapture cap;
        EXPECT_EQ(correctposes(settings()), 3);
        EXPECT_NE(cap.text().find(r.line), std::string::npos) << cap.text();
        EXPECT_EQ(cap.text().find("Corrected Left Arm"), std::string::npos) << cap.text();
        EXPECT_NE(cap.text().find("Corrected Left Elbow bone angles. \n"), std::string::npos);
        EXPECT_EQ(framesof(motion::LeftArm), (std::vector<std::int32_t>{0, r.last}));
    }
}

// Thumb 1 follows an inactive thumb 0 as the arm its shoulder P: where thumb 0 turns it gets the keys
// that hold it within the admittance, and the thumb is claimed. Where it would need more keys than a
// track holds, or thumb 0 turns too long, thumb 1 keeps its keys, the thumb (measured from thumb 1 down)
// strays past twice the admittance: a line says how far and names the switch, the thumb is not claimed
// and its row says why.
TEST_F(CorrectPoses, AThumbThatCannotFollowItsThumbZeroIsSaidNotClaimed) {
    const dq wrist = axisangle(dv{0, 0, 1}, 0.5), turn = axisangle(dv{0, 1, 0}, 0.6);
    // The records as the setup makes them for an inactive thumb 0, the thumb's directions formed.
    pose.bonecorrtable[bLeftWrist].own = tof(wrist);
    pose.bonecorrtable[bLeftThumb0].own = pose.bonecorrtable[bLeftThumb0].parent = quat{};
    pose.bonecorrtable[bLeftThumb1].parent = tof(wrist);
    pose.bonecorrtable[bLeftThumb2].parent = pose.bonecorrtable[bLeftThumb1].own;
    pose.thumbformed[0] = 7;
    const auto tovec = [](dv v) {
        return vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), 0.0f};
    };
    for (int j = 0; j < 3; ++j) {
        bonecorrection& r = pose.bonecorrtable[bLeftThumb0 + j];
        const dv s{0.2 * j, 1, 0.3};
        r.srcdir = tovec(s);
        r.trgdir = tovec(rotate(of(r.own), s));
    }
    const struct {
        float admittance;
        std::int32_t last;
        bool follows;
    } cases[] = {{1.5f, 40, true}, {0.0f, 40000, false}, {1.5f, 2000000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        opt.ErrorAdmittance = c.admittance;
        pose.why[bLeftThumb1] = kCorrected;  // as every setup leaves it
        setkeys(bonechannel(bLeftThumb0), {key{0, dq{}}, key{c.last, turn}});
        setkeys(bonechannel(bLeftThumb1), {key{0, axisangle(dv{0, 1, 0}, 0.3)}});
        ConsoleCapture cap;
        EXPECT_EQ(correctposes(settings()), c.follows ? 0 : 3);
        const std::string out = cap.text();
        const bool said =
            out.find("Left Thumb: thumb 0 is not corrected and leaves the thumb up to ") != std::string::npos &&
            out.find("; -PCLTZ corrects thumb 0 too. \n") != std::string::npos;
        EXPECT_EQ(said, !c.follows) << out;
        EXPECT_EQ(out.find("Corrected Left Thumb bone angles. \n") != std::string::npos, c.follows) << out;
        EXPECT_NE(out.find("Corrected Right Thumb bone angles. \n"), std::string::npos);
        EXPECT_EQ(pose.rowwhy[4], c.follows ? kCorrected : kThumbStrays);
        EXPECT_EQ(pose.rowwhy[14], kCorrected);
        // A key where thumb 0's turn ends (one fitted span holds it between), or none at all.
        const std::vector<std::int32_t> frames =
            c.follows ? std::vector<std::int32_t>{0, c.last} : std::vector<std::int32_t>{0};
        EXPECT_EQ(framesof(bonechannel(bLeftThumb1)), frames);
    }
}

}  // namespace
