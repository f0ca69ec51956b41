#include "editing/twistsep.h"

#include "editing/splitselect.h"
#include "foundation/vmdoptions.h"
#include "mathematics/armtwist.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"

#include <cmath>

namespace editing {

using namespace mathematics;
using motion::kTrackMaxKeys;

namespace {

const quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
const quat kVertical{0.0f, 1.0f, 0.0f, 0.0f};

// The split of the separation. Where an exact split hands on a share of the twist (a ratio below 1), the
// whole twist's angle is known only up to a full turn, and its share would jump by half a turn wherever
// the twist passes 180 degrees, turning the arm the wrong way between two keys: the whole angle is taken
// to the turn nearest `near` (degrees; the previous key's angle, or the span's course) before its share
// is taken. `angle` gets the whole angle so taken. Shares that need no other turn are split as they
// always were.
void splitshare(const splitsetup& su, const quat& rot, std::int64_t frameindex, splitstate& st, std::uint8_t update,
                std::int32_t frame, const float* near, quat& swing, quat& twist, float& angle) {
    angle = 0.0f;
    if (!su.exact() || su.mode == kSplitVertical || su.ratio == 1.0f || !finiterotation(rot)) {
        splitkey(su, rot, frameindex, st, update, frame, swing, twist);
        return;
    }
    splitsetup whole = su;
    whole.whole = true;
    quat sw1, tw1;
    splitstate probe = st;
    splitkey(whole, rot, frameindex, probe, 0, -1, sw1, tw1);
    const double ax = su.axis.x, ay = su.axis.y, az = su.axis.z;
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(len > 0.0) || !std::isfinite(len)) {
        swing = sw1;
        twist = tw1;
        return;
    }
    const double sn = (tw1.x * ax + tw1.y * ay + tw1.z * az) / len;
    const double full = 2.0 * std::atan2(sn, static_cast<double>(tw1.w)) * 57.29578;
    double taken = full;
    if (near) taken = full + 360.0 * std::nearbyint((*near - full) / 360.0);
    angle = static_cast<float>(taken);
    if (taken == full) {
        splitkey(su, rot, frameindex, st, update, frame, swing, twist);
        return;
    }
    splitkey(whole, rot, frameindex, st, update, frame, sw1, tw1);  // the state's course as ever
    const double h = taken / 57.29578 / 2.0 * su.ratio;
    const quat tw{static_cast<float>(ax / len * std::sin(h)), static_cast<float>(ay / len * std::sin(h)),
                  static_cast<float>(az / len * std::sin(h)), static_cast<float>(std::cos(h))};
    if (su.swingfirst())
        quatmulw(swing, rot, quatconj(tw));
    else
        quatmulw(swing, quatconj(tw), rot);
    twist = tw;
}

// One span j -> j + 1 as the separation samples it: the input's rotation curve and end rotations, the
// split values written into both keys and the state of key j.
struct span {
    const splitsetup& su;
    std::int64_t start;  // frame of key j
    std::int64_t L;
    quat rot0, rot1;
    beziercurve curve;
    quat swing0, twist0, swing1, twist1;
    float angle0, angle1;  // the whole twist's angles taken at both keys (shares only)
    splitstate scratch;

    // Twist and swing progress of the split input at span fraction a (frame offset k).
    void progress(float a, std::int64_t k, float& rT, float& rS) const {
        const float e = bezierx2y(127.0f * a, curve.x1, curve.y1, curve.x2, curve.y2) / 127.0f;
        quat q, sw, tw;
        quatslerp(q, e, rot0, rot1);
        splitstate st = scratch;
        const float near = angle0 + (angle1 - angle0) * e;
        float angle;
        splitshare(su, q, start + k, st, 0, -1, &near, sw, tw, angle);
        quatratio(rT, tw, twist0, twist1);
        quatratio(rS, sw, swing0, swing1);
    }
};

// The curve of one part over a span, fitted from the end slopes and up to three points; rounded to the
// bytes a key stores.
struct partfit {
    float ka, kb;
    float q1x, q1y, q2x, q2y, mx, my;

    void store(vmdbonekey& key, const char* label) const {
        float xs[3], ys[3];
        const int n = bezierfitpoints(xs, ys, q1x, q1y, q2x, q2y, mx, my);
        if (foundation::opt.Info_displayLevel >= 1)
            platform::conprintf("  %s ka=%g  (cx,cy)=(%g,%g)  kb=%g \n", label, static_cast<double>(ka),
                                static_cast<double>(xs[0]), static_cast<double>(ys[0]), static_cast<double>(kb));
        float x1, y1, x2, y2;
        bezierfit(x1, y1, x2, y2, ka, kb, n, xs, ys);
        motion::vmdsetbezierR(&key, 0, beziertobyte(x1), beziertobyte(y1), beziertobyte(x2), beziertobyte(y2));
    }
};

void setlinearR(vmdbonekey& key) { motion::vmdsetbezierR(&key, 0, 20, 20, 107, 107); }

// Refits the rotation curves of a span that turns: the twist key's for the twist part, the input key's
// for the swing part.
void refitspan(const span& sp, vmdbonekey& twkey, vmdbonekey& inkey) {
    const bool twconst = constantpart(sp.twist0, sp.twist1);
    const bool swconst = constantpart(sp.swing0, sp.swing1);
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
    std::int64_t m = L / 2;
    if (L % 2 != 0 && L > 1) {
        double best = 0.0;
        for (const std::int64_t c : {(L - 1) / 2, (L + 1) / 2}) {
            sp.progress(static_cast<float>(c) / fL, c, rT, rS);
            const double d = halfwaydistance(rT, rS, twconst, swconst);
            if (c == (L - 1) / 2 || d <= best) {
                best = d;
                m = c;
            }
        }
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
    if (foundation::opt.Fitting_level >= 2) {
        sp.progress(aq1, kq1, rT, rS);
        ft.q1x = fs.q1x = 127.0f * aq1;
        ft.q1y = 127.0f * rT;
        fs.q1y = 127.0f * rS;
        sp.progress(aq2, kq2, rT, rS);
        ft.q2x = fs.q2x = 127.0f * aq2;
        ft.q2y = 127.0f * rT;
        fs.q2y = 127.0f * rS;
    }
    sp.progress(am, km, rT, rS);
    ft.mx = fs.mx = 127.0f * am;
    ft.my = 127.0f * rT;
    fs.my = 127.0f * rS;

    if (twconst)
        setlinearR(twkey);
    else
        ft.store(twkey, "X ");
    if (swconst)
        setlinearR(inkey);
    else
        fs.store(inkey, "YZ");
}

}  // namespace

int vmdaxistunecore(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                    const quat& axis2, const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags, std::int32_t mode, std::uint8_t side, float offset, const quat* table,
                    std::int32_t lastindex) {
    const std::int32_t entry = *twcount;
    const splitsetup su = makesplitsetup(mode, side, axis, axis2, ratio, offset, table, lastindex, false);

    // The old twist keys go; only the first one's rotation stays, folded into the new first key.
    const bool hasbase = entry > 0 && twkeys[0].frame >= foundation::opt.conv_from_Frame;
    const quat base = hasbase ? twkeys[0].rot : kIdentity;
    std::int32_t tc = 0;
    const std::int32_t n = count < 0 ? 0 : (count > kTrackMaxKeys ? kTrackMaxKeys : count);
    if (n > 0) noteunsidedhand(su);

    // Appends a twist key for input key j (a copy of it, before its curves change).
    auto twistkey = [&](std::int32_t j, const quat& twist) -> vmdbonekey& {
        motion::vmdcopykey(twkeys, tc, keys, j);
        motion::vmdsetkeyname(twkeys, tc, name);
        if (twflags) twflags[tc] = flags ? flags[j] : 0;
        twkeys[tc].rot = twist;
        return twkeys[tc++];
    };

    splitstate running;
    quat rotj, swj, twj;  // key j's rotation as it came and the values written into it
    float anglej = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        if (j + 1 < n && su.armmode() && su.resetsat(keys[j + 1].frame)) running = splitstate{};
        const splitstate scratch = running;
        if (j == 0) {
            rotj = quatwpos(keys[0].rot);
            splitstate st = scratch;
            splitshare(su, rotj, keys[0].frame, st, 0, keys[0].frame, nullptr, swj, twj, anglej);
            if (hasbase) quatmulw(twj, base, twj);
            twistkey(0, twj);
            keys[0].rot = swj;
        }
        if (j == n - 1) break;

        // The end key: split with the running state, which moves on.
        const quat rotn = quatwpos(keys[j + 1].rot);
        quat swe, twe;
        float anglee;
        splitshare(su, rotn, keys[j + 1].frame, running, 0xFF, keys[j + 1].frame, &anglej, swe, twe, anglee);
        const std::int64_t L = static_cast<std::int64_t>(keys[j + 1].frame) - keys[j].frame;
        vmdbonekey& tk = twistkey(j + 1, twe);
        if (L > 0 && !motion::samekeyrotation(rotj, rotn) && finiterotation(rotj) && finiterotation(rotn)) {
            const span sp{su,  keys[j].frame, L,   rotj,   rotn,  motion::bzcurve(keys[j + 1].bz, motion::kCurveR),
                          swj, twj,           swe, twe,    anglej, anglee, scratch};
            refitspan(sp, tk, keys[j + 1]);
        }
        // A span that does not turn (or has no length) keeps its curves in both tracks.
        keys[j + 1].rot = swe;
        rotj = rotn;
        swj = swe;
        twj = twe;
        anglej = anglee;
    }
    *twcount = tc;
    return tc - entry;
}

int vmdaxistune(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const char* name,
                vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags) {
    return vmdaxistunecore(keys, count, flags, kVertical, kVertical, name, 1.0f, twkeys, twcount, twflags,
                           kSplitVertical, kSideNone, 0.0f, &kIdentity, 0);
}

int vmdaxistune00(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                  const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitPlain,
                           kSideNone, 0.0f, &kIdentity, 0);
}

int vmdaxistuneFWD(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitPlainFWD,
                           kSideNone, 0.0f, &kIdentity, 0);
}

int vmdaxistuneEC(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                  const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitArm,
                           kSideNone, 0.0f, &kIdentity, 0);
}

int vmdaxistuneECL(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                   std::uint8_t* twflags, const quat* table, std::int32_t lastindex) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitArm,
                           kSideLeft, offset, table, lastindex);
}

int vmdaxistuneECR(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                   std::uint8_t* twflags, const quat* table, std::int32_t lastindex) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitArm,
                           kSideRight, offset, table, lastindex);
}

int vmdaxistuneEFL(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const quat& axis2, const char* name, float ratio, float offset, vmdbonekey* twkeys,
                   std::int32_t* twcount, std::uint8_t* twflags, const quat* table, std::int32_t lastindex) {
    return vmdaxistunecore(keys, count, flags, axis, axis2, name, ratio, twkeys, twcount, twflags, kSplitHand,
                           kSideLeft, offset, table, lastindex);
}

int vmdaxistuneEFR(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const quat& axis2, const char* name, float ratio, float offset, vmdbonekey* twkeys,
                   std::int32_t* twcount, std::uint8_t* twflags, const quat* table, std::int32_t lastindex) {
    return vmdaxistunecore(keys, count, flags, axis, axis2, name, ratio, twkeys, twcount, twflags, kSplitHand,
                           kSideRight, offset, table, lastindex);
}

int vmdaxistuneECNL(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                    const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitArm,
                           kSideLeft, offset, &kIdentity, 0);
}

int vmdaxistuneECNR(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                    const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags) {
    return vmdaxistunecore(keys, count, flags, axis, axis, name, ratio, twkeys, twcount, twflags, kSplitArm,
                           kSideRight, offset, &kIdentity, 0);
}

}  // namespace editing
