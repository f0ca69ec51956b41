#include "editing/twistsep.h"

#include "editing/editingstate.h"
#include "editing/framebudget.h"
#include "editing/sepspan.h"
#include "editing/splitselect.h"
#include "mathematics/armtwist.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"

namespace editing {

using namespace mathematics;
using motion::kTrackMaxKeys;
using motion::trackref;
using motion::vmdbonekey;

namespace {

const quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
const quat kVertical{0.0f, 1.0f, 0.0f, 0.0f};

// The check of the arm modes with a side, whose twist is an estimate that need not move steadily inside
// a span: each refitted span is played at every frame against the input (or the caller's reference), and
// one that strays by more than the error admittance is listed among the unsure frames, naming its worst
// frame. (The key insertion, when it ran, split every span it could until it held.) A span that ends on a
// frame of the side's reset list is not listed: the user said the estimate starts afresh there, and a
// jump there is no full turn, as the jump check of the splits takes it.
struct spancheck {
    bool on = false;
    std::uint8_t side = 0;
    float admittance = 0.0f;
    std::int64_t measured = 0;
    bool handed = false;
    sepreference ref;

    void span(const sepspan& sp, const vmdbonekey& twkey, const vmdbonekey& inkey, const vmdbonekey* input) {
        if (measured > edit.measurebudget) return;
        if (inposeresetlist(sp.su.settings, side, sp.start + sp.L)) return;
        sepreference own{input, 2};
        const sepdeviation d = measuresepspan(sp, twkey, inkey, handed ? ref : own);
        measured += d.measured;
        if (d.error > admittance) addunsureframe(sp.su.settings, side, static_cast<std::int32_t>(sp.start + d.offset));
    }
};

}  // namespace

int vmdaxistunecore(const trackref& input, const trackref& twtrack, const tunesetup& o) {
    motion::makeroom(twtrack, std::min(*input.count, kTrackMaxKeys));  // a twist key for each input key
    vmdbonekey* const keys = input.keys;
    const std::int32_t count = *input.count;
    const std::uint8_t* const flags = input.flags;
    vmdbonekey* const twkeys = twtrack.keys;
    std::uint8_t* const twflags = twtrack.flags;
    const std::int32_t entry = *twtrack.count;
    const splitsetup su = withaim(
        {o.mode, o.side, o.axis, o.axis2, o.ratio, o.offset, o.table, o.lastindex, false, o.twist, o.fittinglevel, {}});

    // The old twist keys go; only the first one's rotation stays, folded into the new first key.
    const bool hasbase = entry > 0 && twkeys[0].frame >= o.fromframe;
    const quat base = hasbase ? twkeys[0].rot : kIdentity;
    std::int32_t tc = 0;
    const std::int32_t n = count < 0 ? 0 : (count > kTrackMaxKeys ? kTrackMaxKeys : count);
    if (n > 0) noteunsidedhand(su);
    spancheck check;
    check.on = su.sided() && su.settings.unsure != nullptr;
    check.side = o.side;
    check.admittance = o.admittance;
    if (o.handed != nullptr) {
        check.handed = true;
        check.ref = *o.handed;
    }
    // The spans the key insertion tried against the same reference (they are most of the spans written).
    sepmemo* const memo = o.handed != nullptr ? o.handed->memo : nullptr;

    // Appends a twist key for input key j (a copy of it, before its curves change).
    auto twistkey = [&](std::int32_t j, const quat& twist) -> vmdbonekey& {
        motion::vmdcopykey(twkeys, tc, keys, j);
        motion::vmdsetkeyname(twkeys, tc, o.name);
        if (twflags) twflags[tc] = flags ? flags[j] : 0;
        twkeys[tc].rot = twist;
        return twkeys[tc++];
    };

    splitstate running;
    quat rotj;          // key j's rotation as it came
    twistparts splitj;  // and the values written into it
    float anglej = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        if (j + 1 < n && su.armmode() && su.resetsat(keys[j + 1].frame)) running = splitstate{};
        const splitstate scratch = running;
        if (j == 0) {
            rotj = quatwpos(keys[0].rot);
            splitstate st = scratch;
            const sharedsplit first = splitshare(su, rotj, splitat{keys[0].frame, keys[0].frame}, st, nullptr);
            splitj = first.parts;
            anglej = first.angle;
            if (hasbase) quatmulw(splitj.twist, base, splitj.twist);
            twistkey(0, splitj.twist);
            keys[0].rot = splitj.swing;
        }
        if (j == n - 1) break;

        // The end key: split with the running state, which moves on.
        const quat rotn = quatwpos(keys[j + 1].rot);
        const sharedsplit end =
            splitshare(su, rotn, splitat{keys[j + 1].frame, keys[j + 1].frame, 0xFF}, running, &anglej);
        const twistparts splite = end.parts;
        const float anglee = end.angle;
        const std::int64_t L = static_cast<std::int64_t>(keys[j + 1].frame) - keys[j].frame;
        vmdbonekey& tk = twistkey(j + 1, splite.twist);
        if (L > 0 && !motion::samekeyrotation(rotj, rotn) && finiterotation(rotj) && finiterotation(rotn)) {
            const sepspan sp{
                su,     keys[j].frame, L,      rotj,   rotn,   motion::bzcurve(keys[j + 1].bz, motion::kCurveR),
                splitj, splite,        anglej, anglee, scratch};
            if (!check.on || (j == 0 && hasbase)) {
                refitsepspan(sp, tk, keys[j + 1], false, memo);
            } else {
                vmdbonekey in[2] = {keys[j], keys[j + 1]};  // the input's span as it came
                in[0].rot = rotj;
                refitsepspan(sp, tk, keys[j + 1], false, memo);
                check.span(sp, tk, keys[j + 1], in);
            }
        }
        // A span that does not turn (or has no length) keeps its curves in both tracks.
        keys[j + 1].rot = splite.swing;
        rotj = rotn;
        splitj = splite;
        anglej = anglee;
    }
    *twtrack.count = tc;
    return tc - entry;
}

int vmdaxistune(axistune entry, const trackref& in, const trackref& tw, const tunesetup& s) {
    struct fixed {
        std::int32_t mode;
        std::uint8_t side;
        bool secondaxis;  // takes the setup's second axis (else axis twice)
        bool offset;      // takes the setup's offset (else 0)
        bool table;       // takes the setup's table (else the identity)
    };
    static constexpr fixed kEntries[] = {
        {kSplitVertical, kSideNone, false, false, false}, {kSplitPlain, kSideNone, false, false, false},
        {kSplitPlainFWD, kSideNone, false, false, false}, {kSplitArm, kSideNone, false, false, false},
        {kSplitArm, kSideLeft, false, true, true},        {kSplitArm, kSideRight, false, true, true},
        {kSplitHand, kSideLeft, true, true, true},        {kSplitHand, kSideRight, true, true, true},
        {kSplitArm, kSideLeft, false, true, false},       {kSplitArm, kSideRight, false, true, false},
    };
    const fixed f = kEntries[static_cast<int>(entry)];
    tunesetup e = s;
    e.mode = f.mode;
    e.side = f.side;
    if (f.mode == kSplitVertical) {
        e.axis = kVertical;
        e.ratio = 1.0f;
    }
    if (!f.secondaxis) e.axis2 = e.axis;
    if (!f.offset) e.offset = 0.0f;
    if (!f.table) {
        e.table = nullptr;
        e.lastindex = 0;
    }
    return vmdaxistunecore(in, tw, e);
}

}  // namespace editing
