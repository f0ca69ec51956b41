// What the twist separation of a long dance costs: both arms of a synthetic dance (a key every 2 frames
// on the upper arm, elbow and wrist, twist varying through more than half a turn), with the automatic key
// insertion before each separation, as the driver runs them: upper arm into the arm twist, elbow into the
// hand twist; and the elbow branch (-ATE), the elbow's estimated twist into the arm twist. Lengths 1x, 2x
// and 4x of 10,000 frames; the cost per 1,000 frames should stay the same. And the arms of the dance
// shaped like a real one (tools/dancegen.h, as long and twice as long): each bone keyed on frames of its
// own at irregular gaps with curves of its own, the arm-twist and hand-twist bones' keys folded into the
// upper arm and the elbow first, as the driver's arm remix does, then separated the plain way and
// through the elbow branch.
//
// Counters: ms_per_1k_frames (CPU time per 1,000 frames; shown with an 's'), fits (curve fits of one whole
// separation), keys_added (by the insertion), peak_rss_mb (the process's peak resident memory so far).
#include "dancegen.h"
#include "driver/mixtracks.h"
#include "editing/autoinsert.h"
#include "editing/mix.h"
#include "editing/twistsep.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "mathematics/memo.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/vmdtypes.h"
#include "platform/console.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using mathematics::quat;
using motion::vmdbonekey;

constexpr double kDeg = 3.141592653589793 / 180.0;

struct dir {
    double x, y, z;
};

quat axisangle(dir a, double degrees) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double h = degrees * kDeg / 2;
    return quat{static_cast<float>(a.x / l * std::sin(h)), static_cast<float>(a.y / l * std::sin(h)),
                static_cast<float>(a.z / l * std::sin(h)), static_cast<float>(std::cos(h))};
}

quat mul(const quat& p, const quat& q) {
    return quat{p.x * q.w + p.w * q.x + p.y * q.z - p.z * q.y, p.y * q.w + p.w * q.y + p.z * q.x - p.x * q.z,
                p.z * q.w + p.w * q.z + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

struct track {
    std::vector<vmdbonekey> keys = std::vector<vmdbonekey>(motion::kTrackSlots);
    std::vector<std::uint8_t> flags = std::vector<std::uint8_t>(motion::kTrackSlots, 255);
    std::int32_t count = 0;
};

struct arm {
    track upper, armtwist, elbow, handtwist, wrist;
    quat at, ht;
};

// One key every 2 frames; the twist about the part's axis sways through more than half a turn at
// changing speeds, the rest of the rotation moves more slowly, and every 48 frames a flick needs keys;
// every third key eases.
void dance(track& t, std::int32_t frames, const quat& axis, double phase, double twistreach, double swing) {
    const dir a{axis.x, axis.y, axis.z};
    const dir p{-axis.y, axis.x, 0.3};  // a direction off the axis
    t.count = 0;
    for (std::int32_t f = 0; f <= frames; f += 2) {
        const double s = f * 0.01 + phase;
        // Now and then a flick: the twist jumps by 150 degrees within one span, with a swing jolt.
        const int flicks = t.count / 24;
        const double twist = twistreach * (std::sin(s * 1.7) + 0.45 * std::sin(s * 5.3 + 1.0)) + 150.0 * (flicks % 2);
        const double bend = swing * (0.6 + 0.4 * std::sin(s * 0.9)) + 25.0 * ((flicks / 2) % 2);
        vmdbonekey& k = t.keys[t.count];
        k = vmdbonekey{};
        std::strcpy(k.name, "bone");
        k.frame = f;
        k.rot = mul(axisangle(dir{p.x, p.y + std::sin(s), p.z}, bend), axisangle(a, twist));
        const bool ease = t.count % 3 == 1;
        motion::vmdsetbezierall(k.bz, 20, 20, 20, ease ? 64 : 20, 20, 20, 20, ease ? 0 : 20, 107, 107, 107,
                                ease ? 64 : 107, 107, 107, 107, ease ? 127 : 107);
        ++t.count;
    }
}

// The twist axes of the upper arm and the forearm of a side.
quat upperaxis(bool left) {
    return left ? quat{0.22654f, -0.158278f, -0.0f, 0.961055f} : quat{0.311656f, 0.217746f, -0.0f, 0.924908f};
}
quat foreaxis(bool left) {
    return left ? quat{0.288649f, -0.247435f, -0.000899802f, 0.924909f}
                : quat{0.154554f, 0.132486f, 0.000481796f, 0.97906f};
}

arm makearm(std::int32_t frames, bool left) {
    arm a;
    a.at = upperaxis(left);
    a.ht = foreaxis(left);
    dance(a.upper, frames, a.at, left ? 0.0 : 1.3, 110.0, 50.0);
    dance(a.elbow, frames, a.ht, left ? 0.7 : 2.1, 100.0, 80.0);
    dance(a.wrist, frames, quat{0, 0, 1, 0}, left ? 1.1 : 0.2, 30.0, 30.0);
    return a;
}

// The upper arm's reference table the elbow's splits read: its rotations, entries 0 .. last; none: the
// identity.
struct armtable {
    const quat* rot = nullptr;
    std::int32_t last = 0;
};

// The key insertion as the driver runs it at the run's settings, about the axis, with the hinge angle and
// the table when given.
int insertkeys(editing::autoinsert entry, track& t, const quat& axis, armtable table = {}) {
    editing::insertsetup su = driver::insertsettings();
    su.axis = axis;
    su.offset = foundation::opt.ElbowHingeAngle;
    su.table = table.rot;
    su.lastindex = table.last;
    return editing::vmdautoinskeyframe(entry, {t.keys.data(), &t.count, t.flags.data()}, su);
}

// The twist separation as the driver runs it at the run's settings, the whole twist, with the hinge angle
// and the table when given.
void tune(editing::axistune entry, track& in, track& tw, const quat& axis, const char* name, armtable table = {}) {
    editing::tunesetup su = driver::tunesettings();
    su.axis = axis;
    su.name = name;
    su.offset = foundation::opt.ElbowHingeAngle;
    su.table = table.rot;
    su.lastindex = table.last;
    editing::vmdaxistune(entry, {in.keys.data(), &in.count, in.flags.data()},
                         {tw.keys.data(), &tw.count, tw.flags.data()}, su);
}

// The driver's separation of one arm with key insertion on; returns the keys the insertion added.
int separate(arm& a) {
    int added = insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.upper, a.at);
    tune(editing::axistune::vmdaxistune00, a.upper, a.armtwist, a.at, "armtwist");
    added += insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.elbow, a.ht);
    tune(editing::axistune::vmdaxistune00, a.elbow, a.handtwist, a.ht, "handtwist");
    return added;
}

double peakrssmb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The counters of a run over the frames given, with the keys the insertion added.
void setcounters(benchmark::State& state, std::int32_t frames, int added) {
    state.counters["frames"] = frames;
    state.counters["ms_per_1k_frames"] =
        benchmark::Counter(frames / 1000.0 / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["keys_added"] = added;
    state.counters["peak_rss_mb"] = peakrssmb();
}

// Every curve fit prints one detail line at display level 1: one counted run.
long countfits(const arm& left, const arm& right) {
    arm l = left, r = right;
    foundation::opt.Info_displayLevel = 1;
    platform::capture_begin();
    separate(l);
    separate(r);
    const std::string out = platform::capture_end();
    foundation::opt.Info_displayLevel = 0;
    long fits = 0;
    for (std::size_t p = 0; (p = out.find(" ka=", p)) != std::string::npos; p += 4) ++fits;
    return fits;
}

// Times the separation of copies of both arms, each run as a conversion does it (its curves solved anew,
// not taken from the run before); the keys the last run added.
template <typename Arm, typename Separate>
int timeboth(benchmark::State& state, const Arm& left, const Arm& right, Separate separate) {
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Arm l = left, r = right;
        mathematics::memo.reset();
        state.ResumeTiming();
        platform::capture_begin();  // the insertion's notes
        added = separate(l) + separate(r);
        platform::capture_end();
        benchmark::DoNotOptimize(l.armtwist.keys.data());
        benchmark::DoNotOptimize(r.armtwist.keys.data());
    }
    return added;
}

void BM_TwistSeparationBothArms(benchmark::State& state) {
    const std::int32_t frames = static_cast<std::int32_t>(10000 * state.range(0));
    const arm left = makearm(frames, true), right = makearm(frames, false);
    const long fits = countfits(left, right);
    setcounters(state, frames, timeboth(state, left, right, separate));
    state.counters["fits"] = static_cast<double>(fits);
}
BENCHMARK(BM_TwistSeparationBothArms)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The elbow branch (-ATE) of both arms: the upper arm separated the plain way, then the elbow, whose twist
// about the upper arm's axis is estimated from its pose with the upper arm's rotation per frame, through
// the elbow's key insertion (each span tried at every frame as the separation will write it) and its
// separation into the arm twist.
struct elbowarm {
    track upper, armtwist, elbow;
    quat at, ht;
    bool left;
};

elbowarm makeelbowarm(std::int32_t frames, bool left) {
    const arm a = makearm(frames, left);
    elbowarm e{a.upper, a.armtwist, {}, a.at, a.ht, left};
    dance(e.elbow, frames, a.at, left ? 0.7 : 2.1, 100.0, 80.0);  // folding and turning about the upper arm axis
    return e;
}

// The elbow's part of the branch, once the upper arm is separated: the upper arm's rotation per frame
// into the table, and the elbow's twist about the upper arm's axis estimated, with key insertion, and
// separated into the arm twist; the keys the insertion added.
int elbowbranch(track& upper, track& armtwist, track& elbow, const quat& at, bool left, std::vector<quat>& table) {
    const std::int32_t last = motion::calqattable(table.data(), upper.keys.data(), upper.count) - 1;
    armtwist.count = 0;  // handed to the elbow
    using editing::autoinsert;
    using editing::axistune;
    const int added = insertkeys(left ? autoinsert::vmdautoinskeyframeECL : autoinsert::vmdautoinskeyframeECR, elbow,
                                 at, {table.data(), last});
    tune(left ? axistune::vmdaxistuneECL : axistune::vmdaxistuneECR, elbow, armtwist, at, "armtwist",
         {table.data(), last});
    return added;
}

int separateelbow(elbowarm& a, std::vector<quat>& table) {
    const int added = insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.upper, a.at);
    tune(editing::axistune::vmdaxistune00, a.upper, a.armtwist, a.at, "armtwist");
    return added + elbowbranch(a.upper, a.armtwist, a.elbow, a.at, a.left, table);
}

void BM_ElbowBranchBothArms(benchmark::State& state) {
    const std::int32_t frames = static_cast<std::int32_t>(10000 * state.range(0));
    const elbowarm left = makeelbowarm(frames, true), right = makeelbowarm(frames, false);
    std::vector<quat> table(motion::kQatTableSize);
    setcounters(state, frames, timeboth(state, left, right, [&table](elbowarm& a) { return separateelbow(a, table); }));
}
BENCHMARK(BM_ElbowBranchBothArms)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The arms of the dance shaped like a real one, as the dance's tracks hold them.
struct realarm {
    track upper, armtwist, elbow, handtwist;
    quat at, ht;
    bool left;
};

void fromdance(track& t, const dancegen::track& d) {
    t.count = 0;
    for (const dancegen::key& k : d.keys) {
        vmdbonekey& b = t.keys[t.count++];
        b = vmdbonekey{};
        std::memcpy(b.name, d.name.data(), std::min<std::size_t>(d.name.size(), 15));
        b.frame = k.frame;
        b.rot = quat{k.rot[0], k.rot[1], k.rot[2], k.rot[3]};
        const auto& c = k.curve;  // x1 y1 x2 y2 of X, Y, Z and R
        motion::vmdsetbezierall(b.bz, c[0][0], c[1][0], c[2][0], c[3][0], c[0][1], c[1][1], c[2][1], c[3][1], c[0][2],
                                c[1][2], c[2][2], c[3][2], c[0][3], c[1][3], c[2][3], c[3][3]);
    }
}

realarm makerealarm(const std::vector<dancegen::track>& dance, bool left) {
    realarm a;
    a.left = left;
    a.at = upperaxis(left);
    a.ht = foreaxis(left);
    const char8_t* names[4] = {u8"左腕", u8"左腕捩", u8"左ひじ", u8"左手捩"};
    const char8_t* rightnames[4] = {u8"右腕", u8"右腕捩", u8"右ひじ", u8"右手捩"};
    track* tracks[4] = {&a.upper, &a.armtwist, &a.elbow, &a.handtwist};
    for (int i = 0; i < 4; ++i) {
        const std::string name = foundation::sjlit(left ? names[i] : rightnames[i]);
        for (const dancegen::track& d : dance)
            if (d.name == name) fromdance(*tracks[i], d);
    }
    return a;
}

// The twist bone's keys folded into its arm bone, as the driver's arm remix does (a refused fold leaves
// the two as they came, which the separation then takes all the same).
void foldback(track& bone, track& twist) {
    const motion::trackref b{bone.keys.data(), &bone.count, bone.flags.data()};
    (void)editing::vmdmixbones(editing::mixbones::vmdmixbones, b, b,
                               {twist.keys.data(), &twist.count, twist.flags.data()},
                               driver::mixsettings(foundation::opt.ErrorAdmittance));
}

// Both parts of one arm folded back and separated with key insertion, plainly; the keys the insertion
// added.
int separatereal(realarm& a) {
    foldback(a.upper, a.armtwist);
    foldback(a.elbow, a.handtwist);
    int added = insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.upper, a.at);
    a.armtwist.count = 0;
    tune(editing::axistune::vmdaxistune00, a.upper, a.armtwist, a.at, "armtwist");
    added += insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.elbow, a.ht);
    a.handtwist.count = 0;
    tune(editing::axistune::vmdaxistune00, a.elbow, a.handtwist, a.ht, "handtwist");
    return added;
}

// The elbow branch of one arm: the upper arm folded back and separated, the elbow folded back, its twist
// about the upper arm's axis estimated and separated into the arm twist.
int separaterealelbow(realarm& a, std::vector<quat>& table) {
    foldback(a.upper, a.armtwist);
    foldback(a.elbow, a.handtwist);
    const int added = insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.upper, a.at);
    a.armtwist.count = 0;
    tune(editing::axistune::vmdaxistune00, a.upper, a.armtwist, a.at, "armtwist");
    return added + elbowbranch(a.upper, a.armtwist, a.elbow, a.at, a.left, table);
}

template <typename Separate>
void realshaped(benchmark::State& state, Separate separate) {
    dancegen::options o;
    o.length = static_cast<std::int32_t>(state.range(0));
    const std::vector<dancegen::track> dance = dancegen::tracks(o);
    const realarm left = makerealarm(dance, true), right = makerealarm(dance, false);
    setcounters(state, dancegen::kFrames * o.length, timeboth(state, left, right, separate));
}

void BM_RealShapedArmsBothSides(benchmark::State& state) { realshaped(state, separatereal); }
BENCHMARK(BM_RealShapedArmsBothSides)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RealShapedElbowBranchBothSides(benchmark::State& state) {
    std::vector<quat> table(motion::kQatTableSize);
    realshaped(state, [&table](realarm& a) { return separaterealelbow(a, table); });
}
BENCHMARK(BM_RealShapedElbowBranchBothSides)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
