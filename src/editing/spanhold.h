// The pass the arm bound and the trunk bound share: one free bone's track walked span by span against a
// measure of how far what it plays strays, with keys where it strays more than the bound. Before the first
// key and after the last the bone plays that key: a key where the stray is worst, until the stretch holds.
// A span that strays is refitted, then split where it strays most, and measured again, until it holds or
// its spans are one frame long; a key that strays itself takes the value that holds there. A span that
// holds is left as it is, key and curve. Internal to the editing library.
#pragma once

#include "editing/framebudget.h"
#include "editing/rebuilt.h"
#include "mathematics/bezier.h"
#include "motion/bzblock.h"
#include "motion/curvefit.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace editing {

// The measured frames of a segment (frame contexts in frame order, each with its `frame`) in (a, b], or
// [a, b] with closed, as indices [lo, hi).
template <class C>
void framerange(const std::vector<C>& seg, std::int64_t a, std::int64_t b, bool closed, std::size_t& lo,
                std::size_t& hi) {
    const auto first = std::lower_bound(seg.begin(), seg.end(), closed ? a : a + 1,
                                        [](const C& c, std::int64_t f) { return c.frame < f; });
    const auto end =
        std::upper_bound(seg.begin(), seg.end(), b, [](std::int64_t f, const C& c) { return f < c.frame; });
    lo = static_cast<std::size_t>(first - seg.begin());
    hi = static_cast<std::size_t>(end - seg.begin());
    if (hi < lo) hi = lo;
}

// The measured frames of a segment inside a span: seg[lo .. hi-1].
template <class C>
struct measuredframes {
    const std::vector<C>& seg;
    std::size_t lo, hi;
};

// Curve c of k1 (the span from k0) fitted to the progress y(k) (0 .. 127) of the measured frames m inside
// the span: at the frames nearest its quarters and its middle, under the slopes of the frames next to
// either key, the fit polling for its abort keys with the poll given. Without measured frames the curve
// is linear.
template <class C, class Y>
void fitprogress(const measuredframes<C>& m, const motion::vmdbonekey& k0, motion::vmdbonekey& k1, int c,
                 int fittinglevel, mathematics::keypoll poll, Y y) {
    const std::vector<C>& seg = m.seg;
    const std::size_t lo = m.lo, hi = m.hi;
    if (hi <= lo) {
        motion::bzsetcurve(k1.bz, c, mathematics::bezierbytes{});
        return;
    }
    const double L = static_cast<double>(k1.frame) - k0.frame;
    const auto x = [&](std::size_t k) { return static_cast<float>((seg[k].frame - k0.frame) / L * 127.0); };
    const auto near = [&](double part) {
        const std::int64_t f = k0.frame + static_cast<std::int64_t>(std::llround(L * part));
        std::size_t best = lo;
        for (std::size_t k = lo; k < hi; ++k)
            if (std::llabs(seg[k].frame - f) < std::llabs(seg[best].frame - f)) best = k;
        return best;
    };
    const float ka = y(lo) / x(lo);
    const float kb = (127.0f - y(hi - 1)) / (127.0f - x(hi - 1));
    const std::size_t q1 = near(0.25), mid = near(0.5), q3 = near(0.75);
    const motion::halffit h{ka, kb, {{x(q1), y(q1)}, {x(q3), y(q3)}, {x(mid), y(mid)}}};
    motion::bzsetcurve(k1.bz, c, motion::fithalfcurve(h, fittinglevel, nullptr, poll));
}

// The worst stray of a stretch of measured frames: its error (in the bound's units), frame and index in
// the segment.
template <class E>
struct strayworst {
    E error = 0;
    std::int32_t frame = 0;
    std::size_t index = 0;
};

// A bound's pass over its free bone. `Bound` derives from it and supplies how it measures and where the
// keys go:
//   void loadsegment(std::int64_t a, std::int64_t b);  fills seg_ with the measured frames of [a, b],
//       through loadframes()
//   worst measurehold(const vmdbonekey* k, std::size_t lo, std::size_t hi);  the bone holding key k (or
//       its rest, without one) at seg_[lo .. hi-1], through measure()
//   worst measurespan(const vmdbonekey& k0, const vmdbonekey& k1);  the span at its measured frames
//   bool settarget(vmdbonekey& k, const worst& w);  a new key at w.frame takes the value that holds there;
//       false: that value cannot be written
//   bool retarget(vmdbonekey& k, const worst& w);  a key at w.frame takes the value that holds there, when
//       that helps; false: it is left as it is
//   void linearcurves(vmdbonekey& k);  a key copied from the first to go before it: the curves it needs
//       linear
//   void refit(const vmdbonekey& k0, vmdbonekey& k1);  the curves of a span that strays
// `Result` has held, full, budget, worst and worstframe.
// The frames a bound's pass holds its bone over: from .. last.
struct heldframes {
    std::int64_t from, last;
};

// How a bound's pass refits the spans it splits (the fitting level and the fits' key poll) and how many
// frames it measures at most.
struct holdfitting {
    int level;
    std::int64_t measurebudget;
    mathematics::keypoll poll;
};

template <class Bound, class Ctx, class E, class Result>
class spanhold {
public:
    using worst = strayworst<E>;

    // Runs the pass; the track is rewritten when it gained or changed keys.
    void run();

protected:
    // The free bone's track, over the frames from .. last; a stray above `bound` fails.
    spanhold(const motion::trackref& track, holdfitting fitting, const char* name, E bound, heldframes frames,
             Result& res)
        : from_(frames.from),
          last_(frames.last),
          bound_(bound),
          res_(res),
          track_(track),
          rebuilt_(track, fitting.level, fitting.poll),
          measurebudget_(fitting.measurebudget),
          name_(name) {}

    const std::int64_t from_, last_;
    const E bound_;
    Result& res_;
    motion::trackref track_;
    // The track as the pass rebuilds it: the last key done starts the span under work.
    rebuilt rebuilt_;
    // The segment under work: its measured frames and what each needs.
    std::vector<Ctx> seg_;

    // The measured frames of the segment in (a, b] (or [a, b] with closed), as indices [lo, hi).
    void range(std::int64_t a, std::int64_t b, bool closed, std::size_t& lo, std::size_t& hi) const {
        framerange(seg_, a, b, closed, lo, hi);
    }
    // Fills seg_ with take(f) for the measured frames f of [a, b] (within from .. last; evenly spread
    // frames of a long stretch, its last frame always among them).
    template <class F>
    void loadframes(std::int64_t a, std::int64_t b, F take) {
        seg_.clear();
        a = std::max(a, from_);
        b = std::min(b, last_);
        if (a > b) return;
        const std::int64_t stride = measurestride(a, b);
        for (std::int64_t f = a; f <= b; f += stride) {
            seg_.push_back(take(f));
            if (f == b) break;
            if (f + stride > b) f = b - stride;
        }
    }
    // The worst of stray(seg_[k]) over k in [lo, hi), the frames counted against the budget.
    template <class F>
    worst measure(std::size_t lo, std::size_t hi, F stray) {
        worst w;
        for (std::size_t k = lo; k < hi; ++k) {
            const E e = stray(seg_[k]);
            if (e > w.error) w = worst{e, seg_[k].frame, k};
        }
        measured_ += static_cast<std::int64_t>(hi - lo);
        return w;
    }

private:
    std::int64_t measurebudget_;  // the frames the pass may measure
    const char* name_;            // the name of the keys a free bone without keys gets
    std::int64_t measured_ = 0;
    bool stopped_ = false;
    bool changed_ = false;

    Bound& self() { return static_cast<Bound&>(*this); }
    void fail(const worst& w) {
        res_.held = false;
        if (w.error > res_.worst) {
            res_.worst = static_cast<float>(w.error);
            res_.worstframe = w.frame;
        }
    }
    bool overbudget() {
        if (measured_ <= measurebudget_) return false;
        res_.budget = true;
        return true;
    }
    // A stretch the bone holds a key over is done: it holds, or it strays and the budget ran out.
    bool settles(const worst& w) {
        if (w.error <= bound_ || overbudget()) {
            if (w.error > bound_) fail(w);
            return true;
        }
        return false;
    }
    // Inserts nk at the worst frame, holding there; false (a stray left) where the track is full or the
    // value cannot be written.
    bool insertat(motion::vmdbonekey nk, const worst& w) {
        if (rebuilt_.full()) {
            res_.full = true;
            fail(w);
            return false;
        }
        nk.frame = w.frame;
        if (!self().settarget(nk, w)) {
            fail(w);
            return false;
        }
        rebuilt_.insert(nk);
        changed_ = true;
        return true;
    }
};

template <class Bound, class Ctx, class E, class Result>
void spanhold<Bound, Ctx, E, Result>::run() {
    // Before the first key the bone plays that key (or its rest, without keys): a key where it strays
    // most, until the stretch holds.
    {
        const std::int64_t firstframe = *track_.count > 0 ? track_.keys[0].frame : last_;
        self().loadsegment(from_, firstframe);
        for (;;) {
            motion::vmdbonekey* first = rebuilt_.end();
            const std::int64_t end = first ? first->frame : last_;
            std::size_t lo, hi;
            range(from_, end, true, lo, hi);
            const worst w = self().measurehold(first, lo, hi);
            if (settles(w)) break;
            if (first != nullptr && w.frame == first->frame) {
                if (!self().retarget(*first, w)) {
                    fail(w);
                    break;
                }
                changed_ = true;
                continue;
            }
            motion::vmdbonekey nk;
            if (first != nullptr) {
                nk = *first;  // the value it played there: its place, its switches
                self().linearcurves(nk);
            } else {
                nk = motion::vmdbonekey{};
                if (name_ != nullptr)
                    for (int i = 0; i < 15 && name_[i] != '\0'; ++i) nk.name[i] = name_[i];
                motion::bzsetlinear(nk.bz);
            }
            if (!insertat(nk, w)) break;
        }
    }
    if (rebuilt_.end() == nullptr) return;  // no keys and nothing to hold
    rebuilt_.accept();

    // The spans, each measured once it is reached; one that strays is refitted, then split where it
    // strays most, and measured again.
    bool refitted = false;
    std::int64_t segend = -1;
    for (;;) {
        motion::vmdbonekey* k1 = rebuilt_.end();
        motion::vmdbonekey& k0 = rebuilt_.start();
        if (k1 == nullptr) {
            // After the last key the bone plays it: a key where it strays most, then the span to it.
            if (k0.frame >= last_ || stopped_) break;
            if (segend != last_) {
                self().loadsegment(k0.frame, last_);
                segend = last_;
            }
            std::size_t lo, hi;
            range(k0.frame, last_, false, lo, hi);
            const worst w = self().measurehold(&k0, lo, hi);
            if (settles(w)) break;
            motion::vmdbonekey nk = k0;
            motion::bzsetlinear(nk.bz);
            if (!insertat(nk, w)) break;
            refitted = false;
            continue;
        }
        if (k1->frame <= k0.frame || stopped_ || k1->frame < from_) {
            rebuilt_.accept();
            refitted = false;
            continue;
        }
        // The span of the track as it came that this one lies in (or the stretch after its last key): its
        // frames and what they need, taken once.
        const motion::vmdbonekey* own = rebuilt_.nextown();
        const std::int64_t end = own != nullptr ? own->frame : last_;
        if (end != segend) {
            self().loadsegment(k0.frame, end);
            segend = end;
        }
        const worst w = self().measurespan(k0, *k1);
        if (w.error <= bound_) {
            rebuilt_.accept();
            refitted = false;
            continue;
        }
        if (overbudget()) {
            fail(w);
            stopped_ = true;
            continue;
        }
        if (w.frame == k1->frame) {
            // The key itself strays: it takes the value that holds there.
            if (!self().retarget(*k1, w)) {
                fail(w);
                rebuilt_.accept();
                refitted = false;
                continue;
            }
            changed_ = true;
            refitted = false;
            continue;
        }
        if (!refitted) {
            self().refit(k0, *k1);
            refitted = true;
            changed_ = true;
            continue;
        }
        if (rebuilt_.full()) {
            res_.full = true;
            fail(w);
            rebuilt_.accept();
            refitted = false;
            continue;
        }
        // Split where it strays most, the new key holding there.
        (void)self().settarget(rebuilt_.split(static_cast<std::int64_t>(w.frame) - k0.frame), w);
        changed_ = true;
        refitted = false;
    }

    if (changed_) rebuilt_.finish();
}

}  // namespace editing
