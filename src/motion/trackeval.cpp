#include "motion/trackeval.h"

#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/curvefit.h"
#include "motion/trackops.h"
#include "platform/console.h"

#include <cmath>
#include <cstring>

namespace motion {

using mathematics::beziercurve;
using mathematics::quat;
using platform::conprintf;

namespace {

const quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// The rotation at offset o (0 <= o <= L) of span i (i + 1 < count).
quat spanrotation(const vmdbonekey* keys, std::int32_t i, std::int64_t o) {
    const std::int64_t L = static_cast<std::int64_t>(keys[i + 1].frame) - keys[i].frame;
    const quat q0 = mathematics::quatwpos(keys[i].rot);
    const quat q1 = mathematics::quatwpos(keys[i + 1].rot);
    if (L <= 0 || samekeyrotation(q0, q1)) return q0;
    if (o >= L) return q1;
    if (o <= 0) return q0;
    const beziercurve c = vmdgetbezier(keys, i + 1, kCurveR);
    const float f = static_cast<float>(o) / static_cast<float>(L);
    const float y = mathematics::bezierx2y(127.0f * f, c);
    const float e = static_cast<float>(y * mathematics::kInv127);
    quat out;
    mathematics::quatslerp(out, e, q0, q1);
    return out;
}

// The rotation at frame t, the search starting at hint; *span gets the span used (count - 1 at or after
// the last key).
quat rotationat(const vmdbonekey* keys, std::int32_t count, int hint, std::int64_t t, int* span) {
    if (count <= 0) {
        *span = 0;
        return kIdentity;
    }
    const std::int32_t tt = t < INT32_MIN ? INT32_MIN : (t > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(t));
    const int a = vmdsearchframetimeblk(hint, keys, count, tt);
    if (a < 0 || count == 1) {
        *span = count - 1;
        return mathematics::quatwpos(keys[count - 1].rot);
    }
    *span = a;
    if (tt < keys[a].frame) return mathematics::quatwpos(keys[0].rot);  // before the first key
    return spanrotation(keys, a, static_cast<std::int64_t>(tt) - keys[a].frame);
}

// Below this height (on the 0..127 scale) a part of a cut span does not change and gets the linear curve:
// its box has no height to rescale the curve into.
constexpr float kFlatHalf = 1e-3f;

struct cutresult {
    float yb = 0.0f;  // the old curve's value where the part ends (0..127)
    mathematics::bezierbytes curve;
};

// The part from a to b frames (0 <= a < b <= L) of a span's curve c, as the curve of a span of its own:
// the old curve's own part (de Casteljau), rescaled to the part's box and rounded to bytes; a part that
// leaves its box is refitted from samples of the old curve instead, at the fitting level given. side ("L"
// or "R") names it in the detail line of a refit.
cutresult cutcurve(const beziercurve& c, float a, float b, float L, const char* side, int level,
                   mathematics::keypoll poll) {
    using mathematics::bezierslope;
    using mathematics::bezierval;
    using mathematics::bezierx2t;
    cutresult r;
    const bool fromstart = !(a > 0.0f), toend = !(b < L);
    const float xa = fromstart ? 0.0f : a / L * 127.0f;
    const float xb = toend ? 127.0f : b / L * 127.0f;
    const mathematics::bezierpiece part = mathematics::bezierpart(xa, xb, c);
    r.yb = part.yb;
    const float ya = part.ya, yb = part.yb;
    if (!(yb - ya >= kFlatHalf)) return r;  // no height: linear
    if (part.inbox) {
        r.curve = mathematics::beziertobytes(part.curve);
        return r;
    }

    // Samples of the old curve at the part's quarters (at fitting level 2 or more) and its middle, rescaled
    // to the part's box; the end slopes are the old curve's own, measured in that box.
    auto sample = [&](float time) {
        const float x = time / L * 127.0f;
        const float y = bezierval(bezierx2t(x, c.x1, c.x2), c.y1, c.y2);
        return mathematics::bezierpoint{(x - xa) * (127.0f / (xb - xa)), (y - ya) * (127.0f / (yb - ya))};
    };
    halffit h{};
    if (level >= 2) {
        h.samples.q1 = sample(b - (b - a) * 0.75f);
        h.samples.q2 = sample(b - (b - a) * 0.25f);
    }
    h.samples.m = sample((a + b) * 0.5f);
    const float ta = fromstart ? 0.0f : bezierx2t(xa, c.x1, c.x2);
    const float tb = toend ? 1.0f : bezierx2t(xb, c.x1, c.x2);
    const float ratio = (xb - xa) / (yb - ya);
    h.ka = ratio * bezierslope(ta, c);
    h.kb = ratio * bezierslope(tb, c);
    r.curve = fithalfcurve(h, level, side, poll);
    return r;
}

// Whether channel ch (kCurveR .. kCurveZ) keeps its value over the span from k0 to k1.
bool constantchannel(const vmdbonekey& k0, const vmdbonekey& k1, int ch) {
    if (ch == kCurveR) return samekeyrotation(mathematics::quatwpos(k0.rot), mathematics::quatwpos(k1.rot));
    return !(std::fabs(k1.pos[ch] - k0.pos[ch]) >= 1e-9f);
}

// The value of channel ch at the eased fraction e of the span from k0 to k1, into k.
void setvalue(vmdbonekey& k, const vmdbonekey& k0, const vmdbonekey& k1, int ch, float e) {
    if (ch == kCurveR)
        mathematics::quatslerp(k.rot, e, mathematics::quatwpos(k0.rot), mathematics::quatwpos(k1.rot));
    else
        k.pos[ch] = k1.pos[ch] * e + (1.0f - e) * k0.pos[ch];
}

constexpr int kChannelOrder[4] = {kCurveR, kCurveX, kCurveY, kCurveZ};

void printinsertfail(const char* prefix, std::int32_t t, const vmdbonekey* keys, std::int32_t count,
                     std::int32_t i) {
    // At the last key no key follows; its own frame stands in for the missing one.
    const std::int32_t next = i + 1 < count ? keys[i + 1].frame : keys[i].frame;
    conprintf("%sCannot insert [%d] frame between [%d](blk%d)-[%d](blk%d). \n", prefix, static_cast<int>(t),
              static_cast<int>(keys[i].frame), static_cast<int>(i), static_cast<int>(next), static_cast<int>(i + 1));
}

// Moves flags index..count-1 up by one (count the old key count) and gives the opened place flag 0.
void openflag(std::uint8_t* flags, std::int32_t index, std::int32_t count) {
    if (!flags) return;
    if (count > index) std::memmove(flags + index + 1, flags + index, static_cast<std::size_t>(count - index));
    flags[index] = 0;
}

}  // namespace

bool samekeyrotation(const quat& a, const quat& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, dw = b.w - a.w;
    float sum = dx * dx;
    sum = sum + dy * dy;
    sum = sum + dz * dz;
    sum = sum + dw * dw;
    return static_cast<double>(sum) < 1e-9;
}

int vmdsearchframetimeblk(int hint, const vmdbonekey* keys, std::int32_t count, std::int32_t t) {
    if (count <= 1) return 0;
    int a = (hint >= 0 && hint < count) ? hint : 0;
    if (a > 0 && t < keys[a].frame) a = 0;  // the hint lies past the frame: search again from the start
    while (a + 1 <= count - 1) {
        if (t < keys[a + 1].frame) return a;
        ++a;
    }
    return -a;
}

int calqattable(quat* table, const vmdbonekey* keys, std::int32_t count, std::int32_t capacity) {
    if (capacity <= 0) return 0;
    if (count <= 0) {
        table[0] = kIdentity;
        return 1;
    }
    const std::int32_t last = keys[count - 1].frame;
    const std::int64_t entries = last < 0 ? 1 : static_cast<std::int64_t>(last) + 1;
    const std::int32_t n = entries < capacity ? static_cast<std::int32_t>(entries) : capacity;
    // The frames come in order: what a span needs (its ends, whether it turns, its curve) is taken once,
    // when the frames reach it, and each frame is played from it as spanrotation plays it.
    int span = 0;
    std::int32_t taken = -1;
    std::int64_t L = 0;
    quat q0, q1;
    bool still = true;
    beziercurve c;
    for (std::int32_t f = 0; f < n; ++f) {
        const int a = vmdsearchframetimeblk(span, keys, count, f);
        if (a < 0 || count == 1) {
            span = count - 1;
            table[f] = mathematics::quatwpos(keys[count - 1].rot);
            continue;
        }
        span = a;
        if (f < keys[a].frame) {
            table[f] = mathematics::quatwpos(keys[0].rot);  // before the first key
            continue;
        }
        if (a != taken) {
            taken = a;
            L = static_cast<std::int64_t>(keys[a + 1].frame) - keys[a].frame;
            q0 = mathematics::quatwpos(keys[a].rot);
            q1 = mathematics::quatwpos(keys[a + 1].rot);
            still = L <= 0 || samekeyrotation(q0, q1);
            c = vmdgetbezier(keys, a + 1, kCurveR);
        }
        const std::int64_t o = static_cast<std::int64_t>(f) - keys[a].frame;
        if (still || o <= 0) {
            table[f] = q0;
        } else if (o >= L) {
            table[f] = q1;
        } else {
            const float x = static_cast<float>(o) / static_cast<float>(L);
            const float y = mathematics::bezierx2y(127.0f * x, c);
            mathematics::quatslerp(table[f], static_cast<float>(y * mathematics::kInv127), q0, q1);
        }
    }
    return n;
}

std::int32_t vmdlastframe(const vmdbonekey* keys, std::int32_t count) {
    return count > 0 ? keys[count - 1].frame : 0;
}

int calqatframe(quat* out, int hint, const vmdbonekey* keys, std::int32_t count, std::int32_t t) {
    int span = 0;
    *out = rotationat(keys, count, hint, t, &span);
    return span;
}

void vmdsplitspan(const vmdbonekey* k0, vmdbonekey* kn, vmdbonekey* k1, std::int64_t s, std::int64_t L,
                  int fittinglevel, mathematics::keypoll poll) {
    const vmdbonekey end = *k1;
    const float fL = static_cast<float>(L);
    const float fs = static_cast<float>(s);
    for (const int ch : kChannelOrder) {
        if (constantchannel(*k0, end, ch)) {
            bzsetcurve(kn->bz, ch, mathematics::bezierbytes{});
            bzsetcurve(k1->bz, ch, mathematics::bezierbytes{});
            continue;
        }
        const beziercurve c = bzcurve(end.bz, ch);
        const cutresult left = cutcurve(c, 0.0f, fs, fL, "L", fittinglevel, poll);
        const cutresult right = cutcurve(c, fs, fL, fL, "R", fittinglevel, poll);
        bzsetcurve(kn->bz, ch, left.curve);
        bzsetcurve(k1->bz, ch, right.curve);
        setvalue(*kn, *k0, end, ch, left.yb / 127.0f);
    }
}

void vmdcutspan(const vmdbonekey* k0, const vmdbonekey* k1, vmdbonekey* kb, std::int64_t a, std::int64_t b,
                std::int64_t L, int fittinglevel, mathematics::keypoll poll) {
    const vmdbonekey end = *k1;  // kb may be k1 itself
    const float fL = static_cast<float>(L);
    for (const int ch : kChannelOrder) {
        if (constantchannel(*k0, end, ch)) {
            bzsetcurve(kb->bz, ch, mathematics::bezierbytes{});
            continue;
        }
        const cutresult part = cutcurve(bzcurve(end.bz, ch), static_cast<float>(a), static_cast<float>(b), fL,
                                        b < L ? "L" : "R", fittinglevel, poll);
        bzsetcurve(kb->bz, ch, part.curve);
        if (b < L) setvalue(*kb, *k0, end, ch, part.yb / 127.0f);
    }
}

int vmdforceinsertkeyframe(int* hint, vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, std::int32_t t,
                           int fittinglevel, mathematics::keypoll poll) {
    std::int32_t c = *count;
    if (c <= 0) return 0;
    std::int32_t i = (*hint >= 0 && *hint < c) ? *hint : 0;
    if (t < keys[i].frame) {
        // A frame before the hinted span: search again from the start.
        const int a = vmdsearchframetimeblk(0, keys, c, t);
        i = a < 0 ? -a : a;
    }
    int added = 0;

    if (t < keys[0].frame) {
        // Before the first key. From frame 0 on a rest key goes first and the key at t splits the span
        // up to the old first key; a negative frame gets a copy of the first key (the track holds that
        // value before its first key).
        const std::int32_t need = t > 0 ? 2 : 1;
        if (static_cast<std::int64_t>(c) + need > kTrackMaxKeys) {
            conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(c), static_cast<long>(need),
                      static_cast<long>(kTrackMaxKeys));
            return 0;
        }
        const std::int32_t old = c;
        vmdinskeys(keys, 0, 1, &c);  // slot 0 still holds the old first key
        openflag(flags, 0, old);
        vmdbonekey& k = keys[0];
        if (t < 0) {
            k.frame = t;
            bzsetlinear(keys[0].bz);
            *hint = 0;
            *count = c;
            return 1;
        }
        k.frame = 0;
        k.pos[0] = k.pos[1] = k.pos[2] = 0.0f;
        k.rot = kIdentity;
        bzsetlinear(keys[0].bz);
        added = 1;
        if (t == 0) {
            *hint = 0;
            *count = c;
            return added;
        }
        i = 0;
    }

    if (i == c - 1) {
        if (t == keys[i].frame) {
            printinsertfail("", t, keys, c, i);
            return -2;
        }
        const std::int32_t old = c;
        if (vmdinskeys(keys, i + 1, 1, &c) != 0) return added;
        vmdcopykey(keys, i + 1, keys, i);
        keys[i + 1].frame = t;
        openflag(flags, i + 1, old);
        bzsetlinear(keys[i + 1].bz);
        *hint = i + 1;
        *count = c;
        return added + 1;
    }

    if (t == keys[i].frame || t == keys[i + 1].frame) {
        printinsertfail("", t, keys, c, i);
        return -2;
    }
    if (t > keys[i + 1].frame) {
        printinsertfail("Assert fail: ", t, keys, c, i);
        return -3;
    }

    // Split span i at t.
    const std::int64_t L = static_cast<std::int64_t>(keys[i + 1].frame) - keys[i].frame;
    const std::int64_t s = static_cast<std::int64_t>(t) - keys[i].frame;
    const std::int32_t old = c;
    if (vmdinskeys(keys, i + 1, 1, &c) != 0) {
        *count = c;
        if (added) *hint = 0;
        return added;
    }
    vmdcopykey(keys, i + 1, keys, i);
    keys[i + 1].frame = t;
    openflag(flags, i + 1, old);
    *hint = i + 1;
    vmdsplitspan(&keys[i], &keys[i + 1], &keys[i + 2], s, L, fittinglevel, poll);
    *count = c;
    return added + 1;
}

}  // namespace motion
