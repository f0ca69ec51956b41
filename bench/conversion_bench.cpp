// What a whole conversion costs: Tandelio run in-process (start-up, reading, the plan, the arm remix, the
// twist separation of both arms with key insertion, writing) on a synthetic dance keyed every 2 frames on
// 16 bones whose upper arms, forearms and wrists swing and twist, 10,000 frames long and 2x and 4x that;
// once the plain way and once through the elbow branch (-ATE). The cost per 1,000 frames should stay about
// the same. And on the dance shaped like a real one (tools/dancegen.h: 36,764 bone keys over 6,532 frames,
// 283 bones each keyed on frames of its own, the twist bones' keys folded into the arms first), as long and
// twice as long, in the three ways users convert such a dance: the arms separated with key insertion,
// the same through the elbow branch, and the automatic mix setup (-AS).
//
// The wall time holds the specified 500 ms pause before the banner; the CPU time does not. Counters:
// cpu_ms_per_1k_frames (CPU time per 1,000 frames), keys_in and keys_out (bone keys of the input and the
// converted file), peak_rss_mb (the process's peak resident memory so far).
#include "dancegen.h"
#include "driver/pipeline.h"
#include "driver/resetprogram.h"
#include "platform/console.h"
#include "platform/host.h"
#include "samplegen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

double peakrssmb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The bone-key count of a VMD file (the count after the 50-byte header).
long bonekeys(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    unsigned char b[54] = {};
    const std::size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n != sizeof b) return -1;
    return static_cast<long>(b[50] | b[51] << 8 | b[52] << 16 | static_cast<unsigned long>(b[53]) << 24);
}

// Whole conversions of the motion at in with the options given beside the file, timed; the counters of
// the run over the frames given.
void convert(benchmark::State& state, const fs::path& dir, const std::string& in, std::vector<std::string> options,
             std::int32_t frames) {
    const std::string out = (dir / (fs::path(in).stem().string() + "-ret.vmd")).string();
    ::setenv("VMDCONV_NONINTERACTIVE", "1", 1);
    std::vector<std::string> args = {(dir / "Tandelio").string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(in);
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        driver::resetprogram();
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        state.ResumeTiming();
        platform::capture_begin();
        result = driver::drivermain(static_cast<int>(argv.size()), argv.data());
        platform::capture_end();
    }
    if (result != 0) state.SkipWithError("the conversion failed");
    state.counters["frames"] = frames;
    state.counters["cpu_ms_per_1k_frames"] = benchmark::Counter(
        frames / 1000.0 / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["keys_in"] = static_cast<double>(bonekeys(in));
    state.counters["keys_out"] = static_cast<double>(bonekeys(out));
    state.counters["peak_rss_mb"] = peakrssmb();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

fs::path workdir(const char* tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("vmdconv-bench-" + std::string(tag) + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// One whole conversion of the synthetic dance with the options given beside the file.
void convertdance(benchmark::State& state, std::vector<std::string> options) {
    const std::int32_t frames = static_cast<std::int32_t>(10000 * state.range(0));
    const fs::path dir = workdir("conv");
    const std::string in = (dir / "dance.vmd").string();
    samplegen::options o;
    o.frames = frames / 2 + 1;
    o.step = 2;
    if (samplegen::write(in.c_str(), o) <= 0) {
        state.SkipWithError("cannot write the synthetic dance");
        return;
    }
    convert(state, dir, in, std::move(options), frames);
}

// One whole conversion of the dance shaped like a real one (seed 1), as long as the argument says.
void convertrealshaped(benchmark::State& state, std::vector<std::string> options) {
    dancegen::options o;
    o.length = static_cast<std::int32_t>(state.range(0));
    const fs::path dir = workdir("real");
    const std::string in = (dir / "realshaped.vmd").string();
    if (dancegen::write(in.c_str(), o) <= 0) {
        state.SkipWithError("cannot write the dance");
        return;
    }
    convert(state, dir, in, std::move(options), dancegen::kFrames * o.length);
}

void BM_WholeConversionBothArmsMode3(benchmark::State& state) {
    convertdance(state, {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ND"});
}
BENCHMARK(BM_WholeConversionBothArmsMode3)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through the elbow branch: the upper arms' twist handed to the elbows and estimated there.
void BM_WholeConversionElbowBranch(benchmark::State& state) {
    convertdance(state, {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ATE", "-ND"});
}
BENCHMARK(BM_WholeConversionElbowBranch)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

// The dance shaped like a real one: both arms and forearms separated with key insertion.
void BM_RealShapedDanceBothArms(benchmark::State& state) {
    convertrealshaped(state, {"-ND", "-LA3", "-LH3", "-RA3", "-RH3", "-AI"});
}
BENCHMARK(BM_RealShapedDanceBothArms)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through the elbow branch.
void BM_RealShapedDanceElbowBranch(benchmark::State& state) {
    convertrealshaped(state, {"-ND", "-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ATE"});
}
BENCHMARK(BM_RealShapedDanceElbowBranch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The automatic mix setup: without pose files every auxiliary bone the dance keys is folded (groove,
// mother, upper body 2, shoulder P, thumb 0, the twist bones) and the arms separated.
void BM_RealShapedDanceAutoSetup(benchmark::State& state) { convertrealshaped(state, {"-ND", "-AS"}); }
BENCHMARK(BM_RealShapedDanceAutoSetup)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
