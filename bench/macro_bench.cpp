// What a macro script of many inskey lines costs: the interpreter run on a motion in memory, its console
// text captured. The motion is a dance of 66 bones and 40 morphs keyed at each of F frames; the scripts
// hold N lines that insert keys (Args N, F: 100,000 lines on 91 frames, 6006 bone keys; 1,000,000 lines
// on 6000 frames, 396,000 bone keys, so that the bone store's limit, twice the file's keys and 262,144
// more, leaves room for every new bone key; the morph store stops at 32,767 keys):
//
// - BM_InskeyBonesAscending: bone after bone, each at the next frame after its own last (the common
//   shape: a generated script that adds keys to a motion).
// - BM_InskeyBonesShuffled: bones and frames in a shuffled order, frames 0 .. 4N/66, so that keys go in
//   between others and some lines find their key already there and rewrite it.
// - BM_InskeyMorphsShuffled: the same for morph keys.
//
// The goal is 100,000 lines within a second of CPU. Each benchmark reports best_ms (its fastest run).
#include "editing/macro.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBones = 66;
constexpr int kMorphs = 40;

std::string bonename(int b) { return "bone" + std::to_string(b); }
std::string morphname(int m) { return "morph" + std::to_string(m); }

// The dance: every bone (and every morph) keyed at each frame, frame after frame as a file holds them.
void makemotion(int frames) {
    motion::mot.reset();
    const std::int64_t keys = static_cast<std::int64_t>(kBones) * frames;
    if (!motion::newbonestore(2 * keys + 262144, keys)) throw std::bad_alloc();
    for (int f = 0; f < frames; ++f)
        for (int b = 0; b < kBones; ++b) {
            motion::vmdbonekey k{};
            std::snprintf(k.name, sizeof k.name, "%s", bonename(b).c_str());
            k.frame = f;
            k.rot.w = 1.0f;
            for (int i = 0; i < 64; ++i) k.bz[i] = static_cast<std::uint8_t>(i % 4 < 2 ? 20 : 107);
            motion::mot.AllVmdBones[motion::mot.actualnumdat++] = k;
        }
    const int morphframes = std::min(frames, 91);
    if (!motion::reservemorphs(static_cast<std::int64_t>(kMorphs) * morphframes)) throw std::bad_alloc();
    for (int f = 0; f < morphframes; ++f)
        for (int m = 0; m < kMorphs; ++m) {
            motion::vmdmorphkey k{};
            std::snprintf(k.name, sizeof k.name, "%s", morphname(m).c_str());
            k.frame = f;
            k.value = 0.5f;
            motion::mot.AllVmdMorphs[motion::mot.maxmorphframes++] = k;
        }
}

std::string boneline(int b, int frame) {
    return "inskey b " + bonename(b) + " = <0.1 0.2 0.3> (0 0.1 0 1) [20 20 107 107] to " + std::to_string(frame) +
           "\n";
}

std::string morphline(int m, int frame) { return "inskey m " + morphname(m) + " = 0.25 to " + std::to_string(frame) + "\n"; }

// N lines, bone after bone, each bone's frames rising past its keys.
std::string ascending(int n, int frames) {
    std::string s;
    for (int i = 0; i < n; ++i) s += boneline(i % kBones, frames + i / kBones);
    return s;
}

// N lines in a shuffled order over a frame range four times the lines' share of each name.
template <typename Line>
std::string shuffled(int n, int names, int keyed, Line line) {
    std::mt19937 rng(36);
    const int frames = std::max(keyed, 4 * n / names);
    std::uniform_int_distribution<int> name(0, names - 1), frame(0, frames - 1);
    std::string s;
    for (int i = 0; i < n; ++i) {
        const int f = frame(rng);  // drawn before the name: one order of draws for every compiler
        s += line(name(rng), f);
    }
    return s;
}

void runscript(benchmark::State& state, const std::string& script) {
    double best = 1e300;
    for (auto _ : state) {
        state.PauseTiming();
        makemotion(static_cast<int>(state.range(1)));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        platform::capture_begin();
        benchmark::DoNotOptimize(editing::macrorunmem(script.data(), script.size(), editing::macroencoding::utf8));
        (void)platform::capture_end();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["best_ms"] = best;
    state.counters["bone_keys"] = motion::mot.actualnumdat;
    state.counters["morph_keys"] = motion::mot.maxmorphframes;
}

int lines(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int frames(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void BM_InskeyBonesAscending(benchmark::State& state) { runscript(state, ascending(lines(state), frames(state))); }
BENCHMARK(BM_InskeyBonesAscending)->Args({100000, 91})->Args({1000000, 6000})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InskeyBonesShuffled(benchmark::State& state) {
    runscript(state, shuffled(lines(state), kBones, frames(state), boneline));
}
BENCHMARK(BM_InskeyBonesShuffled)->Args({100000, 91})->Args({1000000, 6000})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InskeyMorphsShuffled(benchmark::State& state) {
    runscript(state, shuffled(lines(state), kMorphs, std::min(frames(state), 91), morphline));
}
BENCHMARK(BM_InskeyMorphsShuffled)->Args({100000, 91})->Args({1000000, 91})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
