// What reading, distributing and writing a large motion costs: a synthetic motion of one million bone
// keys (50 bones x 20000 keys) read into memory, handed to the channels, sorted and written converted.
#include "foundation/vmdoptions.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "motion/vmdwriter.h"
#include "platform/console.h"
#include "samplegen.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct bigmotion {
    std::string in, out;
    std::int64_t keys = 0;
    bigmotion() {
        const auto base = std::filesystem::temp_directory_path() / ("vmdconv-bench-" + std::to_string(::getpid()));
        in = base.string() + "-in.vmd";
        out = base.string() + "-out.vmd";
        samplegen::options o;
        o.frames = 20000;
        o.step = 1;
        o.extrabones = 34;
        keys = samplegen::write(in.c_str(), o);
    }
    ~bigmotion() {
        std::error_code ec;
        std::filesystem::remove(in, ec);
        std::filesystem::remove(out, ec);
    }
};

const bigmotion& motionfile() {
    static const bigmotion m;
    return m;
}

double peakrssmb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_ReadDistributeWrite(benchmark::State& state) {
    const bigmotion& m = motionfile();
    if (m.keys <= 0) {
        state.SkipWithError("cannot write the synthetic motion");
        return;
    }
    motion::initbonenames();
    for (auto _ : state) {
        platform::capture_begin();
        int r = motion::vmdreadtoMEMA(m.in.c_str());
        if (r == 0) r = motion::vmdreadfromMEM();
        for (int ch = 0; ch < motion::kChannelCount && r == 0; ++ch) {
            auto& c = motion::channel(ch);
            motion::vmdsortbone(c.block.get(), 0, c.maxblock - 1, c.blockflag.get());
        }
        if (r == 0) r = motion::vmdmixcopyA(m.out.c_str(), m.in.c_str());
        motion::vmdfreeallbones();
        (void)platform::capture_end();
        if (r != 0) {
            state.SkipWithError("the round trip failed");
            return;
        }
    }
    state.counters["keys"] = static_cast<double>(m.keys);
    state.counters["peak_rss_MB"] = peakrssmb();
}
BENCHMARK(BM_ReadDistributeWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
