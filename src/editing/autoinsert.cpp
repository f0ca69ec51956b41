#include "editing/autoinsert.h"

#include "editing/framebudget.h"
#include "editing/rebuilt.h"
#include "editing/sepspan.h"
#include "editing/splitselect.h"
#include "mathematics/armtwist.h"
#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "platform/console.h"

#include <cmath>
#include <vector>

namespace editing {

using namespace mathematics;
using motion::kTrackMaxKeys;
using motion::trackref;
using motion::vmdbonekey;

namespace {

constexpr float kDeg = 57.29578f;
const quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// A span as the insertion tries it: its start frame, its length in frames, the rotations of its two keys
// and the end key's rotation curve.
struct keyspan {
    std::int64_t start, length;
    quat rot0, rot1;
    beziercurve curve;
};

// A span's two keys as they were split.
struct spansplit {
    twistparts start, end;
};

// The twist step of a span in degrees: the angle between the two twists where the split is exact (179
// and -179 degrees are 2 degrees apart), the difference of the signed angles about the axis where it is
// the arm estimate.
float twiststep(const splitsetup& su, const spansplit& sp) {
    if (su.exact()) return quatangdiff(sp.start.twist, sp.end.twist) * kDeg;
    return std::fabs(quatsignedang(sp.start.twist, su.axis) * kDeg - quatsignedang(sp.end.twist, su.axis) * kDeg);
}

// The frame offset of the split: the middle of an even span; of an odd one the candidate whose twist and
// swing progress lie nearer half-way (the later one on a tie).
std::int64_t splitoffset(const splitsetup& su, const keyspan& span, const spansplit& sp, const splitstate& state) {
    const std::int64_t n = span.length;
    if (n % 2 == 0) return n / 2;
    double best = 0.0;
    std::int64_t pick = 0;
    for (const std::int64_t cand : {(n - 1) / 2, (n + 1) / 2}) {
        const float x = static_cast<float>(cand) / static_cast<float>(n) * 127.0f;
        const float v = tofloat(bezierx2y(x, span.curve) * kInv127);
        quat q;
        quatslerp(q, v, span.rot0, span.rot1);
        splitstate st = state;
        const twistparts p = splitkey(su, q, splitat{span.start + cand}, st);
        float rt, rs;
        quatratio(rt, p.twist, sp.start.twist, sp.end.twist);
        quatratio(rs, p.swing, sp.start.swing, sp.end.swing);
        const double d = halfwaydistance(rt, rs, constantpart(sp.start.twist, sp.end.twist),
                                         constantpart(sp.start.swing, sp.end.swing));
        if (pick == 0 || d <= best) {
            best = d;
            pick = cand;
        }
    }
    return pick;
}

// A rotation curve that needs a key whatever the span does: no parameter at x = 63.5, a falling x there,
// or a value outside the box.
bool oddcurve(const beziercurve& c) {
    float ts[3];
    float t1 = 0.5f;
    bool odd = false;
    if (beziersolvet(ts, 63.5f, c.x1, c.x2) > 0)
        t1 = ts[0];
    else
        odd = true;
    if (bezierslope(t1, c) < 0.0f) odd = true;
    const float y = bezierval(t1, c.y1, c.y2) / 127.0f;
    if (y > 1.0f || y < 0.0f) odd = true;
    return odd;
}

// The error (degrees, half the angle) between the slerped middle of the span and the middle of the
// separately slerped twist and swing.
float middleerror(const splitsetup& su, const keyspan& span, const spansplit& sp) {
    quat mid, tw, sw, back;
    quatslerp(mid, 0.5f, span.rot0, span.rot1);
    quatslerp(tw, 0.5f, sp.start.twist, sp.end.twist);
    quatslerp(sw, 0.5f, sp.start.swing, sp.end.swing);
    if (su.swingfirst())
        quatmulw(back, sw, tw);
    else
        quatmulw(back, tw, sw);
    return quatangdiff(mid, back) / 2.0f * kDeg;
}

// The arm modes estimate the twist from the pose, and the estimate need not move steadily inside a span:
// the separation's refit of such a span can follow it and throw the arm off where the middle test saw
// nothing. So a span that passes the criteria is refitted as the separation will refit it, and its two
// parts are played together at every frame against the track as it came into the call (not against the
// halves of earlier splits, so that it holds whatever the split keeps), or against the tracks the caller
// hands as the reference; where it strays by more than the admittance, the span is split at its worst
// frame and tried again, until it holds or is one frame long.
struct strayscheck {
    const splitsetup& su;  // the separation's split
    float admittance;
    std::int64_t budget;  // the frames it may measure
    bool on = false;
    bool ownsplit = false;          // the separation splits the keys otherwise than the insertion
    std::vector<vmdbonekey> input;  // the track as it came
    sepreference ref;               // the track as it came, or the caller's reference
    std::int32_t from = 0;          // its first key's frame: spans before it (the rest key's) are not tried
    std::int64_t measured = 0;
    twistparts start;  // with ownsplit: the separation's values of the span's start key

    strayscheck(const splitsetup& sep, const splitsetup& ins, float adm, std::int64_t measurebudget,
                const vmdbonekey* keys, std::int32_t n, const sepreference* handed)
        : su(sep), admittance(adm), budget(measurebudget) {
        on = su.armmode() && n >= 2;
        if (!on) return;
        ownsplit = sep.offset != ins.offset;
        if (handed != nullptr) {
            ref = *handed;
        } else {
            input.assign(keys, keys + n);
            ref.keys = input.data();
            ref.count = n;
        }
        from = keys[0].frame;
    }

    // The span's start key from now on: its rotation and frame and the state it is split with.
    void startkey(const quat& rot, std::int64_t frame, const splitstate& state) {
        if (!on || !ownsplit) return;
        splitstate st = state;
        start = splitkey(su, rot, splitat{frame}, st);
    }

    // The frame offset to split the span at, or 0 when it holds (or is not tried).
    std::int64_t stray(const vmdbonekey& k1, const keyspan& span, const spansplit& sp, const splitstate& state) {
        const std::int64_t e = span.start;
        if (!on || e < from) return 0;
        if (measured > budget) {
            platform::conprintf("Key insertion: refinement stopped at frame %ld after %lld frames measured. \n",
                                static_cast<long>(e), static_cast<long long>(measured));
            on = false;
            return 0;
        }
        spansplit own = sp;
        if (ownsplit) {
            own.start = start;
            splitstate st = state;
            own.end = splitkey(su, span.rot1, splitat{e + span.length}, st);
        }
        const sepspan sep{.su = su,
                          .start = e,
                          .L = span.length,
                          .rot0 = span.rot0,
                          .rot1 = span.rot1,
                          .curve = span.curve,
                          .split0 = own.start,
                          .split1 = own.end,
                          .angle0 = 0.0f,
                          .angle1 = 0.0f,
                          .scratch = state};
        vmdbonekey twkey = k1, inkey = k1;
        refitsepspan(sep, twkey, inkey, true, ref.memo);
        const sepdeviation d = measuresepspan(sep, twkey, inkey, ref);
        measured += d.measured;
        return d.error > admittance ? d.offset : 0;
    }
};

// The first key of the rebuilt track: a rest key at frame 0 before a first key that lies later (when the
// track has room), else the track's own.
void startwithrestkey(rebuilt& track, const vmdbonekey& first) {
    if (first.frame > 0 && !track.full()) {
        vmdbonekey rest = first;
        rest.frame = 0;
        rest.pos[0] = rest.pos[1] = rest.pos[2] = 0.0f;
        rest.rot = kIdentity;
        motion::bzsetlinear(rest.bz);
        track.insert(rest);
    }
    track.accept();
}

// One pass of the insertion over a track: the split it tries spans with, its setup, the check of the
// separation's refit and the largest measures met.
struct insertpass {
    const splitsetup& su;
    const insertsetup& o;
    strayscheck& strays;
    insertresult& found;

    // Measures and criteria of a span; true when it needs a key. Prints the criteria's notes and keeps the
    // largest measures found.
    bool needskey(const keyspan& span, const spansplit& sp);

    // Where the span from k0 to k1 needs a key: its frame offset, or 0 when it holds. Spans without length
    // (duplicate frames), of one frame, without a turn or with a broken rotation hold as they are.
    // endstate is the state the separation splits the end key with; sp comes with the start key's values
    // and gets the end key's.
    std::int64_t keyneeded(const vmdbonekey& k0, const vmdbonekey& k1, const splitstate& endstate, spansplit& sp);
};

bool insertpass::needskey(const keyspan& span, const spansplit& sp) {
    const float admittance = o.admittance;
    const bool odd = oddcurve(span.curve);
    const float G = middleerror(su, span, sp);
    const float H = quatangdiff(span.rot0, span.rot1) * kDeg;
    const float TA = twiststep(su, sp);
    const float J = quatangdiff(sp.start.swing, sp.end.swing) * kDeg;
    const float K = std::fabs(J) + std::fabs(TA);
    const float SR = std::fabs(H) >= 1e-7f ? std::fabs(K / H) : 0.0f;
    const bool within = G < admittance;
    const bool stepbig = std::fabs(TA) >= o.SumAngleStepAdmittance || std::fabs(J) >= o.SumAngleStepAdmittance;

    const bool twistcrit = TA >= o.TwistAngleStepAdmittance;
    if (twistcrit) {
        if (within) platform::conprintf(" (TA%6.1f)", static_cast<double>(TA));
        if (TA > found.maxTA) found.maxTA = TA;
    }
    const bool sumcrit = K > H * o.SumAngleRatioAdmittance && stepbig;
    if (sumcrit) {
        if (within) platform::conprintf(" (SR%5.2f)", static_cast<double>(SR));
        if (SR > found.maxSR) found.maxSR = SR;
        if (std::fabs(TA) > found.maxSA) found.maxSA = std::fabs(TA);
        if (std::fabs(J) > found.maxSA) found.maxSA = std::fabs(J);
    }
    if ((twistcrit || sumcrit) && within) platform::conputs("\n");
    if (within) {
        if (TA > found.maxTA) found.maxTA = TA;
        if (K > found.maxSA) found.maxSA = K;
        if (SR > found.maxSR && stepbig) found.maxSR = SR;
    }
    return G >= admittance || twistcrit || odd || sumcrit;
}

std::int64_t insertpass::keyneeded(const vmdbonekey& k0, const vmdbonekey& k1, const splitstate& endstate,
                                   spansplit& sp) {
    const std::int64_t e = k0.frame, f = k1.frame, n = f - e;
    const quat rot0 = quatwpos(k0.rot), rot1 = quatwpos(k1.rot);
    if (!(n >= 2 && finiterotation(rot0) && finiterotation(rot1) && !motion::samekeyrotation(rot0, rot1))) return 0;
    splitstate st = endstate;
    sp.end = splitkey(su, rot1, splitat{f}, st);
    const keyspan span{e, n, rot0, rot1, motion::bzcurve(k1.bz, motion::kCurveR)};
    if (needskey(span, sp)) return splitoffset(su, span, sp, endstate);
    return strays.stray(k1, span, sp, endstate);
}

// The core, with the offset the separation will split the track with (the check tries its spans so).
int insertcore(const trackref& t, const insertsetup& o, float sepoffset, insertresult* out) {
    insertresult found;
    if (out) *out = found;
    const std::int32_t n0 = *t.count;
    if (n0 <= 0 || n0 > kTrackMaxKeys) return 0;
    splitsetup su = withaim(
        {o.mode, o.side, o.axis, o.axis2, 1.0f, o.offset, o.table, o.lastindex, true, o.twist, o.fittinglevel, {}});
    su.poll = o.poll;
    noteunsidedhand(su);
    splitsetup sepsu = su;
    sepsu.offset = sepoffset;
    strayscheck strays(sepsu, su, o.admittance, o.measurebudget, t.keys, n0, o.handed);
    rebuilt track(t, o.fittinglevel, o.poll);
    startwithrestkey(track, t.keys[0]);

    // The tracking state moves on exactly as the twist separation will move it over the finished track:
    // once at every key, in frame order, the span's start taking the values written into its key. So the
    // twists measured here are the twists the separation writes (with a state that moved only at the
    // track's own keys, an estimate at a key could come out half a turn away from the one the separation
    // finds there, and a span that passed here would lose its motion there).
    insertpass pass{su, o, strays, found};
    splitstate committed;  // the state after the keys done
    spansplit sp;          // start: the values of the last key done
    {
        const vmdbonekey& first = track.start();
        splitstate st;  // the first key is split once, without moving the state
        strays.startkey(quatwpos(first.rot), first.frame, st);
        sp.start = splitkey(su, quatwpos(first.rot), splitat{first.frame, first.frame}, st);
    }

    while (vmdbonekey* k1 = track.end()) {
        // The state the separation splits the end key with (restarted at a frame of the reset list).
        const splitstate endstate = su.resetsat(k1->frame) ? splitstate{} : committed;
        if (const std::int64_t R = pass.keyneeded(track.start(), *k1, endstate, sp); R > 0) {
            if (track.full()) {
                // A full track: the insertion ends here, with the keys added so far.
                platform::conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(track.keys()),
                                    1L, static_cast<long>(kTrackMaxKeys));
                found.full = true;
                break;
            }
            track.split(R);
            continue;  // the same span start again, now ending at the new key
        }
        const quat rot1 = quatwpos(k1->rot);
        committed = endstate;
        strays.startkey(rot1, k1->frame, committed);
        sp.start = splitkey(su, rot1, splitat{k1->frame, k1->frame, 0xFF}, committed);
        track.accept();
    }
    const std::int32_t added = track.finish();
    if (out) *out = found;
    return added;
}

}  // namespace

int vmdautoinskeyframecore(const trackref& t, const insertsetup& s, insertresult* out) {
    return insertcore(t, s, s.offset, out);
}

int vmdautoinskeyframe(autoinsert entry, const trackref& t, const insertsetup& s, insertresult* out) {
    struct fixed {
        std::int32_t mode;
        std::uint8_t side;
        bool secondaxis;      // takes the setup's second axis (else axis twice)
        bool offsetandtable;  // takes the setup's offset and table (else none)
    };
    static constexpr fixed kEntries[] = {
        {kSplitVertical, kSideNone, false, false}, {kSplitPlain, kSideNone, false, false},
        {kSplitArm, kSideNone, false, false},      {kSplitArm, kSideLeft, false, true},
        {kSplitArm, kSideRight, false, true},      {kSplitHand, kSideLeft, true, true},
        {kSplitHand, kSideRight, true, true},      {kSplitArm, kSideLeft, false, false},
        {kSplitArm, kSideRight, false, false},
    };
    static const quat kVertical{0.0f, 1.0f, 0.0f, 0.0f};
    const fixed f = kEntries[static_cast<int>(entry)];
    insertsetup e = s;
    e.mode = f.mode;
    e.side = f.side;
    if (f.mode == kSplitVertical) e.axis = kVertical;
    if (!f.secondaxis) e.axis2 = e.axis;
    if (!f.offsetandtable) {
        e.offset = 0.0f;
        e.table = nullptr;
        e.lastindex = 0;
    }
    // The separation splits every elbow track with a side with the caller's offset (the hinge angle), the
    // unlimited arm's too; the others without one.
    return insertcore(t, e, f.side != kSideNone ? s.offset : e.offset, out);
}

}  // namespace editing
