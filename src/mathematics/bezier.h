// The VMD Bezier interpolation curve on the 0..127 box and the fitting of a curve to samples.
//
// A curve runs from (0, 0) to (127, 127) with inner control points (x1, y1) and (x2, y2); x is the
// progress in time through a span, y the progress of the value. The linear curve is (20, 20, 107, 107).
// A fitted control value v is stored in a key as the byte of the integer part of v + 0.5 (beziertobyte).
#pragma once

#include "mathematics/types.h"

#include <cstddef>
#include <cstdint>

namespace mathematics {

// 1/127, the factor that takes the 0..127 box to 0..1.
inline constexpr xfloat kInv127 = 0.007874015748031496;

// Real roots of x^3 + a x^2 + b x + c into roots[0..2]; returns their count, 1 to 3.
int solvecubic(float roots[3], float a, float b, float c);
// Parameters t in [0, 1] at which the curve's x (control x values x1, x2) equals x, in the order found;
// returns their count, 0 to 3.
int beziersolvet(float ts[3], float x, float x1, float x2);
// 3t(1-t)^2 p1 + 3t^2(1-t) p2 + 127 t^3: the curve's x with (x1, x2), its y with (y1, y2).
float bezierval(float t, float p1, float p2);
// Slope dy/dx of the curve at t, limited to +-255 (a vertical tangent gives 255, a degenerate one 1).
float bezierslope(float t, const beziercurve& c);
// The parameter t for x: the first from beziersolvet; without one, 0 below x = 0.001, 1 above 126.999,
// else x / 127.
float bezierx2t(float x, float x1, float x2);
// The same parameter, its search started at hint (a parameter near the one sought, as that of the frame
// before when a span is played frame by frame; a negative one: none): where it starts changes nothing.
float bezierx2t(float x, float x1, float x2, float hint);
// The eased value y (0..127) for x (0..127).
float bezierx2y(float x, const beziercurve& c);

// The part of a curve between two values of x, rescaled to its own box.
struct bezierpiece {
    float ya = 0.0f;       // the curve's value where the part begins (0..127)
    float yb = 127.0f;     // and where it ends
    beziercurve curve;     // the part, its box (xa, ya) to (xb, yb) scaled to the whole box
    bool inbox = false;    // the rescaled control points lie in the box (within rounding to a byte)
};
// The part of the curve c from x = xa to x = xb (0 <= xa < xb <= 127), cut out by de
// Casteljau's construction at the parameters where x reaches them: a cubic again, which rescaled to its
// own box plays exactly what the curve plays over that stretch. A part whose rescaled control points
// leave the box (by more than rounding to a byte takes back), or whose box has no height, is no curve of
// its own: inbox is false and curve is not to be used.
bezierpiece bezierpart(float xa, float xb, const beziercurve& c);

// Looks at the console once and takes the key pressed: its character, or 0 when none was
// (foundation::takekey in the program). A poll is a plain function, or a function handed the state of the
// caller that made the poll (one that counts the polls a fit makes); a null poll is never called.
class keypoll {
public:
    keypoll() = default;
    keypoll(std::nullptr_t) {}
    keypoll(int (*poll)()) : plain_(poll) {}
    keypoll(int (*poll)(void*), void* state) : withstate_(poll), state_(state) {}

    int operator()() const { return withstate_ != nullptr ? withstate_(state_) : plain_(); }
    bool operator==(std::nullptr_t) const { return plain_ == nullptr && withstate_ == nullptr; }

private:
    int (*plain_)() = nullptr;
    int (*withstate_)(void*) = nullptr;
    void* state_ = nullptr;
};

// What a curve is fitted to: the start slope ka (at (0, 0)), the end slope kb (at (127, 127)) and n sample
// points (xs[i], ys[i]) on the 0..127 box.
struct fittarget {
    float ka, kb;
    int n;
    const float* xs;
    const float* ys;
};

// Fits the control points to the target's samples under its end slopes. Every result lies in [0, 127].
// Both slopes 1 with a first sample on the diagonal (or no sample at all), or a non-finite slope or sample
// give the linear curve; no samples under other slopes give the search's start point. The search calls
// poll (unless it is null) every 64 rounds and stops early, keeping its current point, on the key ',
// Ctrl+C, S or s.
beziercurve bezierfit(const fittarget& f, keypoll poll);

// A sample point on the 0..127 box: the progress in time x and the progress of the value y.
struct bezierpoint {
    float x, y;
};

// A span half's samples a refit chooses from: its two quarter samples (q1 first, q2 second) and its
// middle sample m.
struct halfsamples {
    bezierpoint q1, q2, m;
};

// The sample points a refit fits, chosen by the fitting level from a span half's samples: level 3 or more
// keeps q1, q2 and m in this order; level 2 keeps the quarter sample whose y lies nearer 63.5 (q1 on a
// tie), then m; lower levels keep m alone. Writes xs and ys and returns the count (3, 2 or 1).
int bezierfitpoints(float xs[3], float ys[3], const halfsamples& h, int level);

// A fitted control value as the byte a key stores: the integer part of v + 0.5, v taken into [0, 127]
// (NaN gives 0).
std::uint8_t beziertobyte(float v);

// Each control value of c by beziertobyte.
bezierbytes beziertobytes(const beziercurve& c);

}  // namespace mathematics
