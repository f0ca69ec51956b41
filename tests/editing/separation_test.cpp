// Twist separation keeps the motion: the whole arm (upper arm * arm twist * elbow * hand twist * wrist)
// played frame by frame before and after the key insertion and separation of both arm parts, on synthetic
// arms of known twist and on real motions. The arm is played by the tests' own evaluator (support/armplay.h).
#include "support/armplay.h"

#include "editing/autoinsert.h"
#include "editing/sepspan.h"
#include "editing/twistsep.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "mathematics/armtwist.h"
#include "mathematics/quaternion.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "motion/vmdreader.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using armplay::arm;
using armplay::axisangle;
using armplay::mul;
using armplay::rot;
using armplay::track;
using mathematics::quat;

// The built-in twist axes of the left and right upper arm and forearm.
const quat kLAT{0.22654f, -0.158278f, -0.0f, 0.961055f};
const quat kLHT{0.288649f, -0.247435f, -0.000899802f, 0.924909f};
const quat kRAT{0.311656f, 0.217746f, -0.0f, 0.924908f};
const quat kRHT{0.154554f, 0.132486f, 0.000481796f, 0.97906f};

// The admittance the driver passes by default (degrees, half the angle of the deviation).
constexpr float kAdmittance = 1.5f;

// A unit direction perpendicular to the axis, turned by phi degrees about it.
rot perpendicular(const quat& axis, double phi) {
    const double ax = axis.x, ay = axis.y, az = axis.z;
    const double l = std::sqrt(ax * ax + ay * ay + az * az);
    const double nx = ax / l, ny = ay / l, nz = az / l;
    // n crossed with the basis direction it is least aligned with.
    double px, py, pz;
    if (std::fabs(nz) < 0.9)
        px = -ny, py = nx, pz = 0;
    else
        px = 0, py = -nz, pz = ny;
    const double pl = std::sqrt(px * px + py * py + pz * pz);
    px /= pl, py /= pl, pz /= pl;
    const double qx = ny * pz - nz * py, qy = nz * px - nx * pz, qz = nx * py - ny * px;
    const double c = std::cos(phi / armplay::kDeg), s = std::sin(phi / armplay::kDeg);
    return rot{c * px + s * qx, c * py + s * qy, c * pz + s * qz, 0};
}

// A rotation with a known twist: a swing about an axis perpendicular to the twist axis (bend degrees in
// direction phi), after the twist of theta degrees about it (rot = swing * twist).
rot posed(const quat& axis, double theta, double bend, double phi) {
    const rot p = perpendicular(axis, phi);
    return mul(axisangle(p.x, p.y, p.z, bend), axisangle(axis.x, axis.y, axis.z, theta));
}

// How one arm part's keys are laid out: frames, twist angles and curves.
struct keyplan {
    std::vector<std::int32_t> frames;
    std::function<double(int)> twist;  // degrees at key i
    std::function<double(int)> bend;
    bool eased = false;
};

void fill(track& t, const quat& axis, const keyplan& p, const char* name) {
    for (std::size_t i = 0; i < p.frames.size(); ++i) {
        const int k = static_cast<int>(i);
        const bool ease = p.eased && i % 2 == 1;
        t.add(p.frames[i], posed(axis, p.twist(k), p.bend(k), 37.0 * k), name,
              ease ? mathematics::bezierbytes{64, 0, 64, 127} : mathematics::bezierbytes{});
    }
}

struct side {
    quat at, ht;
};

// The splits' settings as the driver passes them: the options as they stand (the tests set Sleeve mode),
// and the run's unsure list unless unsureoff is set, as the driver sets it around the elbow insertion.
mathematics::armtwistsettings splitsettings() {
    mathematics::armtwistsettings s;
    s.sleevemode = foundation::opt.Sleeve_mode;
    s.kSLV = foundation::opt.kSLV;
    s.unsure = foundation::run.unsureoff == 0 ? &foundation::run.unsureframes : nullptr;
    return s;
}

// The upper arm's reference table the elbow's splits read: its rotations, entries 0 .. last; none: the
// identity.
struct armtable {
    const quat* rot = nullptr;
    std::int32_t last = 0;
};

// Where the splits are aimed: the axes (axis2 in the sleeve mode only), the offset (the elbows: the hinge
// angle) and the table.
struct aim {
    quat axis{}, axis2{};
    float offset = 0.0f;
    armtable table{};
    const editing::sepreference* handed = nullptr;
};

// The splits of the key insertion and the separation as aimed.
template <typename S>
S aimed(const aim& a) {
    S su;
    su.admittance = kAdmittance;
    su.axis = a.axis;
    su.axis2 = a.axis2;
    su.offset = a.offset;
    su.table = a.table.rot;
    su.lastindex = a.table.last;
    su.handed = a.handed;
    su.twist = splitsettings();
    return su;
}

// The key insertion's entry.
int insertkeys(editing::autoinsert entry, track& t, const aim& a) {
    return editing::vmdautoinskeyframe(entry, t.ref(), aimed<editing::insertsetup>(a));
}

// The twist separation's entry into the twist track.
void tune(editing::axistune entry, track& in, track& tw, const char* name, float ratio, const aim& a) {
    editing::tunesetup su = aimed<editing::tunesetup>(a);
    su.name = name;
    su.ratio = ratio;
    editing::vmdaxistune(entry, in.ref(), tw.ref(), su);
}

// What the driver does to one arm with the twist separation on: key insertion (when asked) and
// separation of the upper arm into the arm twist, then of the elbow into the hand twist.
void separate(arm& a, const side& s, bool insert, float ratio) {
    if (insert) insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.upper, {.axis = s.at});
    tune(editing::axistune::vmdaxistune00, a.upper, a.armtwist, "armtwist", ratio, {.axis = s.at});
    if (insert) insertkeys(editing::autoinsert::vmdautoinskeyframe00, a.elbow, {.axis = s.ht});
    tune(editing::axistune::vmdaxistune00, a.elbow, a.handtwist, "handtwist", ratio, {.axis = s.ht});
}

// The elbow-estimate entries as the driver chooses them: the hinge angle and the upper arm's table
// (ECL/ECR), the sleeve mode (EFL/EFR), the unlimited arm (ECNL/ECNR: no table, and the hinge angle for the
// separation only); and EC without a side, which the driver does not use.
enum class elbowkind { table, sleeve, unlimited, unsided };
constexpr float kHinge = 15.0f;  // the default ElbowHingeAngle

// The elbow branch's key insertion into the elbow track e, and its separation into the arm twist t (the
// arm twist track empty before, as the driver leaves it). side: 12 left, 3 right.
void insertelbow(elbowkind k, std::uint8_t sideid, track& e, const side& s, armtable table,
                 const editing::sepreference* handed = nullptr) {
    using editing::autoinsert;
    const bool left = sideid == 12;
    switch (k) {
    case elbowkind::table:
        insertkeys(left ? autoinsert::vmdautoinskeyframeECL : autoinsert::vmdautoinskeyframeECR, e,
                   {.axis = s.at, .offset = kHinge, .table = table, .handed = handed});
        break;
    case elbowkind::sleeve:
        insertkeys(left ? autoinsert::vmdautoinskeyframeEFL : autoinsert::vmdautoinskeyframeEFR, e,
                   {.axis = s.at, .axis2 = s.ht, .offset = kHinge, .table = table, .handed = handed});
        break;
    case elbowkind::unlimited:
        insertkeys(left ? autoinsert::vmdautoinskeyframeECNL : autoinsert::vmdautoinskeyframeECNR, e,
                   {.axis = s.at, .offset = kHinge, .handed = handed});
        break;
    case elbowkind::unsided: insertkeys(autoinsert::vmdautoinskeyframeEC, e, {.axis = s.at, .handed = handed}); break;
    }
}

void separateelbow(elbowkind k, std::uint8_t sideid, track& e, track& t, const side& s, armtable table,
                   const editing::sepreference* handed = nullptr) {
    using editing::axistune;
    const bool left = sideid == 12;
    switch (k) {
    case elbowkind::table:
        tune(left ? axistune::vmdaxistuneECL : axistune::vmdaxistuneECR, e, t, "armtwist", 1.0f,
             {.axis = s.at, .offset = kHinge, .table = table, .handed = handed});
        break;
    case elbowkind::sleeve:
        tune(left ? axistune::vmdaxistuneEFL : axistune::vmdaxistuneEFR, e, t, "armtwist", 1.0f,
             {.axis = s.at, .axis2 = s.ht, .offset = kHinge, .table = table, .handed = handed});
        break;
    case elbowkind::unlimited:
        tune(left ? axistune::vmdaxistuneECNL : axistune::vmdaxistuneECNR, e, t, "armtwist", 1.0f,
             {.axis = s.at, .offset = kHinge, .handed = handed});
        break;
    case elbowkind::unsided:
        tune(axistune::vmdaxistuneEC, e, t, "armtwist", 1.0f, {.axis = s.at, .handed = handed});
        break;
    }
}

// The elbow branch: the elbow's twist estimated about the upper arm's axis goes to the arm twist, with
// the upper arm's table, then the forearm. The driver lists no unsure frame during the insertion.
void separateelbowbranch(arm& a, const side& s, bool insert, std::uint8_t sideid, bool sleeve) {
    std::vector<quat> table(motion::kQatTableSize);
    const std::int32_t n = motion::calqattable(table.data(), a.upper.keys.data(), a.upper.count);
    const elbowkind k = sleeve ? elbowkind::sleeve : elbowkind::table;
    if (insert) {
        foundation::run.unsureoff = 0xFF;
        insertelbow(k, sideid, a.elbow, s, {table.data(), n - 1});
        foundation::run.unsureoff = 0;
    }
    separateelbow(k, sideid, a.elbow, a.armtwist, s, {table.data(), n - 1});
    auto& e = a.elbow;
    if (insert) insertkeys(editing::autoinsert::vmdautoinskeyframe00, e, {.axis = s.ht});
    tune(editing::axistune::vmdaxistune00, e, a.handtwist, "handtwist", 1.0f, {.axis = s.ht});
}

// The frame from which every bone of the arm has had its first key.
std::int32_t firstkey(const arm& a) {
    std::int32_t f = 0;
    for (const track* t : {&a.upper, &a.elbow, &a.wrist})
        if (t->count > 0) f = std::max(f, t->keys[0].frame);
    return f;
}

std::int32_t lastkey(const arm& a) {
    std::int32_t f = 0;
    for (const track* t : {&a.upper, &a.elbow, &a.wrist})
        if (t->count > 0) f = std::max(f, t->keys[t->count - 1].frame);
    return f;
}

std::string describe(const armplay::deviation& d) {
    char b[160];
    std::snprintf(b, sizeof b, "at keys %.2e, span middles %.3f, anywhere %.3f (frame %.0f) degrees", d.atkeys,
                  d.middles, d.anywhere, d.worstframe);
    return b;
}

struct synthetic {
    const char* name;
    keyplan upper, elbow;
};

// With key insertion on, each separated pair plays within the admittance at the middle of each span (the
// admittance bounds half the angle of the deviation, as every admittance of the system does), and so
// the whole arm, two such pairs, within twice that anywhere. The elbow branch estimates the twist from
// the pose, and the estimate moves unevenly inside a span (as it does on these arms, whose elbows are
// not hinges); its key insertion tries every span as the separation will write it and splits it until
// it holds at every frame, so that arm too stays within the bound.
constexpr double kPairBound = 2.0 * kAdmittance;
constexpr double kArmBound = 2.0 * kPairBound;

std::vector<std::int32_t> every(std::int32_t step, int n, std::int32_t from = 0) {
    std::vector<std::int32_t> f;
    for (int i = 0; i < n; ++i) f.push_back(from + step * i);
    return f;
}

std::vector<synthetic> synthetics() {
    auto swing = [](int i) { return 20.0 + 25.0 * std::sin(i * 0.9); };
    return {
        {"constant twist", {every(12, 8, 5), [](int) { return 40.0; }, swing, true},
         {every(9, 10, 3), [](int) { return -65.0; }, swing, false}},
        {"ramp through 180", {every(10, 11), [](int i) { return 30.0 * i; }, swing, true},
         {every(15, 8), [](int i) { return -40.0 * i; }, swing, true}},
        {"sign flip at a key", {every(16, 7), [](int i) { return i % 2 ? -80.0 : 80.0; }, swing, false},
         {every(16, 7, 4), [](int i) { return i < 3 ? 60.0 : -60.0; }, swing, true}},
        {"one key", {{12}, [](int) { return 100.0; }, swing, false}, {{30}, [](int) { return -30.0; }, swing, false}},
        {"no key", {{}, [](int) { return 0.0; }, swing, false}, {{}, [](int) { return 0.0; }, swing, false}},
        {"duplicate frames", {{0, 10, 10, 20, 30}, [](int i) { return 50.0 * i; }, swing, false},
         {{0, 8, 8, 8, 24}, [](int i) { return -35.0 * i; }, swing, true}},
    };
}

arm build(const synthetic& s, const side& sd) {
    arm a;
    fill(a.upper, sd.at, s.upper, "upper");
    fill(a.elbow, sd.ht, s.elbow, "elbow");
    fill(a.wrist, quat{0, 0, 1, 0}, keyplan{every(20, 4), [](int i) { return 15.0 * i; }, [](int) { return 10.0; }},
         "wrist");
    return a;
}

class Separation : public testsupport::CleanState {};

}  // namespace

// Both arms, with and without key insertion, with the whole twist and with half of it: exact at the
// keys, within the admittance at span middles once keys are inserted, within a stated bound everywhere.
TEST_F(Separation, SyntheticArmsKeepTheirMotion) {
    const side sides[2] = {{kLAT, kLHT}, {kRAT, kRHT}};
    for (const synthetic& s : synthetics()) {
        for (const side& sd : sides) {
            for (const bool insert : {true, false}) {
                for (const float ratio : {1.0f, 0.5f}) {
                    const arm before = build(s, sd);
                    arm after = before;
                    separate(after, sd, insert, ratio);
                    const armplay::deviation d = compare(before, after, lastkey(before) + 3);
                    SCOPED_TRACE(std::string(s.name) + (insert ? ", insertion" : ", no insertion") +
                                 (ratio == 1.0f ? ", whole twist: " : ", half twist: ") + describe(d));
                    EXPECT_LE(d.atkeys, 2e-3);
                    if (insert) {
                        EXPECT_LE(d.middles, kPairBound);
                        EXPECT_LE(d.anywhere, kArmBound);
                    }
                    // The twist bone takes the twist, or the ratio's share of it.
                    for (int i = 0; i < after.armtwist.count && s.upper.frames.size() > 0; ++i) {
                        const std::int32_t f = after.armtwist.keys[i].frame;
                        const auto it = std::find(s.upper.frames.begin(), s.upper.frames.end(), f);
                        if (it == s.upper.frames.end() || !insert) continue;
                        const int k = static_cast<int>(it - s.upper.frames.begin());
                        if (k + 1 < static_cast<int>(s.upper.frames.size()) && s.upper.frames[k + 1] == f) continue;
                        const double th = s.upper.twist(k);  // the share keeps turning the same way
                        const rot want = axisangle(sd.at.x, sd.at.y, sd.at.z, th * ratio);
                        EXPECT_LT(armplay::angle(armplay::of(after.armtwist.keys[i].rot), want), 2e-3) << f;
                    }
                }
            }
        }
    }
}

// The elbow branch: the elbow's twist estimated about the upper arm's axis moves into the arm twist, with
// the upper arm's table, in the plain and the sleeve mode; the arm still plays as before.
TEST_F(Separation, ElbowBranchKeepsTheMotion) {
    const side sides[2] = {{kLAT, kLHT}, {kRAT, kRHT}};
    for (const synthetic& s : synthetics()) {
        for (int si = 0; si < 2; ++si) {
            for (const bool sleeve : {false, true}) {
                for (const bool insert : {true, false}) {
                    const arm before = build(s, sides[si]);
                    arm after = before;
                    separateelbowbranch(after, sides[si], insert, si == 0 ? 12 : 3, sleeve);
                    const armplay::deviation d = compare(before, after, lastkey(before) + 3);
                    SCOPED_TRACE(std::string(s.name) + (sleeve ? ", sleeve" : "") +
                                 (insert ? ", insertion: " : ", no insertion: ") + "anywhere " +
                                 std::to_string(d.anywhere));
                    // At the elbow's keys the whole arm is exact.
                    for (const std::int32_t f : before.elbow.frames()) {
                        if (f >= firstkey(before)) {
                            EXPECT_LT(armplay::angle(before.at(f), after.at(f)), 2e-3) << f;
                        }
                    }
                    if (insert) {
                        EXPECT_LE(d.anywhere, kArmBound);
                    }
                    EXPECT_TRUE(std::isfinite(d.anywhere));
                }
            }
        }
    }
}

namespace {

// The elbow track the elbow branch is handed for a made ramp of the upper arm: the arm twist, turning about
// the upper arm's axis by `total` degrees over ten spans of ten frames (the way `sign` gives), as the
// parent of a forearm folded by 60 degrees; every other span eased.
track elbowramp(const quat& at, bool left, double total, int sign) {
    track e;
    const rot fold = axisangle(0, left ? 1 : -1, 0.2, 60);
    for (int i = 0; i <= 10; ++i) {
        const bool ease = i % 2 == 1;
        e.add(10 * i, mul(axisangle(at.x, at.y, at.z, sign * total * i / 10.0), fold), "elbow",
              ease ? mathematics::bezierbytes{64, 0, 64, 127} : mathematics::bezierbytes{});
    }
    return e;
}

// The frames the unsure list names for a side.
std::vector<int> listedframes(bool left) {
    std::vector<int> v;
    const std::string lead = left ? "Left arm" : "Right arm";
    for (int i = 0; i < foundation::run.unsureframes.count; ++i) {
        const std::string line = foundation::run.unsureframes.console[i];
        const std::size_t p = line.find(": frame ");
        if (line.compare(0, lead.size(), lead) == 0 && p != std::string::npos)
            v.push_back(std::atoi(line.c_str() + p + 8));
    }
    return v;
}

}  // namespace

// The elbow-estimate entries on made ramps through half a turn and more, turned both ways, in every
// elbow mode (the sleeve mode blending in the sleeve angle, as -SLV does): with the key insertion the arm
// twist times the elbow plays the elbow as it came at every frame, within twice the admittance; without
// it, the separation names each span that strays among the unsure frames, a frame inside that span.
TEST_F(Separation, ElbowEstimateHoldsAtEveryFrameOrIsListed) {
    const side sides[2] = {{kLAT, kLHT}, {kRAT, kRHT}};
    const quat lift[2] = {armplay::toquat(axisangle(0, 0, 1, 30)), armplay::toquat(axisangle(0, 0, -1, 30))};
    int strayed = 0;
    for (const double total : {180.0, 450.0}) {
        for (const int sign : {1, -1}) {
            for (int si = 0; si < 2; ++si) {
                const bool left = si == 0;
                for (const elbowkind k :
                     {elbowkind::table, elbowkind::sleeve, elbowkind::unlimited, elbowkind::unsided}) {
                    for (const bool insert : {true, false}) {
                        testsupport::resetallstate();
                        testsupport::ConsoleCapture quiet;
                        foundation::opt.Sleeve_mode = k == elbowkind::sleeve ? 2 : 0;
                        const track before = elbowramp(sides[si].at, left, total, sign);
                        track e = before, tw;
                        const std::uint8_t sideid = k == elbowkind::unsided ? 0 : (left ? 12 : 3);
                        if (insert) {
                            foundation::run.unsureoff = 0xFF;
                            insertelbow(k, sideid, e, sides[si], {&lift[si], 0});
                            foundation::run.unsureoff = 0;
                        }
                        separateelbow(k, sideid, e, tw, sides[si], {&lift[si], 0});
                        SCOPED_TRACE(std::to_string(total * sign) + (left ? " left" : " right") + " kind " +
                                     std::to_string(static_cast<int>(k)) + (insert ? ", insertion" : ""));
                        auto err = [&](int f) { return armplay::angle(mul(tw.at(f), e.at(f)), before.at(f)); };
                        if (insert) {
                            for (int f = 0; f <= 100; ++f) EXPECT_LE(err(f), 2.0 * kAdmittance + 1e-3) << f;
                            continue;
                        }
                        if (k == elbowkind::unsided) continue;  // no side, no list
                        const std::vector<int> listed = listedframes(left);
                        for (int j = 0; j < 10; ++j) {
                            double worst = 0;
                            for (int f = 10 * j + 1; f < 10 * j + 10; ++f) worst = std::max(worst, err(f));
                            if (worst < 2.0 * kAdmittance + 0.1) continue;
                            ++strayed;
                            EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                                    [&](int f) { return f > 10 * j && f < 10 * j + 10; }))
                                << "span " << 10 * j << " strays by " << worst;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(strayed, 0);
}

// The elbow branch as the driver runs it, its spans measured against the tracks it was handed (here the
// elbow as it came, alone or under a parent that does not turn): with a memo of the spans the insertion
// tried, which the separation meets again, the same keys bit for bit, the same console text (the fits'
// lines included) and the same unsure frames as without one.
TEST_F(Separation, SpansMetAgainAreWrittenAsWithoutTheMemo) {
    const side sides[2] = {{kLAT, kLHT}, {kRAT, kRHT}};
    const quat lift[2] = {armplay::toquat(axisangle(0, 0, 1, 30)), armplay::toquat(axisangle(0, 0, -1, 30))};
    track still;
    still.add(0, rot{});
    still.add(100, rot{});
    struct written {
        track e, tw;
        std::string said;
        std::vector<std::string> unsure;
    };
    const auto keysequal = [](const track& a, const track& b) {
        return a.count == b.count &&
               std::memcmp(a.keys.data(), b.keys.data(), sizeof(motion::vmdbonekey) * a.count) == 0;
    };
    int split = 0;
    for (const double total : {180.0, -450.0}) {
        for (int si = 0; si < 2; ++si) {
            for (const elbowkind k : {elbowkind::table, elbowkind::sleeve, elbowkind::unlimited}) {
                for (const bool parent : {false, true}) {
                    const track before = elbowramp(sides[si].at, si == 0, std::fabs(total), total < 0 ? -1 : 1);
                    const auto branch = [&](bool withmemo) {
                        testsupport::resetallstate();
                        foundation::opt.Info_displayLevel = 1;
                        foundation::opt.Sleeve_mode = k == elbowkind::sleeve ? 2 : 0;
                        testsupport::ConsoleCapture cap;
                        written w{before, {}, {}, {}};
                        editing::sepmemo memo;
                        editing::sepreference ref{before.keys.data(), before.count};
                        if (parent) ref = {before.keys.data(), before.count, still.keys.data(), still.count};
                        if (withmemo) ref.memo = &memo;
                        const std::uint8_t sideid = si == 0 ? 12 : 3;
                        foundation::run.unsureoff = 0xFF;
                        insertelbow(k, sideid, w.e, sides[si], {&lift[si], 0}, &ref);
                        foundation::run.unsureoff = 0;
                        separateelbow(k, sideid, w.e, w.tw, sides[si], {&lift[si], 0}, &ref);
                        w.said = cap.text();
                        for (int i = 0; i < foundation::run.unsureframes.count; ++i)
                            w.unsure.push_back(foundation::run.unsureframes.console[i]);
                        return w;
                    };
                    const written plain = branch(false), memo = branch(true);
                    SCOPED_TRACE(std::to_string(total) + (si == 0 ? " left" : " right") + " kind " +
                                 std::to_string(static_cast<int>(k)) + (parent ? " under a parent" : ""));
                    if (memo.e.count > before.count) ++split;
                    EXPECT_TRUE(keysequal(memo.e, plain.e));
                    EXPECT_TRUE(keysequal(memo.tw, plain.tw));
                    EXPECT_EQ(memo.said, plain.said);
                    EXPECT_NE(memo.said.find("  X  ka="), std::string::npos);
                    EXPECT_EQ(memo.unsure, plain.unsure);
                }
            }
        }
    }
    EXPECT_GT(split, 0);  // spans that strayed were split and tried again
}

// Real motions: the arms of each file as the distribution puts them into the channels, separated as the
// driver separates them (key insertion on), both the plain way and through the elbow branch. The twist
// channels start empty (the driver folds keys a file already has on twist bones back into the arms
// first).
TEST_F(Separation, RealMotionsKeepTheirMotion) {
    int arms = 0;
    for (const char* file : {"vmdgadgets_gunner.vmd", "physics_toggle_test_yyb10th.vmd", "mcmmd_Drink.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        testsupport::resetallstate();
        motion::initbonenames();
        {
            testsupport::ConsoleCapture quiet;
            ASSERT_EQ(motion::vmdreadtoMEMA(path.c_str()), 0) << file;
            ASSERT_EQ(motion::vmdreadfromMEM(), 0) << file;
        }
        const int channels[2][3] = {{motion::LeftArm, motion::LeftElbow, motion::LeftWrist},
                                    {motion::RightArm, motion::RightElbow, motion::RightWrist}};
        const side sides[2] = {{kLAT, kLHT}, {kRAT, kRHT}};
        for (int si = 0; si < 2; ++si) {
            arm before;
            track* parts[3] = {&before.upper, &before.elbow, &before.wrist};
            for (int p = 0; p < 3; ++p) {
                const motion::vmdbonetrack& ch = motion::channel(channels[si][p]);
                for (int i = 0; i < ch.maxblock; ++i) parts[p]->keys[i] = ch.block[i];
                parts[p]->count = ch.maxblock;
                std::stable_sort(
                    parts[p]->keys.begin(), parts[p]->keys.begin() + parts[p]->count,
                    [](const motion::vmdbonekey& a, const motion::vmdbonekey& b) { return a.frame < b.frame; });
            }
            if (before.upper.count == 0 && before.elbow.count == 0) continue;
            ++arms;
            testsupport::ConsoleCapture quiet;
            arm plain = before;
            separate(plain, sides[si], true, 1.0f);
            const armplay::deviation d = compare(before, plain, lastkey(before) + 3);
            SCOPED_TRACE(std::string(file) + (si ? " right arm: " : " left arm: ") + describe(d));
            EXPECT_LE(d.atkeys, 2e-3);
            EXPECT_LE(d.middles, kPairBound);
            EXPECT_LE(d.anywhere, kArmBound);

            arm branch = before;
            separateelbowbranch(branch, sides[si], true, si == 0 ? 12 : 3, false);
            const armplay::deviation db = compare(before, branch, lastkey(before) + 3);
            EXPECT_LE(db.anywhere, kArmBound) << "elbow branch";
        }
    }
    EXPECT_GT(arms, 0);
}
