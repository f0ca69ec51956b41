#include "editing/armbound.h"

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

using namespace mathematics;
using motion::vmdbonekey;

namespace {

using mathematics::beziercurve;

// Below this (degrees) a joint holds whatever the bound: float rounding alone stays far below it.
constexpr float kBoundFloor = 0.001f;

// The Hamilton product in double, rounded once (the chains below compose several bones a frame): the
// terms of quatmul, in its order, formed here in place, since a frame takes a dozen of them.
inline quat product(const quat& p, const quat& q) {
    const xfloat px = p.x, py = p.y, pz = p.z, pw = p.w;
    const xfloat qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    quat r;
    r.x = tofloat(px * qw + pw * qx + py * qz - pz * qy);
    r.y = tofloat(py * qw + pw * qy + pz * qx - px * qz);
    r.z = tofloat(pz * qw + pw * qz + px * qy - py * qx);
    r.w = tofloat(pw * qw - px * qx - py * qy - pz * qz);
    return r;
}

// quatwpos and quatconj formed in place: the cursors below take them for every span and frame.
inline quat wpos(const quat& q) { return q.w < 0.0f ? quat{-q.x, -q.y, -q.z, -q.w} : q; }
inline quat conj(const quat& q) { return quat{-q.x, -q.y, -q.z, q.w}; }

// The whole angle between two rotations, degrees.
inline float wholeangle(const quat& a, const quat& b) {
    const double d = std::fabs(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                               static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w);
    const double la = static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y +
                      static_cast<double>(a.z) * a.z + static_cast<double>(a.w) * a.w;
    const double lb = static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y +
                      static_cast<double>(b.z) * b.z + static_cast<double>(b.w) * b.w;
    const double c = d / std::sqrt(la * lb);
    if (!(c == c)) return 360.0f;
    // Near no turn acos loses its digits: the angle from the sine of half of it.
    const double half = c > 0.99 ? std::asin(std::sqrt(std::max(0.0, 1.0 - c * c))) : std::acos(std::min(1.0, c));
    return static_cast<float>(2.0 * half * 57.29577951308232);
}

quat normalised(const quat& q) {
    const double l = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                               static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w);
    if (!(l > 0.0) || !std::isfinite(l)) return quat{};
    const double s = q.w < 0.0f ? -1.0 / l : 1.0 / l;
    return quat{static_cast<float>(q.x * s), static_cast<float>(q.y * s), static_cast<float>(q.z * s),
                static_cast<float>(q.w * s)};
}

bool finite(const quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The direction of an axis (x, y, z of a quat) turned by q, normalised (double).
struct dir {
    double x, y, z;
};

dir turned(const quat& q, const quat& axis) {
    const vec3 v = quatrotate(normalised(q), vec3{axis.x, axis.y, axis.z, 0.0f});
    const double l = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                               static_cast<double>(v.z) * v.z);
    if (!(l > 0.0)) return dir{1.0, 0.0, 0.0};
    return dir{v.x / l, v.y / l, v.z / l};
}

double dirangle(const dir& a, const dir& b) {
    const double c = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::max(-1.0, std::min(1.0, c))) * 57.29577951308232;
}

// The shortest turn that takes direction a onto b (half a turn about a perpendicular where they are
// opposite).
quat turnbetween(const dir& a, const dir& b) {
    const double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    const double d = a.x * b.x + a.y * b.y + a.z * b.z;
    const double s = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (s < 1e-12) {
        if (d > 0.0) return quat{};
        // Opposite: any axis perpendicular to a.
        dir p = std::fabs(a.x) < 0.9 ? dir{0.0, a.z, -a.y} : dir{-a.z, 0.0, a.x};
        const double pl = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return quat{static_cast<float>(p.x / pl), static_cast<float>(p.y / pl), static_cast<float>(p.z / pl), 0.0f};
    }
    const double half = std::atan2(s, d) * 0.5;
    const double k = std::sin(half) / s;
    return normalised(quat{static_cast<float>(cx * k), static_cast<float>(cy * k), static_cast<float>(cz * k),
                           static_cast<float>(std::cos(half))});
}

// A track read frame after frame: the span is found again by bisection when the frame jumps, and what a
// span needs (its end rotations, the arc between them, its curve) is taken once. The curve's parameter
// for each frame is found by Newton's steps from the one before, kept inside a bracket, so a frame costs a
// few products; it plays what the track evaluation plays, to well within a thousandth of a degree.
struct cursor {
    const vmdbonekey* keys = nullptr;
    std::int32_t count = 0;
    std::int32_t i = -1;  // the span cached below

    // Counts the frames whose curve parameter ran out of steps before it settled (none: not counted).
    std::int64_t* unsettled = nullptr;

    cursor() = default;
    cursor(const vmdbonekey* k, std::int32_t n) : keys(k), count(n) {}

    quat at(std::int64_t f) {
        if (count <= 0) return quat{};
        if (f <= keys[0].frame) return wpos(keys[0].rot);
        if (f >= keys[count - 1].frame) return wpos(keys[count - 1].rot);
        const auto inside = [&](std::int32_t j) { return keys[j].frame <= f && f < keys[j + 1].frame; };
        if (!(i >= 0 && i + 1 < count && inside(i))) {
            if (i >= 0 && i + 2 < count && inside(i + 1)) {
                take(i + 1);
            } else {
                const vmdbonekey* p = std::upper_bound(keys, keys + count, f, [](std::int64_t v, const vmdbonekey& k) {
                    return v < k.frame;
                });
                take(static_cast<std::int32_t>(p - keys) - 1);
            }
        }
        return play(f);
    }

private:
    quat q0, q1;
    double L = 1.0;
    bool still = true, straight = true;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double x21 = 0, x2end = 0;                // x2 - x1 and 127 - x2, the slope's factors (the same differences)
    double ax = 0, ay = 0, az = 0, half = 0;  // the arc: q1 = turn(axis, 2 half) q0
    double t = 0.0;                           // the curve's parameter at the frame before

    void take(std::int32_t j) {
        i = j;
        q0 = wpos(keys[j].rot);
        q1 = wpos(keys[j + 1].rot);
        L = static_cast<double>(keys[j + 1].frame) - keys[j].frame;
        still = motion::samekeyrotation(q0, q1);
        const beziercurve c = motion::bzcurve(keys[j + 1].bz, motion::kCurveR);
        x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        x21 = x2 - x1, x2end = 127.0 - x2;
        straight = c.x1 == c.y1 && c.x2 == c.y2;
        const quat d = wpos(product(q1, conj(q0)));  // quatmulw
        const double s = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                                   static_cast<double>(d.z) * d.z);
        if (!(s > 0.0)) {
            still = true;
        } else {
            ax = d.x / s, ay = d.y / s, az = d.z / s;
            half = std::atan2(s, static_cast<double>(d.w));
        }
        t = 0.0;
    }

    static double bez(double u, double p1, double p2) {
        const double v = 1.0 - u;
        return 3.0 * u * v * v * p1 + 3.0 * u * u * v * p2 + 127.0 * u * u * u;
    }

    // The eased progress at fraction a of the span.
    double ease(double a) {
        if (straight) return a;
        const double x = 127.0 * a;
        double lo = 0.0, hi = 1.0, u = t > 0.0 && t < 1.0 ? t : a;
        for (int k = 0;; ++k) {
            if (k == 40) {
                if (unsettled != nullptr) ++*unsettled;
                break;
            }
            const double e = bez(u, x1, x2) - x;
            if (std::fabs(e) < 1e-5) break;
            (e < 0.0 ? lo : hi) = u;
            const double v = 1.0 - u;
            const double slope = 3.0 * v * v * x1 + 6.0 * u * v * x21 + 3.0 * u * u * x2end;
            double next = slope > 1e-9 ? u - e / slope : 0.5 * (lo + hi);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            u = next;
        }
        t = u;
        return bez(u, y1, y2) / 127.0;
    }

    quat play(std::int64_t f) {
        if (still) return q0;
        const double e = ease((static_cast<double>(f) - keys[i].frame) / L);
        const double h = half * e, sh = std::sin(h);
        const quat out = product(quat{static_cast<float>(ax * sh), static_cast<float>(ay * sh),
                                      static_cast<float>(az * sh), static_cast<float>(std::cos(h))},
                                 q0);
        return out.w < 0.0f ? quat{-out.x, -out.y, -out.z, -out.w} : out;
    }
};

// The arm's parents at a frame: shoulder P x shoulder x the shoulder P's turn taken back; with a turn
// (the reference's, armkeys::turn) also what the corrected arm must take in front of it there: shoulder P
// x turn x conj(shoulder P) x conj(turn). Where the parents play alike before and after, they take
// nothing away from the comparison and are left out.
struct parents {
    cursor p, s;
    bool none;
    bool turned = false;
    quat turn{}, conjturn{};
    parents(const keyrange& sp, const keyrange& sh, bool kept)
        : p(sp.keys, sp.count), s(sh.keys, sh.count), none(kept || (sp.count <= 0 && sh.count <= 0)) {}
    parents(const keyrange& sp, const keyrange& sh, bool kept, const quat& t) : parents(sp, sh, kept) {
        turned = !none && sp.count > 0 && !motion::samekeyrotation(wpos(t), quat{});
        turn = t;
        conjturn = conj(t);
    }
    quat at(std::int64_t f) {
        if (none) return quat{};
        const quat q = p.at(f);
        if (turned) return product(product(product(product(q, s.at(f)), turn), conj(q)), conjturn);
        return product(product(q, s.at(f)), conj(q));
    }
    void count(std::int64_t* unsettled) { p.unsettled = s.unsettled = unsettled; }
};

// One joint: the bones up to `last` composed, the bone `free` taking the keys that hold it.
struct jointdef {
    int free, last;
    bool direction;
    quat axis;
};

// What a frame of a joint needs besides the free bone: the bones above it (P) and below it (S) as they
// play now, the arm as it came up to the joint (ref), and for a direction the free bone before the pass.
struct framectx {
    std::int32_t frame;
    quat P, S, ref, F0;
};

// The free bone's rotation that holds the joint at a frame exactly (whole), or turns its axis onto the
// arm's as it came (direction).
quat target(const jointdef& j, const framectx& c) {
    if (!j.direction) return normalised(product(product(quatconj(c.P), c.ref), quatconj(c.S)));
    const quat now = product(product(c.P, c.F0), c.S);
    const quat d = turnbetween(turned(now, j.axis), turned(c.ref, j.axis));
    return normalised(product(product(product(quatconj(c.P), d), c.P), c.F0));
}

// How far the joint strays with the free bone at F (degrees: the whole angle, or the axes' angle).
float stray(const jointdef& j, const framectx& c, const quat& F) {
    const quat now = product(product(c.P, F), c.S);
    if (!j.direction) {
        const float a = wholeangle(now, c.ref);
        return std::isfinite(a) ? a : 360.0f;
    }
    const double a = dirangle(turned(now, j.axis), turned(c.ref, j.axis));
    return std::isfinite(a) ? static_cast<float>(a) : 360.0f;
}

// What the upper arm's pass played that the elbow's pass plays again, frame by frame from their common
// first frame on: the arm as it came through its arm twist (under its parents) and the arm twist as
// converted. A cursor's rotation at a frame depends on the frames it was asked for before (its curve
// parameter starts from the one it settled on), so these are kept only while the pass asked for every
// frame once, in order (the frame it stands at again), and every curve parameter settled; the elbow's pass
// takes them while it asks for the frames in the same order, and otherwise first brings its own cursors
// to where they would stand and plays on with them. A long arm (hostile frame numbers) is not kept.
struct playedarm {
    static constexpr std::int64_t kMaxFrames = std::int64_t{1} << 17;
    std::int64_t from = 0;
    std::vector<quat> ref, twist;  // frame from + i
    bool recording = false;

    std::int64_t next() const { return from + static_cast<std::int64_t>(ref.size()); }
    void start(std::int64_t first, std::int64_t last) {
        from = first;
        ref.clear();
        twist.clear();
        ref.reserve(static_cast<std::size_t>(last - first + 1));
        twist.reserve(ref.capacity());
        recording = true;
    }
    // Every frame from .. last is kept.
    bool whole(std::int64_t first, std::int64_t last) const {
        return !ref.empty() && from == first && next() == last + 1;
    }
};

// One joint's pass over its free bone (strays in degrees).
class jointpass : public spanhold<jointpass, framectx, float, armboundresult> {
public:
    jointpass(const jointdef& j, const armtracks& out, const armkeys& ref, const armboundsetup& su, heldframes frames,
              bool parentskept, armboundresult& res, playedarm& played)
        : spanhold(out.bone[j.free], su.fittinglevel, su.names[j.free], std::max(su.bound, kBoundFloor), frames, res),
          j_(j),
          su_(su),
          outparents_(out.shoulderp, out.shoulder, parentskept),
          refparents_(ref.shoulderp, ref.shoulder, parentskept, ref.turn),
          played_(played) {
        const std::int64_t from = frames.from, last = frames.last;
        // The upper arm's pass keeps what it plays; the elbow's takes it when it starts at the same frame.
        replaying_ = j.free == kArmElbow && j.last >= kArmTwistBone && played.whole(from, last);
        played.recording = false;
        if (j.free == kArmUpper && j.last == kArmTwistBone && from <= last && last - from < playedarm::kMaxFrames)
            played.start(from, last);
        lastplayed_ = from - 1;
        for (int b = 0; b < kArmBones; ++b) {
            out_[b] = cursor(out.bone[b].keys, *out.bone[b].count);
            ref_[b] = cursor(ref.bone[b].keys, ref.bone[b].count);
        }
        const std::int32_t n = *track_.count;
        original_.assign(track_.keys.get(), track_.keys.get() + std::max<std::int32_t>(n, 0));
        out_[j.free] = cursor(original_.data(), n);  // the free bone before the pass (F0)
        for (int b = 0; b < kArmBones; ++b) out_[b].unsettled = ref_[b].unsettled = &unsettled_;
        outparents_.count(&unsettled_);
        refparents_.count(&unsettled_);
    }

private:
    friend class spanhold<jointpass, framectx, float, armboundresult>;

    const jointdef j_;
    const armboundsetup& su_;
    cursor out_[kArmBones], ref_[kArmBones];
    parents outparents_, refparents_;
    std::vector<vmdbonekey> original_;

    // lastsettled_: every curve parameter of the segment's last frame settled. unsettled_: the frames
    // whose curve parameter did not, over all the cursors of the pass.
    bool lastsettled_ = false;
    std::int64_t unsettled_ = 0;

    // The upper arm's pass keeps what it plays into played_; replaying_: the elbow's pass takes the arm as it
    // came through the arm twist and the arm twist from there, up to the frame lastplayed_.
    playedarm& played_;
    bool replaying_ = false;
    std::int64_t lastplayed_ = -1;
    quat playedtwist_;  // the arm twist as converted at the frame played last (the upper arm's pass)

    framectx play(std::int64_t f);

    // What the pass asks of the joint.
    void loadsegment(std::int64_t a, std::int64_t b);
    worst measurehold(const vmdbonekey* k, std::size_t lo, std::size_t hi) {
        const quat value = k ? quatwpos(k->rot) : quat{};
        return measure(lo, hi, [&](const framectx& c) { return stray(j_, c, value); });
    }
    worst measurespan(const vmdbonekey& k0, const vmdbonekey& k1) {
        std::size_t lo, hi;
        range(k0.frame, k1.frame, false, lo, hi);
        if (j_.direction && asitcame(k0, k1)) {
            // The span as it came: inside it the free bone plays what F0 played at each measured frame.
            // A cursor of the pair alone starts the span's curve parameter afresh at its first measured
            // frame and is then asked the measured frames in order; so was the cursor of F0, which took up
            // the span there (or at its first key, which leaves the parameter where a fresh one starts).
            // At the last key the pair plays that key.
            const quat last = quatwpos(k1.rot);
            return measure(lo, hi, [&](const framectx& c) { return stray(j_, c, c.frame == k1.frame ? last : c.F0); });
        }
        const vmdbonekey pair[2] = {k0, k1};
        cursor span(pair, 2);
        return measure(lo, hi, [&](const framectx& c) { return stray(j_, c, span.at(c.frame)); });
    }
    // Whether k0 and k1 are a span of the track as it came, as F0's cursor plays it for the frames between
    // them: the last key at k0's frame and the next one, with the same rotations and rotation curve.
    bool asitcame(const vmdbonekey& k0, const vmdbonekey& k1) const {
        const auto after = std::upper_bound(original_.begin(), original_.end(), k0.frame,
                                            [](std::int32_t f, const vmdbonekey& k) { return f < k.frame; });
        if (after == original_.begin() || after == original_.end()) return false;
        const vmdbonekey &a = *(after - 1), &b = *after;
        const auto samerot = [](const quat& p, const quat& q) { return std::memcmp(&p, &q, sizeof p) == 0; };
        const mathematics::beziercurve cb = motion::bzcurve(b.bz, motion::kCurveR),
                                       c1 = motion::bzcurve(k1.bz, motion::kCurveR);
        return a.frame == k0.frame && b.frame == k1.frame && samerot(a.rot, k0.rot) && samerot(b.rot, k1.rot) &&
               cb.x1 == c1.x1 && cb.y1 == c1.y1 && cb.x2 == c1.x2 && cb.y2 == c1.y2;
    }
    bool settarget(vmdbonekey& k, const worst& w) const {
        k.rot = target(j_, seg_[w.index]);
        return true;
    }
    bool retarget(vmdbonekey& k, const worst& w) const {
        const quat t = target(j_, seg_[w.index]);
        if (motion::samekeyrotation(t, quatwpos(k.rot)) || !finite(t)) return false;
        k.rot = t;
        return true;
    }
    // Only the rotation curve: the pass changes no place.
    static void linearcurves(vmdbonekey& k) { motion::bzsetcurve(k.bz, motion::kCurveR, mathematics::bezierbytes{}); }
    void refit(const vmdbonekey& k0, vmdbonekey& k1);
};

framectx jointpass::play(std::int64_t f) {
    framectx c;
    c.frame = static_cast<std::int32_t>(f);
    if (replaying_ && f != lastplayed_ + 1 && f != lastplayed_) {
        // Out of order: the cursors the upper arm's pass played for this one are brought to where they
        // would stand (every frame up to here asked for once, in order), and play on from there.
        for (std::int64_t g = from_; g <= lastplayed_; ++g) {
            refparents_.at(g);
            for (int bb = 0; bb <= kArmTwistBone; ++bb) ref_[bb].at(g);
            out_[kArmTwistBone].at(g);
        }
        replaying_ = false;
    }
    c.P = outparents_.at(f);
    if (replaying_) {
        lastplayed_ = f;
        const std::size_t k = static_cast<std::size_t>(f - played_.from);
        for (int bb = 0; bb < j_.free; ++bb)
            c.P = product(c.P, bb == kArmTwistBone ? played_.twist[k] : out_[bb].at(f));
        for (int bb = j_.free + 1; bb <= j_.last; ++bb) c.S = product(c.S, out_[bb].at(f));
        c.ref = played_.ref[k];
        for (int bb = kArmTwistBone + 1; bb <= j_.last; ++bb) c.ref = product(c.ref, ref_[bb].at(f));
    } else {
        for (int bb = 0; bb < j_.free; ++bb) c.P = product(c.P, out_[bb].at(f));
        for (int bb = j_.free + 1; bb <= j_.last; ++bb) {
            const quat q = out_[bb].at(f);
            if (bb == kArmTwistBone) playedtwist_ = q;
            c.S = product(c.S, q);
        }
        c.ref = refparents_.at(f);
        for (int bb = 0; bb <= j_.last; ++bb) c.ref = product(c.ref, ref_[bb].at(f));
    }
    if (j_.direction) c.F0 = out_[j_.free].at(f);
    return c;
}

void jointpass::loadsegment(std::int64_t a, std::int64_t b) {
    // A segment starts where the one before it ended (at the key between them): that frame is taken as it
    // was played then. The tracks would play it again just as they did, as long as every curve parameter
    // settled there (a cursor asked for the frame it stands at starts from the parameter it settled on).
    const bool again = !seg_.empty() && lastsettled_;
    const framectx before = again ? seg_.back() : framectx{};
    loadframes(a, b, [&](std::int64_t f) {
        if (seg_.empty() && again && before.frame == f) return before;
        const std::int64_t unsettledbefore = unsettled_;
        const framectx c = play(f);
        lastsettled_ = unsettled_ == unsettledbefore;
        if (played_.recording) {
            // Kept while the frames come once each, in order, from the first, and settle.
            if (lastsettled_ && f == played_.next()) {
                played_.ref.push_back(c.ref);
                played_.twist.push_back(playedtwist_);
            } else if (!lastsettled_ || f != played_.next() - 1) {
                played_.recording = false;
            }
        }
        return c;
    });
}

// The rotation curve of k1 (the span from k0) fitted to the joint's targets: the progress of each target
// between the two keys, at measured frames around the quarters and the middle, under the slopes of the
// frames next to either key.
void jointpass::refit(const vmdbonekey& k0, vmdbonekey& k1) {
    const quat r0 = quatwpos(k0.rot), r1 = quatwpos(k1.rot);
    std::size_t lo, hi;
    range(k0.frame, static_cast<std::int64_t>(k1.frame) - 1, false, lo, hi);
    if (motion::samekeyrotation(r0, r1)) {
        motion::bzsetcurve(k1.bz, motion::kCurveR, mathematics::bezierbytes{});
        return;
    }
    fitprogress(measuredframes<framectx>{seg_, lo, hi}, k0, k1, motion::kCurveR, su_.fittinglevel, [&](std::size_t k) {
        float p;
        quatratio(p, target(j_, seg_[k]), r0, r1);
        return p * 127.0f;
    });
}

// The joints in order, as the setup asks for them.
void joints(const armboundsetup& su, jointdef out[3]) {
    out[0] = jointdef{kArmUpper, kArmTwistBone, su.upperdirection, su.upperaxis};
    out[1] = jointdef{kArmElbow, kArmHandTwist, su.foredirection, su.foreaxis};
    out[2] = jointdef{kArmWrist, kArmWrist, false, quat{}};
}

bool sametrack(const keyrange& a, const keyrange& b) {
    if (a.count != b.count) return false;
    for (std::int32_t i = 0; i < b.count; ++i) {
        const vmdbonekey &x = a.keys[i], &y = b.keys[i];
        if (x.frame != y.frame || x.rot.x != y.rot.x || x.rot.y != y.rot.y || x.rot.z != y.rot.z ||
            x.rot.w != y.rot.w || std::memcmp(x.bz, y.bz, sizeof x.bz) != 0)
            return false;
    }
    return true;
}

// The frames a joint is held over: from the latest first key of the free bones up to it as they came (0
// when none has keys; before it the key insertion may put a rest key there on purpose, while a twist bone
// plays its first key before it, as the bone it is folded into does), to the last key of any bone of the
// arm or its parents.
std::int64_t firstframe(const armkeys& ref, int last) {
    std::int64_t from = 0;
    for (int b = 0; b <= last; ++b)
        if (b != kArmTwistBone && b != kArmHandTwist && ref.bone[b].count > 0)
            from = std::max<std::int64_t>(from, ref.bone[b].keys[0].frame);
    return from;
}

std::int64_t lastframe(const armtracks& out, const armkeys& ref) {
    std::int64_t last = 0;
    const auto take = [&](const keyrange& k) {
        if (k.count > 0) last = std::max<std::int64_t>(last, k.keys[k.count - 1].frame);
    };
    for (int b = 0; b < kArmBones; ++b) {
        take(keyrange{out.bone[b].keys, *out.bone[b].count});
        take(ref.bone[b]);
    }
    for (const keyrange* k : {&out.shoulderp, &out.shoulder, &ref.shoulderp, &ref.shoulder}) take(*k);
    return last;
}

}  // namespace

armboundresult holdarmbound(const armtracks& out, const armkeys& ref, const armboundsetup& su) {
    armboundresult res;
    std::int32_t before[kArmBones];
    for (int b = 0; b < kArmBones; ++b) before[b] = *out.bone[b].count;
    jointdef js[3];
    joints(su, js);
    const std::int64_t last = lastframe(out, ref);
    // A joint whose bones and the joints above it play as they came holds as they did: it is not measured.
    // The parents play alike only where the reference's arm takes no turn under its shoulder P.
    const bool turned = ref.shoulderp.count > 0 && !motion::samekeyrotation(quatwpos(ref.turn), quat{});
    const bool parentskept =
        !turned && sametrack(out.shoulderp, ref.shoulderp) && sametrack(out.shoulder, ref.shoulder);
    bool abovekept = parentskept;
    int lastbone = -1;
    playedarm played;
    for (const jointdef& j : js) {
        bool untouched = abovekept;
        for (int b = lastbone + 1; b <= j.last; ++b)
            untouched = untouched && sametrack(keyrange{out.bone[b].keys, *out.bone[b].count}, ref.bone[b]);
        lastbone = j.last;
        if (!untouched) {
            jointpass pass(j, out, ref, su, {firstframe(ref, j.last), last}, parentskept, res, played);
            pass.run();
        } else {
            played = playedarm{};
        }
        // Below a joint held whole the next one is measured only where its own bones changed.
        abovekept = !j.direction && res.held;
    }
    for (int b = 0; b < kArmBones; ++b) res.added[b] = *out.bone[b].count - before[b];
    return res;
}

}  // namespace editing
