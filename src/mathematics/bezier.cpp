#include "mathematics/bezier.h"

#include "mathematics/cuberoot.h"
#include "mathematics/memo.h"
#include "mathematics/quaternion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace mathematics {

namespace {

float clamp127(float v) {
    if (!(v > 0.0f)) return 0.0f;
    if (v > 127.0f) return 127.0f;
    return v;
}

// Control points of the fitting's search point (u, v) along the end tangents of slopes ka and kb.
struct fitcontrol {
    float x1, y1, x2, y2;
};

fitcontrol controlpoints(float u, float v, float ka, float kb) {
    fitcontrol c;
    if (ka > 1.0f) {
        c.x1 = u / ka;
        c.y1 = u;
    } else {
        c.x1 = u;
        c.y1 = u * ka;
    }
    if (kb > 1.0f) {
        c.x2 = 127.0f - v / kb;
        c.y2 = 127.0f - v;
    } else {
        c.x2 = 127.0f - v;
        c.y2 = 127.0f - v * kb;
    }
    return c;
}

// The roots of x^3 + a x^2 + b x + c in xfloat, in two stages: what depends on a and b only is formed
// once (a curve's x is solved for many values of x), then the roots for each c. The intermediates are
// kept in xfloat, not float: a curve whose x is nearly linear in t has a cubic coefficient near zero, and
// the small root in [0, 1] is then the difference of values of the order of 1e5, which float precision
// loses entirely.
struct cubicprep {
    xfloat p, qpre, dpre, shift;
};

cubicprep cubicprepare(xfloat a, xfloat b) {
    cubicprep r;
    r.p = b - a * a * (1.0 / 3.0);
    r.qpre = a * a * a * (2.0 / 27.0) - a * b * (1.0 / 3.0);
    r.dpre = r.p * r.p * r.p * (1.0 / 27.0);
    r.shift = -a / 3.0;
    return r;
}

int cubicroots(xfloat roots[3], const cubicprep& k, xfloat c) {
    const xfloat q = k.qpre + c;
    xfloat h = -q * 0.5;
    const xfloat disc = k.dpre + q * q * 0.25;
    const xfloat shift = k.shift;

    if (disc >= 1e-24) {
        const xfloat s = std::sqrt(disc);
        roots[0] = shift + cuberoot(h + s) + cuberoot(h - s);
        return 1;
    }
    if (disc > -1e-24) {
        const xfloat u = cuberoot(h);
        if (std::fabs(u) < 1e-8) {
            roots[0] = shift;
            return 1;
        }
        roots[0] = shift + 2.0 * u;
        roots[1] = shift - u;
        return 2;
    }
    xfloat s = std::sqrt(-disc);
    const xfloat r = std::sqrt(s * s + h * h);
    if (r < 1e-10) {
        roots[0] = shift;
        return 1;
    }
    s = s / r;
    if (s < 1e-8) {
        const xfloat u = cuberoot(h);
        roots[0] = shift + 2.0 * u;
        roots[1] = shift - u;
        return 2;
    }
    h = h / r;
    // The angle in [0, pi] whose cosine is h and sine is s.
    xfloat theta;
    if (s < std::fabs(h)) {
        theta = std::atan(s / h);
        if (h < 0.0) theta += kPi;
    } else {
        theta = kHalfPi - std::atan(h / s);
    }
    theta = theta / 3.0;
    const xfloat m = cuberoot(r);
    const xfloat cc = m * std::cos(theta);
    const xfloat nn = m * std::sin(theta);
    const xfloat sqrt3 = std::sqrt(3.0);
    roots[0] = shift + 2.0 * cc;
    roots[1] = shift - cc - sqrt3 * nn;
    roots[2] = shift - cc + sqrt3 * nn;
    return 3;
}

int solvecubicx(xfloat roots[3], xfloat a, xfloat b, xfloat c) { return cubicroots(roots, cubicprepare(a, b), c); }

// The curve's x at t from the power-form coefficients: ((A t + B) t + C) t.
xfloat cubicx(xfloat a, xfloat b, xfloat c, xfloat t) { return ((a * t + b) * t + c) * t; }

// Largest distance (on the 0..127 scale) between x and the x of a parameter the cubic gives, taken as
// accurate: good roots give back their x to about 1e-12.
constexpr xfloat kSolveTolerance = 1e-7;

// The parameter in [0, 1] at which the rising x(t) = A t^3 + B t^2 + C t equals x (0 < x < 127): Newton
// steps from t0, kept inside a bracket that shrinks around the sign change; a step that leaves the
// bracket (or a flat derivative) bisects instead. It stops when the bracket is 1e-15 wide or, with settle
// above 0, once a Newton step has moved by no more than settle: with settle up to 1e-9 the parameter is
// then within 1e-15 of the root (Newton's error goes with the square of its step) but not the same double
// as the bracket's end would give.
xfloat polishroot(xfloat a, xfloat b, xfloat c, xfloat x, xfloat t0, xfloat settle = 0.0) {
    xfloat lo = 0.0, hi = 1.0;
    xfloat t = t0 > 0.0 && t0 < 1.0 ? t0 : 0.5;
    for (int k = 0; k < 100; ++k) {
        const xfloat f = cubicx(a, b, c, t) - x;
        if (f == 0.0) return t;
        if (f < 0.0)
            lo = t;
        else
            hi = t;
        const xfloat d = (3.0 * a * t + 2.0 * b) * t + c;
        xfloat next = d > 0.0 ? t - f / d : lo;
        const bool newton = next > lo && next < hi;
        if (!newton) next = 0.5 * (lo + hi);
        // A bisection that stays at t has a bracket narrower than 1e-15 (t is one of its ends).
        if ((newton && std::fabs(next - t) <= settle) || next == t || hi - lo <= 1e-15) return next;
        t = next;
    }
    return t;
}

// A curve's x(t) = A t^3 + B t^2 + C t made ready to be solved for many values of x.
struct xcurve {
    float x1, x2;
    xfloat a, b, c;
    bool linear;     // |A| < 1e-6 and |B| < 1e-7: t = x / C
    bool quadratic;  // |A| < 1e-6 otherwise
    bool inbox;      // both control x values inside the box: x(t) rises from 0 to 127
};

inline xcurve xcurveprepare(float x1, float x2) {
    xcurve k;
    k.x1 = x1;
    k.x2 = x2;
    k.a = 3.0 * (static_cast<xfloat>(x1) - x2) + 127.0;
    k.b = 3.0 * (static_cast<xfloat>(x2) - 2.0 * x1);
    k.c = 3.0 * x1;
    k.linear = std::fabs(k.a) < 1e-6 && std::fabs(k.b) < 1e-7;
    k.quadratic = !k.linear && std::fabs(k.a) < 1e-6;
    k.inbox = x1 >= 0.0f && x1 <= 127.0f && x2 >= 0.0f && x2 <= 127.0f;
    return k;
}

// The parameters the roots' formulas give for x, in the order found; returns their count, 0 to 3.
int xcurveroots(float ts[3], const xcurve& k, float x) {
    const xfloat a = k.a, b = k.b, c = k.c;
    xfloat cand[3];
    int count;
    if (k.linear) {
        cand[0] = x / c;
        count = 1;
    } else if (k.quadratic) {
        const xfloat disc = c * c + 4.0 * b * x;
        if (disc < 0.0) {
            count = 0;
        } else if (disc < 1e-14) {
            cand[0] = -c / (2.0 * b);
            count = 1;
        } else {
            const xfloat sd = std::sqrt(disc);
            cand[0] = (-c - sd) / (2.0 * b);
            cand[1] = (-c + sd) / (2.0 * b);
            count = 2;
        }
    } else {
        count = cubicroots(cand, cubicprepare(b / a, c / a), -x / a);
    }
    // A curve whose control x values lie inside the box has an x(t) that rises monotonously from 0 to 127,
    // so an x strictly inside has exactly one parameter. Near A = 0 (x2 - x1 close to 127/3, where the
    // fitting starts and moves) the cubic's small root is the difference of terms of the order of 1/A and
    // loses its digits: a candidate that does not give back its x (or none at all) is replaced by the
    // root polished on the bracket [0, 1].
    bool accurate = false;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const float t = tofloat(cand[i]);
        if (t >= 0.0f && t <= 1.0f) {
            ts[found++] = t;
            if (std::fabs(cubicx(a, b, c, cand[i]) - x) <= kSolveTolerance) accurate = true;
        }
    }
    if (k.inbox && x > 0.0f && x < 127.0f && !accurate) {
        ts[0] = tofloat(polishroot(a, b, c, x, found > 0 ? ts[0] : x * kInv127));
        found = 1;
    }
    return found;
}

// The Newton steps of quicksolve on the power-form coefficients with 3 A and 2 B formed beforehand (the
// same products: the derivative's terms are formed left to right), from the start u (in (0, 1), or
// x / 127); the fit's inner loop forms them once per curve.
struct quickcurve {
    xfloat a, b, c, a3, b2;
};

__attribute__((always_inline)) inline bool quicksteps(const quickcurve& k, float x, xfloat u, float& t) {
    for (int i = 0; i < 8; ++i) {
        const xfloat d = (k.a3 * u + k.b2) * u + k.c;
        if (!(d >= 1.01)) return false;
        const xfloat r = 1.0 / d;
        const xfloat s = (((k.a * u + k.b) * u + k.c) * u - x) * r;
        u -= s;
        if (std::fabs(s) <= 1e-6) {
            if (!(u > 0.0 && u < 1.0)) return false;
            const xfloat reach = 1.02e-7 * r + 1e-11;
            const float f = static_cast<float>(u);
            if (static_cast<float>(u - reach) != f || static_cast<float>(u + reach) != f) return false;
            t = f;
            return true;
        }
    }
    return false;
}

// The parameter of x (0 < x < 127) on a prepared cubic curve whose control x values lie inside the box, by
// plain Newton steps from the hint: into t when they settle where the float the roots' formulas would give
// is certain (as in xcurvesolve), else false and t untouched. For such a curve x(t) never falls on [0, 1]
// and |x''| is at most M = 1524 there. A step of s <= 1e-6 from t0, where x rises at d0 >= 1.01, leaves
// the parameter within M s^2 / (2 d0 (1 - 2 M s / d0)) < 7.8e-10 / d0 of the root, and the rounding of
// x(t) - x (below 1e-12 on the box's scale) and of the step's reciprocal add 1e-12 / d0; x rises at least
// at 0.998 d0 within 1.1e-7 / d0 of the root. The formulas give a root whose x is within kSolveTolerance
// of x as computed (within 1e-13 of the exact), so within 1.0021e-7 / d0 of the root as x rises there, or
// else the root polished on the bracket (within 1e-12). Every parameter within 1.02e-7 / d0 + 1e-11 of
// the last one holds them all. The reciprocal is formed while x(t) is: the steps wait on one division
// less.
bool quicksolve(const xcurve& k, float x, float hint, float& t) {
    const xfloat u = hint > 0.0f && hint < 1.0f ? hint : x * kInv127;
    return quicksteps({k.a, k.b, k.c, 3.0 * k.a, 2.0 * k.b}, x, u, t);
}

// The same parameters, found faster where that cannot change them. hint: a parameter near the one sought
// (a negative one: none).
int xcurvesolve(float ts[3], const xcurve& k, float x, float hint = -1.0f) {
    if (!k.linear && !k.quadratic && k.inbox && x > 0.0f && x < 127.0f) {
        // The one parameter of a rising x(t): first by plain Newton steps (quicksolve, which settles the
        // float the roots' formulas would give for nearly every x), then by Newton steps on the bracket
        // [0, 1] where those settle it: the formulas' roots are kept only when one gives back x to within
        // kSolveTolerance, else that root is polished on the bracket as well. A root that does is that
        // close to the true parameter (x rising at least as fast as dx there), so every parameter within
        // that distance, and within the polish's own reach, rounding to one float means it is the float
        // given, whichever road the formulas take. Otherwise (a parameter near the middle of two floats, or
        // where x hardly rises) the formulas decide.
        if (quicksolve(k, x, hint, ts[0])) return 1;
        const xfloat a = k.a, b = k.b, c = k.c;
        const xfloat t = polishroot(a, b, c, x, hint > 0.0f ? hint : x * kInv127, 1e-9);
        const xfloat dx = (3.0 * a * t + 2.0 * b) * t + c;
        if (dx >= 1.0) {
            const xfloat reach = 2.0 * kSolveTolerance / dx + 1e-14;
            const float f = tofloat(t);
            if (tofloat(t - reach) == f && tofloat(t + reach) == f) {
                ts[0] = f;
                return 1;
            }
        }
    }
    return xcurveroots(ts, k, x);
}

// The parameter bezierx2t takes for an x without one.
float noparameter(float x) {
    if (x < 0.001f) return 0.0f;
    if (x > 126.999f) return 1.0f;
    return tofloat(x * kInv127);
}

float xcurvet(const xcurve& k, float x, float hint = -1.0f) {
    float ts[3];
    return xcurvesolve(ts, k, x, hint) > 0 ? ts[0] : noparameter(x);
}

// The memo's slot for the curve (x1, x2) at x: its bits mixed, the top bits of the mix. The part of the
// mix that depends on the curve alone (curvemix) is formed once where one curve is solved for several x.
inline std::uint64_t curvemix(std::uint32_t bx1, std::uint32_t bx2) {
    const std::uint64_t h = ((static_cast<std::uint64_t>(bx1) << 32) | bx2) * 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
}
__attribute__((always_inline)) inline MathMemo::curveslot& memoslotat(MathMemo::curveslot* slots, std::uint64_t mix,
                                                                      std::uint32_t bx) {
    const std::uint64_t h = (mix ^ (static_cast<std::uint64_t>(bx) * 0xC2B2AE3D27D4EB4Fu)) * 0xBF58476D1CE4E5B9u;
    return slots[static_cast<std::size_t>(h >> (64 - MathMemo::kCurveBits))];
}
MathMemo::curveslot* memoslots() {
    if (memo.curves.empty()) memo.curves.resize(std::size_t{1} << MathMemo::kCurveBits);
    return memo.curves.data();
}
inline MathMemo::curveslot& memoslot(std::uint32_t bx1, std::uint32_t bx2, std::uint32_t bx) {
    return memoslotat(memoslots(), curvemix(bx1, bx2), bx);
}

// xcurvet through the memo: the curve is prepared (into k, once: prepared says so) only when x misses.
float memot(xcurve& k, bool& prepared, float x1, float x2, float x, float hint = -1.0f) {
    const std::uint32_t bx1 = std::bit_cast<std::uint32_t>(x1), bx2 = std::bit_cast<std::uint32_t>(x2),
                        bx = std::bit_cast<std::uint32_t>(x);
    MathMemo::curveslot& s = memoslot(bx1, bx2, bx);
    if (s.x1 == bx1 && s.x2 == bx2 && s.x == bx) return s.t;
    if (!prepared) {
        k = xcurveprepare(x1, x2);
        prepared = true;
    }
    const float t = xcurvet(k, x, hint);
    // A NaN's bits mark an empty slot: such a curve is not kept.
    if (x1 == x1) s = MathMemo::curveslot{bx1, bx2, bx, t};
    return t;
}

// bezierval, for the search's inner loop.
inline float curvevalue(float t, float p1, float p2) {
    const float s = 1.0f - t;
    const float e = tofloat(3.0 * t * s);
    const xfloat xt = t;
    return tofloat(xt * e * p2 + static_cast<xfloat>(s) * e * p1 + xt * xt * xt * 127.0);
}

// curvevalue at a parameter in [0, 1] (or NaN), the control values taken to xfloat once. The plain
// conversions give what tofloat gives there: 3 t (1 - t) is at most 0.75, and the curve's value lies within
// 0.75 times the larger control value plus 127, inside float's range for float control values (an
// infinite or NaN one converts as it is).
inline float curvevaluein(float t, xfloat p1, xfloat p2) {
    const float s = 1.0f - t;
    const float e = static_cast<float>(3.0 * t * s);
    const xfloat xt = t;
    return static_cast<float>(xt * e * p2 + static_cast<xfloat>(s) * e * p1 + xt * xt * xt * 127.0);
}

// The errors of the search points met lately in one fit, each the squared error sum of the samples, kept
// in xfloat: slopes far outside the curve's range put the control points far out, and their errors beyond
// float's range. The search moves on a grid, so most of an iteration's points were already evaluated by
// the one before it; a point is the same point only with the same bits. A point takes the slot its bits
// pick, in place of the one there.
class fiterrors {
public:
    explicit fiterrors(const fittarget& f) : ka_(f.ka), kb_(f.kb), n_(f.n), xs_(f.xs), ys_(f.ys) {
        std::fill(std::begin(hints_), std::end(hints_), -1.0f);
        std::memset(keys_, 0xFF, sizeof keys_);  // every key ~0: no point's
    }

    // The error of (u, v); with a bound, a value above it only says that the point is worse than bound
    // (a sum that passed a bound is kept as such: a later, lower bound it passes too).
    xfloat at(float u, float v, xfloat bound = kNoBound) {
        const std::uint64_t key = keyof(u, v);
        const std::size_t i = slotof(key);
        slot& s = slots_[i];
        if (keys_[i] == key && (s.exact || s.e > bound)) return s.e;
        bool whole = false;
        const xfloat e = evaluate(u, v, bound, whole, s.t);
        keys_[i] = key;
        s.e = e;
        s.exact = !(e > bound);
        s.whole = whole;
        return e;
    }

    // The search's point is (u, v): the parameters found there start the solves of the points around it,
    // moved along with the control x values (their change to the second order), which brings them within
    // the cube of the distance: most solves then settle after one or two steps. Where the search stays,
    // the anchor stays.
    void anchorat(float u, float v) {
        const std::uint64_t key = keyof(u, v);
        if (anchored_ && key == anchorkey_) return;
        anchored_ = false;
        const std::size_t i = slotof(key);
        const slot& s = slots_[i];
        if (keys_[i] != key || !s.whole) return;
        const fitcontrol c = controlpoints(u, v, ka_, kb_);
        const xfloat a = 3.0 * (static_cast<xfloat>(c.x1) - c.x2) + 127.0,
                     b = 3.0 * (static_cast<xfloat>(c.x2) - 2.0 * c.x1), cc = 3.0 * c.x1;
        for (int j = 0; j < n_; ++j) {
            const xfloat t = s.t[j];
            const xfloat d = (3.0 * a * t + 2.0 * b) * t + cc;
            anchor_[j] = {s.t[j], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            if (d >= 1.0) {
                // x(t) - x = 0 differentiated in x1 and x2 (once, then again), with the rates of x'(t) in
                // them h1, h2 and the curve's x'' at t.
                const xfloat r = 1.0 / d;
                const xfloat t1 = -3.0 * t * (1.0 - t) * (1.0 - t) * r, t2 = -3.0 * t * t * (1.0 - t) * r;
                const xfloat h1 = 3.0 * (1.0 - t) * (1.0 - 3.0 * t), h2 = 3.0 * t * (2.0 - 3.0 * t);
                const xfloat xpp = 6.0 * a * t + 2.0 * b;
                anchor_[j].dx1 = static_cast<float>(t1);
                anchor_[j].dx2 = static_cast<float>(t2);
                anchor_[j].d11 = static_cast<float>(-0.5 * (xpp * t1 * t1 + 2.0 * h1 * t1) * r);
                anchor_[j].d12 = static_cast<float>(-(xpp * t1 * t2 + h1 * t2 + h2 * t1) * r);
                anchor_[j].d22 = static_cast<float>(-0.5 * (xpp * t2 * t2 + 2.0 * h2 * t2) * r);
            }
        }
        anchorx1_ = c.x1;
        anchorx2_ = c.x2;
        anchorkey_ = key;
        anchored_ = true;
    }

    // Whether the points' solves go through the memo of solved parameters: in the search's first round,
    // whose points every fit under slopes alike meets again, and then round by round while at least half
    // of a round's solves were found there (a dance keyed alike at every span: most); elsewhere the steps
    // from the parameters nearby are the quicker.
    void coarse(bool on) {
        memo_ = on || (memo_ && 2 * found_ >= looked_);
        looked_ = found_ = 0;
    }

    static constexpr xfloat kNoBound = std::numeric_limits<xfloat>::infinity();

private:
    static constexpr int kBits = 8;
    static constexpr int kAnchored = 3;  // samples whose parameters a slot keeps (fits of more go without)
    static constexpr int kHints = 16;
    // A point's error; its key (the bits of u and v; NaNs', no search point: empty) is kept apart, so that
    // a fit starts with the keys alone made empty.
    struct slot {
        xfloat e;  // the error, or (not exact) a value it is not below
        bool exact;
        bool whole;  // every sample's parameter is in t
        float t[kAnchored];
    };
    struct anchor {
        float t, dx1, dx2;    // the parameter and its change with the control x values
        float d11, d12, d22;  // and the second-order terms of that change
    };

    static std::uint64_t keyof(float u, float v) {
        return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(u)) << 32) | std::bit_cast<std::uint32_t>(v);
    }
    static std::size_t slotof(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15u) >> (64 - kBits); }

    // The error sum of (u, v). The sum only grows, so once it passes bound the point cannot win and the
    // rest of the samples are left out (the result is then above bound): with a bound, the sample whose
    // error last passed it (lead_) is tried first, and when it does so alone again the others are not
    // solved at all (a sum holding that term passes the bound too, whatever its order). Otherwise the terms
    // are summed in the samples' order. whole: every sample was solved, their parameters in ts (fits of at
    // most kAnchored samples). A parameter comes from the memo (while the search looks there) or is solved
    // from the anchor's parameter moved to this curve, else from the one found last for the sample: where
    // it starts does not change what it gives.
    xfloat evaluate(float u, float v, xfloat bound, bool& whole, float* ts) {
        return memo_ ? evaluateas<true>(u, v, bound, whole, ts) : evaluateas<false>(u, v, bound, whole, ts);
    }

    // evaluate, the solves through the memo or not.
    template <bool kMemo>
    xfloat evaluateas(float u, float v, xfloat bound, bool& whole, float* ts) {
        const fitcontrol c = controlpoints(u, v, ka_, kb_);
        // A curve that is neither linear nor quadratic with its control x values in the box is solved by
        // the steps.
        const xcurve k = xcurveprepare(c.x1, c.x2);
        const quickcurve q{k.a, k.b, k.c, 3.0 * k.a, 2.0 * k.b};
        const bool quick = k.inbox && !k.linear && !k.quadratic;
        const xfloat y1 = c.y1, y2 = c.y2;
        const bool anchored = anchored_ && n_ <= kAnchored;
        const float d1 = c.x1 - anchorx1_, d2 = c.x2 - anchorx2_;
        const std::uint32_t bx1 = std::bit_cast<std::uint32_t>(c.x1), bx2 = std::bit_cast<std::uint32_t>(c.x2);
        MathMemo::curveslot* const slots = kMemo ? memoslots() : nullptr;
        const std::uint64_t mix = kMemo ? curvemix(bx1, bx2) : 0;
        // The error of sample i; a sample at or beyond the ends of the box may have no parameter:
        // bezierx2t's fallback then.
        const auto error = [&](int i) __attribute__((always_inline)) {
            const float x = xs_[i];
            MathMemo::curveslot* kept = nullptr;
            float t;
            if (kMemo) {
                const std::uint32_t bx = std::bit_cast<std::uint32_t>(x);
                kept = &memoslotat(slots, mix, bx);
                ++looked_;
                if (kept->x1 == bx1 && kept->x2 == bx2 && kept->x == bx) {
                    ++found_;
                    t = kept->t;
                    goto solved;
                }
            }
            {
                float hint = i < kHints ? hints_[i] : -1.0f;
                if (anchored) {
                    const anchor& an = anchor_[i];
                    hint = an.t + an.dx1 * d1 + an.dx2 * d2 + (an.d11 * d1 + an.d12 * d2) * d1 + an.d22 * d2 * d2;
                }
                if (quick && x > 0.0f && x < 127.0f) {
                    // Where the steps do not settle it, the formulas decide, as in xcurvesolve; they find the
                    // one parameter such an x has.
                    if (!quicksteps(q, x, hint > 0.0f && hint < 1.0f ? hint : x * kInv127, t)) {
                        float roots[3];
                        t = xcurveroots(roots, k, x) > 0 ? roots[0] : noparameter(x);
                    }
                } else {
                    t = xcurvet(k, x, hint);
                }
                if (kMemo && c.x1 == c.x1) *kept = MathMemo::curveslot{bx1, bx2, std::bit_cast<std::uint32_t>(x), t};
            }
        solved:
            if (i < kHints) hints_[i] = t;
            if (i < kAnchored) ts[i] = t;
            return static_cast<xfloat>(curvevaluein(t, y1, y2)) - ys_[i];
        };
        xfloat first = 0.0;
        const bool ahead = lead_ > 0 && lead_ < n_ && bound < kNoBound;
        if (ahead) {
            first = error(lead_);
            if (first * first > bound) return first * first;
        }
        xfloat e = 0.0, worst = -1.0;
        int worsti = 0;
        for (int i = 0; i < n_; ++i) {
            const xfloat d = ahead && i == lead_ ? first : error(i);
            const xfloat dd = d * d;
            e = e + dd;
            if (dd > worst) {
                worst = dd;
                worsti = i;
            }
            if (e > bound) {
                lead_ = worsti;
                return e;
            }
        }
        whole = n_ <= kAnchored;
        return e;
    }

    float ka_, kb_;
    int n_;
    const float* xs_;
    const float* ys_;
    float hints_[kHints];
    int lead_ = 0;
    bool memo_ = true;
    std::int64_t looked_ = 0, found_ = 0;  // the round's solves looked for in the memo, and found there
    bool anchored_ = false;
    float anchorx1_ = 0.0f, anchorx2_ = 0.0f;
    std::uint64_t anchorkey_ = 0;
    anchor anchor_[kAnchored] = {};
    std::uint64_t keys_[std::size_t{1} << kBits];
    slot slots_[std::size_t{1} << kBits];
};

bool isabortkey(int key) { return key == 0x27 || key == 3 || key == 'S' || key == 's'; }

// The samples that take the linear curve: a slope or a sample that is not a number; both slopes 1 with
// the first sample on the diagonal, or with no sample at all.
bool linearfit(const fittarget& f) {
    if (!std::isfinite(f.ka) || !std::isfinite(f.kb)) return true;
    for (int i = 0; i < f.n; ++i)
        if (!std::isfinite(f.xs[i]) || !std::isfinite(f.ys[i])) return true;
    const bool unitslopes = std::fabs(f.ka - 1.0f) < 1e-5f && std::fabs(f.kb - 1.0f) < 1e-5f;
    return unitslopes && (f.n == 0 || std::fabs(f.ys[0] - f.xs[0]) < 0.001f);
}

// The fit's search. A curve under the two end slopes has one free value per end: how far its control
// point lies along its end's tangent (u from (0, 0), v from (127, 127); controlpoints), so the search
// moves a point (u, v) over the box, its error the squared distance of the samples from the curve
// (fiterrors). It starts in the middle, (127/3, 127/3), with a step of 16, and every round
//  - looks at the eight neighbours a step away (along u, along v and both diagonals) for the best move;
//  - once eight moves have been summed, tries their average as a momentum move, and takes it when it
//    beats both the point and the best neighbour (after three momentum moves in a row a step below 10
//    grows by half, the sums with it; a momentum move that leaves the box is held to it, and the sums
//    count their moves from none again);
//  - else quarters the step (forgetting the sums) when no neighbour beats the point, or when an earlier
//    round met a smaller error than the best neighbour; else takes the best move (half of it when it
//    hardly beats the point), adding it to the sums from the second round after the step was quartered.
// It ends after 1000 rounds, when the point's mean squared error falls below 0.015, or when the step falls
// below 1/8 (and, in bezierfit, on an abort key).
class fitsearch {
public:
    explicit fitsearch(const fittarget& f) : errors_(f), n_(f.n) {}

    // Round i (from 1); false when the search is done.
    bool round(int i) {
        errors_.coarse(i == 1);
        const xfloat e0 = errors_.at(u_, v_);
        errors_.anchorat(u_, v_);
        xfloat ebest = 1e30;
        const int best = bestmove(e0, ebest);
        xfloat emom = 1e30;
        if (k_ >= 8) {
            const float fk = static_cast<float>(k_);
            emom = errors_.at(clamp127(u_ + mu_ / fk), clamp127(v_ + mv_ / fk), e0 < ebest ? e0 : ebest);
        }
        if (k_ >= 8 && emom < e0 && emom < ebest) {
            momentummove();
        } else {
            j_ = 0;
            if (e0 < ebest || emin_ < ebest || best == 0)
                shrink(i);
            else
                gridmove(best, ebest, e0, i);
        }
        if (k_ >= 8 && emom < e0 && emom < ebest && emom < emin_) emin_ = emom;
        if (e0 < emin_) emin_ = e0;
        if (ebest < emin_) emin_ = ebest;
        return !(e0 / n_ < 0.015 || step_ < 0.125f);
    }
    float u() const { return u_; }
    float v() const { return v_; }

private:
    static constexpr int kMoves[9][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

    // The neighbour with the smallest error (its move 1 to 8, its error into ebest); 0 when none is
    // smaller than 1e30.
    int bestmove(xfloat e0, xfloat& ebest) {
        int best = 0;
        // The neighbours' coordinates, each sum formed once: a step down, none and a step up.
        const float us[3] = {clamp127(u_ + step_ * -1.0f), clamp127(u_ + step_ * 0.0f), clamp127(u_ + step_ * 1.0f)};
        const float vs[3] = {clamp127(v_ + step_ * -1.0f), clamp127(v_ + step_ * 0.0f), clamp127(v_ + step_ * 1.0f)};
        for (int mi = 1; mi < 9; ++mi) {
            const float cu = us[kMoves[mi][0] + 1];
            const float cv = vs[kMoves[mi][1] + 1];
            if (cu == u_ && cv == v_) continue;
            // A move no better than the point itself only makes the step smaller, whatever its error: its
            // sum may stop once it passes either.
            const xfloat e = errors_.at(cu, cv, ebest < e0 ? ebest : e0);
            if (e < ebest) {
                ebest = e;
                best = mi;
            }
        }
        return best;
    }

    void momentummove() {
        ++j_;
        const float fk = static_cast<float>(k_);
        const float du = mu_ / fk;
        const float dv = mv_ / fk;
        u_ += du;
        v_ += dv;
        if (u_ < 0.0f || u_ > 127.0f || v_ < 0.0f || v_ > 127.0f) {
            u_ = clamp127(u_);
            v_ = clamp127(v_);
            k_ = 0;
        }
        if (k_ >= 1) {
            mu_ += du;
            mv_ += dv;
            ++k_;
            if (j_ >= 3 && step_ < 10.0f) {
                step_ *= 1.5f;
                mu_ *= 1.5f;
                mv_ *= 1.5f;
            }
        }
    }

    void shrink(int i) {
        step_ /= 4.0f;
        m_ = i;
        mu_ = 0.0f;
        mv_ = 0.0f;
        k_ = 0;
    }

    void gridmove(int best, xfloat ebest, xfloat e0, int i) {
        float du = step_ * static_cast<float>(kMoves[best][0]);
        float dv = step_ * static_cast<float>(kMoves[best][1]);
        if (std::fabs(ebest - e0) < 0.0001) {
            du *= 0.5f;
            dv *= 0.5f;
        }
        u_ += du;
        v_ += dv;
        if (i - m_ >= 2) {
            mu_ += du;
            mv_ += dv;
            ++k_;
        }
        u_ = clamp127(u_);
        v_ = clamp127(v_);
    }

    fiterrors errors_;
    int n_;
    float u_ = 127.0f / 3.0f;
    float v_ = 127.0f / 3.0f;
    float step_ = 16.0f;
    xfloat emin_ = 1e30;  // the smallest error met
    float mu_ = 0.0f;     // momentum sums
    float mv_ = 0.0f;
    int k_ = 0;  // moves in the momentum sums
    int j_ = 0;  // momentum moves in a row
    int m_ = 1;  // round of the last step reduction
};

}  // namespace

int solvecubic(float roots[3], float fa, float fb, float fc) {
    xfloat r3[3];
    const int n = solvecubicx(r3, fa, fb, fc);
    for (int i = 0; i < n; ++i) roots[i] = tofloat(r3[i]);
    return n;
}

int beziersolvet(float ts[3], float x, float x1, float x2) { return xcurvesolve(ts, xcurveprepare(x1, x2), x); }

float bezierval(float t, float p1, float p2) { return curvevalue(t, p1, p2); }

float bezierslope(float t, const beziercurve& c) {
    const float x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    const xfloat xt = t;
    const float g = tofloat((3.0 * xt - 1.0) * (xt - 1.0));
    const float h = tofloat((3.0 * xt - 2.0) * (-xt));
    const float l = tofloat(xt * xt);
    float dy = tofloat(static_cast<xfloat>(h) * y2 + static_cast<xfloat>(g) * y1 + l * 127.0);
    float dx = tofloat(static_cast<xfloat>(h) * x2 + static_cast<xfloat>(g) * x1 + l * 127.0);
    const bool negy = dy < 0.0f;
    const bool negx = dx < 0.0f;
    dy = std::fabs(dy);
    dx = std::fabs(dx);
    float slope;
    if (dy > 127.0f * dx)
        slope = 255.0f;
    else if (dy < 1e-7f && dx < 1e-7f)
        slope = 1.0f;
    else
        slope = dy / dx;
    if (negx) slope = -slope;
    if (negy) slope = -slope;
    return slope;
}

float bezierx2t(float x, float x1, float x2) {
    xcurve k;
    bool prepared = false;
    return memot(k, prepared, x1, x2, x);
}

float bezierx2t(float x, float x1, float x2, float hint) {
    const std::uint32_t bx1 = std::bit_cast<std::uint32_t>(x1), bx2 = std::bit_cast<std::uint32_t>(x2),
                        bx = std::bit_cast<std::uint32_t>(x);
    MathMemo::curveslot& s = memoslot(bx1, bx2, bx);
    if (s.x1 == bx1 && s.x2 == bx2 && s.x == bx) return s.t;
    const float t = xcurvet(xcurveprepare(x1, x2), x, hint);
    if (x1 == x1) s = MathMemo::curveslot{bx1, bx2, bx, t};
    return t;
}

float bezierx2y(float x, const beziercurve& c) { return bezierval(bezierx2t(x, c.x1, c.x2), c.y1, c.y2); }

bezierpiece bezierpart(float xa, float xb, const beziercurve& c) {
    const float x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    bezierpiece r;
    const xcurve k = xcurveprepare(x1, x2);
    const auto param = [&k](float x) -> xfloat {
        if (!(x > 0.0f)) return 0.0;
        if (!(x < 127.0f)) return 1.0;
        const xfloat t = xcurvet(k, x);
        return k.inbox ? polishroot(k.a, k.b, k.c, x, t) : t;
    };
    const xfloat ta = param(xa), tb = param(xb);
    // The blossom of the cubic: its control points over [ta, tb] are f(ta, ta, ta), f(ta, ta, tb),
    // f(ta, tb, tb) and f(tb, tb, tb), each a de Casteljau construction with one parameter per level.
    const xfloat px[4] = {0.0, x1, x2, 127.0}, py[4] = {0.0, y1, y2, 127.0};
    const auto blossom = [](const xfloat* p, xfloat u, xfloat v, xfloat w) {
        const xfloat a0 = p[0] + (p[1] - p[0]) * u, a1 = p[1] + (p[2] - p[1]) * u, a2 = p[2] + (p[3] - p[2]) * u;
        const xfloat b0 = a0 + (a1 - a0) * v, b1 = a1 + (a2 - a1) * v;
        return b0 + (b1 - b0) * w;
    };
    const xfloat ya = blossom(py, ta, ta, ta), yb = blossom(py, tb, tb, tb);
    r.ya = tofloat(ya);
    r.yb = tofloat(yb);
    // The box runs from xa to xb in x (the cut's own x, whatever the parameter's rounding) and from ya to
    // yb in y.
    const xfloat w = static_cast<xfloat>(xb) - xa, h = yb - ya;
    if (!(w > 1e-9) || !(h > 1e-9)) return r;
    const xfloat v[4] = {(blossom(px, ta, ta, tb) - xa) * 127.0 / w, (blossom(py, ta, ta, tb) - ya) * 127.0 / h,
                         (blossom(px, ta, tb, tb) - xa) * 127.0 / w, (blossom(py, ta, tb, tb) - ya) * 127.0 / h};
    // A control value rounds to a byte of the box when it lies within half a unit of it.
    for (const xfloat e : v)
        if (!(e >= -0.5 && e < 127.5)) return r;
    r.curve = beziercurve{tofloat(v[0]), tofloat(v[1]), tofloat(v[2]), tofloat(v[3])};
    r.inbox = true;
    return r;
}

beziercurve bezierfit(const fittarget& target, keypoll poll) {
    fittarget f = target;
    if (f.n < 0) f.n = 0;
    if (linearfit(f)) return beziercurve{};
    const float ka = f.ka, kb = f.kb;
    const int n = f.n;
    const float* xs = f.xs;
    const float* ys = f.ys;
    // The same fit met lately gives what it gave, its key polls made as its search made them: a poll that
    // takes an abort key ends the search in that round, as it would have (a fit that ended so is not kept).
    MathMemo::fitslot* kept = nullptr;
    std::uint32_t key[2 + 2 * MathMemo::kFitSamples] = {};
    int stopat = 1000;  // the last round the search may run
    if (n <= MathMemo::kFitSamples) {
        if (memo.fits.empty()) memo.fits.resize(std::size_t{1} << MathMemo::kFitBits);
        key[0] = std::bit_cast<std::uint32_t>(ka);
        key[1] = std::bit_cast<std::uint32_t>(kb);
        for (int i = 0; i < n; ++i) {
            key[2 + 2 * i] = std::bit_cast<std::uint32_t>(xs[i]);
            key[3 + 2 * i] = std::bit_cast<std::uint32_t>(ys[i]);
        }
        std::uint64_t h = static_cast<std::uint64_t>(n) + 1;
        for (const std::uint32_t w : key) h = (h ^ w) * 0x9E3779B97F4A7C15u;
        kept = &memo.fits[static_cast<std::size_t>(h >> (64 - MathMemo::kFitBits))];
        if (kept->n == n && std::equal(std::begin(key), std::end(key), kept->key)) {
            for (int i = 64; i <= kept->rounds && poll != nullptr; i += 64) {
                if (isabortkey(poll())) {
                    stopat = i - 1;
                    break;
                }
            }
            if (stopat == 1000) return kept->curve;
            kept = nullptr;
            poll = nullptr;  // the polls are made
        }
    }
    fitsearch search(f);
    bool aborted = stopat < 1000;
    int rounds = 0;
    if (n > 0) {
        for (int i = 1; i <= stopat; ++i) {
            if (i % 64 == 0 && poll != nullptr && isabortkey(poll())) {
                aborted = true;
                break;
            }
            rounds = i;
            if (!search.round(i)) break;
        }
    }
    const fitcontrol c = controlpoints(search.u(), search.v(), ka, kb);
    const beziercurve fit{clamp127(c.x1), clamp127(c.y1), clamp127(c.x2), clamp127(c.y2)};
    if (kept != nullptr && !aborted) {
        std::copy(std::begin(key), std::end(key), kept->key);
        kept->n = n;
        kept->rounds = rounds;
        kept->curve = fit;
    }
    return fit;
}

int bezierfitpoints(float xs[3], float ys[3], const halfsamples& h, int level) {
    const float q1x = h.q1.x, q1y = h.q1.y, q2x = h.q2.x, q2y = h.q2.y, mx = h.m.x, my = h.m.y;
    int n = 0;
    if (level >= 3) {
        xs[n] = q1x;
        ys[n++] = q1y;
        xs[n] = q2x;
        ys[n++] = q2y;
    } else if (level == 2) {
        const bool second = std::fabs(q2y - 63.5f) < std::fabs(q1y - 63.5f);
        xs[n] = second ? q2x : q1x;
        ys[n++] = second ? q2y : q1y;
    }
    xs[n] = mx;
    ys[n++] = my;
    return n;
}

std::uint8_t beziertobyte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 127.0f) v = 127.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v + 0.5f));
}

bezierbytes beziertobytes(const beziercurve& c) {
    return bezierbytes{beziertobyte(c.x1), beziertobyte(c.y1), beziertobyte(c.x2), beziertobyte(c.y2)};
}

}  // namespace mathematics
