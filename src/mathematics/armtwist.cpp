#include "mathematics/armtwist.h"

#include "foundation/sjlit.h"
#include "mathematics/neuralnet.h"
#include "mathematics/quaternion.h"
#include "platform/console.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mathematics {

namespace {

constexpr float kDeg = 57.29578f;                          // radians to degrees
constexpr xfloat kDeg180 = 180.0 * 0.31830988148145367;  // the same as 180 / 3.1415927
const quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
const vec3 kX{1.0f, 0.0f, 0.0f, 0.0f};

bool finite(const quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool samebits(const quat& a, const quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// x, y, z of an axis record divided by their length; false for a zero or non-finite length.
bool unitaxis(vec3& n, const quat& axis) {
    const xfloat x = axis.x, y = axis.y, z = axis.z;
    const xfloat len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    n = vec3{tofloat(x / len), tofloat(y / len), tofloat(z / len), 0.0f};
    return true;
}

// The rotation that takes the unit direction n onto +X. The primitive gives a direction opposite to X
// the marker (0, 0, 0, -1), which turns nothing and would mirror the twist: a half turn about Z then.
quat ontox(const vec3& n) {
    quat q;
    quatfromvecs(q, n, kX);
    if (q.w == -1.0f) q = quat{0.0f, 0.0f, 1.0f, 0.0f};
    return q;
}

// q seen in the frame that frame carries onto its own axis: frame * (q * conj(frame)), plain products.
quat seenin(const quat& frame, const quat& q) {
    quat t;
    quatmul(t, q, quatconj(frame));
    quatmul(t, frame, t);
    return t;
}

// The (x, w) pair of a rotation turned into the unit twist pair of non-negative w; false when it is
// shorter than 1e-6.
bool twistpair(float& x, float& w) {
    const xfloat m = std::sqrt(static_cast<xfloat>(x) * x + static_cast<xfloat>(w) * w);
    if (m < 1e-6) return false;
    x = tofloat(x / m);
    w = tofloat(w / m);
    if (w < 0.0f) {
        x = -x;
        w = -w;
    }
    return true;
}

// Q limited to t +- m.
float limitto(float q, float t, float m) {
    if (q - t > m) q = t + m;
    if (q - t < -m) q = t - m;
    return q;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A validity after an updated frame: 0.3 or more grows by 0.08 (at most 1), less shrinks by 0.7.
float stepvalidity(float v) { return v >= 0.3f ? (v + 0.08f > 1.0f ? 1.0f : v + 0.08f) : v * 0.7f; }

// The unsure list's line of a side, naming a frame.
void unsureline(char (&line)[foundation::unsurelist::kLineBytes], bool japanese, std::uint8_t side,
                std::int32_t frame) {
    const char* fmt;
    if (japanese)
        fmt = side == kSideLeft ? SJ("(L)左腕-左手首間: フレーム %d 付近(手前)")
                                : SJ("(R)右腕-右手首間: フレーム %d 付近(手前)");
    else
        fmt = side == kSideLeft ? "Left arm (between shoulder and wrist): frame %d (and before)"
                                : "Right arm (between shoulder and wrist): frame %d (and before)";
    std::snprintf(line, sizeof line, fmt, static_cast<int>(frame));
}

// One line of the unsure list (both copies), naming the frame before the jump.
void addunsure(foundation::unsurelist& u, bool japanese, std::uint8_t side, std::int32_t frame) {
    if (u.count < 0 || u.count >= foundation::unsurelist::kMaxLines) return;
    unsureline(u.console[u.count], japanese, side, frame - 1);
    std::memcpy(u.dialog[u.count], u.console[u.count], sizeof u.dialog[u.count]);
    ++u.count;
}

// The forearm of one frame as its angle is unwrapped: the arm's side, the frame, the forearm's turn
// about the fold (tang, degrees), and whether the network diagnostics print its cases (`on`).
struct forearmcase {
    bool on;
    std::uint8_t side;
    std::int32_t frame;
    float tang;

    bool sided() const { return side == kSideLeft || side == kSideRight; }

    void line(const char* text, float hand, float valhand) const {
        platform::conputs(text);
        platform::conprintf(side == kSideLeft ? SJ("左ひじ F=%ld ") : SJ("右ひじ F=%ld "),
                            static_cast<long>(frame));
        platform::conprintf("tang=%6.1f (real=%6.1f(%4.2f))", static_cast<double>(tang), static_cast<double>(hand),
                            static_cast<double>(valhand));
        platform::conputs("\n");
    }
};

}  // namespace

bool inposeresetlist(const armtwistsettings& s, std::uint8_t side, std::int64_t frame) {
    const framelist& l = side == kSideLeft ? s.resetleft : s.resetright;
    std::int32_t n = l.count;
    if (n > 64) n = 64;
    for (std::int32_t i = 0; i < n; ++i)
        if (l.frames[i] == frame) return true;
    return false;
}

void addunsureframe(const armtwistsettings& s, std::uint8_t side, std::int32_t frame) {
    if (s.unsure == nullptr) return;
    foundation::unsurelist& u = *s.unsure;
    if (u.count < 0 || u.count >= foundation::unsurelist::kMaxLines) return;
    char line[foundation::unsurelist::kLineBytes];
    unsureline(line, s.japanese, side, frame);
    for (std::int32_t i = 0; i < u.count; ++i)
        if (std::strcmp(u.console[i], line) == 0) return;
    std::memcpy(u.console[u.count], line, sizeof line);
    std::memcpy(u.dialog[u.count], line, sizeof line);
    ++u.count;
}

namespace {

// ---- The split's steps ----

// The tracking state of one track as the split reads and writes it (a copy of the caller's): the arm
// estimate, the forearm angle and the sleeve angle (degrees), each with its validity.
struct trackstate {
    float arm, armval;
    float hand, handval;
    float sleeve, sleeveval;
};

// The plain modes' twist pair (sine and cosine of half its angle) of the rotation seen about X: the whole
// twist, or the ratio's share of its angle.
void plaintwist(const quat& r2, float ratio, float& s, float& c) {
    s = r2.x;
    c = r2.w;
    if (!twistpair(s, c)) {
        s = 0.0f;
        c = 1.0f;
    } else if (ratio != 1.0f) {
        const xfloat h = static_cast<xfloat>(atan2xy(c, s)) * ratio;
        s = tofloat(std::sin(h));
        c = tofloat(std::cos(h));
    }
}

// The sleeve angle (degrees): the twist about the first axis (q1 takes it onto X) of the rotation without
// its twist about the second axis n2 (q2 takes it onto X); 0 when that twist has no direction.
float sleeveangle(const quat& rot, const quat& rotp, const quat& q1, const vec3& n2, const quat& q2) {
    const quat g = seenin(q2, rotp);
    float gx = g.x, gw = g.w;
    quat t2 = kIdentity;
    if (twistpair(gx, gw)) {
        const xfloat sx = gx;
        t2 = quat{tofloat(sx * n2.x), tofloat(sx * n2.y), tofloat(sx * n2.z), gw};
    }
    quat sw2;
    quatmulw(sw2, rot, quatconj(t2));
    const quat g2 = seenin(q1, quatwpos(sw2));
    float hx = g2.x, hw = g2.w;
    if (twistpair(hx, hw)) return tofloat(2.0 * atan2xy(hw, hx) * kDeg180);
    return 0.0f;
}

// How the rotation seen about X folds the arm: where it turns the axis (J, K, L), the fold angle between
// the axis and that direction, and the forearm's turn about it (tang), in degrees.
struct fold {
    float J, K, L;
    float angfold;
    float tang;
};

fold foldof(const quat& r2) {
    const xfloat X = r2.x, Y = r2.y, Z = r2.z, W = r2.w;
    fold f;
    f.J = tofloat(W * W + X * X - Y * Y - Z * Z);
    f.K = tofloat(2.0 * (Z * W + X * Y));
    f.L = tofloat(2.0 * (X * Z - Y * W));
    const vec3 minusy{tofloat(-2.0 * (X * Y - Z * W)), tofloat(-(W * W + Y * Y - X * X - Z * Z)),
                      tofloat(-2.0 * (X * W + Y * Z)), 0.0f};
    if (f.J > 0.99999f)
        f.angfold = 0.0f;
    else if (f.J < -0.99999f)
        f.angfold = 180.0f;
    else
        f.angfold = tofloat(std::acos(static_cast<xfloat>(f.J)) * kDeg180);
    const quat q2 = ontox(vec3{f.J, f.K, f.L, 0.0f});
    const vec3 cey = quatrotate(q2, minusy);
    f.tang = tofloat(static_cast<xfloat>(atan2xy(-cey.y, -cey.z)) * kDeg);
    return f;
}

// The networks' outputs on an ambiguous forearm turn (both 0 when they are not asked).
struct votes {
    float foutP = 0.0f, foutM = 0.0f;
};

// The networks' votes on the forearm's turn, from the fold and the reference features (ra: the axis
// turned by the frame's reference rotation), mirrored for the right side.
votes netvotes(const fold& f, const vec3& ra, std::uint8_t side) {
    const float b4 = side == kSideRight ? -ra.y : ra.y;
    const float b5 = side == kSideRight ? ra.z : -ra.z;
    const float d = side == kSideLeft ? f.K : -f.K;
    const float e = side == kSideLeft ? -f.L : f.L;
    nnsetinputs({f.tang, ra.x, b4, b5, f.angfold, d, e});
    votes v;
    v.foutP = nnrunP();
    v.foutM = nnrunM();
    return v;
}

// The bend direction (degrees): of the fold with a side, of the rotation about X without one (twice that
// angle). Not bent away from the axis: the previous frame's arm estimate wrapped into (-180, 180], or 0
// when it has no validity.
float bendangle(const fold& f, const quat& r2, std::uint8_t side, bool sided, const trackstate& st) {
    float s, c;
    if (sided) {
        s = side == kSideLeft ? f.K : -f.K;
        c = side == kSideLeft ? -f.L : f.L;
    } else {
        s = r2.x;
        c = r2.w;
    }
    const xfloat m = std::sqrt(static_cast<xfloat>(s) * s + static_cast<xfloat>(c) * c);
    if (m >= 1e-6) {
        s = tofloat(s / m);
        c = tofloat(c / m);
        return tofloat(static_cast<xfloat>(atan2xy(c, s)) * kDeg * (sided ? 1.0 : 2.0));
    }
    float u = 0.0f;
    if (st.armval != 0.0f && std::isfinite(st.arm)) {
        u = std::fmod(st.arm, 360.0f);
        if (u > 180.0f) u -= 360.0f;
        if (u <= -180.0f) u += 360.0f;
    }
    return u;
}

// The forearm angle t: tang within its natural range (-45 to 120) as it is; beyond it, unwrapped against
// the previous frame's angle while that is valid, else turned the way the networks vote. Updates the
// forearm's angle and validity; with a side, a jump of more than half a turn adds the frame to the
// unsure list.
float unwrapforearm(const forearmcase& diag, votes vote, const armtwistsettings& s, trackstate& st) {
    const float tang = diag.tang, foutP = vote.foutP, foutM = vote.foutM;
    const bool sided = diag.sided();
    const std::uint8_t side = diag.side;
    const std::int32_t frame = diag.frame;
    const bool nn = s.neuralnet;
    float& F = st.hand;
    float& G = st.handval;
    float t;
    if (tang >= -45.0f && tang <= 120.0f) {
        t = tang;
        if (diag.on) {
            if (foutP > 0.0f && foutM > 0.0f) diag.line(" foutP>0 & foutM>0 - ", F, G);
            if (foutP < 0.0f && foutM < 0.0f && tang < -15.0f) diag.line(" foutP<0 & foutM<0 & tang<-15 - ", F, G);
            if (foutP < 0.0f && foutM < 0.0f && tang > 90.0f) diag.line(" foutP<0 & foutM<0 & tang>90 - ", F, G);
        }
        if (sided && std::fabs(F - t) > 180.01f && frame >= 1 && s.unsure != nullptr &&
            s.unsure->count < foundation::unsurelist::kMaxLines && !inposeresetlist(s, side, frame))
            addunsure(*s.unsure, s.japanese, side, frame);
        F = t;
        G = 1.0f;
    } else if (G < 0.3f) {
        if (diag.on) {
            if (foutP > 0.0f && foutM > 0.0f) diag.line(" foutP>0 & foutM>0 - ", F, G);
            if (foutP < 0.0f && foutM < 0.0f) diag.line(" foutP<0 & foutM<0 - ", F, G);
            if (foutP > -0.2f && foutP < 0.2f) diag.line(" -0.2<foutP<0.2 - ", F, G);
            if (foutM > -0.05f && foutM < 0.05f) diag.line(" -0.05<foutM<0.05 - ", F, G);
        }
        if (nn && foutP > 0.0f && foutM < 0.0f) {
            t = tang < 0.0f ? tang + 360.0f : tang;
        } else if (nn && foutP < 0.0f && foutM > 0.0f) {
            t = tang < 0.0f ? tang : tang - 360.0f;
        } else {
            t = tang < -145.0f ? tang + 360.0f : tang;
            F = t;
        }
    } else {
        if (std::fabs(tang + 360.0f - F) < 180.0f)
            t = tang + 360.0f;
        else if (std::fabs(tang - 360.0f - F) < 180.0f)
            t = tang - 360.0f;
        else if (std::fabs(tang - F) < 180.0f)
            t = tang;
        else {
            t = tang;
            G = G * 0.15f;
        }
        F = t;
        if (diag.on) {
            if (foutP > 0.7f && t < -45.0f) diag.line(" foutP>0.7 & realtang<-45 - ", F, G);
            if (foutP < -0.7f && t > 120.0f) {
                char text[64];
                std::snprintf(text, sizeof text, " foutP(%g)<-0.7 & realtang>120 - ", static_cast<double>(foutP));
                diag.line(text, F, G);
            }
            if (foutM > 0.7f && t > 120.0f) diag.line(" foutM>0.7 & realtang>120 - ", F, G);
            if (foutM < -0.7f && t < -45.0f) diag.line(" foutM<-0.7 & realtang<-45 - ", F, G);
        }
    }
    return t;
}

// The arm estimate (degrees): the forearm's share while the arm is nearly straight, else the bend angle u
// unwrapped against the previous frame's estimate and limited around the forearm angle t. Sets the
// estimate's validity (and, with update, lowers it by how far the limit moved the estimate).
float armestimate(float angfold, float u, float t, std::uint8_t update, trackstate& st) {
    const float D = st.arm;
    float& E = st.armval;
    float Q;
    if (angfold < 11.5f) {
        Q = t * 90.0f / 210.0f;
        E = angfold < 7.0f ? 0.0f : 0.1f;
    } else if (u <= -170.0f || u >= -90.0f) {
        Q = u <= -170.0f ? u + 360.0f : u;
        E = (angfold - 11.0f) / 12.0f;
        if (E < 0.1f) E = 0.1f;
        if (E > 1.0f) E = 1.0f;
        Q = limitto(Q, t, 175.0f);
    } else if (E < 0.8f) {
        Q = u < -145.0f ? u + 360.0f : u;
        float lim = std::fabs(t) * 85.0f / 270.0f + 90.0f;
        if (lim > 175.0f) lim = 175.0f;
        Q = limitto(Q, t, lim);
        if (E < 0.3f) E = 0.35f;
    } else {
        if (std::fabs(u + 360.0f - D) < 180.0f)
            Q = u + 360.0f;
        else if (std::fabs(u - D) < 180.0f)
            Q = u;
        else {
            Q = u;
            E = E * 0.15f;
        }
        const float P = Q;
        Q = limitto(Q, t, 175.0f);
        if (update) E = E * clamp01((180.0f - std::fabs(Q - P)) * 0.0125f);
    }
    return Q;
}

// What a key's twist angle is chosen from (degrees): the arm's fold, the arm estimate Q, the forearm's
// unwrapped angle t and, in mode 0xEF, the sleeve angle I.
struct twistestimates {
    float angfold, Q, t, I;
};

// The twist angle the key gets (degrees, within +-178): the forearm's share of t while the arm is nearly
// straight, the arm estimate Q less the offset once it is folded, a blend between; in mode 0xEF the
// sleeve mode mixes in the sleeve angle I.
float twistangle(const twistestimates& e, float offset, std::int32_t mode, const armtwistsettings& s) {
    const float angfold = e.angfold, t = e.t, I = e.I;
    const float Qo = e.Q - offset;
    const float V = t * 90.0f / 210.0f;
    float fang;
    if (std::fabs(angfold) < 3.0f) {
        fang = V;
    } else if (std::fabs(angfold) < 22.0f) {
        const float k = angfold < 12.0f ? 1.0f : 1.0f - (angfold - 12.0f) * 0.1f;
        fang = V * k + Qo * (1.0f - k);
    } else {
        fang = Qo;
    }
    if (mode == kSplitHand && s.sleevemode == 1) {
        const float k = s.kSLV;
        fang = I * k + (1.0f - k) * fang;
    } else if (mode == kSplitHand && s.sleevemode >= 2) {
        const float k = s.kSLV;
        fang = I * k + (1.0f - k) * t;
    }
    if (fang < -178.0f) fang = -178.0f;
    if (fang > 178.0f) fang = 178.0f;
    return fang;
}

// The rotation of a split seen where the twist axis is X: rot, its w >= 0 form rotp, q1 taking the axis n
// onto X and r2 = rotp seen so; n2 the second axis in mode 0xEF, and q2 taking it onto X.
struct seenaboutx {
    const quat& rot;
    quat rotp, q1, r2;
    vec3 n, n2;
    quat q2;
};

// The arm modes' twist angle (degrees) of the rotation, from the pose and the track's state.
float armangle(const seenaboutx& v, armtwistkind kind, const armtwistinput& in, trackstate& st,
               const armtwistsettings& s) {
    const std::int32_t mode = kind.mode;
    const std::uint8_t side = kind.side;
    const quat& r2 = v.r2;
    const std::int32_t frame = in.frame;
    const bool sided = side == kSideLeft || side == kSideRight;
    const vec3 ra = quatrotate(in.ref, v.n);
    float I = mode == kSplitHand ? sleeveangle(v.rot, v.rotp, v.q1, v.n2, v.q2) : 0.0f;
    const fold f = foldof(r2);
    // Only with a side; without one the vote is 0 and falls through. The votes are read only when the
    // networks are asked for (they decide, and their diagnostics speak, only then): otherwise they are not
    // run at all.
    votes vote;
    if (sided && s.neuralnet) vote = netvotes(f, ra, side);
    const float u = bendangle(f, r2, side, sided, st);

    const forearmcase diag{s.neuralnet && s.diagnostics && sided && frame >= 0, side, frame, f.tang};
    const float t = unwrapforearm(diag, vote, s, st);
    if (mode == kSplitHand) {
        I = limitto(I, t, 175.0f);
        st.sleeve = I;
        st.sleeveval = st.handval;
    }
    const float Q = armestimate(f.angfold, u, t, in.update, st);
    st.arm = Q;
    return twistangle({f.angfold, Q, t, I}, in.offset, mode, s);
}

}  // namespace

armtwistaim armtwistaimof(const quat& axis, const quat& axis2) {
    armtwistaim a;
    a.axis = axis;
    a.axis2 = axis2;
    a.ok = unitaxis(a.n, axis);
    if (a.ok) a.q1 = ontox(a.n);
    a.ok2 = unitaxis(a.n2, axis2);
    if (a.ok2) a.q2 = ontox(a.n2);
    return a;
}

twistparts armtwistsplit(const quat& rot, armtwistkind kind, const armtwistinput& in, armtwiststate& state,
                         const armtwistsettings& s) {
    const std::int32_t mode = kind.mode;
    const bool armmode = mode == kSplitArm || mode == kSplitHand;

    // Bad input: the twist is the identity and the state stays.
    seenaboutx v{rot, {}, {}, {}, {}, {}, {}};
    if (!finite(rot)) return twistparts{rot, kIdentity};
    // The axes as formed once (the same functions of the same bits), when the aim was formed from these.
    const armtwistaim* aim = in.aim;
    if (aim != nullptr && !(samebits(aim->axis, in.axis) && (mode != kSplitHand || samebits(aim->axis2, in.axis2))))
        aim = nullptr;
    if (aim != nullptr) {
        if (!aim->ok || (mode == kSplitHand && !aim->ok2)) return twistparts{quatwpos(rot), kIdentity};
        v.n = aim->n;
        v.q1 = aim->q1;
        if (mode == kSplitHand) {
            v.n2 = aim->n2;
            v.q2 = aim->q2;
        }
    } else {
        if (!unitaxis(v.n, in.axis) || (mode == kSplitHand && !unitaxis(v.n2, in.axis2)))
            return twistparts{quatwpos(rot), kIdentity};
        v.q1 = ontox(v.n);
        if (mode == kSplitHand) v.q2 = ontox(v.n2);
    }

    trackstate st{state.lastArm, state.valArm, state.lastHand, state.valHand, state.lastSleeve, state.valSleeve};
    v.rotp = quatwpos(rot);

    // The rotation seen where the twist axis is X.
    v.r2 = seenin(v.q1, v.rotp);

    float sn = 0.0f, c = 1.0f;
    if (!armmode) {
        plaintwist(v.r2, in.ratio, sn, c);
    } else {
        const float fang = armangle(v, kind, in, st, s);
        const xfloat h = static_cast<xfloat>(fang) / kDeg / 2.0 * in.ratio;
        sn = tofloat(std::sin(h));
        c = tofloat(std::cos(h));
    }

    // Result.
    const vec3& n = v.n;
    const quat tw{tofloat(static_cast<xfloat>(sn) * n.x), tofloat(static_cast<xfloat>(sn) * n.y),
                  tofloat(static_cast<xfloat>(sn) * n.z), c};
    quat sw;
    if (mode == kSplitPlain)
        quatmulw(sw, rot, quatconj(tw));
    else
        quatmulw(sw, quatconj(tw), rot);
    if (in.update) {
        state.lastArm = st.arm;
        state.valArm = stepvalidity(st.armval);
        state.lastHand = st.hand;
        state.valHand = stepvalidity(st.handval);
        state.lastSleeve = st.sleeve;
        state.valSleeve = stepvalidity(st.sleeveval);
    }
    return twistparts{sw, tw};
}

twistparts twistsep(twistsepentry entry, const quat& rot, const armtwistinput& in, armtwiststate& st,
                    const armtwistsettings& s) {
    static constexpr armtwistkind kEntries[] = {
        {kSplitPlain, kSideNone}, {kSplitPlainFWD, kSideNone}, {kSplitArm, kSideNone},   {kSplitArm, kSideLeft},
        {kSplitArm, kSideRight},  {kSplitHand, kSideLeft},     {kSplitHand, kSideRight},
    };
    const armtwistkind e = kEntries[static_cast<int>(entry)];
    if (e.mode == kSplitHand) return armtwistsplit(rot, e, in, st, s);
    // The same axis twice and a sleeve state of the entry's own; without a side no reference, offset or
    // frame.
    armtwistinput own = in;
    own.axis2 = in.axis;
    if (e.side == kSideNone) {
        own.offset = 0.0f;
        own.ref = kIdentity;
        own.frame = 0;
    }
    armtwiststate p = st;
    p.lastSleeve = 0.0f;
    p.valSleeve = 0.0f;
    const twistparts parts = armtwistsplit(rot, e, own, p, s);
    st.lastArm = p.lastArm;
    st.valArm = p.valArm;
    st.lastHand = p.lastHand;
    st.valHand = p.valHand;
    return parts;
}

}  // namespace mathematics
