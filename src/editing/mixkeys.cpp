// Key-frame mixing: composing two tracks key by key, refitting the mix curves from the exact composition
// and inserting keys where a mix span strays from it.
#include "editing/mix.h"

#include "editing/framebudget.h"
#include "foundation/vmdoptions.h"
#include "mathematics/bezier.h"
#include "mathematics/chain.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/curvefit.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace editing {

using mathematics::kChanR;
using mathematics::kChanX;
using mathematics::quat;
using mathematics::vec3;
using motion::keyrange;
using motion::trackref;
using motion::vmdbonekey;
using platform::conprintf;

namespace {

constexpr float kDegrees = 57.29578f;

// Below kStill a source's position axis does not move; below kMixStill a mix key position axis does not.
constexpr float kStill = 1e-9f;
constexpr float kMixStill = 1e-7f;

// The curve id of the key block for channel c of the chain's order (R, X, Y, Z).
constexpr int kCurveOf[4] = {motion::kCurveR, motion::kCurveX, motion::kCurveY, motion::kCurveZ};

// One track's span d as the chain interpolation takes it: the rotations (w >= 0) and positions of keys d
// and d + 1 and the four curves of key d + 1, by channel R, X, Y, Z.
using spankeys = mathematics::chainbone;

spankeys readspan(const vmdbonekey* keys, std::int32_t d) {
    spankeys s;
    s.rot0 = mathematics::quatwpos(keys[d].rot);
    s.rot1 = mathematics::quatwpos(keys[d + 1].rot);
    s.pos0 = mathematics::vecfrom(keys[d].pos);
    s.pos1 = mathematics::vecfrom(keys[d + 1].pos);
    for (int c = 0; c < 4; ++c) {
        const mathematics::beziercurve b = motion::vmdgetbezier(keys, d + 1, kCurveOf[c]);
        s.x1[c] = b.x1;
        s.y1[c] = b.y1;
        s.x2[c] = b.x2;
        s.y2[c] = b.y2;
    }
    return s;
}

float axis(const vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

bool stillpositions(const spankeys& k) {
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(axis(k.pos1, a) - axis(k.pos0, a)) < kStill)) return false;
    return true;
}

// The exact composition of the two tracks at a fraction of a span: its progress R, X, Y, Z between the
// composition at the span's two ends, its rotation and position (and each bone's, not read here).
using exactsample = mathematics::chainpoint;

exactsample exactat(const spankeys& arm, const spankeys& tw, float s, int order,
                    mathematics::chainhints* hints = nullptr) {
    return mathematics::vmdinterpchain(s, arm, tw, order, hints);
}

// The same composition's rotation and position alone (its progress not formed).
exactsample exactpose(const spankeys& arm, const spankeys& tw, float s, int order,
                      mathematics::chainhints* hints = nullptr) {
    return mathematics::vmdinterpchainpose(s, arm, tw, order, hints);
}

// The composition's rotation and position at one point of a span.
struct exactpoint {
    quat rot;
    vec3 pos;
};

// Where the exact composition of one mix span is sampled: the span of the arm and twist tracks that holds
// it. For the span operations that is the tracks' own span d. The mixing pass samples the two tracks as
// they came into the mix: a mix span made by its insertions lies inside one of their spans, and its
// composition is taken there, so that the refit of each split source does not feed the next one.
struct sourcespan {
    spankeys arm, tw;
    int order = 0;
    bool own = true;                  // the mix span is the source span itself
    double off = 0, len = 1, full = 1;  // the mix span's start and length in the source span, its length
    exactpoint c0{}, c1{};              // the composition at the mix span's two ends (when not own)

    // hints: what the samples of this span before found, the curve parameters of the frame before when
    // frames are played in turn.
    exactsample at(float s, mathematics::chainhints* hints = nullptr) const {
        if (own) return exactat(arm, tw, s, order, hints);
        // The progress is taken between the mix span's own ends: the source span's is not formed.
        exactsample e = poseat(s, hints);
        mathematics::quatratio(e.progress[kChanR], e.rot, c0.rot, c1.rot);
        for (int a = 0; a < 3; ++a) {
            const float span = axis(c1.pos, a) - axis(c0.pos, a);
            e.progress[kChanX + a] = std::fabs(span) < kStill ? s : (axis(e.pos, a) - axis(c0.pos, a)) / span;
        }
        return e;
    }
    // The rotation and position alone at s (the progress not formed when the span is its own).
    exactsample poseat(float s, mathematics::chainhints* hints) const {
        const float u = own ? s : static_cast<float>((off + s * len) / full);
        return exactpose(arm, tw, u, order, hints);
    }
    bool rotstill() const {
        return motion::samekeyrotation(arm.rot0, arm.rot1) && motion::samekeyrotation(tw.rot0, tw.rot1);
    }
    bool allstill() const { return rotstill() && stillpositions(arm) && stillpositions(tw); }
};

sourcespan ownspan(const vmdbonekey* armkeys, const vmdbonekey* twkeys, std::int32_t d, int order) {
    sourcespan r;
    r.arm = readspan(armkeys, d);
    r.tw = readspan(twkeys, d);
    r.order = order;
    return r;
}

// The keys of the arm and twist tracks a mix is composed from, on the same frames.
struct sourcekeys {
    const vmdbonekey* arm;
    const vmdbonekey* tw;
};

// The composition at the frames where the parts the mixing pass takes of the source spans begin and end,
// by span and frame, each formed once: a part's end is where the next one begins, and a part is taken
// again when it is measured after its refit. The composition at frame f of span j is taken at the
// fraction (f - f0) / (f1 - f0) of the span whichever part f bounds (the frames are integers, so the
// start plus the length of a part is its end frame exactly).
using partends = std::unordered_map<std::uint64_t, exactpoint>;

// The part from frame fa to frame fb of span j of the source tracks; ends (when given) keeps the
// composition at the ends of the parts.
sourcespan partspan(const sourcekeys& src, std::int32_t j, std::int32_t fa, std::int32_t fb, int order,
                    partends* ends = nullptr) {
    sourcespan r = ownspan(src.arm, src.tw, j, order);
    const std::int32_t f0 = src.arm[j].frame, f1 = src.arm[j + 1].frame;
    if (fa == f0 && fb == f1) return r;
    r.own = false;
    r.off = static_cast<double>(fa) - f0;
    r.len = static_cast<double>(fb) - fa;
    r.full = static_cast<double>(f1) - f0;
    const auto endat = [&](std::int32_t f) {
        const auto form = [&] {
            const exactsample e =
                exactpose(r.arm, r.tw, static_cast<float>((static_cast<double>(f) - f0) / r.full), order);
            return exactpoint{e.rot, e.pos};
        };
        if (ends == nullptr) return form();
        const std::uint64_t key =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(j)) << 32) | static_cast<std::uint32_t>(f);
        const auto found = ends->find(key);
        if (found != ends->end()) return found->second;
        const exactpoint p = form();
        ends->emplace(key, p);
        return p;
    };
    r.c0 = endat(fa);
    r.c1 = endat(fb);
    return r;
}

// The span's length in frames; a span of no length (two keys on one frame) counts as one frame long.
std::int64_t spanlength(const vmdbonekey* keys, std::int32_t d) {
    const std::int64_t L = static_cast<std::int64_t>(keys[d + 1].frame) - keys[d].frame;
    return L <= 0 ? 1 : L;
}

// The checks every span operation makes first, with their messages.
bool spanusable(std::int32_t mixcount, std::int32_t armcount, std::int32_t twcount, std::int32_t d) {
    if (armcount != twcount) {
        conprintf("Err: maxarmblock (%d) != maxtwistblock (%d) \n", static_cast<int>(armcount),
                  static_cast<int>(twcount));
        return false;
    }
    if (mixcount != armcount) {
        conprintf("Err: maxmixblock (%d) != maxarmblock (%d) \n", static_cast<int>(mixcount),
                  static_cast<int>(armcount));
        return false;
    }
    if (d < 0) {
        conprintf("Err: blkno<0. (%d) \n", static_cast<int>(d));
        return false;
    }
    if (static_cast<std::int64_t>(d) + 1 > static_cast<std::int64_t>(mixcount) - 1) {
        conprintf("Err: (blkno+1)>(maxmixblocknow-1). (%d) \n", static_cast<int>(d));
        return false;
    }
    return true;
}

// What the refit of a span sampled at its quarters (at fitting level 2 or more) and its middle, for the
// measuring of the same span to take again: there the frames fall on the very fractions (n / L is exact
// for n = L / 4, L / 2 and 3 L / 4), and the same fraction of the same span gives the same bits.
struct spansamples {
    bool quarters = false, middle = false;
    exactpoint q1{}, m{}, q3{};

    // The sample at frame n of a span L frames long, or nullptr.
    const exactpoint* at(std::int64_t n, std::int64_t L) const {
        if (middle && 2 * n == L) return &m;
        if (quarters && 4 * n == L) return &q1;
        if (quarters && 4 * n == 3 * L) return &q3;
        return nullptr;
    }
};

// Refits the four curves of mix key d + 1 from the composition sampled in src, at the fitting level given
// and with the key poll given; kept (when given) takes the samples the measuring can use again.
int tunespan(vmdbonekey* mixkeys, std::int32_t d, const sourcespan& src, int level, mathematics::keypoll poll,
             spansamples* kept = nullptr) {
    const float L = static_cast<float>(spanlength(mixkeys, d));

    // Samples: a quarter frame after the first key and before the second, the quarters of the span (at
    // fitting level 2 or more) and its middle.
    const float q = 0.25f / L;
    // The samples share the span's arcs and composed keys. Each curve solve starts where one without a
    // hint does: the samples lie a quarter of the span apart, and the parameter of the one before starts
    // no nearer than x / 127.
    mathematics::chainhints hints;
    const auto sample = [&](float s) {
        std::fill(std::begin(hints.arm), std::end(hints.arm), -1.0f);
        std::fill(std::begin(hints.twist), std::end(hints.twist), -1.0f);
        return src.at(s, &hints);
    };
    exactsample a = sample(q);
    exactsample q1{}, q3{};
    if (level >= 2) q1 = sample(0.25f);
    exactsample m = sample(0.5f);
    if (level >= 2) q3 = sample(0.75f);
    exactsample b = sample((L - 0.25f) / L);
    if (kept != nullptr) {
        kept->middle = true;
        kept->m = exactpoint{m.rot, m.pos};
        kept->quarters = level >= 2;
        kept->q1 = exactpoint{q1.rot, q1.pos};
        kept->q3 = exactpoint{q3.rot, q3.pos};
    }
    // A position that leaves its keys' range cannot be eased by a curve: such a channel becomes linear.
    bool overshot[4] = {false, false, false, false};
    auto clamp = [&](exactsample& e, int c) {
        if (e.progress[c] < 0.0f) {
            e.progress[c] = 0.0f;
            overshot[c] = true;
        } else if (e.progress[c] > 1.0f) {
            e.progress[c] = 1.0f;
            overshot[c] = true;
        }
    };
    for (int c = kChanX; c < 4; ++c) {
        clamp(a, c);
        clamp(b, c);
        if (level >= 2) {
            clamp(q1, c);
            clamp(q3, c);
        }
        clamp(m, c);
    }

    const bool rotstill = src.rotstill();
    for (int c = 0; c < 4; ++c) {
        bool linear;
        if (c == kChanR) {
            linear = rotstill;
        } else {
            const int ax = c - kChanX;
            linear = !(std::fabs(mixkeys[d + 1].pos[ax] - mixkeys[d].pos[ax]) >= kMixStill) || overshot[c];
        }
        mathematics::bezierbytes curve;
        if (!linear) {
            const motion::halffit h{a.progress[c] / q,
                                    (1.0f - b.progress[c]) / q,
                                    {{31.75f, 127.0f * q1.progress[c]},
                                     {95.25f, 127.0f * q3.progress[c]},
                                     {63.5f, 127.0f * m.progress[c]}}};
            curve = motion::fithalfcurve(h, level, "L", poll);
        }
        motion::bzsetcurve(mixkeys[d + 1].bz, kCurveOf[c], curve);
    }
    return (overshot[1] || overshot[2] || overshot[3]) ? -1 : 0;
}

// The worst and second worst frames met while measuring a span.
struct worstframes {
    std::int32_t b1 = -1;
    float e1 = -1.0f;
    std::int32_t b2 = -1;
    float e2 = -2.0f;

    void note(std::int32_t n, float err) {
        if (err > e1) {
            if (e1 > e2) {
                b2 = b1;
                e2 = e1;
            }
            b1 = n;
            e1 = err;
        } else if (err > e2) {
            b2 = n;
            e2 = err;
        }
    }
    // A turn of the exact motion is charged to the frame before it first.
    void noteturn(std::int32_t n, float err) {
        const std::int32_t prev = n - 1;
        if (b1 == prev) {
            if (e1 < err) e1 = err;
        } else if (b2 == prev) {
            if (err > e1) {
                b1 = prev;
                e1 = err;
                b2 = -1;
                e2 = -2.0f;
            } else if (e2 < err) {
                e2 = err;
            }
        } else {
            note(prev, err);
        }
    }
};

// Measures the mix span `at` names against the composition sampled in src; a position strays beyond
// poslimit. kept (when given): what the refit of the same span sampled.
int measurespan(mixspanerror* worst, const vmdbonekey* mixkeys, mixspanat at, const sourcespan& src, float poslimit,
                const spansamples* kept = nullptr) {
    const std::int32_t d = at.span, offset = at.offset;
    const std::int64_t L = spanlength(mixkeys, d);
    if (offset >= 0 && offset > L) {
        conprintf("Err: calframeN is not in ((%d) 0 <= %d <= %d (%d)). \n", static_cast<int>(d),
                  static_cast<int>(offset), static_cast<int>(L), static_cast<int>(d + 1));
        return -1;
    }
    const spankeys mix = readspan(mixkeys, d);
    const bool mixrotstill = motion::samekeyrotation(mix.rot0, mix.rot1);
    // A span of one frame has nothing between its keys. One where nothing turns and nothing moves is
    // exact; one whose rotations stand still while a position moves is measured, since its position
    // curves were fitted and may stray.
    if (L == 1 || (mixrotstill && src.allstill())) {
        worst->frame = 0;
        worst->angle = 0.0f;
        return 0;
    }

    const std::int64_t first = offset >= 0 ? offset : 1;
    const std::int64_t last = offset >= 0 ? offset : L - 1;
    // Every frame of the span is measured, or evenly spread frames of a long one.
    const std::int64_t stride = measurestride(first, last);
    worstframes w;
    vec3 ref{}, prev{};
    // The curve parameters found at the frame before, where the next frame's solves start.
    mathematics::chainhints hints;
    float mixhint[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // The arc the mix span's rotation turns along, formed at the first frame that turns.
    mathematics::quatarc mixarc;
    bool mixarcformed = false;
    const auto mixease = [&](float s, int c) {
        mixhint[c] = mathematics::bezierx2t(127.0f * s, mix.x1[c], mix.x2[c], mixhint[c]);
        return mathematics::bezierval(mixhint[c], mix.y1[c], mix.y2[c]);
    };
    for (std::int64_t n = first; n <= last; n += stride) {
        const float s = static_cast<float>(n) / static_cast<float>(L);
        const exactpoint* k = kept != nullptr ? kept->at(n, L) : nullptr;
        exactpoint e;
        if (k != nullptr) {
            e = *k;
        } else {
            const exactsample p = src.poseat(s, &hints);
            e = exactpoint{p.rot, p.pos};
        }

        // The mix track at s.
        quat mr;
        if (mixrotstill || s <= 1e-5f) {
            mr = mix.rot0;
        } else if (s >= 0.99999f) {
            mr = mix.rot1;
        } else {
            if (!mixarcformed) {
                mixarc = mathematics::quatarcof(mix.rot0, mix.rot1);
                mixarcformed = true;
            }
            mathematics::quatslerpalong(mr, mixease(s, kChanR) / 127.0f, mixarc);
        }
        float mp[3];
        for (int a = 0; a < 3; ++a) {
            const float v0 = axis(mix.pos0, a), v1 = axis(mix.pos1, a);
            const int c = kChanX + a;
            if (!(std::fabs(v1 - v0) >= kMixStill) || s <= 1e-5f) {
                mp[a] = v0;
            } else if (s >= 0.99999f) {
                mp[a] = v1;
            } else {
                const float ev = mixease(s, c) / 127.0f;
                mp[a] = v1 * ev + (1.0f - ev) * v0;
            }
        }

        float err = mathematics::quatangdiff(mr, e.rot) / 2.0f * kDegrees;
        for (int a = 0; a < 3; ++a) {
            const float diff = std::fabs(mp[a] - axis(e.pos, a));
            if (diff > poslimit) err = 90.0f + diff;
        }
        if (n == first) {
            ref = e.pos;
        } else {
            // The exact position turning back towards where the span started.
            for (int a = 0; a < 3; ++a) {
                const float p = axis(e.pos, a), r = axis(ref, a);
                const float v = p - axis(prev, a);
                if ((p > r + 0.0001f && v < -0.0001f) || (p < r - 0.0001f && v > 0.0001f))
                    err = 100.0f + std::fabs(axis(mix.pos1, a) - p) + std::fabs(p - axis(mix.pos0, a));
            }
        }
        prev = e.pos;

        const std::int32_t fn = static_cast<std::int32_t>(n);
        if (err >= 100.0f) w.noteturn(fn, err);
        w.note(fn, err);
    }

    worst->angle = w.e1;
    worst->frame = w.b1;
    if (first != last && w.b2 >= 0 && std::abs(w.b1 - w.b2) >= 2) {
        // Midway between the two worst frames, on the worst one's side.
        const std::int64_t sum = static_cast<std::int64_t>(w.b1) + w.b2;  // frames of a long span
        const std::int64_t m1 = sum / 2;
        const std::int64_t m2 = (sum + 1) / 2;
        worst->frame = static_cast<std::int32_t>(std::llabs(m2 - w.b1) < std::llabs(m1 - w.b1) ? m2 : m1);
    }
    return 0;
}

// A key's 16 name bytes as a terminated string.
struct keyname {
    char s[17];
    explicit keyname(const vmdbonekey& k) {
        std::memcpy(s, k.name, 16);
        s[16] = '\0';
    }
};

void setpose(vmdbonekey& k, const quat& r, const vec3& p) {
    k.rot = r;
    k.pos[0] = p.x;
    k.pos[1] = p.y;
    k.pos[2] = p.z;
}

// The mix key i: the arm key (whole, or without its name) with the composition of arm and twist key i.
void composekey(vmdbonekey* mixkeys, std::int32_t i, const vmdbonekey* armkeys, const vmdbonekey* twkeys,
                int order, bool withname) {
    if (withname)
        motion::vmdcopykey(mixkeys, i, armkeys, i);
    else
        motion::vmdcopykeydata(mixkeys, i, armkeys, i);
    quat r;
    vec3 p;
    mathematics::posecompose(r, p, mathematics::quatwpos(armkeys[i].rot), mathematics::vecfrom(armkeys[i].pos),
                             mathematics::quatwpos(twkeys[i].rot), mathematics::vecfrom(twkeys[i].pos), order);
    setpose(mixkeys[i], r, p);
}

// Every one of the three tracks must take one more key, or none does: false, with the message of the
// first that cannot.
bool roomforone(std::int32_t mixcount, std::int32_t armcount, std::int32_t twcount) {
    for (const std::int32_t c : {mixcount, armcount, twcount}) {
        if (c + 1 > motion::kTrackMaxKeys) {
            conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(c), 1L,
                      static_cast<long>(motion::kTrackMaxKeys));
            return false;
        }
    }
    return true;
}

// Opens a key after key i of the mix track (room checked): a copy of key i at frame t, flag 0. Its pose
// and curves are the caller's to set.
void openmixkey(const trackref& mix, std::int32_t i, std::int32_t t) {
    const std::int32_t old = *mix.count;
    motion::vmdinskeys(mix.keys, i + 1, 1, mix.count);
    motion::vmdcopykey(mix.keys, i + 1, mix.keys, i);
    mix.keys[i + 1].frame = t;
    if (mix.flags) {
        if (old > i + 1) std::memmove(mix.flags + i + 2, mix.flags + i + 1, static_cast<std::size_t>(old - (i + 1)));
        mix.flags[i + 1] = 0;
    }
}

// Splits span i of the three tracks at frame t (strictly inside it; room checked): the arm and twist
// tracks through the insertion that keeps their motion, the mix track with a copy of the new arm key
// (frame and curves; the caller sets its pose and retunes both new spans). New keys get flag 0.
void splitspan(const trackref& mix, const trackref& arm, const trackref& tw, std::int32_t i, std::int32_t t, int level,
               mathematics::keypoll poll) {
    openmixkey(mix, i, t);
    int h = i;
    motion::vmdforceinsertkeyframe(&h, arm.keys, arm.count, arm.flags, t, level, poll);
    h = i;
    motion::vmdforceinsertkeyframe(&h, tw.keys, tw.count, tw.flags, t, level, poll);
    motion::vmdcopykeydata(mix.keys, i + 1, arm.keys, i + 1);
}

void printinsertfail(const char* prefix, std::int32_t t, const vmdbonekey* keys, std::int32_t i,
                     std::int32_t next, bool withname) {
    if (withname)
        conprintf("%sCannot insert [%d] frame between [%d](blk%d)-[%d](blk%d) in [%s] bone. \n", prefix,
                  static_cast<int>(t), static_cast<int>(keys[i].frame), static_cast<int>(i), static_cast<int>(next),
                  static_cast<int>(i + 1), keyname(keys[i]).s);
    else
        conprintf("%sCannot insert [%d] frame between [%d](blk%d)-[%d](blk%d). \n", prefix, static_cast<int>(t),
                  static_cast<int>(keys[i].frame), static_cast<int>(i), static_cast<int>(next),
                  static_cast<int>(i + 1));
}

// One track of the mixing pass: the keys done are the front of the track itself; the keys still to come
// wait in a stack, the next on top, each with its flag.
struct passtrack {
    motion::trackarray<vmdbonekey> keys;  // follows the track when it grows
    motion::trackarray<std::uint8_t> flags;
    std::vector<vmdbonekey> wait;
    std::vector<std::uint8_t> waitflags;

    passtrack(const trackref& t, std::int32_t n) : keys(t.keys), flags(t.flags) {
        wait.reserve(static_cast<std::size_t>(n));
        waitflags.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = n - 1; i >= 1; --i) {
            wait.push_back(t.keys[i]);
            waitflags.push_back(t.flags ? t.flags[i] : 0);
        }
    }
    // Key done - 1 and the next waiting key, as a track of two in w (room for a third) and wf.
    void window(std::int32_t done, vmdbonekey* w, std::uint8_t* wf) const {
        w[0] = keys[done - 1];
        wf[0] = flags ? flags[done - 1] : 0;
        w[1] = wait.back();
        wf[1] = waitflags.back();
    }
    // After a split of the window: its middle key waits first, then what became of the waiting key.
    void takesplit(const vmdbonekey* w, const std::uint8_t* wf) {
        wait.back() = w[2];
        waitflags.back() = wf[2];
        wait.push_back(w[1]);
        waitflags.push_back(wf[1]);
    }
    void finishnext(std::int32_t done) {
        keys[done] = wait.back();
        if (flags) flags[done] = waitflags.back();
        wait.pop_back();
        waitflags.pop_back();
    }
};

// The insertion pass of the mixing, in one sweep: every span is split at its worst frame again and again
// until its first part is within the admittance or one frame long, then the sweep goes on after the new
// key. A span that strays when the tracks are full stops the pass: false, with one line (the mix cannot
// keep the motion, and the tracks are left half done for the caller to give back). The exact composition
// is sampled from the arm and twist tracks as they came in (ref: n keys each). With keepsources
// false the arm and twist tracks are not split at all (their caller throws them away): nothing of the mix
// depends on their split keys, whose curves the mix key's own refit replaces, and whose switch bytes are
// those of the key before, as the mix key's are. tuned: for each waiting key (the next on top) what the
// refit of the span that ends at it sampled.
bool insertionpass(const trackref& mix, const trackref& arm, const trackref& tw, const sourcekeys& ref,
                   const mixkeysetup& s, bool keepsources, std::vector<spansamples> tuned) {
    const float admittance = s.admittance;
    const int order = s.order;
    const std::int32_t n = *arm.count;
    const std::int32_t kept = keepsources ? n : 0;
    passtrack tm(mix, n), ta(arm, kept), tt(tw, kept);
    // For each waiting key, its index on entry (-1 for a key the pass made).
    std::vector<std::int32_t> origin;
    origin.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = n - 1; i >= 1; --i) origin.push_back(i);

    std::int32_t done = 1;  // keys done (key 0 stays where it is)
    std::int32_t j = 0;     // the entry span the sweep is in: from entry key j to entry key j + 1
    vmdbonekey wm[3], wa[3], wt[3];
    std::uint8_t fm[3], fa[3], ft[3];
    auto finish = [&] {
        if (origin.back() >= 0) j = origin.back();
        origin.pop_back();
        tuned.pop_back();
        tm.finishnext(done);
        if (keepsources) {
            ta.finishnext(done);
            tt.finishnext(done);
        }
        ++done;
    };
    partends ends;
    std::int64_t measured = 0;  // frames measured by the pass so far
    bool stopped = false;
    while (!origin.empty()) {
        const std::int32_t f0 = mix.keys[done - 1].frame;
        const std::int32_t f1 = tm.wait.back().frame;
        const std::int64_t L = static_cast<std::int64_t>(f1) - f0;
        if (L <= 1 || stopped) {
            finish();
            continue;
        }
        measured += std::min<std::int64_t>(L - 1, kMaxMeasuredFrames);
        if (measured > s.measurebudget) {
            // Only a motion that cannot be fitted (keys far apart holding values no curve can follow) gets
            // here: the rest of the track keeps the curves it was given rather than take hours.
            conprintf("Mixing: refinement stopped at frame %ld after %lld frames measured. \n",
                      static_cast<long>(f0), static_cast<long long>(measured));
            stopped = true;
            finish();
            continue;
        }
        tm.window(done, wm, fm);
        if (keepsources) {
            ta.window(done, wa, fa);
            tt.window(done, wt, ft);
        }
        const sourcespan src = partspan(ref, j, f0, f1, order, &ends);
        mixspanerror worst;
        if (measurespan(&worst, wm, mixspanat{0, -1}, src, s.posadmittance, &tuned.back()) != 0 ||
            !(worst.angle > admittance)) {
            finish();
            continue;
        }
        std::int32_t ins = worst.frame;
        if (ins < 1) ins = 1;
        if (ins > L - 1) ins = static_cast<std::int32_t>(L - 1);
        const std::int32_t now = done + static_cast<std::int32_t>(origin.size());
        if (now >= motion::kTrackMaxKeys) {
            conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(now), 1L,
                      static_cast<long>(motion::kTrackMaxKeys));
            return false;
        }
        // The split makes one key more in each track the pass writes.
        motion::makeroom(mix, now + 1);
        if (keepsources) {
            motion::makeroom(arm, now + 1);
            motion::makeroom(tw, now + 1);
        }
        const std::int32_t t = f0 + ins;
        std::int32_t cm = 2, ca = 2, ct = 2;
        if (keepsources)
            splitspan({wm, &cm, fm}, {wa, &ca, fa}, {wt, &ct, ft}, 0, t, s.fittinglevel, s.poll);
        else
            openmixkey({wm, &cm, fm}, 0, t);
        const exactsample at = src.poseat(static_cast<float>(ins) / static_cast<float>(L), nullptr);
        setpose(wm[1], at.rot, at.pos);
        const sourcespan left = partspan(ref, j, f0, t, order, &ends);
        const sourcespan right = partspan(ref, j, t, f1, order, &ends);
        // The key split off waits first, over the left part; the waiting key ends the right part.
        spansamples lefttuned;
        int r = tunespan(wm, 0, left, s.fittinglevel, s.poll, &lefttuned);
        if (r != 0 && r != -1)
            conprintf(order != 0 ? "err: vmdmixbeziertuneFWD( )-1 (%d). \n" : "err: vmdmixbeziertune( )-1 (%d). \n", r);
        r = tunespan(wm, 1, right, s.fittinglevel, s.poll, &tuned.back());
        if (r != 0 && r != -1)
            conprintf(order != 0 ? "err: vmdmixbeziertuneFWD( )-2 (%d). \n" : "err: vmdmixbeziertune( )-2 (%d). \n", r);
        tm.takesplit(wm, fm);
        if (keepsources) {
            ta.takesplit(wa, fa);
            tt.takesplit(wt, ft);
        }
        origin.push_back(-1);
        tuned.push_back(lefttuned);
    }
    *mix.count = done;
    if (keepsources) {
        *arm.count = done;
        *tw.count = done;
    }
    return true;
}

}  // namespace

int vmdmixbeziertunecore(vmdbonekey* mixkeys, std::int32_t mixcount, keyrange arm, keyrange tw, std::int32_t d,
                         const mixkeysetup& s) {
    if (!spanusable(mixcount, arm.count, tw.count, d)) return -2;
    return tunespan(mixkeys, d, ownspan(arm.keys, tw.keys, d, s.order), s.fittinglevel, s.poll);
}

int vmdmixerrinblkcore(mixspanerror* worst, keyrange mix, keyrange arm, keyrange tw, mixspanat at,
                       const mixkeysetup& s) {
    if (!spanusable(mix.count, arm.count, tw.count, at.span)) return -1;
    return measurespan(worst, mix.keys, at, ownspan(arm.keys, tw.keys, at.span, s.order), s.posadmittance);
}

int vmdforcemixinsertkeyframe(std::int32_t* span, const trackref& mix, const trackref& arm, const trackref& tw,
                              const mixkeysetup& s, std::int32_t t) {
    const int order = s.order;
    std::int32_t* const mixcount = mix.count;
    // Only up to the insertion, which may move the arrays.
    const vmdbonekey* const armkeys = arm.keys;
    std::int32_t* const armcount = arm.count;
    std::int32_t* const twcount = tw.count;
    const std::int32_t n = *armcount;
    if (n <= 0 || *twcount != n || *mixcount != n) {
        conprintf("Err: maxmixblock (%d), maxarmblock (%d), maxtwistblock (%d) differ. \n",
                  static_cast<int>(*mixcount), static_cast<int>(n), static_cast<int>(*twcount));
        return -6;
    }
    std::int32_t i = (*span >= 0 && *span < n) ? *span : 0;
    if (t < armkeys[i].frame) {
        // A span that starts after t: search again from the start.
        const int a = motion::vmdsearchframetimeblk(0, armkeys, n, t);
        i = a < 0 ? -a : a;
    }

    if (i == n - 1) {
        // After the last key: a copy of it at t, linear curves, in all three tracks.
        if (t == armkeys[i].frame) {
            printinsertfail("", t, armkeys, i, armkeys[i].frame, false);
            return -2;
        }
        if (t < armkeys[i].frame) {
            printinsertfail("Assert fail: ", t, armkeys, i, armkeys[i].frame, true);
            return -3;
        }
        if (!roomforone(*mixcount, *armcount, *twcount)) return -5;
        for (const trackref* k : {&mix, &arm, &tw}) {
            motion::makeroom(*k, *k->count + 1);
            int h = i;
            motion::vmdforceinsertkeyframe(&h, k->keys, k->count, k->flags, t, s.fittinglevel, s.poll);
        }
        *span = i + 1;
        return *armcount - n;
    }

    if (t == armkeys[i].frame || t == armkeys[i + 1].frame) {
        printinsertfail("", t, armkeys, i, armkeys[i + 1].frame, true);
        return -2;
    }
    if (t > armkeys[i + 1].frame || t < armkeys[i].frame) {
        printinsertfail("Assert fail: ", t, armkeys, i, armkeys[i + 1].frame, true);
        return -3;
    }
    *span = i;
    if (static_cast<std::int64_t>(armkeys[i + 1].frame) - armkeys[i].frame == 1) {
        conprintf("Assert fail: Cannot devide 1-frame span. \n");
        return -4;
    }
    if (!roomforone(*mixcount, *armcount, *twcount)) return -5;

    // The arrays may move as they grow: the pointers taken above are not used after this.
    for (const trackref* k : {&mix, &arm, &tw}) motion::makeroom(*k, *k->count + 1);
    splitspan(mix, arm, tw, i, t, s.fittinglevel, s.poll);
    composekey(mix.keys, i + 1, arm.keys, tw.keys, order, false);
    const bool fwd = order != 0;
    int r = vmdmixbeziertunecore(mix.keys, *mixcount, {arm.keys, *armcount}, {tw.keys, *twcount}, i, s);
    if (r != 0 && r != -1)
        conprintf(fwd ? "err: vmdmixbeziertuneFWD( )-1 (%d). \n" : "err: vmdmixbeziertune( )-1 (%d). \n", r);
    r = vmdmixbeziertunecore(mix.keys, *mixcount, {arm.keys, *armcount}, {tw.keys, *twcount}, i + 1, s);
    if (r != 0 && r != -1)
        conprintf(fwd ? "err: vmdmixbeziertuneFWD( )-2 (%d). \n" : "err: vmdmixbeziertune( )-2 (%d). \n", r);
    return *armcount - n;
}

int vmdmixkeyframescore(const trackref& mix, const trackref& arm, const trackref& tw, const mixkeysetup& s,
                        bool keepsources) {
    const int order = s.order;
    motion::makeroom(mix, *arm.count);
    // The insertion pass grows the tracks: these pointers hold only up to it.
    vmdbonekey* const mixkeys = mix.keys;
    std::int32_t* const mixcount = mix.count;
    vmdbonekey* const armkeys = arm.keys;
    std::int32_t* const armcount = arm.count;
    std::uint8_t* const armflags = arm.flags;
    vmdbonekey* const twkeys = tw.keys;
    std::int32_t* const twcount = tw.count;
    std::uint8_t* const twflags = tw.flags;
    const std::int32_t n = *armcount;
    if (n != *twcount) {
        conprintf("Err: maxarmblock (%d) != maxtwistblock (%d) \n", static_cast<int>(n), static_cast<int>(*twcount));
        if (n > 0) conprintf("  arm bone name = %s \n", keyname(armkeys[0]).s);
        if (*twcount > 0) conprintf("  tws bone name = %s \n", keyname(twkeys[0]).s);
        return kMixUnpaired;
    }
    // Equal counts may still pair different frames (a track with two keys on one frame).
    for (std::int32_t i = 0; i < n; ++i) {
        if (armkeys[i].frame != twkeys[i].frame) {
            conprintf("Err: armblock[%d] frame (%d) != twistblock[%d] frame (%d) \n", static_cast<int>(i),
                      static_cast<int>(armkeys[i].frame), static_cast<int>(i), static_cast<int>(twkeys[i].frame));
            conprintf("  arm bone name = %s \n", keyname(armkeys[0]).s);
            conprintf("  tws bone name = %s \n", keyname(twkeys[0]).s);
            return kMixUnpaired;
        }
    }
    const std::int32_t entry = *mixcount;
    *mixcount = n;
    for (std::int32_t i = 0; i < n; ++i) composekey(mixkeys, i, armkeys, twkeys, order, true);
    // What each span's refit sampled, for the insertion pass: the span ending at key i at n - 1 - i (the
    // order its keys wait in).
    std::vector<spansamples> tuned(static_cast<std::size_t>(std::max<std::int32_t>(n - 1, 0)));
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        const int r = tunespan(mixkeys, i, ownspan(armkeys, twkeys, i, order), s.fittinglevel, s.poll,
                               &tuned[static_cast<std::size_t>(n - 2 - i)]);
        if (r < 0 && r != -1) conprintf("Err: in vmdmixbeziertune( ) (%d). \n", r);
    }
    if (n >= 2) {
        const std::vector<vmdbonekey> refarm(armkeys, armkeys + n), reftw(twkeys, twkeys + n);
        std::vector<std::uint8_t> armf, twf;
        if (keepsources && armflags) armf.assign(armflags, armflags + n);
        if (keepsources && twflags) twf.assign(twflags, twflags + n);
        if (!insertionpass(mix, arm, tw, {refarm.data(), reftw.data()}, s, keepsources, std::move(tuned))) {
            // A full track: the sources go back as they came, and the mix holds nothing.
            if (keepsources) {
                std::copy(refarm.begin(), refarm.end(), arm.keys.get());
                std::copy(reftw.begin(), reftw.end(), tw.keys.get());
                std::copy(armf.begin(), armf.end(), arm.flags.get());
                std::copy(twf.begin(), twf.end(), tw.flags.get());
                *armcount = n;
                *twcount = n;
            }
            *mixcount = 0;
            return kMixKeyLimit;
        }
    }
    return *mixcount - entry;
}

}  // namespace editing
