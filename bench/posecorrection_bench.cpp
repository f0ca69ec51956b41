// What pose correction costs per file: the 44 per-bone correctors over channels of many keys, the chain
// correction of synchronised limbs, the key synchronisation of an arm whose channels are keyed at frames
// of their own, and the arm's keys fitted to a shoulder P that turns all the time.
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "posecorrection/chaincorrect.h"
#include "posecorrection/chainsync.h"
#include "posecorrection/posecorrect.h"
#include "posecorrection/posestate.h"
#include "posecorrection/shoulderp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace posecorrection;

// The run's default settings with the correction on: every per-bone switch on, thumb 0 inactive.
correctionsetup defaults() {
    correctionsetup su;
    su.on = true;
    for (sideswitches& sw : su.side) {
        sw = sideswitches{1, 1, 1, 1, 0, 1, {1, 1, 1, 1}, 1, 1, 1, {0.0f, 0.0f, 0.0f}};
    }
    return su;
}

// Every corrected bone keyed every `step` frames with a turning rotation; corrections that are no
// identity, so that every product is formed.
void fill(std::int32_t keys, std::int32_t step, std::int32_t offset) {
    for (int b = 0; b < kBoneCount; ++b) {
        motion::vmdbonetrack& t = motion::channel(bonechannel(b));
        t.allocate();
        t.maxblock = keys;
        for (std::int32_t i = 0; i < keys; ++i) {
            motion::vmdbonekey& k = t.block[i];
            std::snprintf(k.name, sizeof k.name, "bone");
            k.frame = i * step + (offset != 0 ? (b * offset) % step : 0);
            k.pos[0] = k.pos[1] = k.pos[2] = 0.0f;
            const double a = 0.001 * i + 0.01 * b;
            k.rot = mathematics::quat{static_cast<float>(std::sin(a)), 0.0f, 0.0f, static_cast<float>(std::cos(a))};
            for (int j = 0; j < 64; ++j) k.bz[j] = j % 4 < 2 ? 20 : 107;
            t.blockflag[i] = 255;
        }
        pose.bonecorrtable[b].own = mathematics::quat{0.0f, 0.1736482f, 0.0f, 0.9848078f};
        pose.bonecorrtable[b].parent = mathematics::quat{0.0f, 0.0f, 0.1305262f, 0.9914449f};
        pose.bonecorrtable[b].srcdir = mathematics::vec3{1.0f, 0.0f, 0.0f, 0.0f};
        pose.bonecorrtable[b].trgdir = mathematics::vec3{0.9f, -0.4f, 0.1f, 0.0f};
    }
}

void BM_perbone(benchmark::State& state) {
    fill(static_cast<std::int32_t>(state.range(0)), 2, 0);
    for (auto _ : state) {
        for (int b = 0; b < kBoneCount; ++b) posecnvbone(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoneCount * state.range(0));
}
BENCHMARK(BM_perbone)->Arg(1000)->Arg(32767);

void BM_chaincorrection(benchmark::State& state) {
    fill(static_cast<std::int32_t>(state.range(0)), 2, 0);
    platform::capture_begin();  // the cross-axis diagnostics are not what is measured
    const correctionsetup su = defaults();
    for (auto _ : state) benchmark::DoNotOptimize(posecnvAllSyetem(su));
    platform::capture_end();
    state.SetItemsProcessed(state.iterations() * kBoneCount * state.range(0));
}
BENCHMARK(BM_chaincorrection)->Arg(1000)->Arg(10000);

// An arm of 19 channels, each keyed every 19 frames at a frame of its own: the union is every frame.
void BM_armsync(benchmark::State& state) {
    const std::int32_t keys = static_cast<std::int32_t>(state.range(0));
    const correctionsetup su = defaults();
    platform::capture_begin();
    for (auto _ : state) {
        state.PauseTiming();
        fill(keys, 19, 1);
        state.ResumeTiming();
        vmdinsertvacantkeysLeftArm(su);
        benchmark::ClobberMemory();
    }
    platform::capture_end();
    state.SetItemsProcessed(state.iterations() * 19 * keys);
}
BENCHMARK(BM_armsync)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Both arms keyed every 8 frames, both shoulder P bones every frame (a captured motion), shrugging by up
// to 40 degrees with a tremor; the arms hang from a shoulder corrected by 30 degrees. The argument is the
// frames.
void BM_shoulderpfit(benchmark::State& state) {
    const std::int32_t frames = static_cast<std::int32_t>(state.range(0));
    const correctionsetup su = defaults();
    platform::capture_begin();
    for (auto _ : state) {
        state.PauseTiming();
        fill(frames / 8, 8, 0);
        for (const int ch : {motion::LeftShoulderP, motion::RightShoulderP}) {
            motion::vmdbonetrack& t = motion::channel(ch);
            t.maxblock = frames;
            for (std::int32_t f = 0; f < frames; ++f) {
                motion::vmdbonekey& k = t.block[f];
                k = motion::vmdbonekey{};
                k.frame = f;
                const double a = 0.35 * std::sin(f * 0.105) + 0.01 * std::sin(f * 1.7);
                k.rot = mathematics::quat{0.0f, 0.0f, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
                for (int j = 0; j < 64; ++j) k.bz[j] = j % 4 < 2 ? 20 : 107;
                t.blockflag[f] = 255;
            }
        }
        for (const int b : {bLeftArm, bRightArm})
            pose.bonecorrtable[b].parent = mathematics::quat{0.0f, 0.2588190f, 0.0f, 0.9659258f};
        state.ResumeTiming();
        benchmark::DoNotOptimize(followshoulderp(0, su));
        benchmark::DoNotOptimize(followshoulderp(1, su));
    }
    platform::capture_end();
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_shoulderpfit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
