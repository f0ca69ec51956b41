// The VMD Bezier curve: value, slope, cubic roots, parameter for an x, and the fitting of control
// points to samples (the round trip that every refit of a conversion relies on).
#include "mathematics/bezier.h"
#include "mathematics/memo.h"

#include "foundation/keypoll.h"
#include "platform/terminal.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace mathematics;

namespace {

// Samples of a curve at the three x positions a refit at full fitting level uses.
struct samples {
    float xs[3] = {31.75f, 95.25f, 63.5f};
    float ys[3];
    explicit samples(const beziercurve& c) {
        for (int i = 0; i < 3; ++i) ys[i] = bezierx2y(xs[i], c);
    }
};

// Largest difference of the eased value over every x of the box.
double maxvaluediff(const beziercurve& a, const beziercurve& b) {
    double d = 0.0;
    for (int x = 0; x <= 127; ++x)
        d = std::fmax(d, std::fabs(bezierx2y(static_cast<float>(x), a) - bezierx2y(static_cast<float>(x), b)));
    return d;
}

beziercurve tobytes(const beziercurve& c) {
    return beziercurve{static_cast<float>(beziertobyte(c.x1)), static_cast<float>(beziertobyte(c.y1)),
                       static_cast<float>(beziertobyte(c.x2)), static_cast<float>(beziertobyte(c.y2))};
}

}  // namespace

TEST(BezierCurve, ValueEndsAndLinearDiagonal) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> d(0.0f, 127.0f);
    for (int n = 0; n < 20; ++n) {
        const float p1 = d(rng), p2 = d(rng);
        EXPECT_EQ(bezierval(0.0f, p1, p2), 0.0f);
        EXPECT_EQ(bezierval(1.0f, p1, p2), 127.0f);
    }
    for (float x = 0.0f; x <= 127.0f; x += 0.5f) EXPECT_NEAR(bezierx2y(x, {20, 20, 107, 107}), x, 2e-4) << x;
    // Ends of the box: no parameter may be found there, and bezierx2t falls back to 0 and 1.
    EXPECT_NEAR(bezierx2t(0.0f, 64, 64), 0.0f, 1e-6);
    EXPECT_NEAR(bezierx2t(127.0f, 64, 64), 1.0f, 1e-6);
    EXPECT_EQ(bezierx2t(-5.0f, 64, 64), 0.0f);
    EXPECT_EQ(bezierx2t(140.0f, 64, 64), 1.0f);
}

TEST(BezierCurve, Slope) {
    struct row {
        float t, x1, y1, x2, y2, expect;
    };
    const row rows[] = {
        {0.0f, 40, 10, 100, 120, 0.25f},           // y1 / x1
        {1.0f, 40, 10, 100, 120, 7.0f / 27.0f},    // (127 - y2) / (127 - x2)
        {0.0f, 0, 30, 100, 120, 255.0f},           // vertical start
        {0.0f, 0, 0, 100, 120, 1.0f},              // no tangent at all
        {1.0f, 40, 10, 127, 127, 1.0f},
        {0.5f, 20, 20, 107, 107, 1.0f},            // the linear curve
        {0.0f, 40, -20, 100, 120, -0.5f},          // a control point below the box
    };
    for (const row& k : rows)
        EXPECT_NEAR(bezierslope(k.t, {k.x1, k.y1, k.x2, k.y2}), k.expect, 1e-6)
            << k.t << " (" << k.x1 << ", " << k.y1 << ", " << k.x2 << ", " << k.y2 << ")";
}

TEST(BezierCurve, CubicRoots) {
    float r[3];
    ASSERT_EQ(solvecubic(r, -6, 11, -6), 3);
    EXPECT_NEAR(r[0], 3.0f, 1e-5);
    EXPECT_NEAR(r[1], 1.0f, 1e-5);
    EXPECT_NEAR(r[2], 2.0f, 1e-5);
    ASSERT_EQ(solvecubic(r, 0, 0, -8), 1);
    EXPECT_NEAR(r[0], 2.0f, 1e-6);
    ASSERT_EQ(solvecubic(r, 0, -3, 2), 2);  // (x - 1)^2 (x + 2): the double root once
    EXPECT_NEAR(r[0], -2.0f, 1e-6);
    EXPECT_NEAR(r[1], 1.0f, 1e-6);
    ASSERT_EQ(solvecubic(r, -3, 3, -1), 1);  // (x - 1)^3
    EXPECT_NEAR(r[0], 1.0f, 1e-6);

    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(-50.0f, 50.0f);
    for (int n = 0; n < 300; ++n) {
        const float a = d(rng), b = d(rng), c = d(rng);
        const int count = solvecubic(r, a, b, c);
        ASSERT_GE(count, 1);
        ASSERT_LE(count, 3);
        for (int i = 0; i < count; ++i) {
            const double x = r[i];
            const double v = ((x + a) * x + b) * x + c;
            const double scale = 1.0 + std::fabs(x) * std::fabs(x) * (std::fabs(x) + std::fabs(a)) +
                                 std::fabs(b * x) + std::fabs(c);
            EXPECT_LT(std::fabs(v) / scale, 1e-5) << a << " " << b << " " << c << " root " << x;
        }
    }
}

// Curves whose cubic coefficient A = 3 (x1 - x2) + 127 lies between about 1e-6 and 1e-4 in magnitude
// (x2 - x1 close to 127/3, the line the fitting starts on and moves along): x2 a few float steps away
// from x1 + 127/3 on either side.
std::vector<beziercurve> nearlylinearband() {
    std::vector<beziercurve> band{{0.49427253f, 0, 42.8276062f, 0}};
    for (const float x1 : {0.0f, 0.49427253f, 3.7f, 20.0f, 42.333332f, 61.25f, 84.6f}) {
        for (const int steps : {-24, -7, -2, 2, 7, 24}) {
            float x2 = x1 + 127.0f / 3.0f;
            for (int k = 0; k < std::abs(steps); ++k) x2 = std::nextafter(x2, steps > 0 ? 200.0f : -200.0f);
            const double a = 3.0 * (static_cast<double>(x1) - x2) + 127.0;
            if (std::fabs(a) >= 1e-6 && std::fabs(a) <= 2e-4) band.push_back(beziercurve{x1, 0, x2, 0});
        }
    }
    return band;
}

// Every parameter found lies in [0, 1] and gives back the x asked for, also for curves whose x is
// nearly linear in t (a cubic coefficient near 0), as at the fitting's start point.
TEST(BezierCurve, ParameterForX) {
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> c(0.0f, 127.0f);
    std::vector<beziercurve> special = {{127.0f / 3.0f, 0, 254.0f / 3.0f, 0},
                                        {58.3333f, 0, 100.6667f, 0},
                                        {2.54e-6f, 0, 42.33333588f, 0},
                                        {0, 0, 0, 0},
                                        {127, 0, 127, 0}};
    const std::vector<beziercurve> band = nearlylinearband();
    ASSERT_GT(band.size(), 20u);
    special.insert(special.end(), band.begin(), band.end());
    const int nspecial = static_cast<int>(special.size());
    for (int n = 0; n < nspecial + 400; ++n) {
        const beziercurve k = n < nspecial ? special[n] : beziercurve{c(rng), 0, c(rng), 0};
        for (float x = 0.5f; x < 127.0f; x += 3.0f) {
            float ts[3];
            const int count = beziersolvet(ts, x, k.x1, k.x2);
            for (int i = 0; i < count; ++i) {
                EXPECT_GE(ts[i], 0.0f);
                EXPECT_LE(ts[i], 1.0f);
                EXPECT_NEAR(bezierval(ts[i], k.x1, k.x2), x, 2e-3) << k.x1 << ", " << k.x2;
            }
            // x runs from 0 to 127 continuously, so some parameter always exists inside the box.
            EXPECT_GE(count, 1) << k.x1 << ", " << k.x2 << " at " << x;
            EXPECT_NEAR(bezierval(bezierx2t(x, k.x1, k.x2), k.x1, k.x2), x, 2e-3);
        }
    }
}

// The eased value of a curve in that band follows the curve: the parameter is the one a bisection of
// the rising x(t) finds.
TEST(BezierCurve, EasedValueInTheNearlyLinearBand) {
    for (const beziercurve& k : nearlylinearband()) {
        for (const float x : {1.5f, 20.0f, 40.0f, 63.5f, 90.0f, 126.0f}) {
            double lo = 0.0, hi = 1.0;
            for (int i = 0; i < 80; ++i) {
                const double t = 0.5 * (lo + hi);
                const double xt = 3 * t * (1 - t) * (1 - t) * k.x1 + 3 * t * t * (1 - t) * k.x2 + 127 * t * t * t;
                (xt < x ? lo : hi) = t;
            }
            const float want = bezierval(static_cast<float>(lo), 10.0f, 127.0f);
            EXPECT_NEAR(bezierx2y(x, {k.x1, 10.0f, k.x2, 127.0f}), want, 1e-3) << k.x1 << ", " << k.x2 << " at " << x;
        }
    }
}

// Where the parameter of a rising curve lies near the middle of two floats, the float is the one the
// cubic's root formulas give, whichever way the solver takes to it: found on conversions, these
// parameters round to the other neighbour when the exact root is rounded.
TEST(BezierCurve, ParametersNearTheMiddleOfTwoFloatsKeepTheRootFormulasFloat) {
    struct near {
        float x1, x2, x, t;
    };
    const near cases[] = {
        {0x1.a551e8p+4f, 0x1.12aaacp+6f, 31.75f, 0x1.561af2p-2f},
        {0x1.a54a8ep+4f, 0x1.12ae08p+6f, 31.75f, 0x1.561b1cp-2f},
        {0x1.caaaaap+5f, 0x1.8ea7d4p+6f, 31.75f, 0x1.8e5152p-3f},
        {0x1.d2a7b8p+5f, 0x1.92aaacp+6f, 31.75f, 0x1.882b7ep-3f},
    };
    for (const near& c : cases) {
        float ts[3];
        ASSERT_EQ(beziersolvet(ts, c.x, c.x1, c.x2), 1);
        EXPECT_EQ(ts[0], c.t) << std::hexfloat << c.x1 << ", " << c.x2;
        EXPECT_EQ(bezierx2t(c.x, c.x1, c.x2), c.t);
    }
}

// A parameter searched from a hint is the one found without: from good and bad hints, from the parameter of
// the frame before as a span is played, on curves of bytes and of any values in the box, and where the
// parameter lies near the middle of two floats (there the root formulas' float is the one kept).
TEST(BezierCurve, AHintChangesNoParameter) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> box(0.0f, 127.0f);
    std::uniform_int_distribution<int> byte(0, 127);
    const auto same = [](float x, float x1, float x2, float hint) {
        const float want = bezierx2t(x, x1, x2);
        const float got = bezierx2t(x, x1, x2, hint);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
            << std::hexfloat << x1 << ", " << x2 << " at " << x << " from " << hint;
    };
    const struct {
        float x1, x2, x, t;
    } nearmiddle[] = {
        {0x1.a551e8p+4f, 0x1.12aaacp+6f, 31.75f, 0x1.561af2p-2f},
        {0x1.a54a8ep+4f, 0x1.12ae08p+6f, 31.75f, 0x1.561b1cp-2f},
        {0x1.caaaaap+5f, 0x1.8ea7d4p+6f, 31.75f, 0x1.8e5152p-3f},
        {0x1.d2a7b8p+5f, 0x1.92aaacp+6f, 31.75f, 0x1.882b7ep-3f},
    };
    for (const auto& c : nearmiddle)
        for (const float hint : {c.t, std::nextafter(c.t, 1.0f), c.t + 1e-6f, c.t - 1e-3f, 0.5f, 0.99f, -1.0f, 2.0f})
            same(c.x, c.x1, c.x2, hint);
    for (int n = 0; n < 2000; ++n) {
        const bool bytes = n % 2 == 0;
        const float x1 = bytes ? static_cast<float>(byte(rng)) : box(rng);
        const float x2 = bytes ? static_cast<float>(byte(rng)) : box(rng);
        const int frames = 2 + n % 60;
        float hint = -1.0f;
        for (int f = 1; f < frames; ++f) {
            const float x = 127.0f * static_cast<float>(f) / static_cast<float>(frames);
            same(x, x1, x2, hint);
            same(x, x1, x2, box(rng) / 127.0f);
            hint = bezierx2t(x, x1, x2, hint);
        }
    }
}

// Wherever every parameter within 4e-7 / x'(t) of the exact one rounds to one float, that float is the
// parameter found: without a hint, and from hints 1e-6 to 1e-3 away. The exact parameter by bisection in
// long double; each hinted solve is the first of its curve and x (the memo would hand back an earlier
// one).
TEST(BezierCurve, AParameterIsTheExactRootsFloatWhereThatIsCertain) {
    testsupport::resetallstate();
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> box(0.0f, 127.0f);
    std::vector<beziercurve> curves = nearlylinearband();
    for (int n = 0; n < 600; ++n) curves.push_back({box(rng), 0.0f, box(rng), 0.0f});
    int certain = 0;
    for (std::size_t n = 0; n < curves.size(); ++n) {
        const long double x1 = curves[n].x1, x2 = curves[n].x2;
        const long double a = 3.0L * (x1 - x2) + 127.0L, b = 3.0L * (x2 - 2.0L * x1), c = 3.0L * x1;
        for (int j = 1; j < 40; ++j) {
            const float x = 127.0f * static_cast<float>(j) / 40.0f + 0.01f * static_cast<float>(n % 7);
            long double lo = 0.0L, hi = 1.0L;
            for (int i = 0; i < 80; ++i) {
                const long double t = 0.5L * (lo + hi);
                (((a * t + b) * t + c) * t < x ? lo : hi) = t;
            }
            const long double root = 0.5L * (lo + hi), slope = (3.0L * a * root + 2.0L * b) * root + c;
            if (!(slope >= 1.01L)) continue;
            const long double reach = 4e-7L / slope;
            const float want = static_cast<float>(root);
            if (static_cast<float>(root - reach) != want || static_cast<float>(root + reach) != want) continue;
            ++certain;
            float ts[3];
            ASSERT_EQ(beziersolvet(ts, x, curves[n].x1, curves[n].x2), 1);
            EXPECT_EQ(ts[0], want) << std::hexfloat << curves[n].x1 << ", " << curves[n].x2 << " at " << x;
            const long double away[] = {-1e-3L, -3e-5L, -8e-6L, -2e-6L, 1e-6L, 4e-6L, 9e-6L, 2e-5L};
            const float hint = static_cast<float>(root + away[(n + static_cast<std::size_t>(j)) % 8]);
            EXPECT_EQ(bezierx2t(x, curves[n].x1, curves[n].x2, hint), want)
                << std::hexfloat << curves[n].x1 << ", " << curves[n].x2 << " at " << x << " from " << hint;
        }
    }
    EXPECT_GT(certain, 10000);
}

// Solves met again come from the memo of solved parameters: what it hands back, and every fit's bits,
// are the same whatever was solved before (a fresh memo, or one filled by other curves and fits in
// another order, more of them than it has slots).
TEST(BezierFit, ResultsDoNotDependOnWhatWasSolvedBefore) {
    testsupport::resetallstate();
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> byte(0, 127);
    std::uniform_real_distribution<float> any(-20.0f, 150.0f);
    struct problem {
        float ka, kb, xs[3], ys[3];
    };
    std::vector<problem> problems;
    for (int n = 0; n < 400; ++n) {
        const beziercurve c{static_cast<float>(byte(rng)), static_cast<float>(byte(rng)), static_cast<float>(byte(rng)),
                            static_cast<float>(byte(rng))};
        problem p{bezierslope(0.0f, c) * (n % 3 == 0 ? 1.7f : 1.0f),
                  bezierslope(1.0f, c) * (n % 5 == 0 ? 0.6f : 1.0f),
                  {31.75f, 95.25f, 63.5f},
                  {}};
        if (n % 2 == 1) p.xs[0] = static_cast<float>(byte(rng)) + 0.5f;
        for (int i = 0; i < 3; ++i) p.ys[i] = bezierx2y(p.xs[i], c) + (n % 7 == 0 ? 9.0f : 0.0f);
        problems.push_back(p);
    }
    const auto fit = [](const problem& p) {
        const beziercurve f = bezierfit({p.ka, p.kb, 3, p.xs, p.ys}, nullptr);
        return std::array<float, 4>{f.x1, f.y1, f.x2, f.y2};
    };
    std::vector<std::array<float, 4>> cold;
    for (const problem& p : problems) {
        memo.reset();
        cold.push_back(fit(p));
    }
    // Curves of bytes and of any values, each x solved twice (the second time from the memo, where other
    // solves left it), against the solver's first parameter (else bezierx2t's fallback).
    struct solve {
        float x1, x2, x;
    };
    std::vector<solve> solves;
    for (int n = 0; n < 20000; ++n)
        solves.push_back(solve{n % 4 == 0 ? any(rng) : static_cast<float>(byte(rng)),
                               n % 4 == 0 ? any(rng) : static_cast<float>(byte(rng)),
                               n % 3 == 0 ? static_cast<float>(byte(rng)) : any(rng) * 0.8f});
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = problems.size(); i-- > 0;)
            ASSERT_EQ(fit(problems[i]), cold[i]) << "problem " << i << " round " << round;
        for (const solve& s : solves) {
            float ts[3];
            float want = s.x < 0.001f ? 0.0f : s.x > 126.999f ? 1.0f : static_cast<float>(s.x * kInv127);
            if (beziersolvet(ts, s.x, s.x1, s.x2) > 0) want = ts[0];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(bezierx2t(s.x, s.x1, s.x2)), std::bit_cast<std::uint32_t>(want))
                << s.x1 << ", " << s.x2 << " at " << s.x << " round " << round;
        }
    }
}

TEST(BezierFit, LinearShortcutAndBadInput) {
    const float xs[2] = {63.5f, 31.75f};
    const float ys[2] = {63.5f, 10.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float ysnan[2] = {10.0f, nan};
    struct row {
        float ka, kb;
        int n;
        const float* ys;
    };
    const row rows[] = {
        {1.0f, 1.0f, 2, ys},       // unit slopes, first sample on the diagonal: no search
        {1.0f, 1.0f, 0, ys},       // nothing to fit
        {nan, 1.0f, 2, ys},        // non-finite slopes or samples
        {2.0f, inf, 2, ys},
        {2.0f, 0.5f, 2, ysnan},
    };
    for (const row& k : rows) {
        const beziercurve f = bezierfit({k.ka, k.kb, k.n, xs, k.ys}, nullptr);
        EXPECT_EQ(f.x1, 20.0f);
        EXPECT_EQ(f.y1, 20.0f);
        EXPECT_EQ(f.x2, 107.0f);
        EXPECT_EQ(f.y2, 107.0f);
    }
    EXPECT_EQ(beziertobyte(nan), 0);
    EXPECT_EQ(beziertobyte(126.5f), 127);
    EXPECT_EQ(beziertobyte(300.0f), 127);
    EXPECT_EQ(beziertobyte(-3.0f), 0);
    EXPECT_EQ(beziertobyte(19.49f), 19);
}

// Sample a byte curve, fit it back from its end slopes and stored as bytes: the motion stays within
// one step of the 0..127 scale at every x.
TEST(BezierFit, RoundTripKeepsTheMotion) {
    const beziercurve cases[] = {
        {64, 0, 64, 127},  {0, 64, 64, 127},    {64, 0, 127, 63},  {40, 0, 87, 127},
        {10, 60, 60, 120}, {100, 20, 120, 100}, {30, 0, 100, 127}, {20, 40, 100, 110},
        {127, 0, 0, 127},  {60, 20, 100, 127},  {0, 0, 127, 127},  {64, 64, 64, 64},
    };
    for (const beziercurve& c : cases) {
        const samples s(c);
        const float ka = bezierslope(0.0f, c);
        const float kb = bezierslope(1.0f, c);
        const beziercurve fit = tobytes(bezierfit({ka, kb, 3, s.xs, s.ys}, nullptr));
        EXPECT_LE(maxvaluediff(fit, c), 1.0)
            << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ") -> (" << fit.x1 << ", "
            << fit.y1 << ", " << fit.x2 << ", " << fit.y2 << ")";
    }
}

// A part of a curve cut out between two x values and rescaled to its own box plays, over its stretch,
// what the whole curve plays there (before any rounding to bytes); a part that leaves its box says so.
TEST(BezierPart, APartPlaysWhatTheCurvePlaysOverItsStretch) {
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> d(0, 127);
    std::uniform_real_distribution<float> u(0.0f, 127.0f);
    int inbox = 0, outside = 0;
    for (int n = 0; n < 400; ++n) {
        const beziercurve c{static_cast<float>(d(rng)), static_cast<float>(d(rng)), static_cast<float>(d(rng)),
                            static_cast<float>(d(rng))};
        float xa = n % 4 == 0 ? 0.0f : u(rng), xb = n % 4 == 1 ? 127.0f : u(rng);
        if (xa > xb) std::swap(xa, xb);
        if (xb - xa < 1.0f) continue;
        const bezierpiece p = bezierpart(xa, xb, c);
        const std::string what = "(" + std::to_string(c.x1) + ", " + std::to_string(c.y1) + ", " +
                                 std::to_string(c.x2) + ", " + std::to_string(c.y2) + ") from " +
                                 std::to_string(xa) + " to " + std::to_string(xb);
        EXPECT_NEAR(p.ya, bezierx2y(xa, c), 2e-3) << what;
        EXPECT_NEAR(p.yb, bezierx2y(xb, c), 2e-3) << what;
        if (!p.inbox) {
            ++outside;
            continue;
        }
        ++inbox;
        for (const float v : {p.curve.x1, p.curve.y1, p.curve.x2, p.curve.y2}) {
            EXPECT_GE(v, -0.5f) << what;
            EXPECT_LT(v, 127.5f) << what;
        }
        // A nearly vertical stretch turns a tiny error in x into a large one in y: compare where the whole
        // curve is not steeper than 20.
        for (int k = 1; k < 16; ++k) {
            const float x = xa + (xb - xa) * static_cast<float>(k) / 16.0f;
            const float t = bezierx2t(x, c.x1, c.x2);
            if (std::fabs(bezierslope(t, c)) > 20.0f) continue;
            const float whole = bezierx2y(x, c);
            const float part = bezierx2y(static_cast<float>(k) * 127.0f / 16.0f, p.curve);
            EXPECT_NEAR(p.ya + part / 127.0f * (p.yb - p.ya), whole, 5e-3) << what << " at " << x;
        }
    }
    EXPECT_GT(inbox, 200);
    EXPECT_GT(outside, 0);

    // The whole curve is itself; the linear curve's parts are linear; a symmetric S curve cut at its middle
    // gives two mirror halves; (0, 107, 0, 0), which jumps at once and then lags behind x, cannot keep its
    // first half in a box of its own.
    const bezierpiece whole = bezierpart(0.0f, 127.0f, {64, 0, 64, 127});
    ASSERT_TRUE(whole.inbox);
    EXPECT_NEAR(whole.curve.x1, 64.0f, 1e-4);
    EXPECT_NEAR(whole.curve.y2, 127.0f, 1e-4);
    const bezierpiece lin = bezierpart(30.0f, 90.0f, {20, 20, 107, 107});
    ASSERT_TRUE(lin.inbox);
    EXPECT_NEAR(lin.ya, 30.0f, 1e-3);
    EXPECT_NEAR(lin.yb, 90.0f, 1e-3);
    EXPECT_NEAR(lin.curve.x1, lin.curve.y1, 1e-3);
    EXPECT_NEAR(lin.curve.x2, lin.curve.y2, 1e-3);
    const bezierpiece l = bezierpart(0.0f, 63.5f, {64, 0, 63, 127}), r = bezierpart(63.5f, 127.0f, {64, 0, 63, 127});
    ASSERT_TRUE(l.inbox && r.inbox);
    EXPECT_NEAR(l.yb, 63.5f, 1e-3);
    EXPECT_NEAR(l.curve.x1, 127.0f - r.curve.x2, 1e-3);
    EXPECT_NEAR(l.curve.y1, 127.0f - r.curve.y2, 1e-3);
    EXPECT_FALSE(bezierpart(0.0f, 63.5f, {0, 107, 0, 0}).inbox);
    EXPECT_TRUE(bezierpart(63.5f, 127.0f, {0, 107, 0, 0}).inbox);
}

// Every curve of the bone keys of real motions survives a refit from its own samples and slopes.
TEST(BezierFit, RealMotionCurvesRoundTrip) {
    // Bytes of x1, y1, x2, y2 of the X, Y, Z and R curves in a key's 64-byte block.
    static constexpr int kAt[4][4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {32, 6, 10, 14}, {33, 7, 11, 15}};
    std::set<std::array<int, 4>> seen;
    for (const char* name : {"physics_toggle_test_yyb10th.vmd", "vmdgadgets_gunner.vmd", "mcmmd_Drink.vmd"}) {
        const std::string path = testsupport::testdata_vmd(name);
        SKIP_WITHOUT_TESTDATA(path, name);
        const std::string bytes = testsupport::readfile(path);
        ASSERT_GE(bytes.size(), 54u) << name;
        std::uint32_t count;
        std::memcpy(&count, bytes.data() + 50, 4);  // after the 30-byte header and 20-byte model name
        for (std::uint64_t i = 0; i < count && 54 + (i + 1) * 111 <= bytes.size(); ++i) {
            const auto* bz = reinterpret_cast<const unsigned char*>(bytes.data()) + 54 + i * 111 + 47;
            for (const auto& at : kAt) seen.insert({bz[at[0]], bz[at[1]], bz[at[2]], bz[at[3]]});
        }
    }
    ASSERT_FALSE(seen.empty());
    for (const auto& k : seen) {
        const beziercurve c{static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2]),
                            static_cast<float>(k[3])};
        const samples s(c);
        const beziercurve fit =
            tobytes(bezierfit({bezierslope(0.0f, c), bezierslope(1.0f, c), 3, s.xs, s.ys}, nullptr));
        EXPECT_LE(maxvaluediff(fit, c), 1.0) << "(" << k[0] << ", " << k[1] << ", " << k[2] << ", " << k[3] << ")";
    }
}

// For any monotone byte curve the fitted curve passes within one step of every sample.
TEST(BezierFit, FitsRandomCurvesThroughTheirSamples) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> d(0, 127);
    for (int n = 0; n < 300;) {
        const beziercurve c{static_cast<float>(d(rng)), static_cast<float>(d(rng)), static_cast<float>(d(rng)),
                            static_cast<float>(d(rng))};
        if (!(c.x1 < c.x2 && c.y1 <= c.y2)) continue;
        ++n;
        const samples s(c);
        const beziercurve f = bezierfit({bezierslope(0.0f, c), bezierslope(1.0f, c), 3, s.xs, s.ys}, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(bezierx2y(s.xs[i], f), s.ys[i], 1.0)
                << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ") sample " << i;
    }
}

TEST(BezierFit, ResultStaysInTheBox) {
    // Negative and steep slopes put the search's control points outside the box; the result is clamped.
    const float xs[3] = {31.75f, 95.25f, 63.5f};
    const float ys[3] = {5.0f, 120.0f, 70.0f};
    struct row {
        float ka, kb;
    };
    for (const row& k : {row{-2.0f, 0.5f}, row{-0.5f, -3.0f}, row{300.0f, 0.0f}, row{0.0f, 1e6f},
                         row{-1e30f, 1e30f}}) {
        const beziercurve f = bezierfit({k.ka, k.kb, 3, xs, ys}, nullptr);
        for (float v : {f.x1, f.y1, f.x2, f.y2}) {
            EXPECT_GE(v, 0.0f) << k.ka << ", " << k.kb;
            EXPECT_LE(v, 127.0f) << k.ka << ", " << k.kb;
        }
    }
    const beziercurve f = bezierfit({-2.0f, 0.5f, 3, xs, ys}, nullptr);
    EXPECT_EQ(f.y1, 0.0f);  // the start tangent points down: its control point's y is clamped to 0
}

namespace {

// The fit's search as its rounds are written down, nothing kept between points: every point's error summed
// whole over its samples, each sample's parameter the first beziersolvet gives (else bezierx2t's
// fallback).
beziercurve plainfit(float ka, float kb, int n, const float* xs, const float* ys) {
    const auto clamp = [](float v) { return !(v > 0.0f) ? 0.0f : (v > 127.0f ? 127.0f : v); };
    const auto control = [&](float u, float v) {
        beziercurve c;
        c.x1 = ka > 1.0f ? u / ka : u;
        c.y1 = ka > 1.0f ? u : u * ka;
        c.x2 = kb > 1.0f ? 127.0f - v / kb : 127.0f - v;
        c.y2 = kb > 1.0f ? 127.0f - v : 127.0f - v * kb;
        return c;
    };
    const auto error = [&](float u, float v) {
        const beziercurve c = control(u, v);
        double e = 0.0;
        for (int i = 0; i < n; ++i) {
            float ts[3];
            float t = xs[i] < 0.001f ? 0.0f : (xs[i] > 126.999f ? 1.0f : static_cast<float>(xs[i] * kInv127));
            if (beziersolvet(ts, xs[i], c.x1, c.x2) > 0) t = ts[0];
            const double d = static_cast<double>(bezierval(t, c.y1, c.y2)) - ys[i];
            e = e + d * d;
        }
        return e;
    };
    static constexpr int moves[9][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    float u = 127.0f / 3.0f, v = 127.0f / 3.0f, step = 16.0f, mu = 0.0f, mv = 0.0f;
    double emin = 1e30;
    int k = 0, j = 0, m = 1;
    for (int i = 1; i <= 1000 && n > 0; ++i) {
        const double e0 = error(u, v);
        double ebest = 1e30;
        int best = 0;
        for (int mi = 1; mi < 9; ++mi) {
            const float cu = clamp(u + step * static_cast<float>(moves[mi][0]));
            const float cv = clamp(v + step * static_cast<float>(moves[mi][1]));
            if (cu == u && cv == v) continue;
            const double e = error(cu, cv);
            if (e < ebest) {
                ebest = e;
                best = mi;
            }
        }
        const double emom =
            k >= 8 ? error(clamp(u + mu / static_cast<float>(k)), clamp(v + mv / static_cast<float>(k))) : 1e30;
        const bool momentum = k >= 8 && emom < e0 && emom < ebest;
        if (momentum) {
            ++j;
            const float du = mu / static_cast<float>(k), dv = mv / static_cast<float>(k);
            u += du;
            v += dv;
            if (u < 0.0f || u > 127.0f || v < 0.0f || v > 127.0f) {
                u = clamp(u);
                v = clamp(v);
                k = 0;
            }
            if (k >= 1) {
                mu += du;
                mv += dv;
                ++k;
                if (j >= 3 && step < 10.0f) {
                    step *= 1.5f;
                    mu *= 1.5f;
                    mv *= 1.5f;
                }
            }
        } else {
            j = 0;
            if (e0 < ebest || emin < ebest || best == 0) {
                step /= 4.0f;
                m = i;
                mu = mv = 0.0f;
                k = 0;
            } else {
                float du = step * static_cast<float>(moves[best][0]), dv = step * static_cast<float>(moves[best][1]);
                if (std::fabs(ebest - e0) < 0.0001) {
                    du *= 0.5f;
                    dv *= 0.5f;
                }
                u += du;
                v += dv;
                if (i - m >= 2) {
                    mu += du;
                    mv += dv;
                    ++k;
                }
                u = clamp(u);
                v = clamp(v);
            }
        }
        if (k >= 8 && emom < e0 && emom < ebest && emom < emin) emin = emom;
        if (e0 < emin) emin = e0;
        if (ebest < emin) emin = ebest;
        if (e0 / n < 0.015 || step < 0.125f) break;
    }
    const beziercurve c = control(u, v);
    return beziercurve{clamp(c.x1), clamp(c.y1), clamp(c.x2), clamp(c.y2)};
}

}  // namespace

// The search's shortcuts (each solve started from the parameters found nearby, a point's sum cut short once
// it passes what it must beat, the sample that passed it tried first, the errors and fits met before kept)
// change nothing: every fit gives the same bits as the plain search, on fits shaped like a conversion's:
// slopes of curves met in motions, bent and steep ones too, samples of such curves and samples no curve
// under those slopes meets (the long searches), at the standard and at other places, one to three of them.
TEST(BezierFit, TheSearchGivesWhatThePlainSearchGives) {
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> byte(0, 127);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct problem {
        float ka, kb;
        int n;
        float xs[3], ys[3];
    };
    std::vector<problem> problems;
    for (int p = 0; p < 600; ++p) {
        const beziercurve c{static_cast<float>(byte(rng)), static_cast<float>(byte(rng)), static_cast<float>(byte(rng)),
                            static_cast<float>(byte(rng))};
        problem q{bezierslope(0.0f, c), bezierslope(1.0f, c), 1 + p % 3, {31.75f, 95.25f, 63.5f}, {}};
        if (p % 5 == 1) q.ka *= 0.2f + 3.0f * unit(rng);
        if (p % 7 == 2) q.kb = -q.kb;
        if (p % 11 == 3) q.ka = 40.0f + 200.0f * unit(rng);
        if (p % 4 == 3)
            for (float& x : q.xs) x = 127.0f * (0.05f + 0.9f * unit(rng));
        for (int i = 0; i < 3; ++i) {
            q.ys[i] = bezierx2y(q.xs[i], c);
            if (p % 3 == 0) q.ys[i] += 30.0f * (unit(rng) - 0.5f);
        }
        problems.push_back(q);
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < problems.size(); ++i) {
            const problem& q = problems[i];
            if (round == 0) memo.reset();
            const beziercurve want = plainfit(q.ka, q.kb, q.n, q.xs, q.ys);
            const beziercurve got = bezierfit({q.ka, q.kb, q.n, q.xs, q.ys}, nullptr);
            using bits = std::array<std::uint32_t, 4>;
            ASSERT_EQ(std::bit_cast<bits>(got), std::bit_cast<bits>(want))
                << "problem " << i << " round " << round << ": " << q.ka << ", " << q.kb << ", " << q.n;
        }
    }
}

// The search polls the console (through the poll it is handed) every 64 rounds: ', Ctrl+C, S or s ends
// it with the point reached so far; any other key is taken and ignored.
TEST(BezierFit, AbortKey) {
    // Samples no curve with these slopes can meet: the search goes on past round 64.
    const float xs[3] = {31.75f, 95.25f, 63.5f};
    const float ys[3] = {34.3297691f, 113.705383f, 62.9096909f};
    const auto fit = [&](const char* keys) {
        platform::clearscriptedkeys();
        foundation::keys.reset();
        platform::scriptkeys(keys);
        const beziercurve c = bezierfit({0.845248461f, -2.06859612f, 3, xs, ys}, foundation::takekey);
        EXPECT_EQ(foundation::pollkey(), 0) << "the key was taken: " << keys;
        platform::clearscriptedkeys();
        return c;
    };
    const beziercurve full = fit("");
    const auto same = [](const beziercurve& a, const beziercurve& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    };
    EXPECT_TRUE(same(fit("x"), full));
    // The first poll comes in round 64, not before the first move: the early result is no longer the
    // search's start point.
    const beziercurve start = bezierfit({0.845248461f, -2.06859612f, 0, xs, ys}, foundation::takekey);
    for (const char* key : {"s", "S", "'", "\x03"}) {
        const beziercurve early = fit(key);
        EXPECT_FALSE(same(early, full)) << key;
        EXPECT_FALSE(same(early, start)) << key;
        EXPECT_TRUE(same(early, fit("s"))) << key;  // all stop in the same round
    }
    // Without a poll the search never looks at the console: the key stays for whoever asks next.
    platform::clearscriptedkeys();
    foundation::keys.reset();
    platform::scriptkeys("s");
    EXPECT_TRUE(same(bezierfit({0.845248461f, -2.06859612f, 3, xs, ys}, nullptr), full));
    EXPECT_EQ(foundation::takekey(), 's');
    platform::clearscriptedkeys();
    foundation::keys.reset();
}

TEST(BezierFit, SamplePointsFollowTheFittingLevel) {
    struct row {
        int level;
        float q1y, q2y;
        int count;
        float firsty;  // y of the first point kept
    };
    const row rows[] = {
        {3, 10.0f, 60.0f, 3, 10.0f}, {7, 10.0f, 60.0f, 3, 10.0f},
        {2, 10.0f, 60.0f, 2, 60.0f},  // the second quarter lies nearer 63.5
        {2, 60.0f, 10.0f, 2, 60.0f},
        {2, 53.5f, 73.5f, 2, 53.5f},  // a tie keeps the first
        {1, 10.0f, 60.0f, 1, 70.0f}, {0, 10.0f, 60.0f, 1, 70.0f}, {-1, 10.0f, 60.0f, 1, 70.0f},
    };
    for (const row& k : rows) {
        float xs[3], ys[3];
        ASSERT_EQ(bezierfitpoints(xs, ys, {{31.75f, k.q1y}, {95.25f, k.q2y}, {63.5f, 70.0f}}, k.level), k.count)
            << k.level;
        EXPECT_EQ(ys[0], k.firsty) << k.level;
        EXPECT_EQ(xs[k.count - 1], 63.5f) << k.level;  // the middle sample always comes last
        EXPECT_EQ(ys[k.count - 1], 70.0f) << k.level;
    }
}
