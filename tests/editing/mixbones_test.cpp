// Bone-track mixing: progress lines, what the sources and the destination hold afterwards, the names of
// emptied tracks, empty sources, refusals, per-key switches and the keep-mix's factors.
#include "editing/editingstate.h"
#include "editing/mix.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/trackops.h"
#include "support/mixeval.h"
#include "support/support.h"
#include "support/tracksample.h"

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

class MixBones : public testsupport::CleanState {};

// A track given as a channel or a work track.
using ref = motion::trackref;
ref of(worktrack& t) { return ref{t.keys(), t.count(), t.flags()}; }
ref of(motion::vmdbonetrack& c) {
    c.allocate();
    return ref{c.block.get(), &c.maxblock, c.blockflag.get()};
}

// At the run's default admittances and fitting level unless a setup is given; no progress lines.
int mix(const ref& dst, const ref& a, const ref& b, const editing::mixsetup& s = {}) {
    return editing::vmdmixbones(editing::mixbones::vmdmixbones, dst, a, b, s);
}

int keepmix(const ref& dst, const ref& a, const ref& b, const editing::mixfactors& f1 = {},
            const editing::mixfactors& f2 = {}) {
    editing::mixsetup s;
    s.f1 = f1;
    s.f2 = f2;
    return editing::vmdmixbones(editing::mixbones::vmdmixbonesNoRESET, dst, a, b, s);
}

void fill(const ref& t, std::initializer_list<std::int32_t> frames, const char* name, float turn = 0.3f) {
    *t.count = 0;
    int i = 0;
    for (const std::int32_t f : frames) {
        vmdbonekey& k = t.keys[*t.count];
        k = vmdbonekey{};
        std::snprintf(k.name, sizeof k.name, "%s", name);
        k.frame = f;
        k.rot = axisangle(0, 1, 0, turn * i);
        k.pos[0] = 0.5f * i;
        for (int c = 0; c < 4; ++c) motion::bzsetcurve(k.bz, c, mathematics::bezierbytes{});
        t.flags[*t.count] = 255;
        ++*t.count;
        ++i;
    }
}

std::string nameof(const vmdbonekey& k) { return std::string(k.name, strnlen(k.name, 16)); }

std::vector<std::int32_t> framesof(const ref& t) {
    std::vector<std::int32_t> f;
    for (int i = 0; i < *t.count; ++i) f.push_back(t.keys[i].frame);
    return f;
}

void expectworktracksempty() {
    for (const motion::vmdbonetrack* t : {&editing::edit.mixtrack, &editing::edit.mixcopy1, &editing::edit.mixcopy2}) {
        EXPECT_EQ(t->maxblock, 0);
        if (t->block) {
            EXPECT_EQ(nameof(t->block[0]), SJ("不使用"));
        }
    }
}

// The lines count on with the counter the setup hands, and only with one.
TEST_F(MixBones, EachMixNumbersThreeProgressLines) {
    worktrack a, b, dst;
    fill(of(a), {0, 10}, "a");
    fill(of(b), {5, 20}, "b");
    std::int32_t step = 4;
    editing::mixsetup s;
    s.progress = &step;
    {
        testsupport::ConsoleCapture cap;
        mix(of(dst), of(a), of(b), s);
        EXPECT_EQ(cap.text(), "Processing ... (5) \nProcessing ... (6) \nProcessing ... (7) \n");
    }
    foundation::run.jpui = foundation::run.sjiscon = -1;
    fill(of(a), {0, 10}, "a");
    fill(of(b), {5, 20}, "b");
    {
        testsupport::ConsoleCapture cap;
        mix(of(dst), of(a), of(b), s);
        EXPECT_EQ(cap.utf8(), "処理中 ... (8) \n処理中 ... (9) \n処理中 ... (10) \n");
    }
    EXPECT_EQ(step, 10);
    EXPECT_EQ(foundation::run.proccnt, 0);
    fill(of(a), {0, 10}, "a");
    fill(of(b), {5, 20}, "b");
    testsupport::ConsoleCapture cap;
    mix(of(dst), of(a), of(b));
    EXPECT_EQ(cap.text(), "");
}

// An emptied source keeps one key named with its channel's name; any other track gets "不使用".
TEST_F(MixBones, EmptiedSourcesKeepTheirChannelsName) {
    const std::pair<int, const char*> table[] = {
        {motion::LeftArm, SJ("左腕")},          {motion::LeftArmTwist, SJ("左腕捩")},
        {motion::LeftElbow, SJ("左ひじ")},      {motion::LeftHandTwist, SJ("左手捩")},
        {motion::LeftWrist, SJ("左手首")},      {motion::RightArm, SJ("右腕")},
        {motion::RightArmTwist, SJ("右腕捩")},  {motion::RightElbow, SJ("右ひじ")},
        {motion::RightHandTwist, SJ("右手捩")}, {motion::RightWrist, SJ("右手首")},
        {motion::HeadBone, SJ("頭")},           {motion::NeckBone, SJ("首")},
        {motion::MotherCenter, SJ("全ての親")}, {motion::CenterBone, SJ("センター")},
        {motion::GrooveBone, SJ("グルーブ")},   {motion::UpperBody3, SJ("上半身3")},
        {motion::UpperBody2, SJ("上半身2")},    {motion::UpperBody, SJ("上半身")},
        {motion::LowerBody, SJ("下半身")},      {motion::LeftThumb0, SJ("左親指０")},
        {motion::LeftThumb1, SJ("左親指１")},   {motion::LeftShoulder, SJ("左肩")},
        {motion::LeftShoulderP, SJ("左肩P")},   {motion::RightThumb0, SJ("右親指０")},
        {motion::RightThumb1, SJ("右親指１")},  {motion::RightShoulder, SJ("右肩")},
        {motion::RightShoulderP, SJ("右肩P")},  {motion::LeftLegIK, SJ("不使用")},
        {motion::LeftIndex1, SJ("不使用")},
    };
    testsupport::ConsoleCapture quiet;
    for (const auto& [ch, name] : table) {
        worktrack other, dst;
        const ref c = of(motion::channel(ch));
        fill(c, {0, 12}, "x");
        fill(of(other), {4}, "other");
        ASSERT_EQ(mix(of(dst), c, of(other)), 0);
        EXPECT_EQ(*c.count, 0) << name;
        EXPECT_EQ(nameof(c.keys[0]), name);
        EXPECT_EQ(*other.count(), 0);
        EXPECT_EQ(nameof(other[0]), SJ("不使用"));
        EXPECT_EQ(framesof(of(dst)), (std::vector<std::int32_t>{0, 4, 12}));
        // The mix keys carry the first source's name; every one is a key the program made.
        for (int i = 0; i < *dst.count(); ++i) {
            EXPECT_EQ(nameof(dst[i]), "x");
            EXPECT_EQ(dst.flags()[i], 0);
        }
    }
    expectworktracksempty();
}

// The driver mixes a child into its parent in place: the destination is one of the sources and keeps the
// mix; only the other source is emptied.
TEST_F(MixBones, TheDestinationMayBeEitherSource) {
    testsupport::ConsoleCapture quiet;
    for (const bool first : {true, false}) {
        const ref parent = of(motion::channel(motion::UpperBody));
        const ref child = of(motion::channel(motion::UpperBody2));
        fill(parent, {0, 20}, "parent", 0.4f);
        fill(child, {10, 30}, "child", -0.2f);
        ASSERT_EQ(mix(first ? parent : child, parent, child), 0);
        const ref& kept = first ? parent : child;
        const ref& gone = first ? child : parent;
        EXPECT_EQ(framesof(kept), (std::vector<std::int32_t>{0, 10, 20, 30}));
        EXPECT_EQ(*gone.count, 0);
        EXPECT_EQ(nameof(gone.keys[0]), first ? SJ("上半身2") : SJ("上半身"));
        EXPECT_EQ(nameof(kept.keys[0]), "parent");
    }
}

// A source without keys takes part as one neutral key, named after its channel, else after the other
// source, so that the mix is the other source composed with no motion; with keep the source stays empty.
TEST_F(MixBones, AnEmptySourceTakesPartAsOneNeutralKey) {
    testsupport::ConsoleCapture quiet;
    struct {
        bool channelfirst;  // the empty first source is the UpperBody channel, else a work track
        bool keep;
        const char* mixname;
    } cases[] = {{true, false, SJ("上半身")}, {false, false, "child"}, {false, true, "child"}, {true, true, SJ("上半身")}};
    for (const auto& c : cases) {
        worktrack w, child, dst;
        const ref empty = c.channelfirst ? of(motion::channel(motion::UpperBody)) : of(w);
        *empty.count = 0;
        fill(of(child), {6, 20, 35}, "child", 0.5f);
        const mixtest::snapshot before(child.keys(), *child.count());
        ASSERT_EQ(c.keep ? keepmix(of(dst), empty, of(child)) : mix(of(dst), empty, of(child)), 0);
        EXPECT_EQ(framesof(of(dst)), (std::vector<std::int32_t>{0, 6, 20, 35}));
        for (int i = 0; i < *dst.count(); ++i) EXPECT_EQ(nameof(dst[i]), c.mixname);
        EXPECT_EQ(*empty.count, 0);
        if (c.keep) {
            // The kept source has only been aligned to the empty one: nothing changed.
            ASSERT_EQ(*child.count(), 3);
            EXPECT_EQ(std::memcmp(child.keys(), before.keys.data(), 3 * sizeof(vmdbonekey)), 0);
        }
        // The mix plays the child's motion from its first key on.
        const mixtest::strays s = mixtest::measure(
            dst.keys(), *dst.count(), 6, 37, [&](std::int64_t f) { return before.at(f); },
            [&](std::int64_t f) { return mixtest::play(dst.keys(), *dst.count(), f); });
        EXPECT_LE(s.maxang(), 1e-3);
        EXPECT_LE(s.maxpos(), 1e-4);
    }
    expectworktracksempty();
}

TEST_F(MixBones, TwoEmptySourcesMixIntoAnEmptyDestination) {
    worktrack a, b, dst;
    fill(of(dst), {0, 5}, "old");
    testsupport::ConsoleCapture quiet;
    EXPECT_EQ(mix(of(dst), of(a), of(b)), 0);
    EXPECT_EQ(*dst.count(), 0);
    EXPECT_EQ(*a.count(), 0);
    EXPECT_EQ(*b.count(), 0);
}

// Sources whose frames cannot be paired key by key (two keys on one frame that the other source has once;
// a source at the key limit) are refused: the result says which, the destination stays as it was and the
// sources are given back as they came, keys, flags and count.
TEST_F(MixBones, SourcesThatCannotBePairedAreRefusedAndGivenBackAsTheyCame) {
    worktrack a, b, dst;
    fill(of(a), {0, 10, 10}, "a");
    fill(of(b), {0, 5, 5}, "b");
    fill(of(dst), {3}, "dst");
    const std::vector<vmdbonekey> a0(a.keys(), a.keys() + 3), b0(b.keys(), b.keys() + 3);
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(mix(of(dst), of(a), of(b)), editing::kMixUnpaired);
    EXPECT_NE(cap.text().find("Err: armblock[2] frame (10) != twistblock[2] frame (5) \n"), std::string::npos)
        << cap.text();
    EXPECT_NE(cap.text().find("err: vmdmixkeyframes( ) (-1) \n"), std::string::npos);
    EXPECT_EQ(framesof(of(dst)), std::vector<std::int32_t>{3});
    ASSERT_EQ(*a.count(), 3);
    ASSERT_EQ(*b.count(), 3);
    EXPECT_EQ(std::memcmp(a.keys(), a0.data(), sizeof(vmdbonekey) * 3), 0);
    EXPECT_EQ(std::memcmp(b.keys(), b0.data(), sizeof(vmdbonekey) * 3), 0);
    expectworktracksempty();

    // A full source cannot take the other's frames: the other, which took frames of the full one, and an
    // empty destination that a source fills when it has no key are given back too.
    worktrack full, other, none;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) full.add(2 * i, axisangle(0, 0, 1, 0.001 * i));
    fill(of(other), {1, 3}, "other");
    fill(of(dst), {3}, "dst");
    const std::vector<vmdbonekey> other0(other.keys(), other.keys() + 2);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(keep ? keepmix(of(dst), of(full), of(other)) : mix(of(dst), of(full), of(other)),
                  editing::kMixKeyLimit);
        EXPECT_EQ(framesof(of(dst)), std::vector<std::int32_t>{3});
        EXPECT_EQ(*full.count(), motion::kTrackMaxKeys);
        EXPECT_EQ(full[1].frame, 2);
        ASSERT_EQ(*other.count(), 2);
        EXPECT_EQ(std::memcmp(other.keys(), other0.data(), sizeof(vmdbonekey) * 2), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(other.flags(), other.flags() + 2), (std::vector<std::uint8_t>{255, 255}));
    }
    // A full track that starts after frame 0 cannot take the neutral key an empty source stands for.
    worktrack late;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) late.add(2 * i + 2, axisangle(0, 0, 1, 0.001 * i));
    EXPECT_EQ(mix(of(dst), of(none), of(late)), editing::kMixKeyLimit);
    EXPECT_EQ(*none.count(), 0);
    EXPECT_EQ(late[0].frame, 2);
    expectworktracksempty();
}

// Bytes 2 and 3 of a key are its own switches (0x63 0x0F: physics off for the key). The mix keys are the
// first source's keys with new poses and curves: they keep its switches, and a key made between two keys
// takes those of the key before it.
TEST_F(MixBones, MixKeysKeepTheFirstSourcesSwitches) {
    worktrack a, b, dst;
    a.add(0, axisangle(0, 1, 0, 0.1), 0, 0, 0, beziercurve{64, 0, 64, 127});
    a.add(30, axisangle(0, 1, 0, 1.4), 2, 0, 0, beziercurve{64, 0, 64, 127});
    a.add(60, axisangle(1, 0, 0, 0.3), 0, 1, 0, beziercurve{10, 60, 90, 120});
    const std::uint8_t sw[3][2] = {{0x63, 0x0F}, {0x14, 0x14}, {0x63, 0x0F}};
    for (int i = 0; i < 3; ++i) {
        a[i].bz[2] = sw[i][0];
        a[i].bz[3] = sw[i][1];
    }
    b.add(10, axisangle(1, 0, 0, 0.8), 0, 1, 0);
    b.add(50, axisangle(0, 0, 1, -0.9), 1, 1, 0, beziercurve{64, 0, 64, 127});
    testsupport::ConsoleCapture quiet;
    ASSERT_EQ(mix(of(dst), of(a), of(b)), 0);
    ASSERT_GT(*dst.count(), 5);
    for (int i = 0; i < *dst.count(); ++i) {
        const std::int32_t f = dst[i].frame;
        const bool on = f < 30 || f >= 60;
        EXPECT_EQ(dst[i].bz[2], on ? 0x63 : 0x14) << "frame " << f;
        EXPECT_EQ(dst[i].bz[3], on ? 0x0F : 0x14) << "frame " << f;
    }
}

// The keep-mix's angle factor of 0.5 on the second source mixes half its turn, about the same axis.
TEST_F(MixBones, AHalfAngleFactorMixesHalfTheTurn) {
    worktrack a, b, dst;
    a.add(0);
    a.add(30);
    b.add(0, axisangle(0, 1, 0, 1.5707963), 0, 2, 0);
    b.add(30, axisangle(0, 1, 0, 1.5707963), 0, 2, 0);
    testsupport::ConsoleCapture quiet;
    ASSERT_EQ(keepmix(of(dst), of(a), of(b), {}, {1, 1, 1, 0.5f}), 0);
    ASSERT_EQ(*dst.count(), 2);
    for (int i = 0; i < 2; ++i) {
        expectquat(dst[i].rot, axisangle(0, 1, 0, 0.78539816), 1e-6f);
        EXPECT_FLOAT_EQ(dst[i].pos[1], 2.0f);
    }
    // The sources are kept as they were.
    expectquat(b[0].rot, axisangle(0, 1, 0, 1.5707963), 0.0f);
    EXPECT_EQ(*a.count(), 2);
    EXPECT_EQ(*b.count(), 2);
}

}  // namespace

// Keys billions of frames apart (a hostile or broken file): the mix measures its spans at spread frames
// and finishes, keeping the composition at the keys.
TEST_F(MixBones, KeysBillionsOfFramesApartStillMix) {
    worktrack a, b, dst;
    fill(of(a), {-2000000000, 5, 2000000000}, "A");
    fill(of(b), {-2000000000, 5, 2000000000}, "B", 0.2f);
    testsupport::ConsoleCapture quiet;
    ASSERT_GE(mix(of(dst), of(a), of(b)), 0);
    ASSERT_GE(*of(dst).count, 3);
    EXPECT_EQ(of(dst).keys[0].frame, -2000000000);
    EXPECT_EQ(of(dst).keys[*of(dst).count - 1].frame, 2000000000);
    expectquat(of(dst).keys[*of(dst).count - 1].rot, axisangle(0, 1, 0, 0.6f + 0.4f), 1e-5f);
}

// A composition no curve can follow (no position error admitted) over spans billions of frames long: the
// insertion pass stops refining after a bounded amount of measuring, says so, and the keys stay exact.
TEST_F(MixBones, AnUnfittableLongMixStopsRefiningAndSaysSo) {
    worktrack a, b, dst;
    fill(of(a), {0, 1000000000, 2000000000}, "A", 1.0f);
    fill(of(b), {0, 1000000000, 2000000000}, "B", 0.5f);
    for (int i = 0; i < 3; ++i) of(b).keys[i].pos[1] = 10.0f;  // the child stands off the parent's axis
    editing::mixsetup exact;
    exact.posadmittance = 0.0f;
    testsupport::ConsoleCapture cap;
    ASSERT_GE(mix(of(dst), of(a), of(b), exact), 0);
    EXPECT_NE(cap.text().find("Mixing: refinement stopped at frame "), std::string::npos);
    EXPECT_EQ(of(dst).keys[*of(dst).count - 1].frame, 2000000000);
    expectquat(of(dst).keys[*of(dst).count - 1].rot, axisangle(0, 1, 0, 2.0f + 1.0f), 1e-5f);
}
