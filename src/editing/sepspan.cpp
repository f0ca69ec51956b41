#include "editing/sepspan.h"

#include "editing/framebudget.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/curvefit.h"
#include "motion/trackeval.h"
#include "platform/console.h"

#include <cmath>
#include <cstring>

namespace editing {

using motion::vmdbonekey;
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

using spansamples = sepmemo::samples;

spansamples samplespan(const sepspan& sp) {
    spansamples out;
    const bool twconst = constantpart(sp.split0.twist, sp.split1.twist);
    const bool swconst = constantpart(sp.split0.swing, sp.split1.swing);
    out.twistconstant = twconst;
    out.swingconstant = swconst;
    motion::halffit& ft = out.twist;
    motion::halffit& fs = out.swing;
    const std::int64_t L = sp.L;
    const float fL = static_cast<float>(L);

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
        ft.samples.q1.x = fs.samples.q1.x = 127.0f * aq1;
        ft.samples.q1.y = 127.0f * rT;
        fs.samples.q1.y = 127.0f * rS;
        sp.progress(aq2, kq2, rT, rS);
        ft.samples.q2.x = fs.samples.q2.x = 127.0f * aq2;
        ft.samples.q2.y = 127.0f * rT;
        fs.samples.q2.y = 127.0f * rS;
    }
    if (middletaken) {
        rT = mT;
        rS = mS;
    } else {
        sp.progress(am, km, rT, rS);
    }
    ft.samples.m.x = fs.samples.m.x = 127.0f * am;
    ft.samples.m.y = 127.0f * rT;
    fs.samples.m.y = 127.0f * rS;
    return out;
}

// The key polls of one curve fit, counted: how many it made and whether one took a key; the polls already
// made for it that it is handed first (`zeros` of them took nothing, then `key`); then the poll it was
// handed (none: nothing is taken).
struct fitpolls {
    mathematics::keypoll poll;
    int made = 0;
    bool keyed = false;
    int zeros = 0;
    int key = 0;
};

int countedpoll(void* state) {
    fitpolls& p = *static_cast<fitpolls*>(state);
    int k;
    if (p.zeros > 0) {
        --p.zeros;
        k = 0;
    } else if (p.key != 0) {
        k = p.key;
        p.key = 0;
    } else {
        k = p.poll != nullptr ? p.poll() : 0;
    }
    ++p.made;
    if (k != 0) p.keyed = true;
    return k;
}

// One part's curve, fitted or (kept from before) known: a known curve says the fit's line and makes the
// fit's key polls again; a poll that takes a key (which may end the search early) has the fit run after
// all, handed the polls made so far, as the search would have met them.
mathematics::bezierbytes partcurve(const motion::halffit& h, int level, mathematics::keypoll poll, const char* label,
                                   sepmemo::keptfit* kept) {
    if (kept == nullptr) return motion::fithalfcurve(h, level, label, poll);
    if (kept->kept) {
        motion::sayhalffit(h, level, label);
        int key = 0, zeros = 0;
        if (poll != nullptr)
            for (; zeros < kept->polls; ++zeros)
                if ((key = poll()) != 0) break;
        if (key == 0) return kept->bytes;
        fitpolls replay{poll, 0, false, zeros, key};
        return motion::fithalfcurve(h, level, nullptr, mathematics::keypoll(countedpoll, &replay));
    }
    fitpolls counted{poll};
    const mathematics::bezierbytes bytes =
        motion::fithalfcurve(h, level, label, mathematics::keypoll(countedpoll, &counted));
    if (!counted.keyed) *kept = sepmemo::keptfit{true, bytes, counted.made};
    return bytes;
}

bool samecurve(const mathematics::beziercurve& a, const mathematics::beziercurve& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void setR(vmdbonekey& key, const mathematics::bezierbytes& bytes) {
    motion::bzsetcurve(key.bz, motion::kCurveR, bytes);
}

// Writes the words of a value into a key.
template <typename T>
std::uint32_t* put(std::uint32_t* at, const T& v) {
    static_assert(sizeof(T) % 4 == 0);
    std::memcpy(at, &v, sizeof v);
    return at + sizeof v / 4;
}

}  // namespace

void refitsepspan(const sepspan& sp, vmdbonekey& twkey, vmdbonekey& inkey, bool quiet, sepmemo* memo) {
    sepmemo::entry* e = memo != nullptr ? &memo->at(sp) : nullptr;
    if (e != nullptr && !e->sampled) {
        e->samples = samplespan(sp);
        e->sampled = true;
    }
    const spansamples f = e != nullptr ? e->samples : samplespan(sp);
    const int level = sp.su.fittinglevel;
    const mathematics::keypoll poll = sp.su.poll;
    setR(twkey, f.twistconstant ? mathematics::bezierbytes{}
                                : partcurve(f.twist, level, poll, quiet ? nullptr : "X ", e ? &e->twistfit : nullptr));
    setR(inkey, f.swingconstant ? mathematics::bezierbytes{}
                                : partcurve(f.swing, level, poll, quiet ? nullptr : "YZ", e ? &e->swingfit : nullptr));
}

sepmemo::entry& sepmemo::at(const sepspan& sp) {
    const splitsetup& su = sp.su;
    // The share the split takes: the whole twist and a ratio of 1 split alike.
    const std::uint32_t share = su.whole && su.ratio != 1.0f ? 1u : 0u;
    const std::uint64_t table = reinterpret_cast<std::uintptr_t>(su.table);
    const std::uint32_t flags = static_cast<std::uint32_t>(su.side) | (share << 8) |
                                (su.settings.neuralnet ? 1u << 9 : 0u) |
                                (static_cast<std::uint32_t>(su.settings.sleevemode) << 16);
    static_assert(sizeof su.mode + sizeof flags + 2 * sizeof(quat) + sizeof su.ratio + sizeof su.offset + sizeof table +
                      sizeof su.last + sizeof su.settings.kSLV + sizeof su.fittinglevel + sizeof sp.start +
                      sizeof sp.L + 2 * sizeof(quat) + sizeof sp.curve + 2 * sizeof(twistparts) + 2 * sizeof(float) +
                      sizeof sp.scratch ==
                  sizeof(key));
    key k{};
    std::uint32_t* w = k.data();
    w = put(w, su.mode);
    w = put(w, flags);
    w = put(w, su.axis);
    w = put(w, su.axis2);
    w = put(w, su.ratio);
    w = put(w, su.offset);
    w = put(w, table);
    w = put(w, su.last);
    w = put(w, su.settings.kSLV);
    w = put(w, su.fittinglevel);
    w = put(w, sp.start);
    w = put(w, sp.L);
    w = put(w, sp.rot0);
    w = put(w, sp.rot1);
    w = put(w, sp.curve);
    w = put(w, sp.split0);
    w = put(w, sp.split1);
    w = put(w, sp.angle0);
    w = put(w, sp.angle1);
    w = put(w, sp.scratch);
    return entries_[k];
}

std::size_t sepmemo::keyhash::operator()(const key& k) const {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (const std::uint32_t x : k) h = (h ^ x) * 0x100000001B3u;
    return static_cast<std::size_t>(h ^ (h >> 29));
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
    // A span measured before against the same tracks, with the same two curves, strays as it did then;
    // the hints are left where its frames left them (the tracks are in frame order, so a search finds the
    // same key from any hint, and these are the hints its own searches would leave).
    const mathematics::beziercurve twcurve = motion::bzcurve(twkey.bz, motion::kCurveR);
    const mathematics::beziercurve swcurve = motion::bzcurve(inkey.bz, motion::kCurveR);
    sepmemo::entry* const e = ref.memo != nullptr ? &ref.memo->at(sp) : nullptr;
    if (e != nullptr && e->measured && samecurve(e->twistcurve, twcurve) && samecurve(e->swingcurve, swcurve)) {
        ref.hint = e->hint;
        ref.parenthint = e->parenthint;
        return e->deviation;
    }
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
    if (e != nullptr) {
        e->measured = true;
        e->twistcurve = twcurve;
        e->swingcurve = swcurve;
        e->deviation = d;
        e->hint = ref.hint;
        e->parenthint = ref.parenthint;
    }
    return d;
}

}  // namespace editing
