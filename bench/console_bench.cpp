// What console text costs on its way to the terminal, side by side with the same bytes handed to the C
// runtime's stdout directly. stdout is /dev/null while they run, so what is measured is the program's own
// work on the text (the code page's conversion and the whole-character split) and the runtime's buffer.
//
// - BM_Baseline/0 and /1: every write handed to fwrite(stdout) as it is.
// - BM_Console/0: the lines a key prints when its interpolation rows disagree with the parameters (ASCII,
//   a block of lines per write, as a long dance prints them by the hundred thousand).
// - BM_Console/1: Shift-JIS progress lines, converted to UTF-8 on the way.
//
// Each reports bytes_per_second and, after the baseline of the same text has run, x_baseline (its time
// over the baseline's, within one run): the console's ASCII should stay near 1.
#include "platform/console.h"
#include "platform/textconv.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// stdout on /dev/null while it lives.
class NullStdout {
public:
    NullStdout() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int fd = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        platform::resetconsole();
    }
    ~NullStdout() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        platform::resetconsole();
    }
    NullStdout(const NullStdout&) = delete;
    NullStdout& operator=(const NullStdout&) = delete;

private:
    int saved_ = -1;
};

// 1,000 writes of the kind each benchmark makes.
std::vector<std::string> noteblocks() {
    std::vector<std::string> blocks;
    for (int k = 0; k < 1000; ++k) {
        std::string b = "  bz[16](=00)!=Yax(=14) \n";
        for (int i = 19; i <= 30 + k % 30; ++i) b += "  bz[" + std::to_string(i) + "]!=Xay \n";
        blocks.push_back(b);
    }
    return blocks;
}

std::vector<std::string> japaneselines() {
    std::vector<std::string> lines;
    for (int k = 0; k < 1000; ++k)
        lines.push_back(platform::utf8_to_sjis("処理中 ... (" + std::to_string(k) + ") 左腕捩 => 右ひじ\n"));
    return lines;
}

const std::vector<std::string>& texts(std::int64_t which) {
    static const std::vector<std::string> notes = noteblocks();
    static const std::vector<std::string> japanese = japaneselines();
    return which == 0 ? notes : japanese;
}

double g_baseline_ns_per_byte[2] = {};

// Writes every text of the set once per iteration, through the console or straight to stdout; the time
// per byte.
double writeall(benchmark::State& state, bool throughconsole) {
    const std::vector<std::string>& writes = texts(state.range(0));
    std::size_t bytes = 0;
    for (const std::string& w : writes) bytes += w.size();
    NullStdout null;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const std::string& w : writes) {
            if (throughconsole)
                platform::conwrite(w.data(), w.size());
            else
                std::fwrite(w.data(), 1, w.size(), stdout);
        }
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    return took.count() / static_cast<double>(state.iterations() * bytes);
}

void BM_Baseline(benchmark::State& state) { g_baseline_ns_per_byte[state.range(0)] = writeall(state, false); }
BENCHMARK(BM_Baseline)->Arg(0)->Arg(1);

void BM_Console(benchmark::State& state) {
    const double perbyte = writeall(state, true);
    if (const double base = g_baseline_ns_per_byte[state.range(0)]; base > 0)
        state.counters["x_baseline"] = perbyte / base;
}
BENCHMARK(BM_Console)->Arg(0)->Arg(1);

}  // namespace
