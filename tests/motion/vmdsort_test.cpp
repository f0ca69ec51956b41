// The frame sorts: results on small cases, and on random data the same order as the quicksort read
// literally (so that records with equal frames land where the format's other tools put them).
#include "motion/vmdsort.h"
#include "support/support.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

using motion::vmdbonekey;

// The quicksort as written, with plain recursion and every pivot candidate tried.
void reference(std::vector<std::pair<int, int>>& a, int lo, int hi) {
    if (lo >= hi) return;
    int p = (lo + hi + 1) / 2;
    const int p0 = p;
    int v = a[p].first;
    int i = lo, j = hi;
    for (;;) {
        while (i < hi && a[i].first < v) ++i;
        while (j > lo && a[j].first >= v) --j;
        if (i == j) {
            if (a[i].first < v)
                ++i;
            else
                --j;
        }
        if (j < i) {
            if (i > lo) {
                if (lo < i - 1) reference(a, lo, i - 1);
                if (i < hi) reference(a, i, hi);
                return;
            }
            p = p + 1;
            if (p > hi) p = lo;
            if (p == p0) return;
            v = a[p].first;
            i = lo;
            j = hi;
            continue;
        }
        std::swap(a[i], a[j]);
    }
}

std::vector<vmdbonekey> keysof(const std::vector<int>& frames) {
    std::vector<vmdbonekey> k(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        k[i].frame = frames[i];
        k[i].pos[0] = static_cast<float>(i);  // identity of the record
    }
    return k;
}

std::vector<int> framesof(const std::vector<vmdbonekey>& k) {
    std::vector<int> f;
    for (const auto& x : k) f.push_back(x.frame);
    return f;
}

TEST(VmdSort, SmallCases) {
    const struct {
        std::vector<int> in, out;
    } cases[] = {
        {{5, 3, 3, 1}, {1, 3, 3, 5}},
        {{7, 2}, {2, 7}},
        {{2, 7}, {2, 7}},
        {{0, -1, 3}, {-1, 0, 3}},  // signed: FF FF FF FF sorts first
        {{9}, {9}},
    };
    for (const auto& c : cases) {
        auto k = keysof(c.in);
        motion::vmdsortbone(k.data(), 0, static_cast<int>(k.size()) - 1);
        EXPECT_EQ(framesof(k), c.out);
    }
}

TEST(VmdSort, EqualFramesAndEmptyRangesStayInPlace) {
    auto k = keysof({0, 0, 0, 0, 0});
    motion::vmdsortbone(k.data(), 0, 4);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(k[static_cast<std::size_t>(i)].pos[0], static_cast<float>(i));
    auto e = keysof({3, 1});
    motion::vmdsortbone(e.data(), 1, 0);
    EXPECT_EQ(framesof(e), (std::vector<int>{3, 1}));
}

TEST(VmdSort, FlagBytesMoveWithTheirKeys) {
    auto k = keysof({30, 10, 20, 0});
    std::uint8_t flags[4] = {255, 0, 255, 7};
    motion::vmdsortbone(k.data(), 0, 3, flags);
    EXPECT_EQ(framesof(k), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(flags[0], 7);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 255);
    EXPECT_EQ(flags[3], 255);
}

TEST(VmdSort, MatchesTheLiteralQuicksortOnRandomData) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(rng() % 200);
        const int spread = 1 + static_cast<int>(rng() % (round % 3 == 0 ? 4 : 1000));
        std::vector<std::pair<int, int>> ref;
        std::vector<motion::vmdmorphkey> morphs(static_cast<std::size_t>(n));
        std::vector<motion::vmdshadowkey> shadows(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int f = static_cast<int>(rng() % static_cast<unsigned>(spread)) - spread / 4;
            ref.emplace_back(f, i);
            morphs[static_cast<std::size_t>(i)].frame = f;
            morphs[static_cast<std::size_t>(i)].value = static_cast<float>(i);
            shadows[static_cast<std::size_t>(i)].frame = f;
            shadows[static_cast<std::size_t>(i)].distance = static_cast<float>(i);
        }
        reference(ref, 0, n - 1);
        motion::vmdsortmorph(morphs.data(), 0, n - 1);
        motion::vmdsortshadow(shadows.data(), 0, n - 1);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(morphs[static_cast<std::size_t>(i)].value, static_cast<float>(ref[static_cast<std::size_t>(i)].second))
                << "round " << round << " index " << i;
            ASSERT_EQ(shadows[static_cast<std::size_t>(i)].distance, static_cast<float>(ref[static_cast<std::size_t>(i)].second));
        }
    }
}

TEST(VmdSort, LongRunsOfOneFrameSortQuickly) {
    // A hostile section: many records on one frame. Sorted in place without deep recursion or
    // quadratic time.
    const int n = 200000;
    std::vector<motion::vmdlightkey> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)].frame = (i % 1000 == 0) ? 5 - i / 1000 : 7;
    motion::vmdsortlight(v.data(), 0, n - 1);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; }));
}

}  // namespace
