// The Bezier curve's cost per key: one refit (the hot loop of every conversion) and evaluating a curve.
#include "foundation/keypoll.h"
#include "mathematics/bezier.h"
#include "mathematics/memo.h"

#include <benchmark/benchmark.h>

namespace {

using mathematics::beziercurve;

// Curves a refit meets: a soft ease in-out, a steep start, a nearly linear x and a late ease.
const beziercurve kCurves[] = {
    {64.0f, 0.0f, 64.0f, 127.0f},
    {10.0f, 60.0f, 60.0f, 120.0f},
    {20.0f, 40.0f, 100.0f, 110.0f},
    {100.0f, 20.0f, 120.0f, 100.0f},
};

// One fit from three samples under the curve's own end slopes, as a refit at full fitting level does.
// Cold: every solve of the fit is made (the memo of solved parameters emptied before each fit). Warm:
// the same fit again, its solves all met before, as the search points every fit starts with and the
// same curve bytes at the same frames are met again and again in a conversion.
void bezierfitbench(benchmark::State& state, bool cold) {
    const beziercurve& c = kCurves[state.range(0)];
    const float xs[3] = {31.75f, 95.25f, 63.5f};
    float ys[3];
    for (int i = 0; i < 3; ++i) ys[i] = mathematics::bezierx2y(xs[i], c);
    const float ka = mathematics::bezierslope(0.0f, c);
    const float kb = mathematics::bezierslope(1.0f, c);
    mathematics::memo.reset();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            mathematics::memo.reset();
            state.ResumeTiming();
        }
        beziercurve fit = mathematics::bezierfit({ka, kb, 3, xs, ys}, foundation::takekey);
        benchmark::DoNotOptimize(fit);
    }
}
void BM_bezierfit(benchmark::State& state) { bezierfitbench(state, true); }
BENCHMARK(BM_bezierfit)->DenseRange(0, 3);
void BM_bezierfitWarm(benchmark::State& state) { bezierfitbench(state, false); }
BENCHMARK(BM_bezierfitWarm)->DenseRange(0, 3);

// The eased value of a curve at every frame of a 128-frame span (x to t through the cubic, then y), each
// x solved anew (the memo emptied before each span).
void BM_bezierx2y(benchmark::State& state) {
    const beziercurve& c = kCurves[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        mathematics::memo.reset();
        state.ResumeTiming();
        float sum = 0.0f;
        for (int x = 0; x < 128; ++x) sum += mathematics::bezierx2y(static_cast<float>(x), c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_bezierx2y)->DenseRange(0, 3);

}  // namespace
