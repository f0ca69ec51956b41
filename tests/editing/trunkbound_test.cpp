// The bound of the trunk and the feet: a chain's end played at every frame by the tests' own player
// against the chain as it came, after the bound held it by keys on one bone; a chain left alone, a bone
// without keys, a cancel bone, a full track.
#include "support/mixeval.h"
#include "support/tracksample.h"

#include "editing/trunkbound.h"
#include "motion/trackops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using mathematics::beziercurve;
using mathematics::quat;
using mixtest::pose;
using motion::vmdbonekey;
using tracktest::worktrack;

quat about(double x, double y, double z, double degrees) {
    const double l = std::sqrt(x * x + y * y + z * z), h = degrees * 3.141592653589793 / 360.0;
    return quat{static_cast<float>(x / l * std::sin(h)), static_cast<float>(y / l * std::sin(h)),
                static_cast<float>(z / l * std::sin(h)), static_cast<float>(std::cos(h))};
}

// One bone of a test chain: its track before (ref) and after (out) a step, its rest point, its cancel.
struct testlink {
    std::unique_ptr<worktrack> ref = std::make_unique<worktrack>(), out = std::make_unique<worktrack>();
    double rest[3] = {0, 0, 0};
    int cancels = -1;
};

struct testchain {
    std::deque<testlink> links;  // a bone stays where it is as more are added

    testlink& add(double x = 0, double y = 0, double z = 0, int cancels = -1) {
        links.emplace_back();
        testlink& l = links.back();
        l.rest[0] = x, l.rest[1] = y, l.rest[2] = z;
        l.cancels = cancels;
        return l;
    }
    // The chain end's world pose, the tracks before (ref) or after the step, by the tests' own player.
    pose end(bool after, std::int64_t f) const {
        std::vector<pose> local(links.size());
        pose w;
        for (std::size_t i = 0; i < links.size(); ++i) {
            const worktrack& t = after ? *links[i].out : *links[i].ref;
            pose l = mixtest::play(t.t.block.get(), t.t.maxblock, f);
            local[i] = l;
            if (links[i].cancels >= 0) {
                const pose& c = local[static_cast<std::size_t>(links[i].cancels)];
                l = pose{};
                for (int a = 0; a < 3; ++a) l.q[a] = -c.q[a];
                l.q[3] = c.q[3];
            }
            for (int a = 0; a < 3; ++a) l.p[a] += links[i].rest[a];
            w = mixtest::compose(w, l);
        }
        return w;
    }
    editing::trunkboundresult hold(int free, float bound, float posbound, const char* name = "free") {
        std::vector<editing::chainlink> l(links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            l[i].out = links[i].out->ref();
            l[i].ref = links[i].ref->range();
            l[i].rest = mathematics::vec3{static_cast<float>(links[i].rest[0]), static_cast<float>(links[i].rest[1]),
                                          static_cast<float>(links[i].rest[2]), 0.0f};
            l[i].cancels = links[i].cancels;
        }
        editing::trunkboundsetup su;
        su.bound = bound;
        su.posbound = posbound;
        su.name = name;
        return editing::holdtrunkbound(l.data(), static_cast<int>(l.size()), free, su);
    }
};

void copy(worktrack& to, const worktrack& from) {
    for (int i = 0; i < from.t.maxblock; ++i) {
        to.t.block[i] = from.t.block[i];
        to.t.blockflag[i] = from.t.blockflag[i];
    }
    to.t.maxblock = from.t.maxblock;
}

const beziercurve kEase{64, 0, 64, 127}, kSteep{10, 90, 30, 127}, kLinear{};

// A bone keyed at irregular frames up to `last`, turning about a wandering axis by up to amp degrees,
// travelling by up to travel units, every other span eased.
void dance(worktrack& t, int seed, int last, double amp, double travel) {
    int f = seed % 5;
    for (int i = 0; f <= last; ++i) {
        const double s = f * 0.05 + seed;
        const quat r = about(std::sin(s), 1.0, std::cos(1.7 * s), amp * std::sin(0.7 * s + i));
        t.add(f, r, static_cast<float>(travel * std::sin(0.3 * s)), static_cast<float>(travel * std::cos(0.2 * s)),
              static_cast<float>(travel * 0.5 * std::sin(0.1 * f)), i % 2 ? kEase : kSteep, i % 3 ? kLinear : kEase);
        f += 3 + (seed * 7 + i * 5) % 13;
    }
}

struct strays {
    double angle = 0, place = 0;
};
strays measure(const testchain& c, std::int64_t last) {
    strays s;
    for (std::int64_t f = 0; f <= last + 2; ++f) {
        const pose a = c.end(false, f), b = c.end(true, f);
        s.angle = std::max(s.angle, 2.0 * mixtest::halfangle(a, b));
        double d = 0;
        for (int k = 0; k < 3; ++k) d += (a.p[k] - b.p[k]) * (a.p[k] - b.p[k]);
        s.place = std::max(s.place, std::sqrt(d));
    }
    return s;
}

class TrunkBound : public testsupport::CleanState {};

// What a fold may leave on a chain, and the bone that holds it: every frame of the chain end within the
// bounds once held, by the tests' own player.
TEST_F(TrunkBound, EveryFrameOfTheChainEndWithinTheBounds) {
    struct holdcase {
        const char* what;
        int free;
        float posbound;
        void (*make)(testchain&);
    };
    const holdcase cases[] = {
        // A fold moved a turn into the root and its refit strays: the middle bone takes it back.
        {"a turn refitted into the root", 1, 0.0f,
         [](testchain& c) {
             for (int i = 0; i < 3; ++i) {
                 testlink& l = c.add(0, i == 0 ? 0 : 1.5, 0.2 * i);
                 dance(*l.ref, 11 * i + 3, 240, 40, i == 0 ? 2 : 0);
                 copy(*l.out, *l.ref);
             }
             // The root's keys each turned on by another 12 degrees, alternately: its spans now swing.
             worktrack& root = *c.links[0].out;
             for (int k = 0; k < root.t.maxblock; ++k)
                 mathematics::quatmulw(root.t.block[k].rot, root.t.block[k].rot, about(0.3, 1, 0, k % 2 ? 12 : -12));
         }},
        // The root took vertical travel (a groove's share into the mother): the foot on it keeps its place.
        {"the root's travel, the foot kept in place", 1, 0.06f,
         [](testchain& c) {
             testlink& root = c.add();
             dance(*root.ref, 5, 300, 39, 1);
             copy(*root.out, *root.ref);
             worktrack& out = *root.out;
             for (int k = 0; k < out.t.maxblock; ++k)
                 out.t.block[k].pos[1] += 1.5f * std::sin(0.09 * out.t.block[k].frame);
             testlink& foot = c.add(1, 0, 0.2);
             dance(*foot.ref, 8, 300, 20, 0.5);
             copy(*foot.out, *foot.ref);
             testlink& ik = c.add(1, 1.624, 0);
             dance(*ik.ref, 17, 290, 25, 0.8);
             copy(*ik.out, *ik.ref);
         }},
        // A rest key at frame 0 put in front of a bone first keyed later: it plays its first key again.
        {"a rest key before the first key", 1, 0.06f,
         [](testchain& c) {
             testlink& root = c.add();
             dance(*root.ref, 2, 120, 90, 3);
             copy(*root.out, *root.ref);
             testlink& ik = c.add(1, 1.6, 0);
             for (int k = 0, f = 40; f <= 120; ++k, f += 20) ik.ref->add(f, about(1, 0, 0, 10.0 + k), 0.3f, 0.5f, 0);
             ik.out->add(0, quat{}, 0, 0, 0);
             for (int k = 0; k < ik.ref->t.maxblock; ++k) {
                 ik.out->t.block[k + 1] = ik.ref->t.block[k];
                 ik.out->t.blockflag[k + 1] = 255;
             }
             ik.out->t.maxblock = ik.ref->t.maxblock + 1;
         }},
        // A free bone without keys under a root that lost part of its turn.
        {"a free bone without keys", 1, 0.06f,
         [](testchain& c) {
             testlink& root = c.add();
             dance(*root.ref, 4, 200, 30, 1);
             copy(*root.out, *root.ref);
             motion::vmdscalerotangle(root.out->keys(), *root.out->count(), 0.8f);
             c.add(-1, 0, 0);
             testlink& end = c.add(0, 1, 0);
             dance(*end.ref, 9, 200, 15, 0);
             copy(*end.out, *end.ref);
         }},
        // The waist's turn moved into the center: the leg under the waist cancel takes what is left.
        {"a leg under a waist cancel", 3, 0.0f,
         [](testchain& c) {
             testlink& center = c.add(0, 8.4, 0);
             dance(*center.ref, 1, 180, 20, 1);
             testlink& waist = c.add(0, 0, 0.26);
             dance(*waist.ref, 6, 180, 25, 0);
             // The waist folded into the center, its turn composed at the center's keys only.
             copy(*center.out, *center.ref);
             for (int k = 0; k < center.out->t.maxblock; ++k) {
                 const pose w = mixtest::play(waist.ref->keys(), *waist.ref->count(), center.out->t.block[k].frame);
                 const quat q{static_cast<float>(w.q[0]), static_cast<float>(w.q[1]), static_cast<float>(w.q[2]),
                              static_cast<float>(w.q[3])};
                 mathematics::quatmulw(center.out->t.block[k].rot, center.out->t.block[k].rot, q);
             }
             c.add(0.9, -0.6, -0.8, 1);
             testlink& leg = c.add(0, 0, 0);
             dance(*leg.ref, 13, 180, 30, 0);
             copy(*leg.out, *leg.ref);
         }},
    };
    for (const holdcase& hc : cases) {
        SCOPED_TRACE(hc.what);
        testchain c;
        hc.make(c);
        const strays before = measure(c, 300);
        const std::int32_t keys = *c.links[static_cast<std::size_t>(hc.free)].out->count();
        const editing::trunkboundresult r = c.hold(hc.free, 3.0f, hc.posbound);
        EXPECT_TRUE(r.measured);
        EXPECT_TRUE(r.held);
        const strays after = measure(c, 300);
        EXPECT_GT(before.angle + before.place, 0.1);  // the step did leave something to hold
        EXPECT_LE(after.angle, 3.0 + 0.01);
        if (hc.posbound > 0.0f) {
            EXPECT_LE(after.place, hc.posbound + 1e-3);
        }
        EXPECT_EQ(*c.links[static_cast<std::size_t>(hc.free)].out->count() - keys, r.added);
        const worktrack& free = *c.links[static_cast<std::size_t>(hc.free)].out;
        for (int k = 0; k + 1 < free.t.maxblock; ++k) EXPECT_LT(free.t.block[k].frame, free.t.block[k + 1].frame);
        if (keys == 0) {
            EXPECT_STREQ(free.t.block[0].name, "free");
        }
    }
}

// A chain whose bones all play as they came is not measured: not a byte changes.
TEST_F(TrunkBound, AChainThatPlaysAsItCameIsLeftAlone) {
    testchain c;
    for (int i = 0; i < 3; ++i) {
        testlink& l = c.add(0, 1, 0);
        dance(*l.ref, i + 1, 100, 30, 1);
        copy(*l.out, *l.ref);
    }
    const std::vector<vmdbonekey> before(c.links[1].out->keys(), c.links[1].out->keys() + *c.links[1].out->count());
    const editing::trunkboundresult r = c.hold(1, 0.01f, 0.0001f);
    EXPECT_FALSE(r.measured);
    EXPECT_TRUE(r.held);
    ASSERT_EQ(*c.links[1].out->count(), static_cast<std::int32_t>(before.size()));
    EXPECT_EQ(std::memcmp(before.data(), c.links[1].out->keys(), before.size() * sizeof(vmdbonekey)), 0);
}

// A free bone at the key limit that needs more keys: the chain is not held, and the result says why.
TEST_F(TrunkBound, AFullFreeBoneCannotHoldTheChain) {
    testchain c;
    testlink& root = c.add();
    testlink& free = c.add(0, 1, 0);
    for (int i = 0; i < motion::kTrackMaxKeys; ++i) {
        free.ref->add(2 * i, about(0, 1, 0, (i % 7) * 3.0));
        root.ref->add(i, quat{});
    }
    copy(*free.out, *free.ref);
    copy(*root.out, *root.ref);
    // The root now turns there and back inside each span of the free bone, which would need a key between
    // its own to follow.
    for (int i = 1; i < motion::kTrackMaxKeys; i += 2) root.out->t.block[i].rot = about(1, 0, 0, 20);
    const editing::trunkboundresult r = c.hold(1, 3.0f, 0.0f);
    EXPECT_FALSE(r.held);
    EXPECT_TRUE(r.full);
    EXPECT_EQ(*free.out->count(), motion::kTrackMaxKeys);
}

}  // namespace
