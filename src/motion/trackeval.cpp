#include "motion/trackeval.h"

#include "foundation/vmdoptions.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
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
    const float y = mathematics::bezierx2y(127.0f * f, c.x1, c.y1, c.x2, c.y2);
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

void setcurve(vmdbonekey* keys, std::int32_t index, int c, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, c, x1, y1, x2, y2);
}

void setlinear(vmdbonekey* keys, std::int32_t index, int c) { setcurve(keys, index, c, 20, 20, 107, 107); }

void setalllinear(vmdbonekey* keys, std::int32_t index) {
    vmdsetbezierR(keys, index, 20, 20, 107, 107);
    vmdsetbezierX(keys, index, 20, 20, 107, 107);
    vmdsetbezierY(keys, index, 20, 20, 107, 107);
    vmdsetbezierZ(keys, index, 20, 20, 107, 107);
}

struct curvebytes {
    int x1 = 20, y1 = 20, x2 = 107, y2 = 107;
};

// Below this eased value (on the 0..127 scale) a half of a split span does not change and gets the
// linear curve: its box has no height to rescale the samples into.
constexpr float kFlatHalf = 1e-3f;

// Fits one half of a split curve. xs, ys: the samples already rescaled to the half's box, n of them
// (1 or 3); side 'L' or 'R' for the detail line.
curvebytes fithalf(char side, float ka, float kb, int n, float* xs, float* ys) {
    const int level = foundation::opt.Fitting_level;
    if (n == 3 && level <= 2) {
        // Keep one quarter sample and the midpoint: drop the quarter sample farther from the middle.
        const int drop = std::fabs(ys[0] - 63.5f) > std::fabs(ys[1] - 63.5f) ? 0 : 1;
        if (drop == 0) {
            xs[0] = xs[1];
            ys[0] = ys[1];
        }
        xs[1] = xs[2];
        ys[1] = ys[2];
        n = 2;
    }
    if (foundation::opt.Info_displayLevel >= 1)
        conprintf("  %c ka=%g  (cx,cy)=(%g,%g)  kb=%g \n", side, static_cast<double>(ka), static_cast<double>(xs[0]),
                  static_cast<double>(ys[0]), static_cast<double>(kb));
    float x1 = 20.0f, y1 = 20.0f, x2 = 107.0f, y2 = 107.0f;
    mathematics::bezierfit(x1, y1, x2, y2, ka, kb, n, xs, ys);
    return curvebytes{mathematics::beziertobyte(x1), mathematics::beziertobyte(y1), mathematics::beziertobyte(x2),
                      mathematics::beziertobyte(y2)};
}

struct splitresult {
    float e = 0.0f;  // eased fraction of the value at the split
    curvebytes left;
    curvebytes right;
};

// Cuts the curve of a span of length L at s frames (0 < s < L) and refits both halves.
splitresult splitcurve(const beziercurve& c, float s, float L) {
    using mathematics::bezierslope;
    using mathematics::bezierval;
    using mathematics::bezierx2t;
    splitresult r;
    const float xS = s / L * 127.0f;
    const float tS = bezierx2t(xS, c.x1, c.x2);
    const float yS = bezierval(tS, c.y1, c.y2);
    const float kS = bezierslope(tS, c.x1, c.y1, c.x2, c.y2);
    const float k0 = bezierslope(0.0f, c.x1, c.y1, c.x2, c.y2);
    const float k1 = bezierslope(1.0f, c.x1, c.y1, c.x2, c.y2);
    r.e = yS / 127.0f;

    const bool three = foundation::opt.Fitting_level >= 2;
    auto sample = [&](float time, float& x, float& y) {
        x = time / L * 127.0f;
        y = bezierval(bezierx2t(x, c.x1, c.x2), c.y1, c.y2);
    };

    // Left half: from key i to the split.
    {
        float xs[3], ys[3];
        int n = 0;
        if (three) {
            sample(s * 0.25f, xs[n], ys[n]);
            ++n;
            sample(s * 0.75f, xs[n], ys[n]);
            ++n;
        }
        sample(s * 0.5f, xs[n], ys[n]);
        ++n;
        if (yS >= kFlatHalf) {
            const float kx = 127.0f / xS, ky = 127.0f / yS;
            for (int k = 0; k < n; ++k) {
                xs[k] = kx * xs[k];
                ys[k] = ky * ys[k];
            }
            const float ratio = xS / yS;
            r.left = fithalf('L', ratio * k0, ratio * kS, n, xs, ys);
        }
    }
    // Right half: from the split to key i + 1.
    {
        float xs[3], ys[3];
        int n = 0;
        if (three) {
            sample(L - (L - s) * 0.75f, xs[n], ys[n]);
            ++n;
            sample(L - (L - s) * 0.25f, xs[n], ys[n]);
            ++n;
        }
        sample((L + s) * 0.5f, xs[n], ys[n]);
        ++n;
        if (127.0f - yS >= kFlatHalf) {
            const float wx = 127.0f - xS, wy = 127.0f - yS;
            for (int k = 0; k < n; ++k) {
                xs[k] = (1.0f - (127.0f - xs[k]) / wx) * 127.0f;
                ys[k] = (1.0f - (127.0f - ys[k]) / wy) * 127.0f;
            }
            const float ratio = wx / wy;
            r.right = fithalf('R', ratio * kS, ratio * k1, n, xs, ys);
        }
    }
    return r;
}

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

int calqatframeinblk_org(quat* out, const vmdbonekey* keys, std::int32_t count, std::int32_t i, std::int32_t o) {
    if (count <= 0) {
        *out = kIdentity;
        return 0;
    }
    if (i >= count - 1) {
        *out = mathematics::quatwpos(keys[count - 1].rot);
        return count - 1;
    }
    if (i < 0) i = 0;
    const std::int64_t L = static_cast<std::int64_t>(keys[i + 1].frame) - keys[i].frame;
    if (o >= 0 && o <= L) {
        *out = spanrotation(keys, i, o);
        return 0;
    }
    // Outside the span: look the frame up where it lies.
    int span = 0;
    *out = rotationat(keys, count, o < 0 ? 0 : i, static_cast<std::int64_t>(keys[i].frame) + o, &span);
    return 0;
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
    int span = 0;
    for (std::int32_t f = 0; f < n; ++f) table[f] = rotationat(keys, count, span, f, &span);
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

int vmdsplitspan(const vmdbonekey* k0, vmdbonekey* kn, vmdbonekey* k1, std::int64_t s, std::int64_t L) {
    const float fL = static_cast<float>(L);
    const float fs = static_cast<float>(s);
    const quat q0 = mathematics::quatwpos(k0->rot);
    const quat q1 = mathematics::quatwpos(k1->rot);
    const int order[4] = {kCurveR, kCurveX, kCurveY, kCurveZ};
    for (const int ch : order) {
        const bool constant =
            ch == kCurveR ? samekeyrotation(q0, q1) : !(std::fabs(k1->pos[ch] - k0->pos[ch]) >= 1e-9f);
        if (constant) {
            setlinear(kn, 0, ch);
            setlinear(k1, 0, ch);
            continue;
        }
        const splitresult r = splitcurve(bzcurve(k1->bz, ch), fs, fL);
        setcurve(kn, 0, ch, r.left.x1, r.left.y1, r.left.x2, r.left.y2);
        setcurve(k1, 0, ch, r.right.x1, r.right.y1, r.right.x2, r.right.y2);
        if (ch == kCurveR)
            mathematics::quatslerp(kn->rot, r.e, q0, q1);
        else
            kn->pos[ch] = k1->pos[ch] * r.e + (1.0f - r.e) * k0->pos[ch];
    }
    return 0;
}

int vmdforceinsertkeyframe(int* hint, vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, std::int32_t t) {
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
            setalllinear(keys, 0);
            *hint = 0;
            *count = c;
            return 1;
        }
        k.frame = 0;
        k.pos[0] = k.pos[1] = k.pos[2] = 0.0f;
        k.rot = kIdentity;
        setalllinear(keys, 0);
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
        setalllinear(keys, i + 1);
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
    vmdsplitspan(&keys[i], &keys[i + 1], &keys[i + 2], s, L);
    *count = c;
    return added + 1;
}

}  // namespace motion
