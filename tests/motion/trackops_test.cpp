// Key block operations and whole-track utilities: slots, copies, names, transforms and key alignment.
#include "motion/trackops.h"

#include "foundation/sjlit.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "support/support.h"
#include "support/tracksample.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mathematics::beziercurve;
using mathematics::quat;
using motion::vmdbonekey;
using tracktest::axisangle;
using tracktest::expectquat;
using tracktest::worktrack;

constexpr int kLevel = 3;  // the run's default fitting level

class TrackOps : public testsupport::CleanState {};

worktrack framesat(std::initializer_list<std::int32_t> frames) {
    worktrack tr;
    for (auto f : frames) tr.add(f);
    return tr;
}

// ---- slots -------------------------------------------------------------------------------------------------

TEST_F(TrackOps, DeletingMovesKeysAndFlagsDownAndRefusesBadRanges) {
    worktrack tr = framesat({0, 10, 20, 30});
    tr.flags()[1] = 0;
    EXPECT_EQ(motion::vmddelkeys(tr.keys(), tr.count(), tr.flags(), 1, 2), 0);
    EXPECT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 30}));
    EXPECT_EQ(tr.flagbytes(), (std::vector<int>{255, 255}));

    struct {
        std::int32_t index, n;
        int result;
        const char* message;
    } cases[] = {
        {0, 0, 0, ""},
        {4, 1, -1, ""},
        {-1, 1, -1, ""},
        {1, -2, -1, ""},
        {2, 3, -1, "  del block range overrun. (2+3 > 4) \n"},
        {1, 2147483647, -1, "  del block range overrun. (1+2147483647 > 4) \n"},
    };
    for (const auto& c : cases) {
        worktrack t = framesat({0, 10, 20, 30});
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(motion::vmddelkeys(t.keys(), t.count(), t.flags(), c.index, c.n), c.result) << c.index;
        EXPECT_EQ(cap.text(), c.message);
        EXPECT_EQ(t.frames(), (std::vector<std::int32_t>{0, 10, 20, 30}));
    }
}

TEST_F(TrackOps, OpeningSlotsMovesKeysButNotFlags) {
    worktrack tr = framesat({0, 10, 20});
    tr.flags()[1] = 0;
    EXPECT_EQ(motion::vmdinskeys(tr.keys(), 1, 1, tr.count()), 0);
    EXPECT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 10, 10, 20}));
    EXPECT_EQ(tr.flags()[1], 0);
    EXPECT_EQ(tr.flags()[2], 255);

    worktrack full;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) full.add(i);
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdinskeys(full.keys(), 5, 1, full.count()), -1);
    EXPECT_EQ(cap.text(), "  block memory over capacity. (32767+1 > 32767) \n");
    EXPECT_EQ(*full.count(), motion::kTrackMaxKeys);
    EXPECT_EQ(full[5].frame, 5);
    EXPECT_EQ(full[6].frame, 6);

    // An index outside 0..count opens nothing.
    worktrack small = framesat({0, 10});
    EXPECT_EQ(motion::vmdinskeys(small.keys(), 3, 1, small.count()), -1);
    EXPECT_EQ(motion::vmdinskeys(small.keys(), -1, 1, small.count()), -1);
    EXPECT_EQ(*small.count(), 2);
    EXPECT_EQ(motion::vmdinskeys(small.keys(), 2, 1, small.count()), 0);  // at the end
    EXPECT_EQ(*small.count(), 3);
}

// ---- keys and names ----------------------------------------------------------------------------------------

TEST_F(TrackOps, KeyNamesAreSixteenBytesPaddedWithZeros) {
    worktrack tr = framesat({0, 10, 20});
    std::memset(tr[0].name, 0x77, 16);
    motion::vmdsetkeyname(tr.keys(), 0, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(std::string(tr[0].name, 16), "ABCDEFGHIJKLMNOP");
    std::memset(tr[1].name, 0x77, 16);
    const char* arm = SJ("左腕");
    motion::vmdsetkeyname(tr.keys(), 1, arm);
    EXPECT_EQ(std::memcmp(tr[1].name, arm, 4), 0);
    EXPECT_EQ(std::string(tr[1].name + 4, 12), std::string(12, '\0'));

    char out[17];
    std::memset(out, 0x77, sizeof out);
    tr[0].name[0] = '\0';
    motion::vmdgetbonename(tr.keys(), 3, out);
    EXPECT_STREQ(out, arm);
    motion::vmdsetkeyname(tr.keys(), 2, "ABCDEFGHIJKLMNOPQ");  // a full 16-byte name gains a terminator
    tr[1].name[0] = '\0';
    motion::vmdgetbonename(tr.keys(), 3, out);
    EXPECT_STREQ(out, "ABCDEFGHIJKLMNOP");
    motion::vmdgetbonename(tr.keys(), 2, out);
    EXPECT_STREQ(out, "");
    motion::vmdgetbonename(tr.keys(), 0, out);
    EXPECT_STREQ(out, "");

    motion::vmdsetbonename(tr.keys(), 3, "neck");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(tr[i].name, 16), std::string("neck") + std::string(12, '\0'));
}

TEST_F(TrackOps, KeyCopiesTakeTheWholeKeyOrAllButTheName) {
    worktrack tr;
    tr.add(5, axisangle(0, 1, 0, 0.3), 1, 2, 3, beziercurve{1, 2, 3, 4}, beziercurve{5, 6, 7, 8}, "src");
    tr.add(9, quat{}, 0, 0, 0, {}, {}, "dst");
    tr.add(9, quat{}, 0, 0, 0, {}, {}, "dst");
    motion::vmdcopykey(tr.keys(), 1, tr.keys(), 0);
    EXPECT_EQ(std::memcmp(&tr[1], &tr[0], sizeof(vmdbonekey)), 0);
    motion::vmdcopykeydata(tr.keys(), 2, tr.keys(), 0);
    EXPECT_STREQ(tr[2].name, "dst");
    EXPECT_EQ(std::memcmp(&tr[2].frame, &tr[0].frame, sizeof(vmdbonekey) - 16), 0);
}

TEST_F(TrackOps, ResettingATrackLeavesOneRestKey) {
    worktrack tr;
    tr.add(30, axisangle(1, 0, 0, 1.0), 4, 5, 6, beziercurve{1, 2, 3, 4}, beziercurve{1, 2, 3, 4}, "old");
    tr.add(40);
    tr.flags()[0] = 255;
    motion::vmdinitbone(tr.keys(), tr.count(), tr.flags(), "new");
    ASSERT_EQ(*tr.count(), 1);
    EXPECT_EQ(std::string(tr[0].name, 16), std::string("new") + std::string(13, '\0'));
    EXPECT_EQ(tr[0].frame, 0);
    EXPECT_EQ(tr[0].pos[0], 0.0f);
    EXPECT_EQ(tr[0].pos[2], 0.0f);
    expectquat(tr[0].rot, quat{}, 0.0f);
    EXPECT_EQ(tr.flags()[0], 0);
    tracktest::expectlinear(tr.keys(), 0);
}

// ---- whole tracks ------------------------------------------------------------------------------------------

TEST_F(TrackOps, WholeTrackCopiesTakeCountFlagsAndKeys) {
    worktrack src;
    src.add(0, axisangle(0, 0, 1, 0.2), 1, 2, 3, beziercurve{1, 2, 3, 4}, beziercurve{5, 6, 7, 8}, "a");
    src.add(10, axisangle(0, 0, 1, 0.4), 4, 5, 6, beziercurve{9, 10, 11, 12}, beziercurve{13, 14, 15, 16}, "b");
    src.flags()[1] = 0;

    worktrack all = framesat({99, 98, 97});
    motion::vmdcopyall(all.keys(), all.count(), all.flags(), src.keys(), 2, src.flags());
    ASSERT_EQ(*all.count(), 2);
    EXPECT_EQ(std::memcmp(all.keys(), src.keys(), 2 * sizeof(vmdbonekey)), 0);
    EXPECT_EQ(all.flagbytes(), (std::vector<int>{255, 0}));

    worktrack renamed;
    motion::vmdcopyrenamed(renamed.keys(), renamed.count(), renamed.flags(), src.keys(), 2, src.flags(), "twist");
    ASSERT_EQ(*renamed.count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(std::string(renamed[i].name, 16), std::string("twist") + std::string(11, '\0'));
        EXPECT_EQ(std::memcmp(&renamed[i].frame, &src[i].frame, sizeof(vmdbonekey) - 16), 0);
    }
    EXPECT_EQ(renamed.flagbytes(), (std::vector<int>{255, 0}));
}

TEST_F(TrackOps, CopyingPositionsKeepsTheDestinationsRotationsAndRotationCurves) {
    worktrack src;
    src.add(0, axisangle(0, 0, 1, 0.2), 1, 2, 3, beziercurve{1, 2, 3, 4}, beziercurve{5, 6, 7, 8}, "a");
    src.add(10, axisangle(0, 0, 1, 0.4), 4, 5, 6, beziercurve{9, 10, 11, 12}, beziercurve{13, 14, 15, 16}, "b");
    src.flags()[1] = 0;
    worktrack dst;
    dst.add(3, axisangle(1, 0, 0, 0.7), 0, 0, 0, beziercurve{30, 31, 32, 33}, {}, "x");
    dst.add(4, axisangle(1, 0, 0, 0.9), 0, 0, 0, beziercurve{40, 41, 42, 43}, {}, "y");
    const quat r0 = dst[0].rot, r1 = dst[1].rot;

    EXPECT_EQ(motion::vmdcopyposition(dst.keys(), dst.count(), dst.flags(), src.keys(), 2, src.flags()), 0);
    EXPECT_EQ(dst.frames(), (std::vector<std::int32_t>{0, 10}));
    EXPECT_EQ(dst.flagbytes(), (std::vector<int>{255, 0}));
    EXPECT_STREQ(dst[1].name, "b");
    EXPECT_EQ(dst[1].pos[2], 6.0f);
    EXPECT_EQ(std::memcmp(&dst[0].rot, &r0, sizeof r0), 0);
    EXPECT_EQ(std::memcmp(&dst[1].rot, &r1, sizeof r1), 0);
    for (int c = motion::kCurveX; c <= motion::kCurveZ; ++c) EXPECT_EQ(motion::vmdgetbezier(dst.keys(), 1, c).x1, 13.0f);
    EXPECT_EQ(motion::vmdgetbezier(dst.keys(), 1, motion::kCurveR).x1, 40.0f);
    for (int b = 0; b < 64; ++b) {
        const bool rotbyte = (b < 16 && b % 4 == 3) || (b >= 16 && b < 32 && b % 4 == 2) ||
                             (b >= 32 && b < 48 && b % 4 == 1) || (b >= 48 && b % 4 == 0);
        if (!rotbyte) {
            EXPECT_EQ(dst[0].bz[b], src[0].bz[b]) << b;
        }
    }

    // The rotations are kept key by key, so the tracks must hold as many keys: a shorter destination
    // would gain keys with no rotation of their own.
    worktrack shorter;
    shorter.add(0, axisangle(1, 0, 0, 0.7));
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdcopyposition(shorter.keys(), shorter.count(), shorter.flags(), src.keys(), 2, src.flags()), -1);
    EXPECT_EQ(cap.text(), "vmdcopyposition: key counts differ (1 != 2). \n");
    EXPECT_EQ(*shorter.count(), 1);
    EXPECT_EQ(shorter[0].pos[0], 0.0f);
}

TEST_F(TrackOps, PositionTransformsWorkAxisByAxis) {
    worktrack tr;
    tr.add(0, quat{}, 1, 2, 3);
    tr.add(5, quat{}, -1, 0, 4);
    motion::vmdaddposition(tr.keys(), 2, 10, 20, 30);
    EXPECT_EQ(tr[1].pos[0], 9.0f);
    EXPECT_EQ(tr[1].pos[1], 20.0f);
    EXPECT_EQ(tr[1].pos[2], 34.0f);
    motion::vmdscaleposition(tr.keys(), 2, 2, 0.5f, -1);
    EXPECT_EQ(tr[0].pos[0], 22.0f);
    EXPECT_EQ(tr[0].pos[1], 11.0f);
    EXPECT_EQ(tr[0].pos[2], -33.0f);
    motion::vmdsetposition(tr.keys(), 1, 7, 8, 9);  // the count limits the keys touched
    EXPECT_EQ(tr[0].pos[1], 8.0f);
    EXPECT_EQ(tr[1].pos[1], 10.0f);
}

TEST_F(TrackOps, RotationTransforms) {
    const quat q{0.0f, 0.0f, 0.6f, -0.8f};
    worktrack tr;
    tr.add(0, q);
    motion::vmdinverserotation(tr.keys(), 1);
    expectquat(tr[0].rot, quat{0, 0, 0.6f, 0.8f}, 0.0f);
    tr[0].rot = q;
    motion::vmdnegaterotationaxis(tr.keys(), 1);
    expectquat(tr[0].rot, quat{0, 0, -0.6f, -0.8f}, 0.0f);
    motion::vmdsetrotation(tr.keys(), 1, 0.1f, 0.2f, 0.3f, -0.9f);
    expectquat(tr[0].rot, quat{0.1f, 0.2f, 0.3f, -0.9f}, 0.0f);

    struct {
        quat in;
        float factor;
        quat want;
    } cases[] = {
        {{0, 0, 0.7071068f, 0.7071068f}, 0.5f, {0, 0, 0.3826834f, 0.9238795f}},  // 90 degrees to 45
        {{0, 0, 0, -1}, 0.5f, {0, 0, 0, 1}},                                    // no axis: sign only
        {{0, 0, -0.7071068f, -0.7071068f}, 1.0f, {0, 0, 0.7071068f, 0.7071068f}},
        {{0.6f, 0, 0, 0.8f}, 0.0f, {0, 0, 0, 1}},
        {{0, 0.8660254f, 0, 0.5f}, 2.0f, {0, 0.8660254f, 0, -0.5f}},  // 120 degrees to 240, w < 0 kept
    };
    for (const auto& c : cases) {
        tr[0].rot = c.in;
        motion::vmdscalerotangle(tr.keys(), 1, c.factor);
        expectquat(tr[0].rot, c.want, 1e-6f);
    }
}

// ---- alignment ---------------------------------------------------------------------------------------------

TEST_F(TrackOps, AlignmentGivesTheTrackEveryReferenceFrame) {
    worktrack tr;
    tr.add(0, axisangle(0, 1, 0, 0.1), 0, 1, 0);
    tr.add(30, axisangle(0, 1, 0, 0.9), 2, 1, 0, beziercurve{64, 0, 64, 127}, beziercurve{10, 60, 90, 120}, "arm");
    worktrack ref = framesat({0, 10, 30, 40});
    motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), 4, kLevel, nullptr);
    ASSERT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 10, 30, 40}));
    EXPECT_EQ(tr.flagbytes(), (std::vector<int>{255, 0, 255, 0}));
    // The appended key copies the last one with a linear rotation curve; its position curves stay.
    EXPECT_STREQ(tr[3].name, "arm");
    EXPECT_EQ(std::memcmp(&tr[3].rot, &tr[2].rot, sizeof(quat)), 0);
    EXPECT_EQ(motion::vmdgetbezier(tr.keys(), 3, motion::kCurveR).x1, 20.0f);
    for (int c = motion::kCurveX; c <= motion::kCurveZ; ++c)
        EXPECT_EQ(motion::vmdgetbezier(tr.keys(), 3, c).y1, motion::vmdgetbezier(tr.keys(), 2, c).y1);

    // Aligning to itself, or to an empty reference, adds nothing; a track without keys gains none.
    const auto before = tr.frames();
    motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), tr.keys(), *tr.count(), kLevel, nullptr);
    motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), 0, kLevel, nullptr);
    EXPECT_EQ(tr.frames(), before);
    worktrack empty;
    motion::vmdforcealignkeyframes(empty.keys(), empty.count(), empty.flags(), ref.keys(), 4, kLevel, nullptr);
    EXPECT_EQ(*empty.count(), 0);
}

TEST_F(TrackOps, AlignmentBeforeTheFirstKeyBringsInTheRestKey) {
    struct {
        std::vector<std::int32_t> ref;
        std::vector<std::int32_t> want;
    } cases[] = {
        {{5}, {0, 5, 20}},
        {{0, 5, 25}, {0, 5, 20, 25}},
        {{0}, {0, 20}},
        {{5, 10, 15}, {0, 5, 10, 15, 20}},
    };
    for (const auto& c : cases) {
        worktrack tr;
        tr.add(20, axisangle(1, 0, 0, 0.6), 3, 0, 0, {}, {}, "leg");
        worktrack ref;
        for (auto f : c.ref) ref.add(f);
        motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), *ref.count(), kLevel, nullptr);
        EXPECT_EQ(tr.frames(), c.want);
        EXPECT_STREQ(tr[0].name, "leg");
        expectquat(tr[0].rot, quat{}, 0.0f);
        EXPECT_TRUE(tracktest::inframeorder(tr.keys(), *tr.count()));
        EXPECT_EQ(tr.flags()[*tr.count() - 1 - (c.ref.back() > 20 ? 1 : 0)], 255);  // the old key's flag
    }
}

TEST_F(TrackOps, AlignmentOfAFullTrackReportsAndGoesOn) {
    worktrack tr;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) tr.add(2 * i, axisangle(0, 0, 1, 0.001 * i));
    worktrack ref = framesat({3, 2 * motion::kTrackMaxKeys, 2 * motion::kTrackMaxKeys + 5});
    testsupport::ConsoleCapture cap;
    motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), 3, kLevel, nullptr);
    // One line for the three frames refused.
    EXPECT_EQ(cap.text(), "  block memory over capacity. (32767+3 > 32767) \n");
    EXPECT_EQ(*tr.count(), motion::kTrackMaxKeys);
    EXPECT_EQ(tr[1].frame, 2);
}

// Both tracks of an alignment keep their motion: the target plays as before at every frame, and the
// reference, which only gives frames, is untouched.
TEST_F(TrackOps, AlignmentKeepsTheMotion) {
    const beziercurve shapes[] = {{20, 20, 107, 107}, {64, 0, 107, 107}, {20, 20, 64, 127}, {64, 0, 64, 127},
                                  {0, 127, 0, 127}};
    worktrack tr;
    worktrack ref;
    int n = 0;
    for (int i = 0; i < 10; ++i) {
        const beziercurve& c = shapes[i % 5];
        tr.add(12 * i + (i % 3), axisangle(0.6f, 0.0f, 0.8f, 0.4 * (i % 3 - 1)), std::sin(i) * 5.0f,
               i * 0.5f, -2.0f * (i % 4), c, shapes[(i + 2) % 5]);
    }
    for (int f = 0; f < 130; f += 7 + (n++ % 4)) ref.add(f, axisangle(0, 1, 0, 0.01 * f), f * 0.1f, 0, 0);
    worktrack refcopy;
    for (int i = 0; i < *ref.count(); ++i) refcopy.add(0) = ref[i];
    const std::int32_t last = 150;
    const auto before = tracktest::sample(tr.keys(), *tr.count(), 0, last);
    motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), *ref.count(), kLevel, nullptr);
    const auto after = tracktest::sample(tr.keys(), *tr.count(), 0, last);
    ASSERT_TRUE(tracktest::inframeorder(tr.keys(), *tr.count()));
    const std::vector<std::int32_t> frames = tr.frames();
    for (int i = 0; i < *ref.count(); ++i)
        EXPECT_TRUE(std::find(frames.begin(), frames.end(), ref[i].frame) != frames.end()) << ref[i].frame;
    EXPECT_EQ(std::memcmp(ref.keys(), refcopy.keys(), *ref.count() * sizeof(vmdbonekey)), 0);
    int made = 0;
    for (int i = 0; i < *tr.count(); ++i) made += tr.flags()[i] == 0;
    EXPECT_EQ(made, *tr.count() - 10);
    const auto d = tracktest::compare(before, after, 0);
    // Spans turn by up to 0.8 rad and move by up to 10: within 3 % of both.
    EXPECT_LT(d.rot, 0.03 * 0.8) << "frame " << d.worstframe;
    EXPECT_LT(d.pos, 0.03 * 10) << "frame " << d.worstframe;
}

}  // namespace
