#include "editing/trunkbound.h"

#include "editing/spanhold.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace editing {

using motion::keyrange;
using motion::vmdbonekey;

namespace {

constexpr double kDeg = 57.29577951308232;
// Below these a chain end holds whatever the bounds: float rounding alone stays far below them.
constexpr double kAngleFloor = 0.001;
constexpr double kPlaceFloor = 1e-5;
// A position channel whose keys differ by less than this does not move over the span.
constexpr double kStill = 1e-6;

// A pose in double: rotation (x, y, z, w) and position.
struct dpose {
    double q[4] = {0, 0, 0, 1};
    double p[3] = {0, 0, 0};
};

void qmul(const double a[4], const double b[4], double o[4]) {
    const double x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const double y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const double z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const double w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    o[0] = x, o[1] = y, o[2] = z, o[3] = w;
}

void conj(const double a[4], double o[4]) { o[0] = -a[0], o[1] = -a[1], o[2] = -a[2], o[3] = a[3]; }

// v turned by the unit rotation q.
void turn(const double q[4], const double v[3], double o[3]) {
    const double t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]),
                         2 * (q[0] * v[1] - q[1] * v[0])};
    o[0] = v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
    o[1] = v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]);
    o[2] = v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}

void normalise(double q[4]) {
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(l > 0.0) || !std::isfinite(l)) {
        q[0] = q[1] = q[2] = 0.0, q[3] = 1.0;
        return;
    }
    const double s = q[3] < 0.0 ? -1.0 / l : 1.0 / l;
    for (int i = 0; i < 4; ++i) q[i] *= s;
}

// The child's pose carried by the parent's.
dpose compose(const dpose& parent, const dpose& child) {
    dpose r;
    qmul(parent.q, child.q, r.q);
    double v[3];
    turn(parent.q, child.p, v);
    for (int a = 0; a < 3; ++a) r.p[a] = parent.p[a] + v[a];
    return r;
}

// The whole angle between two rotations, degrees.
double wholeangle(const double a[4], const double b[4]) {
    const double d = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    const double la = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
    const double lb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3];
    const double c = d / std::sqrt(la * lb);
    if (!(c == c)) return 360.0;
    // Near no turn acos loses its digits: the angle from the sine of half of it.
    const double half = c > 0.99 ? std::asin(std::sqrt(std::max(0.0, 1.0 - c * c))) : std::acos(std::min(1.0, c));
    return 2.0 * half * kDeg;
}

double distance(const double a[3], const double b[3]) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

void keyrot(const vmdbonekey& k, double q[4]) {
    const double s = k.rot.w < 0.0f ? -1.0 : 1.0;
    q[0] = s * k.rot.x, q[1] = s * k.rot.y, q[2] = s * k.rot.z, q[3] = s * k.rot.w;
}

dpose keypose(const vmdbonekey& k) {
    dpose r;
    keyrot(k, r.q);
    for (int a = 0; a < 3; ++a) r.p[a] = k.pos[a];
    return r;
}

// A span from key k0 to key k1 as it plays, what every frame needs taken once: its curves, its end
// rotations along the shorter arc, the angle between them and its sine.
struct span {
    const vmdbonekey* k0 = nullptr;
    const vmdbonekey* k1 = nullptr;
    mathematics::beziercurve curve[4];
    bool linear[4] = {};
    double a[4] = {}, b[4] = {}, th = 0.0, sinth = 0.0;
    // Per curve, the parameter found at the frame played last, where the next frame's solve starts (a
    // negative one: none). Where the solve starts changes no parameter, only what it costs.
    mutable float hint[4] = {-1.0f, -1.0f, -1.0f, -1.0f};

    span() = default;
    span(const vmdbonekey& from, const vmdbonekey& to) : k0(&from), k1(&to) {
        for (int c = 0; c < 4; ++c) {
            curve[c] = motion::bzcurve(to.bz, c);
            linear[c] = curve[c].x1 == curve[c].y1 && curve[c].x2 == curve[c].y2;
        }
        keyrot(from, a);
        keyrot(to, b);
        double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        if (d < 0.0) {
            for (double& v : b) v = -v;
            d = -d;
        }
        th = std::acos(std::min(1.0, d));
        if (!(th < 1e-9)) sinth = std::sin(th);
    }

    // The eased progress of curve c at time fraction s: the curve's value at x = 127 s, its parameter
    // solved from the one found last.
    double ease(int c, double s) const {
        if (linear[c]) return s;
        const mathematics::beziercurve& b = curve[c];
        hint[c] = mathematics::bezierx2t(static_cast<float>(127.0 * s), b.x1, b.x2, hint[c]);
        return mathematics::bezierval(hint[c], b.y1, b.y2) / 127.0;
    }

    // The pose at frame f (k0.frame <= f <= k1.frame).
    dpose at(std::int64_t f) const {
        const std::int64_t L = static_cast<std::int64_t>(k1->frame) - k0->frame;
        if (L <= 0 || f >= k1->frame) return keypose(*k1);
        if (f <= k0->frame) return keypose(*k0);
        const double s = static_cast<double>(f - k0->frame) / static_cast<double>(L);
        dpose r;
        if (th < 1e-9) {
            std::copy(a, a + 4, r.q);
        } else {
            const double e = ease(motion::kCurveR, s);
            const double wa = std::sin((1.0 - e) * th) / sinth, wb = std::sin(e * th) / sinth;
            for (int i = 0; i < 4; ++i) r.q[i] = wa * a[i] + wb * b[i];
        }
        for (int c = 0; c < 3; ++c) {
            const double p0 = k0->pos[c], p1 = k1->pos[c];
            r.p[c] = p0 == p1 ? p0 : p0 + (p1 - p0) * ease(motion::kCurveX + c, s);
        }
        return r;
    }
};

// A track read frame after frame (the span is looked up again only when the frame leaves it).
struct player {
    const vmdbonekey* keys = nullptr;
    std::int32_t count = 0;
    std::int32_t i = -1;
    span now;

    player() = default;
    player(const vmdbonekey* k, std::int32_t n) : keys(k), count(std::max<std::int32_t>(n, 0)) {}

    dpose at(std::int64_t f) {
        if (count <= 0) return dpose{};
        if (f <= keys[0].frame) return keypose(keys[0]);
        if (f >= keys[count - 1].frame) return keypose(keys[count - 1]);
        if (!(i >= 0 && i + 1 < count && keys[i].frame <= f && f < keys[i + 1].frame)) {
            const vmdbonekey* p = std::upper_bound(keys, keys + count, f,
                                                   [](std::int64_t v, const vmdbonekey& k) { return v < k.frame; });
            i = static_cast<std::int32_t>(p - keys) - 1;
            now = span(keys[i], keys[i + 1]);
        }
        return now.at(f);
    }
};

bool sametrack(const keyrange& a, const keyrange& b) {
    if (a.count != b.count) return false;
    for (std::int32_t i = 0; i < b.count; ++i) {
        const vmdbonekey &x = a.keys[i], &y = b.keys[i];
        if (x.frame != y.frame || std::memcmp(x.pos, y.pos, sizeof x.pos) != 0 || x.rot.x != y.rot.x ||
            x.rot.y != y.rot.y || x.rot.z != y.rot.z || x.rot.w != y.rot.w || std::memcmp(x.bz, y.bz, sizeof x.bz) != 0)
            return false;
    }
    return true;
}

struct framectx {
    std::int32_t frame = 0;
    dpose P;     // the bones above the free one, as they play now (world)
    dpose S;     // the bones below it down to the chain end, as they play now (under the free bone)
    dpose ref;   // the chain end as it came (world)
    dpose R;     // the rider as it plays now (under the chain end), where there is one
    dpose refR;  // the rider as it came (world)
};

bool finitepose(const dpose& d) {
    for (const double v : d.q)
        if (!std::isfinite(static_cast<float>(v))) return false;
    for (const double v : d.p)
        if (!std::isfinite(static_cast<float>(v))) return false;
    return true;
}

// The chain's pass over its free bone; strays are relative to the bounds (1 at a bound).
class chainpass : public spanhold<chainpass, framectx, double, trunkboundresult> {
public:
    chainpass(const chainlink* links, int count, int free, const trunkboundsetup& su, heldframes frames,
              trunkboundresult& res)
        : spanhold(links[free].out, {su.fittinglevel, su.measurebudget, su.poll}, su.name, 1.0, frames, res),
          free_(static_cast<std::size_t>(free)),
          count_(static_cast<std::size_t>(count)),
          end_(su.rider ? count_ - 2 : count_ - 1),
          su_(su),
          links_(links),
          out_(count_),
          ref_(count_),
          same_(count_),
          outkey_(count_),
          refkey_(count_) {
        for (std::size_t b = 0; b < count_; ++b) {
            out_[b] = player(links[b].out.keys, *links[b].out.count);
            ref_[b] = player(links[b].ref.keys, links[b].ref.count);
            // A bone that plays as it came is played once for both.
            same_[b] = b != free_ && sametrack(keyrange{links[b].out.keys, *links[b].out.count}, links[b].ref);
        }
        rest_[0] = links[free].rest.x, rest_[1] = links[free].rest.y, rest_[2] = links[free].rest.z;
        anglebound_ = std::max<double>(su.bound, kAngleFloor);
        placebound_ = su.posbound > 0.0f ? std::max<double>(su.posbound, kPlaceFloor) : 0.0;
    }

private:
    friend class spanhold<chainpass, framectx, double, trunkboundresult>;

    const std::size_t free_, count_;
    const std::size_t end_;  // the chain end; a rider follows it
    const trunkboundsetup& su_;
    const chainlink* links_;
    // Each bone's track as it is now (the free bone's is not played: the pass changes it) and as it came,
    // whether the two play alike, and each one's key pose at the frame played last.
    std::vector<player> out_, ref_;
    std::vector<bool> same_;
    std::vector<dpose> outkey_, refkey_;
    double rest_[3] = {};
    double anglebound_ = 1.0, placebound_ = 0.0;

    framectx play(std::int64_t f);
    double endstray(const framectx& c, const dpose& end) const;
    double stray(const framectx& c, const dpose& F) const;
    dpose target(const framectx& c, const dpose& now) const;
    void placetarget(vmdbonekey& k, const framectx& c) const;

    // What the pass asks of the chain.
    void loadsegment(std::int64_t a, std::int64_t b) {
        loadframes(a, b, [&](std::int64_t f) { return play(f); });
    }
    worst measurehold(const vmdbonekey* k, std::size_t lo, std::size_t hi) {
        const dpose value = k ? keypose(*k) : dpose{};
        return measure(lo, hi, [&](const framectx& c) { return stray(c, value); });
    }
    worst measurespan(const vmdbonekey& k0, const vmdbonekey& k1) {
        std::size_t lo, hi;
        range(k0.frame, k1.frame, false, lo, hi);
        const span sp(k0, k1);
        return measure(lo, hi, [&](const framectx& c) { return stray(c, sp.at(c.frame)); });
    }
    bool settarget(vmdbonekey& k, const worst& w) const {
        placetarget(k, seg_[w.index]);
        return finitepose(keypose(k));
    }
    bool retarget(vmdbonekey& k, const worst& w) const {
        vmdbonekey t = k;
        placetarget(t, seg_[w.index]);
        if (!finitepose(keypose(t)) || stray(seg_[w.index], keypose(t)) >= w.error) return false;
        k = t;
        return true;
    }
    static void linearcurves(vmdbonekey& k) { motion::bzsetlinear(k.bz); }
    void refit(const vmdbonekey& k0, vmdbonekey& k1);
};

framectx chainpass::play(std::int64_t f) {
    for (std::size_t b = 0; b < count_; ++b) {
        if (links_[b].cancels >= 0) continue;
        refkey_[b] = ref_[b].at(f);
        if (b != free_) outkey_[b] = same_[b] ? refkey_[b] : out_[b].at(f);
    }
    // The bone's pose under its parent: its rest point plus its key position, its key rotation (a cancel
    // bone: the turn of the bone it cancels taken back).
    const auto local = [&](const std::vector<dpose>& key, std::size_t b) {
        const chainlink& l = links_[b];
        dpose d;
        if (l.cancels >= 0)
            conj(key[static_cast<std::size_t>(l.cancels)].q, d.q);
        else
            d = key[b];
        d.p[0] += l.rest.x, d.p[1] += l.rest.y, d.p[2] += l.rest.z;
        return d;
    };
    framectx c;
    c.frame = static_cast<std::int32_t>(f);
    for (std::size_t b = 0; b < free_; ++b) c.P = compose(c.P, local(outkey_, b));
    for (std::size_t b = free_ + 1; b <= end_; ++b) c.S = compose(c.S, local(outkey_, b));
    for (std::size_t b = 0; b <= end_; ++b) c.ref = compose(c.ref, local(refkey_, b));
    if (end_ + 1 < count_) {
        c.R = local(outkey_, end_ + 1);
        c.refR = compose(c.ref, local(refkey_, end_ + 1));
    }
    return c;
}

// How far the chain end (and its rider) strays from the chain as it came, with the end at `end` (world):
// the turn, and where the place is held the place (each relative to its bound).
double chainpass::endstray(const framectx& c, const dpose& end) const {
    double e = wholeangle(end.q, c.ref.q) / anglebound_;
    if (placebound_ > 0.0) {
        e = std::max(e, distance(end.p, c.ref.p) / placebound_);
        if (end_ + 1 < count_) e = std::max(e, distance(compose(end, c.R).p, c.refR.p) / placebound_);
    }
    return e;
}

// How far the chain end strays with the free bone playing F (relative to the bounds: 1 at a bound).
double chainpass::stray(const framectx& c, const dpose& F) const {
    dpose f = F;
    for (int a = 0; a < 3; ++a) f.p[a] += rest_[a];
    const double e = endstray(c, compose(compose(c.P, f), c.S));
    return std::isfinite(e) ? e : 1e9;
}

// The free bone's pose that makes the chain end play the chain as it came: its turn, and its place where
// the place is held (else the place it plays now).
dpose chainpass::target(const framectx& c, const dpose& now) const {
    dpose t;
    double pc[4], sc[4], m[4];
    conj(c.P.q, pc);
    conj(c.S.q, sc);
    qmul(pc, c.ref.q, m);
    qmul(m, sc, t.q);
    normalise(t.q);
    if (placebound_ > 0.0) {
        const double d[3] = {c.ref.p[0] - c.P.p[0], c.ref.p[1] - c.P.p[1], c.ref.p[2] - c.P.p[2]};
        double local[3], below[3];
        turn(pc, d, local);
        turn(t.q, c.S.p, below);
        for (int a = 0; a < 3; ++a) t.p[a] = local[a] - rest_[a] - below[a];
    } else {
        std::copy(now.p, now.p + 3, t.p);
    }
    return t;
}

// Sets the key to the target at its frame (the place only where it is held).
void chainpass::placetarget(vmdbonekey& k, const framectx& c) const {
    const dpose t = target(c, keypose(k));
    k.rot = mathematics::quat{static_cast<float>(t.q[0]), static_cast<float>(t.q[1]), static_cast<float>(t.q[2]),
                              static_cast<float>(t.q[3])};
    if (placebound_ > 0.0)
        for (int a = 0; a < 3; ++a) k.pos[a] = static_cast<float>(t.p[a]);
}

// The curves of k1 (the span from k0) fitted to the targets: the progress of each target between the two
// keys, at measured frames around the quarters and the middle, under the slopes of the frames next to
// either key. The rotation curve where the turn strays (or moves the rider by half the place's bound or
// more), a position curve where the place is held and that axis strays by half the bound or more; a curve
// that holds its part is kept.
void chainpass::refit(const vmdbonekey& k0, vmdbonekey& k1) {
    std::size_t lo, hi;
    range(k0.frame, static_cast<std::int64_t>(k1.frame) - 1, false, lo, hi);
    std::vector<dpose> targets;
    // Which parts stray: the turn, and each axis of the place by its share of the bound.
    bool turnstrays = false, axisstrays[3] = {false, false, false};
    const span sp(k0, k1);
    for (std::size_t k = lo; k < hi; ++k) {
        const framectx& c = seg_[k];
        const dpose now = sp.at(c.frame);
        targets.push_back(target(c, now));
        dpose f = now;
        for (int a = 0; a < 3; ++a) f.p[a] += rest_[a];
        const dpose end = compose(compose(c.P, f), c.S);
        turnstrays = turnstrays || !(wholeangle(end.q, c.ref.q) <= anglebound_);
        if (placebound_ > 0.0 && end_ + 1 < count_) {
            // What the end's turn alone moves the rider by, the end in its place.
            dpose placed = end;
            std::copy(c.ref.p, c.ref.p + 3, placed.p);
            turnstrays = turnstrays || !(distance(compose(placed, c.R).p, c.refR.p) <= 0.5 * placebound_);
        }
        for (int a = 0; a < 3 && placebound_ > 0.0; ++a)
            axisstrays[a] = axisstrays[a] || !(std::fabs(targets.back().p[a] - now.p[a]) <= 0.5 * placebound_);
    }
    // Fits curve c to the progress y(k) of each measured frame k.
    const auto fit = [&](int c, auto y) {
        fitprogress(measuredframes<framectx>{seg_, lo, hi}, k0, k1, c, su_.fittinglevel, su_.poll, y);
    };
    const mathematics::quat r0 = mathematics::quatwpos(k0.rot), r1 = mathematics::quatwpos(k1.rot);
    if (!turnstrays) {
        // the rotation curve holds
    } else if (motion::samekeyrotation(r0, r1)) {
        motion::bzsetcurve(k1.bz, motion::kCurveR, mathematics::bezierbytes{});
    } else {
        fit(motion::kCurveR, [&](std::size_t k) {
            const dpose& t = targets[k - lo];
            const mathematics::quat q{static_cast<float>(t.q[0]), static_cast<float>(t.q[1]),
                                      static_cast<float>(t.q[2]), static_cast<float>(t.q[3])};
            float p;
            mathematics::quatratio(p, q, r0, r1);
            return p * 127.0f;
        });
    }
    for (int a = 0; a < 3; ++a) {
        if (!axisstrays[a]) continue;
        const double p0 = k0.pos[a], p1 = k1.pos[a];
        if (!(std::fabs(p1 - p0) >= kStill)) {
            motion::bzsetcurve(k1.bz, motion::kCurveX + a, mathematics::bezierbytes{});
            continue;
        }
        fit(motion::kCurveX + a,
            [&](std::size_t k) { return static_cast<float>((targets[k - lo].p[a] - p0) / (p1 - p0) * 127.0); });
    }
}

}  // namespace

trunkboundresult holdtrunkbound(const chainlink* links, int count, int free, const trunkboundsetup& su) {
    trunkboundresult res;
    if (count <= 0 || free < 0 || free >= count || (su.rider && free >= count - 1)) return res;
    bool same = true;
    std::int64_t from = 0, last = 0;
    bool any = false;
    const auto take = [&](const keyrange& k) {
        if (k.count <= 0) return;
        const std::int64_t a = k.keys[0].frame, b = k.keys[k.count - 1].frame;
        from = any ? std::min(from, a) : a;
        last = any ? std::max(last, b) : b;
        any = true;
    };
    for (int b = 0; b < count; ++b) {
        const keyrange out{links[b].out.keys, *links[b].out.count};
        if (links[b].cancels < 0) same = same && sametrack(out, links[b].ref);
        take(out);
        take(links[b].ref);
    }
    if (same || !any) return res;
    res.measured = true;
    const std::int32_t before = *links[free].out.count;
    chainpass pass(links, count, free, su, {from, last}, res);
    pass.run();
    res.added = *links[free].out.count - before;
    return res;
}

}  // namespace editing
