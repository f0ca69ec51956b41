// The pose-correction setup and its bone rules: model types, twist axes, the center from the waist, the
// corrections derived from pose files (PMX and VRM types, missing bones, thumbs with and without thumb 0),
// the guarded directions and the dump.
#include "posecorrection/posesetup.h"
#include "posecorrection/posetest.h"

#include "foundation/sjlit.h"
#include "platform/textconv.h"

#include <cstring>
#include <functional>

namespace {

using namespace posetest;
using namespace posecorrection;
namespace pk = config::pose;
using foundation::opt;
using testsupport::ConsoleCapture;

constexpr double kPi = 3.14159265358979;

// own and parent exactly as the program keeps them.
void expectquat(const quat& q, double x, double y, double z, double w, double tol = 1e-6) {
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}
bool isidentity(const quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

std::string setup(int dump = 0) {
    ConsoleCapture cap;
    (void)posecnvsetup(dump, settings());
    return cap.utf8();
}

using PoseSetup = PoseTest;

TEST_F(PoseSetup, EmptyRecordsGiveIdentityCorrectionsAndPrintNothing) {
    EXPECT_EQ(setup(), "");
    EXPECT_EQ(pose.srcpmx | pose.srcvrm | pose.trgpmx | pose.trgvrm, 0);
    for (int b = 0; b < kBoneCount; ++b) {
        EXPECT_TRUE(isidentity(corr(b).own)) << b;
        EXPECT_TRUE(isidentity(corr(b).parent)) << b;
    }
    for (int s = 0; s < kTwistSlots; ++s) EXPECT_EQ(pose.srctwistset[s] | pose.trgtwistset[s], 0);

    // An added thumb-0 rotation alone makes thumb 0 active: its own is that rotation, passed to thumb 1.
    opt.ForceLeftThumbZeroAddRotX = 90.0f;
    setup();
    expectquat(corr(bLeftThumb0).own, std::sin(kPi / 4), 0, 0, std::cos(kPi / 4));
    EXPECT_TRUE(isidentity(corr(bLeftThumb0).parent));
    expectquat(corr(bLeftThumb1).parent, std::sin(kPi / 4), 0, 0, std::cos(kPi / 4));
    EXPECT_TRUE(isidentity(corr(bRightThumb0).own));
}

TEST_F(PoseSetup, TypeFlagsComeFromTheHeadOfTheTypeText) {
    struct row {
        const char* type;
        int pmx, vrm;
    } rows[] = {{"PMX", 0xFF, 0}, {"pmx2.1", 0xFF, 0}, {"vrm-model", 0, 0xFF}, {"VRM", 0, 0xFF},
                {"VMD", 0, 0},    {"", 0, 0},          {" PMX", 0, 0},        {"\"PMX\"", 0xFF, 0}};
    for (const row& r : rows) {
        load(posefile{r.type, {}, ""}, posefile{r.type, {}, ""});
        setup();
        EXPECT_EQ(pose.srcpmx, r.pmx) << r.type;
        EXPECT_EQ(pose.srcvrm, r.vrm) << r.type;
        EXPECT_EQ(pose.trgpmx, r.pmx) << r.type;
        EXPECT_EQ(pose.trgvrm, r.vrm) << r.type;
    }
}

TEST_F(PoseSetup, TwistAxesFromKeysTurnedToPositiveXElseFromTheVrmArmAngle) {
    load(posefile{"PMX", {{"LAT", {-0.5, 0.2, 0.1}}, {"LWT", {0, -1, 0}}, {"RAT", {2, 0, 0}}}, ""},
         posefile{"VRM", {{"RWT", {-1, 0, 0}}}, ""});
    setup();
    auto expectaxis = [](const vec3& v, double x, double y, double z) {
        EXPECT_NEAR(v.x, x, 1e-7);
        EXPECT_NEAR(v.y, y, 1e-7);
        EXPECT_NEAR(v.z, z, 1e-7);
    };
    expectaxis(pose.srctwistaxes[kLeftArmAxis], 0.5, -0.2, -0.1);
    expectaxis(pose.srctwistaxes[kLeftHandAxis], 0, -1, 0);  // x exactly 0 keeps its sign
    expectaxis(pose.srctwistaxes[kRightArmAxis], 2, 0, 0);    // not normalised
    EXPECT_EQ(pose.srctwistset[kRightHandAxis], 0);
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    expectaxis(pose.trgtwistaxes[kLeftArmAxis], c, -s, 0);
    expectaxis(pose.trgtwistaxes[kLeftHandAxis], c, -s, 0);
    expectaxis(pose.trgtwistaxes[kRightArmAxis], c, s, 0);
    expectaxis(pose.trgtwistaxes[kRightHandAxis], 1, 0, 0);
    for (int i = 0; i < kTwistSlots; ++i) EXPECT_EQ(pose.trgtwistset[i], 0xFF);
    EXPECT_EQ(pose.srctwistset[kLeftArmAxis], 0xFF);
}

// The setup reads the poses it is handed and leaves them as they are; what it finds comes back, and the
// driver's step moves the waist in the poses kept for the run, where the folds read the center.
TEST_F(PoseSetup, VrmCenterIsTakenFromItsWaistOnce) {
    load(posefile{"VRM", {{"WST", {0, 9, 0.5}}}, ""}, posefile{"PMX", {{"WST", {0, 8, 0}}}, ""});
    const config::modelpose& s = config::poses.srcmodelpose;
    {
        ConsoleCapture quiet;
        const setupresult found = posecnvsetup(0, settings());
        EXPECT_TRUE(found.waistascenter[0]);
        EXPECT_FALSE(found.waistascenter[1]);  // a PMX model keeps its waist
        EXPECT_FALSE(s.given(pk::CTR));
        EXPECT_TRUE(s.given(pk::WST));
        (void)driver::posesetup();
    }
    EXPECT_TRUE(s.given(pk::CTR));
    EXPECT_FALSE(s.given(pk::WST));
    EXPECT_EQ(s.point[pk::CTR].y, 9.0f);
    EXPECT_EQ(s.point[pk::CTR].z, 0.5f);
    EXPECT_EQ(s.point[pk::WST].y, 0.0f);
    EXPECT_FALSE(config::poses.trgmodelpose.given(pk::CTR));
    {
        ConsoleCapture quiet;
        EXPECT_FALSE(posecnvsetup(0, settings()).waistascenter[0]);  // once: it is the center now
        (void)driver::posesetup();
    }
    EXPECT_EQ(s.point[pk::CTR].y, 9.0f);

    load(posefile{"VRM", {{"WST", {0, 9, 0}}, {"CTR", {0, 7, 0}}}, ""}, posefile{"PMX", {}, ""});
    {
        ConsoleCapture quiet;
        EXPECT_FALSE(posecnvsetup(0, settings()).waistascenter[0]);
        (void)driver::posesetup();
    }
    EXPECT_EQ(config::poses.srcmodelpose.point[pk::CTR].y, 7.0f);
    EXPECT_TRUE(config::poses.srcmodelpose.given(pk::WST));
}

TEST_F(PoseSetup, ArmThirtyDegreesLowerInTheSourceIsLiftedByItsArc) {
    const double down = 30 * kPi / 180;
    load(posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {1 + 3 * std::cos(down), 10 - 3 * std::sin(down), 0}}}, ""},
         posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {4, 10, 0}}}, ""});
    const std::string out = setup();
    expectquat(corr(bLeftArm).own, 0, 0, std::sin(kPi / 12), std::cos(kPi / 12));
    expectquat(corr(bLeftElbow).parent, 0, 0, std::sin(kPi / 12), std::cos(kPi / 12));
    EXPECT_TRUE(isidentity(corr(bLeftArm).parent));  // no shoulder points: the shoulder stays
    EXPECT_EQ(out, "bonevecLeftArmS=(2.59808 -1.5) \nbonevecLeftArmT=(3 0) \n");
}

TEST_F(PoseSetup, ArmLinesShowOnlyTheDirectionsThatExist) {
    load(posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {4, 9, 0}}, {"RAT", {0.9, 0.1, 0}}}, ""},
         posefile{"PMX", {}, ""});
    const std::string out = setup();
    EXPECT_EQ(out, "bonevecLeftArmS=(3 -1) \nbonevecRightArmS=(-0.9 -0.1) \n");
    EXPECT_TRUE(isidentity(corr(bLeftArm).own));
    EXPECT_TRUE(isidentity(corr(bRightArm).own));
    EXPECT_NEAR(corr(bRightArm).srcdir.x, -0.9f, 1e-7);  // the right arm points along -x
}

TEST_F(PoseSetup, VrmDirectionsAreTurnedDownByTheArmAngle) {
    // Horizontal VRM arm points are lowered by the angle; an arm taken from the angle-derived twist axis
    // is lowered twice (kept as the pose files of such models rely on it).
    opt.PoseCorrectionVRMArmAngleTrg[0] = 20.0f;
    load(posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {4, 10, 0}}, {"LW", {6, 10, 0}}}, ""},
         posefile{"VRM", {{"LUA", {1, 10, 0}}, {"LLA", {4, 10, 0}}}, ""});
    setup();
    const double a = 20 * kPi / 180;
    EXPECT_NEAR(corr(bLeftArm).trgdir.x, std::cos(a), 1e-6);
    EXPECT_NEAR(corr(bLeftArm).trgdir.y, -std::sin(a), 1e-6);
    EXPECT_NEAR(corr(bLeftElbow).trgdir.x, std::cos(2 * a), 1e-6);
    EXPECT_NEAR(corr(bLeftElbow).trgdir.y, -std::sin(2 * a), 1e-6);
    expectquat(corr(bLeftElbow).own, 0, 0, -std::sin(a), std::cos(a));
}

TEST_F(PoseSetup, OppositeDirectionsKeepTheIdentityAndSaySo) {
    load(posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {4, 10, 0}}}, ""},
         posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {-2, 10, 0}}}, ""});
    const std::string out = setup(1);
    EXPECT_TRUE(isidentity(corr(bLeftArm).own));
    EXPECT_TRUE(isidentity(corr(bLeftElbow).parent));
    EXPECT_NE(out.find("Pose correction: LeftArm source and target directions are opposite; bone left uncorrected. \n"),
              std::string::npos);
    EXPECT_NE(out.find("Left Arm - (0 0 0 1) \n"), std::string::npos);
}

TEST_F(PoseSetup, ZeroLengthOrOverflowingDirectionsKeepTheIdentityWithOneLine) {
    // Left arm: the elbow point on the arm point. Right arm: a difference beyond float range.
    load(posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {1, 10, 0}}, {"RUA", {-3e38, 0, 0}}, {"RLA", {3e38, 0, 0}}}, ""},
         posefile{"PMX", {{"LUA", {1, 10, 0}}, {"LLA", {4, 10, 0}}, {"RUA", {-1, 10, 0}}, {"RLA", {-4, 9, 0}}}, ""});
    const std::string out = setup();
    EXPECT_TRUE(isidentity(corr(bLeftArm).own));
    EXPECT_TRUE(isidentity(corr(bRightArm).own));
    const std::string left = "Pose correction: LeftArm direction of zero length or not finite; bone left uncorrected. \n";
    const std::string right = "Pose correction: RightArm direction of zero length or not finite; bone left uncorrected. \n";
    EXPECT_EQ(out.find(left), out.rfind(left));
    EXPECT_NE(out.find(left), std::string::npos);
    EXPECT_NE(out.find(right), std::string::npos);
    for (int b = 0; b < kBoneCount; ++b) {
        EXPECT_TRUE(std::isfinite(corr(b).own.w) && std::isfinite(corr(b).own.x)) << b;
        EXPECT_TRUE(std::isfinite(corr(b).parent.w) && std::isfinite(corr(b).parent.x)) << b;
    }
}

TEST_F(PoseSetup, ShouldersNeedTwoPmxModels) {
    const posefile src{"PMX", {{"LSL", {0.5, 15, 0}}, {"LUA", {1.5, 14.8, 0}}}, ""};
    load(src, posefile{"PMX", {{"LSL", {0.5, 15, 0}}, {"LUA", {1.5, 15.2, 0}}}, ""});
    setup();
    EXPECT_FALSE(isidentity(corr(bLeftShoulder).own));
    EXPECT_EQ(std::memcmp(&corr(bLeftArm).parent, &corr(bLeftShoulder).own, sizeof(quat)), 0);
    load(src, posefile{"VRM", {{"LSL", {0.5, 15, 0}}, {"LUA", {1.5, 15.2, 0}}}, ""});
    setup();
    EXPECT_TRUE(isidentity(corr(bLeftShoulder).own));
}

TEST_F(PoseSetup, WristAndFingerAlternatives) {
    // Wrist: the hand tip only in the source, so the middle finger root serves. Index finger without
    // tips: its third joint follows the second joint's directions.
    load(posefile{"PMX",
                  {{"LW", {6, 10, 0}}, {"LHT", {7, 10, 0}}, {"LMP", {7, 9.8, 0}},
                   {"LIP", {6.5, 10, 0}}, {"LII", {7, 10, 0}}, {"LID", {7.3, 9.8, 0}}},
                  ""},
         posefile{"PMX", {{"LW", {6, 10, 0}}, {"LMP", {7, 10.1, 0.1}},
                          {"LIP", {6.5, 10, 0}}, {"LII", {7, 10.1, 0}}, {"LID", {7.3, 10.1, 0.1}}},
                  ""});
    setup();
    const dq wrist = arc(dv{1, -0.2, 0}, dv{1, 0.1, 0.1});
    EXPECT_TRUE(samerot(of(corr(bLeftWrist).own), wrist, 1e-6));
    EXPECT_FALSE(isidentity(corr(bLeftIndex2).own));
    EXPECT_EQ(std::memcmp(&corr(bLeftIndex3).own, &corr(bLeftIndex2).own, sizeof(quat)), 0);
    EXPECT_EQ(std::memcmp(&corr(bLeftIndex1).parent, &corr(bLeftWrist).own, sizeof(quat)), 0);
    EXPECT_TRUE(isidentity(corr(bLeftMiddle1).own));  // only the root given
}

TEST_F(PoseSetup, ThumbZeroDefaultDirectionAndItsActivity) {
    // A PMX target without thumb points gets the default thumb-0 direction; the source has its thumb.
    opt.ForceThumbZeroCnv = 1;
    opt.PoseCorrectionLeftThumbZero = 1;
    load(posefile{"PMX", {{"LTP", {6, 10, 0}}, {"LTI", {6.3, 9.9, -0.3}}}, ""}, posefile{"PMX", {}, ""});
    setup();
    const double y = 55.6 * kPi / 180, z = 36.5 * kPi / 180;
    const dv def{std::cos(z) * std::cos(y), -std::cos(z) * std::sin(y), -std::sin(z)};
    EXPECT_NEAR(corr(bLeftThumb0).trgdir.x, def.x, 1e-6);
    EXPECT_NEAR(corr(bLeftThumb0).trgdir.y, def.y, 1e-6);
    EXPECT_NEAR(corr(bLeftThumb0).trgdir.z, def.z, 1e-6);
    EXPECT_TRUE(samerot(of(corr(bLeftThumb0).own), arc(dv{0.3, -0.1, -0.3}, def), 1e-6));
    // Active thumb 0: thumb 1 takes its correction.
    EXPECT_EQ(std::memcmp(&corr(bLeftThumb1).parent, &corr(bLeftThumb0).own, sizeof(quat)), 0);

    // Inactive (switch off, no added rotation): thumb 0 keeps its rotation and turns with the corrected
    // wrist, and thumb 1 takes the wrist's correction.
    opt.PoseCorrectionLeftThumbZero = 0;
    load(posefile{"PMX", {{"LW", {6, 10, 0}}, {"LHT", {7, 9.7, 0}}}, ""},
         posefile{"PMX", {{"LW", {6, 10, 0}}, {"LHT", {7, 10, 0}}}, ""});
    setup();
    EXPECT_FALSE(isidentity(corr(bLeftWrist).own));
    EXPECT_TRUE(isidentity(corr(bLeftThumb0).own));
    EXPECT_TRUE(isidentity(corr(bLeftThumb0).parent));
    EXPECT_EQ(std::memcmp(&corr(bLeftThumb1).parent, &corr(bLeftWrist).own, sizeof(quat)), 0);
}

TEST_F(PoseSetup, ThumbDirectionsFollowTheModelTypesSegments) {
    // PMX: thumb 0-2 along proximal-intermediate, intermediate-distal, distal-tip. VRM: along
    // wrist-proximal, proximal-intermediate, intermediate-distal (turned by the arm angle).
    opt.PoseCorrectionLeftThumbZero = 1;
    opt.PoseCorrectionVRMArmAngleTrg[0] = 0.0f;
    const dv d0{0.5, -0.3, -0.6}, d1{0.6, -0.2, -0.5}, d2{0.7, -0.1, -0.4};
    const dv w{6, 10, 0}, p = w + dv{0.2, -0.1, -0.2};
    load(posefile{"PMX", {{"LTP", p}, {"LTI", p + d0}, {"LTD", p + d0 + d1}, {"LTT", p + d0 + d1 + d2}}, ""},
         posefile{"VRM", {{"LW", w}, {"LTP", w + d1}, {"LTI", w + d1 + d2}, {"LTD", w + d1 + d2 + d0}}, ""});
    setup();
    EXPECT_TRUE(samerot(of(corr(bLeftThumb0).own), arc(d0, d1), 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftThumb1).own), arc(d1, d2), 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftThumb2).own), arc(d2, d0), 1e-6));

    // A PMX thumb without its proximal point has no thumb-0 direction; joints 1 and 2 are still corrected.
    load(posefile{"PMX", {{"LTI", p + d0}, {"LTD", p + d0 + d1}, {"LTT", p + d0 + d1 + d2}}, ""},
         posefile{"VRM", {{"LW", w}, {"LTP", w + d1}, {"LTI", w + d1 + d2}, {"LTD", w + d1 + d2 + d0}}, ""});
    setup();
    EXPECT_TRUE(isidentity(corr(bLeftThumb0).own));
    EXPECT_TRUE(samerot(of(corr(bLeftThumb1).own), arc(d1, d2), 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftThumb2).own), arc(d2, d0), 1e-6));
}

TEST_F(PoseSetup, ThumbTwoUsesOnlyAThumbOneDirectionOfThisCall) {
    // First file: the source's right thumb 1 is formed. Second file: no right thumb point in the source,
    // so thumb 2 has no source direction and stays uncorrected (the first file's is never used).
    const posefile trg{"PMX", {{"RTI", {-6, 10, 0}}, {"RTD", {-6.3, 9.8, 0}}, {"RTT", {-6.5, 9.5, 0}}}, ""};
    load(posefile{"PMX", {{"RTI", {-6, 10, 0}}, {"RTD", {-6.3, 10, 0.2}}}, ""}, trg);
    setup();
    EXPECT_FALSE(isidentity(corr(bRightThumb2).own));  // thumb 1's direction stood in for distal-tip
    EXPECT_EQ(pose.thumb1formed[1][0], 0xFF);
    load(posefile{"PMX", {}, ""}, trg);
    setup();
    EXPECT_EQ(pose.thumb1formed[1][0], 0);
    EXPECT_TRUE(isidentity(corr(bRightThumb2).own));
}

TEST_F(PoseSetup, KneeAndAnkleTakeThePlainArcAndTheirParentsCorrection) {
    const dv ul_s{0, -1, 0.1}, ul_t{0.1, -1, 0}, ll_s{0, -1, -0.1}, ll_t{0, -1, 0.1};
    const dv ft_s{0, -0.3, -1}, ft_t{0.1, -0.2, -1};
    const dv hip{1, 10, 0};
    // Ankle from the toe IK points (no toe positions in either model).
    load(posefile{"PMX", {{"LUL", hip}, {"LLL", hip + ul_s}, {"LF", hip + ul_s + ll_s}, {"LFK", hip + ul_s + ll_s + ft_s}}, ""},
         posefile{"PMX", {{"LUL", hip}, {"LLL", hip + ul_t}, {"LF", hip + ul_t + ll_t}, {"LFK", hip + ul_t + ll_t + ft_t}}, ""});
    setup();
    // As along the arm: the parent correction (the upper leg's, the knee's) turns the parent's back, so
    // the bone's own correction is the arc of its own directions alone.
    const dq U = arc(ul_s, ul_t), knee = arc(ll_s, ll_t), ankle = arc(ft_s, ft_t);
    EXPECT_TRUE(samerot(of(corr(bLeftUpperLeg).own), U, 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftLowerLeg).own), knee, 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftLowerLeg).parent), U, 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftFoot).own), ankle, 1e-6));
    EXPECT_TRUE(samerot(of(corr(bLeftFoot).parent), knee, 1e-6));
    // A switched-off knee has the identity; the ankle keeps its own arc.
    opt.PoseCorrectionLeftLowerLeg = 0;
    setup();
    EXPECT_TRUE(isidentity(corr(bLeftLowerLeg).own));
    EXPECT_TRUE(samerot(of(corr(bLeftFoot).own), arc(ft_s, ft_t), 1e-6));
}

TEST_F(PoseSetup, DumpLabelsFollowTheConsole) {
    std::string out = setup(1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 40);
    EXPECT_EQ(out.compare(0, 4, "-- \n"), 0);
    EXPECT_NE(out.find("Left Arm - (0 0 0 1) \n"), std::string::npos);

    foundation::run.jpui = -1;
    foundation::run.sjiscon = -1;
    {
        ConsoleCapture cap;
        (void)posecnvsetup(0x100, settings());  // only the low byte counts
        EXPECT_EQ(cap.text(), "");
        (void)posecnvsetup(1, settings());
        EXPECT_NE(cap.text().find(std::string(SJ("左腕")) + " - (0 0 0 1) \n"), std::string::npos);
    }
    foundation::run.sjiscon = 0;
    foundation::run.utf8con = -1;
    {
        ConsoleCapture cap;
        (void)posecnvsetup(1, settings());
        EXPECT_NE(cap.text().find("\xE5\xB7\xA6\xE8\x85\x95 - (0 0 0 1) \n"), std::string::npos);  // UTF-8 bytes
    }
}

}  // namespace

namespace {

// Two models that differ only in where they stand: every direction agrees up to the rounding of the
// float points (a few millionths of a radian on the short finger bones), and no bone is turned by more
// than that (a nearly parallel pair must not give a turn of hundredths of a degree).
TEST_F(PoseSetup, ModelsThatDifferOnlyInPlaceTurnNoBone) {
    opt.PoseCorrectionLeftThumbZero = opt.PoseCorrectionRightThumbZero = 1;
    auto src = modelpoints(limbshape{}, false), trg = src;
    for (auto& [key, p] : trg) p = p + dv{0.27, 0.31, 0.05};
    load(posefile{"PMX", src, ""}, posefile{"PMX", trg, ""});
    setup();
    for (int b = 0; b < kBoneCount; ++b) {
        EXPECT_LT(rotangle(of(corr(b).own), dq{}), 1e-5) << b;
        EXPECT_EQ(pose.why[b], kCorrected) << b;
    }
}

// Why a bone the switches ask for keeps the identity: its points are missing in a pose file, the model
// types have no such correction, or its directions cannot be used. A bone whose switch is off is never
// marked.
TEST_F(PoseSetup, BonesThePoseFilesCannotServeAreMarked) {
    const auto full = modelpoints(limbshape{}, false);
    auto without = [&](std::initializer_list<const char*> keys) {
        auto p = full;
        for (const char* k : keys) p.erase(k);
        return p;
    };
    auto reversedleg = full;
    reversedleg["LLL"] = reversedleg["LUL"] + (reversedleg["LUL"] - reversedleg["LLL"]);
    std::map<std::string, dv> twistonly{{"LAT", {0.8, -0.6, 0}}, {"LWT", {0.9, -0.4, 0}},
                                        {"RAT", {-0.8, -0.6, 0}}, {"RWT", {-0.9, -0.4, 0}}};
    // Such a source serves the arms and elbows only: its type has no shoulder or thumb correction, and it
    // lacks the points of the rest. The standard edition's learned file (type VMD-ext) holds nothing
    // else by its kind, so there the rest is beyond its type rather than missing.
    auto armsonly = [](std::uint8_t rest) {
        std::map<int, std::uint8_t> m{{bLeftShoulder, kNotForTypes}, {bRightShoulder, kNotForTypes}};
        for (const int side : {0, 1}) {
            const int wrist = side == 0 ? bLeftWrist : bRightWrist;
            const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
            const int leg = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
            m[wrist] = rest;
            m[thumb0 + 1] = m[thumb0 + 2] = kNotForTypes;
            for (int b = thumb0 + 3; b < thumb0 + 15; ++b) m[b] = rest;
            for (int b = leg; b < leg + 3; ++b) m[b] = rest;
        }
        return m;
    };
    struct row {
        const char* name;
        posefile src, trg;
        std::map<int, std::uint8_t> marked;  // every other bone kCorrected
        std::function<void()> switches = [] {};
    } rows[] = {
        {"complete", {"PMX", full, ""}, {"PMX", full, ""}, {}},
        {"target without its left upper arm point", {"PMX", full, ""}, {"PMX", without({"LUA"}), ""},
         {{bLeftShoulder, kNoPoseData}, {bLeftArm, kNoPoseData}}},
        {"the same, shoulder and arm switches off", {"PMX", full, ""}, {"PMX", without({"LUA"}), ""}, {},
         [] { opt.PoseCorrectionLeftShoulder = opt.PoseCorrectionLeftUpperArm = 0; }},
        {"VRM target", {"PMX", full, ""}, {"VRM", full, ""},
         {{bLeftShoulder, kNotForTypes}, {bRightShoulder, kNotForTypes}}},
        {"source of no type, twist axes only", {"", twistonly, ""}, {"PMX", full, ""}, armsonly(kNoPoseData)},
        {"learned source (VMD-ext), twist axes only", {"VMD-ext", twistonly, ""}, {"PMX", full, ""},
         armsonly(kNotForTypes)},
        {"a leg pointing up", {"PMX", full, ""}, {"PMX", reversedleg, ""}, {{bLeftUpperLeg, kUnusable}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::resetallstate();
        SetUp();
        r.switches();
        load(r.src, r.trg);
        setup();
        for (int b = 0; b < kBoneCount; ++b) {
            const auto it = r.marked.find(b);
            EXPECT_EQ(pose.why[b], it == r.marked.end() ? std::uint8_t{kCorrected} : it->second) << b;
        }
    }
}

}  // namespace
