// Automatic key insertion: where it puts keys, what the keys it makes hold, the criteria and their notes,
// and bad tracks (empty, full, duplicate and negative frames, broken rotations).
#include "support/armplay.h"

#include "editing/autoinsert.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/trackops.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using armplay::axisangle;
using armplay::rot;
using armplay::track;
using mathematics::quat;

const quat kAxis{0.3f, -0.2f, 0.1f, 0.0f};  // any length

rot twistby(double degrees) { return axisangle(kAxis.x, kAxis.y, kAxis.z, degrees); }

// The insertion's setup as the driver passes it at the default settings, the splits adding to the run's
// unsure list.
editing::insertsetup setup(float admittance, const quat& axis) {
    editing::insertsetup s;
    s.admittance = admittance;
    s.axis = axis;
    s.twist.unsure = &foundation::run.unsureframes;
    return s;
}

int insert00(track& t, float admittance = 1.5f, editing::insertresult* found = nullptr) {
    return editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe00, t.ref(), setup(admittance, kAxis),
                                       found);
}

// The elbow's entry with a side, the hinge angle and a table of one reference rotation.
int insertECL(track& t, const quat& ref) {
    editing::insertsetup s = setup(1.5f, kAxis);
    s.offset = 15.0f;
    s.table = &ref;
    return editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframeECL, t.ref(), s);
}

void expectlinear(const motion::vmdbonekey& k) {
    for (int c = 0; c < 4; ++c) {
        const mathematics::beziercurve b = motion::bzcurve(k.bz, c);
        EXPECT_EQ(b.x1, 20.0f);
        EXPECT_EQ(b.y1, 20.0f);
        EXPECT_EQ(b.x2, 107.0f);
        EXPECT_EQ(b.y2, 107.0f);
    }
}

class AutoInsert : public testsupport::CleanState {};

}  // namespace

// A first key after frame 0 gains a rest key there: identity, the next key's name and switch bytes,
// linear curves, flag 0; it is counted. A track whose spans all pass and that starts at frame 0 is left
// as it was, byte for byte.
TEST_F(AutoInsert, RestKeyBeforeALaterFirstKeyAndNothingElse) {
    track t;
    motion::vmdbonekey& k = t.add(10, twistby(20), "arm", {30, 40, 90, 100});
    k.bz[2] = 0x63;
    k.bz[3] = 0x0F;
    t.add(20, twistby(40));
    EXPECT_EQ(insert00(t), 1);
    ASSERT_EQ(t.frames(), (std::vector<std::int32_t>{0, 10, 20}));
    EXPECT_STREQ(t.keys[0].name, "arm");
    EXPECT_TRUE(armplay::angle(armplay::of(t.keys[0].rot), rot{}) == 0.0);
    expectlinear(t.keys[0]);
    EXPECT_EQ(t.keys[0].bz[2], 0x63);
    EXPECT_EQ(t.keys[0].bz[3], 0x0F);
    EXPECT_EQ(t.flags[0], 0);
    EXPECT_EQ(t.flags[1], 255);
    EXPECT_EQ(t.flags[2], 255);

    const track before = t;
    EXPECT_EQ(insert00(t), 0);
    ASSERT_EQ(t.count, before.count);
    EXPECT_EQ(std::memcmp(t.keys.data(), before.keys.data(), sizeof(motion::vmdbonekey) * 3), 0);

    // A first key before frame 0 gets no rest key; an empty track stays empty.
    track neg;
    neg.add(-5, twistby(10));
    neg.add(5, twistby(20));
    EXPECT_EQ(insert00(neg), 0);
    EXPECT_EQ(neg.frames(), (std::vector<std::int32_t>{-5, 5}));
    track empty;
    EXPECT_EQ(insert00(empty), 0);
    EXPECT_EQ(empty.count, 0);
}

// Spans that are never split: one frame long (whatever the twist), and without a turn (whatever the
// positions do).
TEST_F(AutoInsert, SpansThatAreNeverSplit) {
    track t;
    t.add(0, twistby(0));
    t.add(1, twistby(170));
    motion::vmdbonekey& a = t.add(30, twistby(170));
    a.pos[0] = 5.0f;
    motion::vmdbonekey& b = t.add(60, twistby(170));
    b.pos[1] = -40.0f;
    EXPECT_EQ(insert00(t), 0);
    EXPECT_EQ(t.count, 4);
}

// A twist step of the admittance (140 degrees) or more puts a key in; just below it, with nothing else
// wrong, none. The note and the run maximum follow the twist step.
TEST_F(AutoInsert, TwistStepCriterion) {
    struct row {
        double step;
        int added;
    } rows[] = {{140.05, 1}, {139.95, 0}, {100.0, 0}, {170.0, 1}};
    for (const row& r : rows) {
        testsupport::resetallstate();
        track t;
        t.add(0, twistby(0));
        t.add(10, twistby(r.step));
        testsupport::ConsoleCapture cap;
        editing::insertresult found;
        EXPECT_EQ(insert00(t, 1.5f, &found), r.added) << r.step;
        if (r.added) {
            EXPECT_EQ(t.frames(), (std::vector<std::int32_t>{0, 5, 10}));
            EXPECT_EQ(cap.text().rfind(" (TA", 0), 0u) << cap.text();
            EXPECT_NEAR(found.maxTA, r.step, 0.01);
        } else {
            EXPECT_EQ(cap.text(), "");
            EXPECT_NEAR(found.maxTA, r.step, 0.01);  // a passing span still sets the maximum
        }
        EXPECT_EQ(foundation::run.maxTA, 0.0f);  // the run's maxima are the driver's to keep
    }
}

// The split frame: the middle of an even span; of an odd span the candidate whose twist progress lies
// nearer half-way (on a tie the later one).
TEST_F(AutoInsert, SplitFrameOfOddAndEvenSpans) {
    testsupport::ConsoleCapture quiet;  // the criteria's notes
    struct row {
        std::int32_t length;
        int x1, y1, x2, y2;
    } rows[] = {{8, 64, 0, 64, 127}, {9, 10, 60, 60, 120}, {9, 60, 10, 120, 60}, {7, 30, 80, 90, 110}};
    for (const row& r : rows) {
        track t;
        t.add(0, twistby(0));
        t.add(r.length, twistby(145), "arm",
              armplay::curvebytes(r.x1, r.y1, r.x2, r.y2));  // one key makes both halves pass
        ASSERT_EQ(insert00(t), 1);
        std::int32_t want = r.length / 2;
        if (r.length % 2) {
            // The candidates judged on the curve as it came (the insertion refits it).
            track fresh;
            fresh.add(r.length, twistby(145), "arm", armplay::curvebytes(r.x1, r.y1, r.x2, r.y2));
            const std::int32_t c1 = (r.length - 1) / 2, c2 = (r.length + 1) / 2;
            const double d1 = std::fabs(armplay::ease(fresh.keys[0], 1.0 * c1 / r.length) - 0.5);
            const double d2 = std::fabs(armplay::ease(fresh.keys[0], 1.0 * c2 / r.length) - 0.5);
            want = d1 < d2 - 1e-6 ? c1 : c2;
        }
        EXPECT_EQ(t.frames(), (std::vector<std::int32_t>{0, want, r.length}))
            << r.length << " (" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
    }
}

// A rotation curve that leaves the box (bytes above 127) forces a key, even for a small turn.
TEST_F(AutoInsert, OddCurveForcesAKey) {
    track t;
    t.add(0, twistby(0));
    t.add(10, twistby(5), "arm", {20, 200, 107, 200});
    EXPECT_EQ(insert00(t), 1);
}

// The inserted keys carry the motion: the track plays as before at every frame (within the refit's
// tolerance), in frame order, with flag 0 for the new keys, and every key keeps its switch bytes (new
// keys those of the key they were copied from).
TEST_F(AutoInsert, InsertedKeysKeepTheMotion) {
    testsupport::ConsoleCapture quiet;  // the criteria's notes
    track t;
    double twist = 0;
    for (int i = 0; i < 8; ++i) {
        twist += 150.0 + 7 * i;
        motion::vmdbonekey& k = t.add(i * 17, armplay::mul(axisangle(0.2, 1, 0.5, 25.0 * std::sin(i)), twistby(twist)),
                                      "arm", {40, 10, 90, 120});
        k.bz[2] = static_cast<std::uint8_t>(i);
        k.bz[3] = 0x0F;
    }
    const track before = t;
    const int added = insert00(t);
    ASSERT_GT(added, 7);
    ASSERT_EQ(t.count, before.count + added);
    double worst = 0, largest = 0;
    for (int i = 0; i + 1 < before.count; ++i)
        largest =
            std::max(largest, armplay::angle(armplay::of(before.keys[i].rot), armplay::of(before.keys[i + 1].rot)));
    for (int f = 0; f <= before.keys[before.count - 1].frame; ++f)
        worst = std::max(worst, armplay::angle(before.at(f), t.at(f)));
    EXPECT_LE(worst, 0.03 * largest) << worst;
    int j = 0;
    for (int i = 0; i < t.count; ++i) {
        if (i > 0) {
            EXPECT_LT(t.keys[i - 1].frame, t.keys[i].frame);
        }
        const bool own = j < before.count && t.keys[i].frame == before.keys[j].frame;
        EXPECT_EQ(t.flags[i], own ? 255 : 0) << i;
        EXPECT_EQ(t.keys[i].bz[3], 0x0F);
        if (own) {
            EXPECT_EQ(t.keys[i].bz[2], j) << i;
            ++j;
        }
    }
    EXPECT_EQ(j, before.count);
}

// A track that fills up ends the insertion there: 32767 keys, the keys added so far kept, no key lost,
// no loop; a full track gets no rest key either.
TEST_F(AutoInsert, AFullTrackEndsTheInsertion) {
    track t;
    for (int i = 0; i < motion::kTrackMaxKeys - 2; ++i) t.add(i, twistby(0));
    // Twist and swing together: at an admittance this small every span needs keys down to one frame.
    t.add(motion::kTrackMaxKeys + 200, armplay::mul(axisangle(0.2, 1, 0.5, 60), twistby(60)));
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(insert00(t, 1e-4f), 1);
    EXPECT_EQ(t.count, motion::kTrackMaxKeys);
    EXPECT_NE(cap.text().find("  block memory over capacity. (32767+1 > 32767) \n"), std::string::npos) << cap.text();
    EXPECT_EQ(t.keys[t.count - 1].frame, motion::kTrackMaxKeys + 200);
    for (int i = 1; i < t.count; ++i) ASSERT_LT(t.keys[i - 1].frame, t.keys[i].frame);

    track full;
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) full.add(10 + i, twistby(0));
    EXPECT_EQ(insert00(full), 0);
    EXPECT_EQ(full.keys[0].frame, 10);
}

// Duplicate frames, frames out of order and broken rotations: never a crash, a loop or a broken value
// written; the keys stay in the order they came.
TEST_F(AutoInsert, BadTracks) {
    testsupport::ConsoleCapture quiet;  // the criteria's notes
    const float nan = std::numeric_limits<float>::quiet_NaN();
    track bad;
    bad.add(0, twistby(0));
    bad.add(10, twistby(170));
    bad.add(10, twistby(-170));
    bad.add(5, twistby(90));  // out of order
    motion::vmdbonekey& broken = bad.add(40, twistby(0));
    broken.rot = quat{nan, 0, 0, 1};
    bad.add(60, twistby(175));
    // The exact split, and the elbow estimate, whose spans are also tried at every frame.
    const quat ref{0, 0, 0, 1};
    for (const bool elbow : {false, true}) {
        track t = bad;
        const int added = elbow ? insertECL(t, ref) : insert00(t);
        EXPECT_GE(added, elbow ? 0 : 1);
        int nans = 0;
        for (int i = 0; i < t.count; ++i) {
            const quat& q = t.keys[i].rot;
            if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))) ++nans;
        }
        EXPECT_EQ(nans, 1);  // the broken key only, as it came
        // Every key of the track is still there, in its order.
        std::vector<std::int32_t> own;
        for (int i = 0; i < t.count; ++i)
            if (t.flags[i] == 255) own.push_back(t.keys[i].frame);
        EXPECT_EQ(own, (std::vector<std::int32_t>{0, 10, 10, 5, 40, 60}));
    }

    // A broken axis measures no twist: nothing but the ordinary criteria.
    track u;
    u.add(0, twistby(0));
    u.add(10, twistby(30));
    EXPECT_EQ(
        editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe00, u.ref(), setup(1.5f, quat{0, 0, 0, 1})),
        0);
}

// The arm entries: the hand mode without a side says so and splits the exact way; the wrappers reach
// their modes (a vertical twist is measured about Y).
TEST_F(AutoInsert, EntriesAndTheirModes) {
    track t;
    t.add(0, twistby(0));
    t.add(10, twistby(30));
    {
        testsupport::ConsoleCapture cap;
        editing::insertsetup s = setup(1.5f, kAxis);
        s.axis2 = kAxis;
        s.mode = 0xEF;
        s.side = 0;
        editing::vmdautoinskeyframecore(t.ref(), s);
        EXPECT_EQ(cap.text(), "assert 0xEF 0x00 \n");
    }
    testsupport::ConsoleCapture quiet;
    track v;
    v.add(0, axisangle(0, 1, 0, 0));
    v.add(10, axisangle(0, 1, 0, 150));
    EXPECT_EQ(editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe, v.ref(), setup(1.5f, kAxis)), 1);
    track w;
    w.add(0, axisangle(1, 0, 0, 0));
    w.add(10, axisangle(1, 0, 0, 150));  // no twist about Y
    EXPECT_EQ(editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe, w.ref(), setup(1.5f, kAxis)), 0);
}

// Elbow spans millions of frames long whose estimate jumps about (a hostile or broken file): the every-frame
// check of the arm modes measures spread frames of a long span, stops after a bounded amount of measuring
// and says so; every key stays, in frame order.
TEST_F(AutoInsert, LongWildElbowSpansStopRefining) {
    track t;
    unsigned seed = 7;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 1000) / 1000.0;
    };
    for (int i = 0; i < 300; ++i)
        t.add(static_cast<std::int32_t>(-2000000000LL + i * 12000000LL),
              armplay::mul(twistby(360 * rnd() - 180), axisangle(rnd(), 1, rnd(), 20 + 100 * rnd())));
    const quat ref{0, 0, 0, 1};
    testsupport::ConsoleCapture cap;
    EXPECT_GT(insertECL(t, ref), 0);
    EXPECT_NE(cap.text().find("Key insertion: refinement stopped at frame "), std::string::npos);
    int own = 0;
    for (int i = 0; i < t.count; ++i) {
        if (i > 0) {
            ASSERT_LT(t.keys[i - 1].frame, t.keys[i].frame);
        }
        if (t.flags[i] == 255) ++own;
    }
    EXPECT_EQ(own, 300);
}
