// Key alignment as one merge of the two frame lists: it puts keys where inserting the reference frames one
// after the other puts them, with the same flags, count and messages; a span cut at several frames is cut
// part by part from the span as it came; the keys keep their per-key switches.
#include "foundation/vmdoptions.h"
#include "mathematics/bezier.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"
#include "support/support.h"
#include "support/tracksample.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using mathematics::beziercurve;
using motion::vmdbonekey;
using tracktest::axisangle;
using tracktest::worktrack;

constexpr int kLevel = 3;  // the run's default fitting level

class TrackAlign : public testsupport::CleanState {};

// The alignment as it was built first: every reference frame looked up from the last place and inserted
// into the whole track (each insertion moves every later key).
// A full track refuses a frame; one line at the end counts the refused ones.
void insertonebyone(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const vmdbonekey* refkeys,
                    std::int32_t refcount, int level, mathematics::keypoll poll) {
    std::int32_t n = *count;
    if (n <= 0) return;
    int h = 0;
    long refused = 0;
    for (std::int32_t j = 0; j < refcount; ++j) {
        const std::int32_t t = refkeys[j].frame;
        const int r = motion::vmdsearchframetimeblk(h, keys, n, t);
        if (r < 0) {
            h = n - 1;
            if (t == keys[n - 1].frame) continue;
            if (n >= motion::kTrackMaxKeys) {
                ++refused;
                continue;
            }
            motion::vmdcopykey(keys, n, keys, n - 1);
            keys[n].frame = t;
            motion::vmdsetbezierR(keys, n, 20, 20, 107, 107);
            if (flags) flags[n] = 0;
            ++n;
            *count = n;
            continue;
        }
        h = r;
        if (t == keys[r].frame) continue;
        const std::int32_t need = t < keys[0].frame && t > 0 ? 2 : 1;  // a rest key at frame 0 first
        if (n + need > motion::kTrackMaxKeys) {
            ++refused;
            continue;
        }
        const int res = motion::vmdforceinsertkeyframe(&h, keys, &n, flags, t, level, poll);
        *count = n;
        if (res < 0) platform::conprintf("err(%d) in vmdforceinsertkeyframe(). \n", res);
    }
    *count = n;
    if (refused > 0)
        platform::conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(n), refused,
                            static_cast<long>(motion::kTrackMaxKeys));
}

beziercurve randomcurve(std::mt19937& rng) {
    std::uniform_int_distribution<int> b(0, 127);
    switch (rng() % 4) {
        case 0: return beziercurve{};
        case 1: return beziercurve{64, 0, 64, 127};
        default:
            return beziercurve{static_cast<float>(b(rng)), static_cast<float>(b(rng)), static_cast<float>(b(rng)),
                               static_cast<float>(b(rng))};
    }
}

// A sorted track with gaps of 0 (a duplicate frame) to 7 frames, moving or still channels, any curves and
// any bytes 2 and 3.
void randomtrack(worktrack& tr, std::mt19937& rng, int n, std::int32_t first) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::int32_t f = first;
    const bool still = rng() % 5 == 0;
    for (int i = 0; i < n; ++i) {
        const float ax = static_cast<float>(u(rng)), ay = static_cast<float>(u(rng)), az = static_cast<float>(u(rng));
        const float len = std::sqrt(ax * ax + ay * ay + az * az) + 1e-3f;
        // The draws one by one, last argument first, so that every compiler makes the same tracks.
        const beziercurve poscurve = randomcurve(rng);
        const beziercurve rotcurve = randomcurve(rng);
        const float pz = rng() % 2 ? 0.0f : static_cast<float>(u(rng));
        const float py = static_cast<float>(u(rng));
        const float px = rng() % 3 ? static_cast<float>(5 * u(rng)) : 1.0f;
        const double angle = still ? 0.3 : 3.0 * u(rng);
        vmdbonekey& k = tr.add(f, axisangle(ax / len, ay / len, az / len, angle), px, py, pz, rotcurve, poscurve);
        motion::bzsetcurve(k.bz, motion::kCurveY, mathematics::bezierbytes{});
        const beziercurve z = randomcurve(rng);
        motion::bzsetcurve(k.bz, motion::kCurveZ, mathematics::beziertobytes(z));
        k.bz[2] = static_cast<std::uint8_t>(rng());
        k.bz[3] = static_cast<std::uint8_t>(rng());
        tr.flags()[i] = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng());
        const int gap = static_cast<int>(rng() % 9);
        f += gap == 8 ? 0 : gap;
    }
}

struct alignrun {
    std::vector<vmdbonekey> keys;
    std::vector<std::uint8_t> flags;
    std::string console;
};

template <typename Align>
alignrun runalign(const worktrack& src, const worktrack& ref, Align align, int level = kLevel) {
    worktrack tr;
    std::memcpy(tr.keys(), src.t.block.get(), static_cast<std::size_t>(src.t.maxblock) * sizeof(vmdbonekey));
    std::memcpy(tr.flags(), src.t.blockflag.get(), static_cast<std::size_t>(src.t.maxblock));
    *tr.count() = src.t.maxblock;
    alignrun r;
    {
        testsupport::ConsoleCapture cap;
        align(tr.keys(), tr.count(), tr.flags(), ref.t.block.get(), ref.t.maxblock, level, nullptr);
        r.console = cap.text();
    }
    r.keys.assign(tr.keys(), tr.keys() + *tr.count());
    r.flags.assign(tr.flags(), tr.flags() + *tr.count());
    return r;
}

void expectsame(const alignrun& merged, const alignrun& onebyone, const std::string& what) {
    ASSERT_EQ(merged.keys.size(), onebyone.keys.size()) << what;
    for (std::size_t i = 0; i < merged.keys.size(); ++i)
        ASSERT_EQ(std::memcmp(&merged.keys[i], &onebyone.keys[i], sizeof(vmdbonekey)), 0) << what << " key " << i;
    EXPECT_EQ(merged.flags, onebyone.flags) << what;
    EXPECT_EQ(merged.console, onebyone.console) << what;
}

// The number of keys of the result strictly inside the span of the track as it came that holds frame f
// (the span that ends at f when f is a key of the track); -1 when f lies before its first key or after
// its last.
int cutsinspan(const alignrun& r, const worktrack& src, std::int32_t f) {
    std::int32_t lo = 0, hi = 0;
    bool found = false;
    for (int i = 0; i + 1 < src.t.maxblock; ++i) {
        if (src.t.block[i].frame < f && f <= src.t.block[i + 1].frame) {
            lo = src.t.block[i].frame;
            hi = src.t.block[i + 1].frame;
            found = true;
        }
    }
    if (!found && src.t.maxblock > 0 && f <= src.t.block[0].frame && !r.keys.empty() && r.keys[0].frame == 0 &&
        src.t.block[0].frame > 0 && f > 0) {
        lo = 0;  // after the rest key the alignment put at frame 0
        hi = src.t.block[0].frame;
        found = true;
    }
    if (!found) return -1;
    int n = 0;
    for (const vmdbonekey& k : r.keys) n += k.frame > lo && k.frame < hi;
    return n;
}

TEST_F(TrackAlign, TheMergePutsKeysWhereInsertingFrameByFrameDoes) {
    std::mt19937 rng(20240611);
    for (int level : {3, 2, 1}) {
        for (int round = 0; round < 120; ++round) {
            worktrack tr, ref;
            const int n = round % 10 == 0 ? 1 : 1 + static_cast<int>(rng() % 40);
            randomtrack(tr, rng, n, static_cast<std::int32_t>(rng() % 50) - 10);
            // The first frame drawn before the count: one order of draws for every compiler.
            const auto reffirst = static_cast<std::int32_t>(rng() % 60) - 15;
            randomtrack(ref, rng, static_cast<int>(rng() % 40), reffirst);
            const std::string what = "level " + std::to_string(level) + " round " + std::to_string(round);
            const alignrun merged = runalign(tr, ref, motion::vmdforcealignkeyframes, level);
            const alignrun onebyone = runalign(tr, ref, insertonebyone, level);
            ASSERT_EQ(merged.keys.size(), onebyone.keys.size()) << what;
            EXPECT_EQ(merged.flags, onebyone.flags) << what;
            EXPECT_EQ(merged.console, onebyone.console) << what;
            for (std::size_t i = 0; i < merged.keys.size(); ++i) {
                const vmdbonekey& m = merged.keys[i];
                const vmdbonekey& o = onebyone.keys[i];
                ASSERT_EQ(m.frame, o.frame) << what << " key " << i;
                EXPECT_EQ(std::memcmp(m.name, o.name, sizeof m.name), 0) << what << " key " << i;
                EXPECT_EQ(m.bz[2], o.bz[2]) << what << " key " << i;
                EXPECT_EQ(m.bz[3], o.bz[3]) << what << " key " << i;
                // A span cut at one frame at most is cut as the insertion cuts it; one cut at more frames
                // gives each key made the value that inserting it alone into the track as it came gives.
                // Keys before the first key and after the last one repeat its value (after the last, with
                // the curves of the key before them).
                const int cuts = cutsinspan(merged, tr, m.frame);
                if (cuts < 0) {
                    EXPECT_EQ(std::memcmp(&m.rot, &o.rot, sizeof m.rot), 0) << what << " key " << i;
                    EXPECT_EQ(std::memcmp(m.pos, o.pos, sizeof m.pos), 0) << what << " key " << i;
                    continue;
                }
                if (cuts <= 1) {
                    EXPECT_EQ(std::memcmp(&m, &o, sizeof m), 0) << what << " key " << i;
                    continue;
                }
                bool own = false;
                for (int k = 0; k < tr.t.maxblock; ++k) own = own || tr.t.block[k].frame == m.frame;
                if (own) continue;
                worktrack single;
                for (int k = 0; k < tr.t.maxblock; ++k) single.add(0) = tr.t.block[k];
                int hint = motion::vmdsearchframetimeblk(0, single.keys(), *single.count(), m.frame);
                {
                    testsupport::ConsoleCapture quiet;
                    ASSERT_GE(motion::vmdforceinsertkeyframe(&hint, single.keys(), single.count(), single.flags(),
                                                             m.frame, level, nullptr),
                              1)
                        << what << " key " << i;
                }
                const vmdbonekey& s1 = single[hint];
                EXPECT_EQ(std::memcmp(&m.rot, &s1.rot, sizeof m.rot), 0) << what << " key " << i;
                EXPECT_EQ(std::memcmp(m.pos, s1.pos, sizeof m.pos), 0) << what << " key " << i;
            }
        }
    }
}

// The last part of a span cut at several frames runs from the last of them to the key that ends the span:
// that key comes out as inserting the last frame alone into the track as it came leaves it, every curve
// and value.
TEST_F(TrackAlign, TheKeyEndingASpanCutSeveralTimesTakesTheLastPartOnly) {
    std::mt19937 rng(20261213);
    for (int level : {3, 1}) {
        for (int round = 0; round < 80; ++round) {
            worktrack tr;
            randomtrack(tr, rng, 2 + static_cast<int>(rng() % 12), static_cast<std::int32_t>(rng() % 20) - 5);
            std::vector<int> spans;
            for (int i = 0; i + 1 < tr.t.maxblock; ++i)
                if (tr[i + 1].frame - tr[i].frame >= 3 && (i + 2 >= tr.t.maxblock || tr[i + 2].frame > tr[i + 1].frame))
                    spans.push_back(i);
            if (spans.empty()) continue;
            const int i = spans[rng() % spans.size()];
            const std::int32_t lo = tr[i].frame, hi = tr[i + 1].frame;
            // Two or more frames inside the span, in order.
            worktrack cuts;
            cuts.add(lo + 1);
            for (std::int32_t f = lo + 2; f < hi - 1; ++f)
                if (rng() % 2 == 0) cuts.add(f);
            cuts.add(hi - 1);
            const std::string what = "level " + std::to_string(level) + " round " + std::to_string(round);
            const alignrun cut = runalign(tr, cuts, motion::vmdforcealignkeyframes, level);
            const vmdbonekey* ending = nullptr;
            for (const vmdbonekey& k : cut.keys)
                if (k.frame == hi && ending == nullptr) ending = &k;
            ASSERT_NE(ending, nullptr) << what;

            worktrack single;
            for (int k = 0; k < tr.t.maxblock; ++k) single.add(0) = tr[k];
            int hint = i;
            {
                testsupport::ConsoleCapture quiet;
                ASSERT_EQ(motion::vmdforceinsertkeyframe(&hint, single.keys(), single.count(), single.flags(), hi - 1,
                                                         level, nullptr),
                          1)
                    << what;
            }
            EXPECT_EQ(std::memcmp(ending, &single[hint + 1], sizeof(vmdbonekey)), 0)
                << what << " span " << lo << ".." << hi;
        }
    }
}

// Near the key limit both refuse the same frames, said in one line, and the frames that still fit go in as
// before.
TEST_F(TrackAlign, NearTheKeyLimitBothRefuseTheSameFrames) {
    for (const std::int32_t spare : {0, 1, 2, 3}) {
        worktrack tr, ref;
        const int n = motion::kTrackMaxKeys - spare;
        for (int i = 0; i < n; ++i) tr.add(10 + 3 * i, axisangle(0, 0, 1, 0.01 * (i % 50)), 0.1f * (i % 7));
        for (const std::int32_t f : {-4, 0, 5, 11, 14, 20, 10 + 3 * n, 10 + 3 * n + 2}) ref.add(f);
        expectsame(runalign(tr, ref, motion::vmdforcealignkeyframes), runalign(tr, ref, insertonebyone),
                   "spare " + std::to_string(spare));
    }
}

// The reference frames need not be in order: they are taken sorted.
TEST_F(TrackAlign, AnUnsortedReferenceIsTakenInFrameOrder) {
    worktrack tr, ref, sorted;
    tr.add(10, axisangle(0, 1, 0, 0.2), 1);
    tr.add(40, axisangle(0, 1, 0, 1.2), 4, 0, 0, beziercurve{64, 0, 64, 127});
    for (const std::int32_t f : {30, 5, 50, 20}) ref.add(f);
    for (const std::int32_t f : {5, 20, 30, 50}) sorted.add(f);
    expectsame(runalign(tr, ref, motion::vmdforcealignkeyframes), runalign(tr, sorted, motion::vmdforcealignkeyframes),
               "unsorted");
}

// Bytes 2 and 3 of a key are its own switches (0x63 0x0F: physics off). The alignment's splits refit the
// curves of the keys around each new key: the switches stay, and a new key carries those of the key
// before it.
TEST_F(TrackAlign, KeysKeepTheirSwitchesThroughSplitsAndAppends) {
    worktrack tr, ref;
    tr.add(10, axisangle(0, 1, 0, 0.2), 1, 2, 3, beziercurve{64, 0, 64, 127}, beziercurve{10, 60, 90, 120});
    tr.add(40, axisangle(1, 0, 0, 1.2), 4, 0, 1, beziercurve{64, 0, 64, 127}, beziercurve{10, 60, 90, 120});
    tr.add(70, axisangle(0, 0, 1, 0.7), 2, 5, 1, beziercurve{30, 10, 100, 127}, beziercurve{64, 0, 64, 127});
    const std::uint8_t sw[3][2] = {{0x63, 0x0F}, {0x14, 0x14}, {0x63, 0x0F}};
    for (int i = 0; i < 3; ++i) {
        tr[i].bz[2] = sw[i][0];
        tr[i].bz[3] = sw[i][1];
    }
    for (const std::int32_t f : {5, 20, 30, 55, 90}) ref.add(f);
    motion::vmdforcealignkeyframes(tr.keys(), tr.count(), tr.flags(), ref.keys(), *ref.count(), kLevel, nullptr);
    ASSERT_EQ(tr.frames(), (std::vector<std::int32_t>{0, 5, 10, 20, 30, 40, 55, 70, 90}));
    // Frame 0 and 5 come before the first key and take its block; 20 and 30 follow the key at 10, 55 the
    // key at 40, 90 the key at 70.
    const int from[9] = {0, 0, 0, 0, 0, 1, 1, 2, 2};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(tr[i].bz[2], sw[from[i]][0]) << "key at " << tr[i].frame;
        EXPECT_EQ(tr[i].bz[3], sw[from[i]][1]) << "key at " << tr[i].frame;
    }
    // The readers still see every curve the refits wrote.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(motion::bzcheckrows(tr[i].bz), 0) << "key at " << tr[i].frame;
}

}  // namespace
