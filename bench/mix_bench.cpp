// What mixing two bone tracks costs, alignment included, and what aligning two tracks costs alone.
//
// BM_MixBones/N: two tracks of N keys each (N = 5,000 x 1, 2, 4) on different frames: the first keyed every
// 6 frames, the second on the same frame for every other key and 3 frames later for the rest, so that the
// two are aligned to 1.5 N keys (30,000 at 4x: twice N keys on all-different frames would pass the
// 32,767-key limit of a track at 4x). Both turn gently with eased curves; every 64th key of the first turns
// a right angle away and back, and the second turns a linear 70 degrees about another axis there, so the
// mix inserts keys in those spans. Counters: keys after the alignment, keys the mix
// inserted, keys of the result.
//
// BM_Align/N: a track given every frame of another, N keys in all after the merge (the two keyed on
// alternate frames, every span cut once). Linear curves, whose halves need no search, so that what is
// measured is the merge itself rather than the curve fitting.
#include "editing/mix.h"
#include "mathematics/memo.h"
#include "motion/bzblock.h"
#include "motion/trackops.h"
#include "motion/vmdtypes.h"
#include "platform/console.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using motion::vmdbonekey;
using motion::vmdbonetrack;

constexpr int kFittingLevel = 3;  // the run's default

mathematics::quat turn(float ax, float ay, float az, double angle) {
    const double s = std::sin(angle / 2);
    return mathematics::quat{static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
                             static_cast<float>(std::cos(angle / 2))};
}

// A key on a frame: its rotation and its place (x and y), its rotation curve eased or linear.
void setkey(vmdbonekey& k, const char* name, std::int32_t frame, const mathematics::quat& rot, mathematics::vec3 pos,
            bool eased = true) {
    k = vmdbonekey{};
    std::snprintf(k.name, sizeof k.name, "%s", name);
    k.frame = frame;
    k.rot = rot;
    k.pos[0] = pos.x;
    k.pos[1] = pos.y;
    if (eased)
        motion::bzsetcurve(k.bz, motion::kCurveR, {40, 10, 90, 117});
    else
        motion::bzsetcurve(k.bz, motion::kCurveR, mathematics::bezierbytes{});
    for (int c = motion::kCurveX; c <= motion::kCurveZ; ++c) motion::bzsetcurve(k.bz, c, mathematics::bezierbytes{});
}

// The two sources of a mix, N keys each.
void makepair(vmdbonetrack& a, vmdbonetrack& b, std::int32_t n) {
    a.allocate();
    b.allocate();
    for (std::int32_t i = 0; i < n; ++i) {
        const double angle = 0.3 * std::sin(0.05 * i) + (i % 64 == 63 ? 1.5707963 : 0.0);
        setkey(a.block[i], "parent", 6 * i, turn(0, 1, 0, angle), {0.1f * (i % 7), 0.0f});
        const double bangle = 0.25 * std::cos(0.07 * i) + (i % 64 == 63 ? 1.2 : 0.0);
        setkey(b.block[i], "child", 6 * i + (i % 2 ? 3 : 0), turn(1, 0, 0, bangle), {0.0f, 1.0f});
        if (i % 64 == 63 || i % 64 == 0) motion::bzsetcurve(b.block[i].bz, motion::kCurveR, mathematics::bezierbytes{});
        a.blockflag[i] = b.blockflag[i] = 255;
    }
    a.maxblock = b.maxblock = n;
}

struct quiet {
    quiet() { platform::capture_begin(); }
    ~quiet() { (void)platform::capture_end(); }
};

void BM_MixBones(benchmark::State& state) {
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    vmdbonetrack a0, b0, a, b, dst;
    makepair(a0, b0, n);
    a.allocate();
    b.allocate();
    dst.allocate();
    // The count after the alignment, for the counters.
    std::int32_t aligned = 0, result = 0;
    {
        quiet q;
        motion::vmdcopyall(a.block.get(), &a.maxblock, a.blockflag.get(), a0.block.get(), n, a0.blockflag.get());
        motion::vmdforcealignkeyframes(a.block.get(), &a.maxblock, a.blockflag.get(), b0.block.get(), n, kFittingLevel,
                                       nullptr);
        aligned = a.maxblock;
    }
    for (auto _ : state) {
        state.PauseTiming();
        motion::vmdcopyall(a.block.get(), &a.maxblock, a.blockflag.get(), a0.block.get(), n, a0.blockflag.get());
        motion::vmdcopyall(b.block.get(), &b.maxblock, b.blockflag.get(), b0.block.get(), n, b0.blockflag.get());
        mathematics::memo.reset();  // the curves solved anew, as in a conversion, not from the last run
        state.ResumeTiming();
        quiet q;
        const int r =
            editing::vmdmixbones(editing::mixbones::vmdmixbones, {dst.block.get(), &dst.maxblock, dst.blockflag.get()},
                                 {a.block.get(), &a.maxblock, a.blockflag.get()},
                                 {b.block.get(), &b.maxblock, b.blockflag.get()}, editing::mixsetup{});
        benchmark::DoNotOptimize(r);
        result = dst.maxblock;
    }
    state.counters["aligned"] = aligned;
    state.counters["inserted"] = result - aligned;
    state.counters["result"] = result;
}
BENCHMARK(BM_MixBones)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Align(benchmark::State& state) {
    const std::int32_t merged = static_cast<std::int32_t>(state.range(0));
    const std::int32_t n = merged / 2;
    vmdbonetrack t0, ref, t;
    t0.allocate();
    ref.allocate();
    t.allocate();
    for (std::int32_t i = 0; i < n; ++i) {
        setkey(t0.block[i], "track", 2 * i, turn(0, 1, 0, 0.4 * std::sin(0.1 * i)), {0.2f * (i % 5), 0.0f}, false);
        setkey(ref.block[i], "ref", 2 * i + 1, {}, {});
        t0.blockflag[i] = 255;
    }
    for (auto _ : state) {
        state.PauseTiming();
        motion::vmdcopyall(t.block.get(), &t.maxblock, t.blockflag.get(), t0.block.get(), n, t0.blockflag.get());
        state.ResumeTiming();
        quiet q;
        motion::vmdforcealignkeyframes(t.block.get(), &t.maxblock, t.blockflag.get(), ref.block.get(), n, kFittingLevel,
                                       nullptr);
    }
    state.counters["merged"] = t.maxblock;
}
BENCHMARK(BM_Align)->Arg(10000)->Arg(20000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
