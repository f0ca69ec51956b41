#include "editing/sepspan.h"

#include "editing/framebudget.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/curvefit.h"
#include "motion/trackeval.h"
#include "platform/console.h"

#include <cmath>

namespace editing {

using namespace mathematics;

sharedsplit splitshare(const splitsetup& su, const quat& rot, const splitat& at, splitstate& st, const float* near) {
    sharedsplit out;
    if (!su.exact() || su.mode == kSplitVertical || su.ratio == 1.0f || !finiterotation(rot)) {
        out.parts = splitkey(su, rot, at, st);
        return out;
    }
    splitsetup whole = su;
    whole.whole = true;
    splitstate probe = st;
    const twistparts probed = splitkey(whole, rot, splitat{at.index}, probe);
    const quat& tw1 = probed.twist;
    const double ax = su.axis.x, ay = su.axis.y, az = su.axis.z;
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(len > 0.0) || !std::isfinite(len)) {
        out.parts = probed;
        return out;
    }
    const double sn = (tw1.x * ax + tw1.y * ay + tw1.z * az) / len;
    const double full = 2.0 * std::atan2(sn, static_cast<double>(tw1.w)) * 57.29578;
    double taken = full;
    if (near) taken = full + 360.0 * std::nearbyint((*near - full) / 360.0);
    out.angle = static_cast<float>(taken);
    if (taken == full) {
        out.parts = splitkey(su, rot, at, st);
        return out;
    }
    splitkey(whole, rot, at, st);  // the state's course as ever
    const double h = taken / 57.29578 / 2.0 * su.ratio;
    const quat tw{static_cast<float>(ax / len * std::sin(h)), static_cast<float>(ay / len * std::sin(h)),
                  static_cast<float>(az / len * std::sin(h)), static_cast<float>(std::cos(h))};
    if (su.swingfirst())
        quatmulw(out.parts.swing, rot, quatconj(tw));
    else
        quatmulw(out.parts.swing, quatconj(tw), rot);
    out.parts.twist = tw;
    return out;
}

void sepspan::progress(float a, std::int64_t k, float& rT, float& rS) const {
    const float e = bezierx2y(127.0f * a, curve) / 127.0f;
    quat q;
    quatslerp(q, e, rot0, rot1);
    splitstate st = scratch;
    const float near = angle0 + (angle1 - angle0) * e;
    const twistparts p = splitshare(su, q, splitat{start + k}, st, &near).parts;
    quatratio(rT, p.twist, split0.twist, split1.twist);
    quatratio(rS, p.swing, split0.swing, split1.swing);
}

namespace {

// The curve of one part over a span, fitted from the end slopes and up to three points; rounded to the
// bytes a key stores.
struct partfit {
    float ka, kb;
    float q1x, q1y, q2x, q2y, mx, my;

    void store(vmdbonekey& key, const char* label, int level, bool quiet) const {
        const motion::halffit h{ka, kb, {{q1x, q1y}, {q2x, q2y}, {mx, my}}};
        motion::bzsetcurve(key.bz, motion::kCurveR, motion::fithalfcurve(h, level, quiet ? nullptr : label));
    }
};

void setlinearR(vmdbonekey& key) { motion::bzsetcurve(key.bz, motion::kCurveR, mathematics::bezierbytes{}); }

}  // namespace

void refitsepspan(const sepspan& sp, vmdbonekey& twkey, vmdbonekey& inkey, bool quiet) {
    const bool twconst = constantpart(sp.split0.twist, sp.split1.twist);
    const bool swconst = constantpart(sp.split0.swing, sp.split1.swing);
    const std::int64_t L = sp.L;
    const float fL = static_cast<float>(L);
    partfit ft{}, fs{};

    // End slopes from a quarter frame inside either end.
    float rT, rS;
    sp.progress(0.25f / fL, 0, rT, rS);
    ft.ka = rT / (0.25f / fL);
    fs.ka = rS / (0.25f / fL);
    sp.progress((fL - 0.25f) / fL, L, rT, rS);
    ft.kb = (1.0f - rT) / (0.25f / fL);
    fs.kb = (1.0f - rS) / (0.25f / fL);

    // The middle frame: of an odd span the candidate nearer half-way in both parts (the later on a tie).
    // The progress there is kept for the middle fit point.
    std::int64_t m = L / 2;
    bool middletaken = false;
    float mT = 0.0f, mS = 0.0f;
    if (L % 2 != 0 && L > 1) {
        double best = 0.0;
        for (const std::int64_t c : {(L - 1) / 2, (L + 1) / 2}) {
            sp.progress(static_cast<float>(c) / fL, c, rT, rS);
            const double d = halfwaydistance(rT, rS, twconst, swconst);
            if (c == (L - 1) / 2 || d <= best) {
                best = d;
                m = c;
                mT = rT;
                mS = rS;
            }
        }
        middletaken = true;
    }

    // The fit points: around the quarters (at fitting level 2 or more) and at the middle frame; a span of
    // one frame at 0.35, 0.65 and 0.5.
    const float fm = static_cast<float>(m);
    float aq1, aq2, am;
    std::int64_t kq1, kq2, km;
    if (L == 1) {
        aq1 = 0.35f, aq2 = 0.65f, am = 0.5f;
        kq1 = 0, kq2 = 1, km = 0;
    } else {
        aq1 = 0.5f * fm / fL;
        aq2 = 0.5f * (fm + fL) / fL;
        am = fm / fL;
        kq1 = static_cast<std::int64_t>(0.5f * fm + 0.33f);
        kq2 = static_cast<std::int64_t>(0.5f * (fm + fL) + 0.67f);
        km = m;
    }
    if (sp.su.fittinglevel >= 2) {
        sp.progress(aq1, kq1, rT, rS);
        ft.q1x = fs.q1x = 127.0f * aq1;
        ft.q1y = 127.0f * rT;
        fs.q1y = 127.0f * rS;
        sp.progress(aq2, kq2, rT, rS);
        ft.q2x = fs.q2x = 127.0f * aq2;
        ft.q2y = 127.0f * rT;
        fs.q2y = 127.0f * rS;
    }
    if (middletaken) {
        rT = mT;
        rS = mS;
    } else {
        sp.progress(am, km, rT, rS);
    }
    ft.mx = fs.mx = 127.0f * am;
    ft.my = 127.0f * rT;
    fs.my = 127.0f * rS;

    if (twconst)
        setlinearR(twkey);
    else
        ft.store(twkey, "X ", sp.su.fittinglevel, quiet);
    if (swconst)
        setlinearR(inkey);
    else
        fs.store(inkey, "YZ", sp.su.fittinglevel, quiet);
}

quat sepreference::at(std::int32_t frame) {
    quat q;
    hint = motion::calqatframe(&q, hint, keys, count, frame);
    if (parent == nullptr) return q;
    quat p, both;
    parenthint = motion::calqatframe(&p, parenthint, parent, parentcount, frame);
    quatmul(both, p, q);
    return both;
}

sepdeviation measuresepspan(const sepspan& sp, const vmdbonekey& twkey, const vmdbonekey& inkey, sepreference& ref) {
    sepdeviation d;
    if (sp.L < 2) return d;
    // Each part as a track of two keys on the span's own frames (key frames, so both fit 32 bits),
    // played by the track evaluation.
    vmdbonekey tw[2] = {twkey, twkey}, sw[2] = {inkey, inkey};
    tw[0].rot = sp.split0.twist;
    tw[1].rot = sp.split1.twist;
    sw[0].rot = sp.split0.swing;
    sw[1].rot = sp.split1.swing;
    tw[0].frame = sw[0].frame = static_cast<std::int32_t>(sp.start);
    tw[1].frame = sw[1].frame = static_cast<std::int32_t>(sp.start + sp.L);
    const std::int64_t stride = measurestride(1, sp.L - 1);
    for (std::int64_t k = 1; k < sp.L; k += stride) {
        const std::int32_t f = static_cast<std::int32_t>(sp.start + k);
        quat t, s, both, want;
        motion::calqatframe(&t, 0, tw, 2, f);
        motion::calqatframe(&s, 0, sw, 2, f);
        if (sp.su.swingfirst())
            quatmul(both, s, t);
        else
            quatmul(both, t, s);
        want = ref.at(f);
        const float err = quatangdiff(both, want) / 2.0f * 57.29578f;
        ++d.measured;
        if (err > d.error || !std::isfinite(err)) {
            d.error = std::isfinite(err) ? err : 180.0f;
            d.offset = k;
        }
    }
    return d;
}

}  // namespace editing
