// What reading, distributing, sorting and writing a motion costs, side by side with what the same bytes
// cost at memory speed. Two synthetic motions: "dance" (16 bones x 2300 keys, about 4 MB, the size of a
// long dance) and "1M" (one million bone keys: 50 bones x 20000 keys, about 111 MB).
//
// - BM_Baseline: the whole file in one read, every record decoded into plain structs, the structs
//   encoded again and written in one write. Nothing of the program but the record layouts.
// - BM_ReadDistributeWrite: the program's own road: reader, distribution into the channels, channel
//   sort, converted-file writer.
// - BM_SortedCopy: the program's sorted copy (-SORT).
//
// Each benchmark reports best_ms (its fastest iteration), peak_MB (the resident peak while it ran) and,
// after the baseline of the same motion has run, x_baseline (best_ms over the baseline's best_ms): the
// ratio the goals are stated in, taken within one run.
#include "foundation/channels.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdrecords.h"
#include "motion/vmdsort.h"
#include "motion/vmdsortcopy.h"
#include "motion/vmdwriter.h"
#include "platform/console.h"
#include "samplegen.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using foundation::getle32;
using foundation::getlefloat;
using foundation::putle32;
using foundation::putlefloat;

struct motionfile {
    std::string in, out;
    std::int64_t keys = 0;
    motionfile(const char* tag, std::int32_t frames, std::int32_t extrabones) {
        const auto base = std::filesystem::temp_directory_path() /
                          ("vmdconv-bench-" + std::to_string(::getpid()) + "-" + tag);
        in = base.string() + "-in.vmd";
        out = base.string() + "-out.vmd";
        samplegen::options o;
        o.frames = frames;
        o.step = 1;
        o.extrabones = extrabones;
        keys = samplegen::write(in.c_str(), o);
    }
    ~motionfile() {
        std::error_code ec;
        std::filesystem::remove(in, ec);
        std::filesystem::remove(out, ec);
    }
};

const motionfile& motionof(std::int64_t which) {
    if (which == 0) {
        static const motionfile dance("dance", 2300, 0);
        return dance;
    }
    static const motionfile big("1M", 20000, 34);
    return big;
}

const char* nameof(std::int64_t which) { return which == 0 ? "dance" : "1M"; }

// The resident peak since the last reset (Linux: VmHWM, reset through clear_refs); elsewhere the
// process's peak so far.
void resetpeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakmb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::map<std::int64_t, double> g_baselinems;

// Runs one iteration body per benchmark iteration and reports the counters described above.
template <typename Body>
void measure(benchmark::State& state, bool isbaseline, Body body) {
    const motionfile& m = motionof(state.range(0));
    if (m.keys <= 0) {
        state.SkipWithError("cannot write the synthetic motion");
        return;
    }
    state.SetLabel(nameof(state.range(0)));
    resetpeak();
    double best = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = body(m);
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the round trip failed");
            return;
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    state.counters["keys"] = static_cast<double>(m.keys);
    state.counters["best_ms"] = best;
    state.counters["peak_MB"] = peakmb();
    if (isbaseline) {
        g_baselinems[state.range(0)] = best;
    } else if (g_baselinems.count(state.range(0))) {
        state.counters["x_baseline"] = best / g_baselinems[state.range(0)];
    }
}

// ---- The baseline: one read, plain structs, one write. ----

// A section's records in storage that is not touched before the records are decoded into it.
template <typename T>
struct records {
    motion::rawarray<T> at;
    std::size_t n = 0;
    void resize(std::size_t count) {
        at = motion::makerawarray<T>(count);
        n = count;
    }
    std::size_t size() const { return n; }
    T* begin() const { return at.get(); }
    T* end() const { return at.get() + n; }
};

struct plainmotion {
    std::uint8_t header[30];
    char modelname[20];
    int sections = 0;  // sections after the bones that are present
    records<motion::vmdbonekey> bones;
    records<motion::vmdmorphkey> morphs;
    records<motion::vmdcamerakey> cameras;
    records<motion::vmdlightkey> lights;
    records<motion::vmdshadowkey> shadows;
    records<motion::vmdshowikkey> showiks;
    std::vector<std::uint8_t> trailing;
};

using bytes = std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>;

struct cursor {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool has(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
    std::int32_t i32() {
        const auto v = static_cast<std::int32_t>(getle32(p));
        p += 4;
        return v;
    }
    float f32() {
        const float v = getlefloat(p);
        p += 4;
        return v;
    }
    void bytes(void* dst, std::size_t n) {
        std::memcpy(dst, p, n);
        p += n;
    }
};

// Reads whole sections of well-formed bytes; false for anything else.
bool decode(const bytes& file, plainmotion& m) {
    cursor c{file.first.get(), file.first.get() + file.second};
    if (!c.has(54)) return false;
    c.bytes(m.header, 30);
    c.bytes(m.modelname, 20);
    auto count = [&](std::size_t each, std::int32_t& n) {
        if (!c.has(4)) return false;
        n = c.i32();
        return n >= 0 && c.has(static_cast<std::size_t>(n) * each);
    };
    std::int32_t n;
    if (!count(111, n)) return false;
    m.bones.resize(static_cast<std::size_t>(n));
    for (auto& k : m.bones) {
        c.bytes(k.name, 15);
        k.name[15] = 0;
        k.frame = c.i32();
        for (float& v : k.pos) v = c.f32();
        k.rot.x = c.f32();
        k.rot.y = c.f32();
        k.rot.z = c.f32();
        k.rot.w = c.f32();
        c.bytes(k.bz, 64);
    }
    m.sections = 0;
    if (!c.has(4)) return true;
    if (!count(23, n)) return false;
    m.sections = 1;
    m.morphs.resize(static_cast<std::size_t>(n));
    for (auto& k : m.morphs) {
        c.bytes(k.name, 15);
        k.name[15] = 0;
        k.frame = c.i32();
        k.value = c.f32();
    }
    if (!c.has(4)) return true;
    if (!count(61, n)) return false;
    m.sections = 2;
    m.cameras.resize(static_cast<std::size_t>(n));
    for (auto& k : m.cameras) {
        k.frame = c.i32();
        k.distance = c.f32();
        for (float& v : k.pos) v = c.f32();
        for (float& v : k.rot) v = c.f32();
        c.bytes(k.bz, 24);
        k.viewangle = c.i32();
        c.bytes(&k.perspective, 1);
    }
    if (!c.has(4)) return true;
    if (!count(28, n)) return false;
    m.sections = 3;
    m.lights.resize(static_cast<std::size_t>(n));
    for (auto& k : m.lights) {
        k.frame = c.i32();
        for (float& v : k.colour) v = c.f32();
        for (float& v : k.pos) v = c.f32();
    }
    if (!c.has(4)) return true;
    if (!count(9, n)) return false;
    m.sections = 4;
    m.shadows.resize(static_cast<std::size_t>(n));
    for (auto& k : m.shadows) {
        k.frame = c.i32();
        c.bytes(&k.mode, 1);
        k.distance = c.f32();
    }
    if (!c.has(4)) return true;
    if (!count(9, n)) return false;
    m.sections = 5;
    m.showiks.resize(static_cast<std::size_t>(n));
    for (auto& k : m.showiks) {
        if (!c.has(9)) return false;
        k.frame = c.i32();
        c.bytes(&k.show, 1);
        k.ikcount = c.i32();
        if (k.ikcount < 0 || k.ikcount > 127 || !c.has(static_cast<std::size_t>(k.ikcount) * 21)) return false;
        for (std::int32_t s = 0; s < k.ikcount; ++s) {
            c.bytes(k.ik[s].name, 20);
            c.bytes(&k.ik[s].on, 1);
        }
    }
    m.trailing.assign(c.p, c.end);
    return true;
}

bytes encode(const plainmotion& m) {
    std::size_t size = 54 + m.bones.size() * 111;
    if (m.sections >= 1) size += 4 + m.morphs.size() * 23;
    if (m.sections >= 2) size += 4 + m.cameras.size() * 61;
    if (m.sections >= 3) size += 4 + m.lights.size() * 28;
    if (m.sections >= 4) size += 4 + m.shadows.size() * 9;
    if (m.sections >= 5) {
        size += 4;
        for (const auto& k : m.showiks) size += 9 + static_cast<std::size_t>(k.ikcount) * 21;
    }
    size += m.trailing.size();
    bytes out{std::make_unique_for_overwrite<std::uint8_t[]>(size), size};
    std::uint8_t* p = out.first.get();
    auto i32 = [&p](std::int32_t v) {
        putle32(p, static_cast<std::uint32_t>(v));
        p += 4;
    };
    auto f32 = [&p](float v) {
        putlefloat(p, v);
        p += 4;
    };
    auto bytes = [&p](const void* src, std::size_t n) {
        std::memcpy(p, src, n);
        p += n;
    };
    bytes(m.header, 30);
    bytes(m.modelname, 20);
    i32(static_cast<std::int32_t>(m.bones.size()));
    for (const auto& k : m.bones) {
        bytes(k.name, 15);
        i32(k.frame);
        for (float v : k.pos) f32(v);
        f32(k.rot.x);
        f32(k.rot.y);
        f32(k.rot.z);
        f32(k.rot.w);
        bytes(k.bz, 64);
    }
    if (m.sections >= 1) {
        i32(static_cast<std::int32_t>(m.morphs.size()));
        for (const auto& k : m.morphs) {
            bytes(k.name, 15);
            i32(k.frame);
            f32(k.value);
        }
    }
    if (m.sections >= 2) {
        i32(static_cast<std::int32_t>(m.cameras.size()));
        for (const auto& k : m.cameras) {
            i32(k.frame);
            f32(k.distance);
            for (float v : k.pos) f32(v);
            for (float v : k.rot) f32(v);
            bytes(k.bz, 24);
            i32(k.viewangle);
            bytes(&k.perspective, 1);
        }
    }
    if (m.sections >= 3) {
        i32(static_cast<std::int32_t>(m.lights.size()));
        for (const auto& k : m.lights) {
            i32(k.frame);
            for (float v : k.colour) f32(v);
            for (float v : k.pos) f32(v);
        }
    }
    if (m.sections >= 4) {
        i32(static_cast<std::int32_t>(m.shadows.size()));
        for (const auto& k : m.shadows) {
            i32(k.frame);
            bytes(&k.mode, 1);
            f32(k.distance);
        }
    }
    if (m.sections >= 5) {
        i32(static_cast<std::int32_t>(m.showiks.size()));
        for (const auto& k : m.showiks) {
            i32(k.frame);
            bytes(&k.show, 1);
            i32(k.ikcount);
            for (std::int32_t s = 0; s < k.ikcount; ++s) {
                bytes(k.ik[s].name, 20);
                bytes(&k.ik[s].on, 1);
            }
        }
    }
    bytes(m.trailing.data(), m.trailing.size());
    return out;
}

bool baseline(const motionfile& m) {
    std::FILE* f = std::fopen(m.in.c_str(), "rb");
    if (!f) return false;
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(m.in));
    const bytes file{std::make_unique_for_overwrite<std::uint8_t[]>(size), size};
    const bool got = std::fread(file.first.get(), 1, size, f) == size;
    std::fclose(f);
    plainmotion pm;
    if (!got || !decode(file, pm)) return false;
    benchmark::DoNotOptimize(pm.bones.begin());
    const bytes out = encode(pm);
    std::FILE* o = std::fopen(m.out.c_str(), "wb");
    if (!o) return false;
    const bool put = std::fwrite(out.first.get(), 1, out.second, o) == out.second;
    return std::fclose(o) == 0 && put && out.second == size;
}

void BM_Baseline(benchmark::State& state) { measure(state, true, baseline); }

// ---- The program. ----

bool readdistributewrite(const motionfile& m) {
    platform::capture_begin();
    int r = motion::vmdreadtoMEMA(m.in.c_str());
    if (r == 0) r = motion::vmdreadfromMEM();
    if (r == 0) motion::sortchannels();
    if (r == 0) r = motion::vmdmixcopyA(m.out.c_str(), m.in.c_str());
    motion::vmdfreeallbones();
    (void)platform::capture_end();
    return r == 0;
}

void BM_ReadDistributeWrite(benchmark::State& state) {
    motion::initbonenames();
    measure(state, false, readdistributewrite);
}

bool sortedcopy(const motionfile& m) {
    platform::capture_begin();
    const int r = motion::vmdsortcopyA(m.out.c_str(), m.in.c_str());
    (void)platform::capture_end();
    return r == 0;
}

void BM_SortedCopy(benchmark::State& state) { measure(state, false, sortedcopy); }

// The dance (0) and the million keys (1); the baselines first, so the others can state their ratio.
BENCHMARK(BM_Baseline)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDistributeWrite)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDistributeWrite)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedCopy)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedCopy)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
