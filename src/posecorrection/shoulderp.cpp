#include "posecorrection/shoulderp.h"

#include "mathematics/bezier.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "motion/trackops.h"
#include "motion/trackref.h"
#include "posecorrection/posestate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace posecorrection {

namespace {

using mathematics::quatmulw;
using motion::vmdbonekey;

using frames = std::pair<std::int32_t, std::int32_t>;
using curvebytes = std::array<std::uint8_t, 4>;

constexpr curvebytes kLinear{20, 20, 107, 107};
constexpr int kFitSamples = 16;  // frames of a span the curve is fitted to (every frame is checked)

const vmdbonekey* firstat(const vmdbonekey* keys, std::int32_t n, std::int32_t f) {
    return std::lower_bound(keys, keys + n, f, [](const vmdbonekey& k, std::int32_t g) { return k.frame < g; });
}
const vmdbonekey* firstafter(const vmdbonekey* keys, std::int32_t n, std::int32_t f) {
    return std::upper_bound(keys, keys + n, f, [](std::int32_t g, const vmdbonekey& k) { return g < k.frame; });
}

// The frames over which the parent turns, each stretch widened to the child's keys around it, merged.
std::vector<frames> turning(motion::keyrange parent, const vmdbonekey* keys, std::int32_t n) {
    std::vector<frames> spans;
    for (std::int32_t i = 0; i + 1 < parent.count; ++i) {
        const vmdbonekey& k0 = parent.keys[i];
        const vmdbonekey& k1 = parent.keys[i + 1];
        if (k1.frame <= k0.frame ||
            motion::samekeyrotation(mathematics::quatwpos(k0.rot), mathematics::quatwpos(k1.rot)))
            continue;
        std::int32_t lo = k0.frame, hi = k1.frame;
        const vmdbonekey* after = firstafter(keys, n, lo);
        if (after != keys) lo = std::min(lo, (after - 1)->frame);
        const vmdbonekey* from = firstat(keys, n, hi);
        if (from != keys + n) hi = std::max(hi, from->frame);
        if (!spans.empty() && lo <= spans.back().second)
            spans.back().second = std::max(spans.back().second, hi);
        else
            spans.emplace_back(lo, hi);
    }
    return spans;
}

// The child as it must play over one turning stretch, frame by frame.
struct stretch {
    std::int32_t lo = 0;
    std::vector<mathematics::quat> rot;  // rot[f - lo]
    mathematics::keypoll poll;           // the fits' key poll
    const mathematics::quat& at(std::int32_t f) const { return rot[static_cast<std::size_t>(f - lo)]; }
};

double absdot(const mathematics::quat& a, const mathematics::quat& b) {
    const double d = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                     static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w;
    const double na = static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y +
                      static_cast<double>(a.z) * a.z + static_cast<double>(a.w) * a.w;
    const double nb = static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y +
                      static_cast<double>(b.z) * b.z + static_cast<double>(b.w) * b.w;
    return std::fabs(d) / std::sqrt(na * nb);
}

// Whether one span from frame s to frame e, its keys the stretch's rotations there, plays the stretch
// within the admittance (the cosine of half the angle at least mincos) at every frame between, as a
// player eases it; curve gets the rotation curve that does: one fitted to the span's progress along its
// arc, else the linear one.
bool fitspan(const stretch& x, std::int32_t s, std::int32_t e, double mincos, curvebytes& curve) {
    curve = kLinear;
    const std::int32_t L = e - s;
    if (L <= 1) return true;
    const mathematics::quat q0 = x.at(s), q1 = x.at(e);
    const bool still = motion::samekeyrotation(q0, q1);
    auto holds = [&](const curvebytes& c) {
        const mathematics::beziercurve b{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                         static_cast<float>(c[3])};
        for (std::int32_t f = s + 1; f < e; ++f) {
            mathematics::quat q = q0;
            if (!still) {
                const float y = mathematics::bezierx2y(127.0f * static_cast<float>(f - s) / static_cast<float>(L), b);
                mathematics::quatslerp(q, static_cast<float>(y * mathematics::kInv127), q0, q1);
            }
            if (absdot(q, x.at(f)) < mincos) return false;
        }
        return true;
    };
    if (still) return holds(kLinear);

    // How far along the arc from q0 to q1 the stretch is at a frame of the span, on the 0..127 box.
    auto progress = [&](std::int32_t f) {
        float r = 0.0f;
        mathematics::quatratio(r, x.at(f), q0, q1);
        return 127.0f * r;
    };
    const int m = std::min(kFitSamples, L - 1);
    float xs[kFitSamples], ys[kFitSamples];
    for (int k = 0; k < m; ++k) {
        const std::int32_t f = s + static_cast<std::int32_t>((static_cast<std::int64_t>(k) + 1) * L / (m + 1));
        xs[k] = 127.0f * static_cast<float>(f - s) / static_cast<float>(L);
        ys[k] = progress(f);
    }
    const float step = 127.0f / static_cast<float>(L);
    const float ka = progress(s + 1) / step, kb = (127.0f - progress(e - 1)) / step;
    const mathematics::bezierbytes f = mathematics::beziertobytes(mathematics::bezierfit({ka, kb, m, xs, ys}, x.poll));
    const curvebytes fitted{f.x1, f.y1, f.x2, f.y2};
    if (holds(fitted)) {
        curve = fitted;
        return true;
    }
    return holds(kLinear);
}

// A key frame chosen for the child over a turning stretch: the rotation it must play there, and the curve
// of the span it ends (none for the stretch's first).
struct chosen {
    std::int32_t frame;
    mathematics::quat rot;
    bool fitted;
    curvebytes curve;
};

// From frame s to the anchor e (s < e), the span ends that hold: e itself when one span does, else the
// farthest frame one span reaches, found by doubling and halving from s (a span of one frame always
// holds), again from there. False as soon as more than room keys were chosen.
bool choose(const stretch& x, std::int32_t s, std::int32_t e, double mincos, std::vector<chosen>& out,
            std::int64_t& room) {
    while (s < e) {
        curvebytes c;
        std::int32_t end = e;
        if (!fitspan(x, s, e, mincos, c)) {
            std::int32_t good = s + 1, bad = e;
            fitspan(x, s, good, mincos, c);
            curvebytes probe;
            for (std::int32_t len = 2; len < e - s; len *= 2) {
                if (!fitspan(x, s, s + len, mincos, probe)) {
                    bad = s + len;
                    break;
                }
                good = s + len;
                c = probe;
            }
            while (bad - good > 1) {
                const std::int32_t mid = good + (bad - good) / 2;
                if (fitspan(x, s, mid, mincos, probe)) {
                    good = mid;
                    c = probe;
                } else {
                    bad = mid;
                }
            }
            end = good;
        }
        if (--room < 0) return false;
        out.push_back({end, x.at(end), true, c});
        s = end;
    }
    return true;
}

// Over each turning stretch the child must play D(f) c(f), c the child as corrected and as it plays: its
// own keys there and the stretch's ends stay key frames, and as few more as hold it are chosen between
// them. The frames picked, in order (each stretch's first unfitted); false when they would take more than
// room keys.
bool pickframes(const std::vector<frames>& spans, motion::keyrange child, parentturn& D, double mincos,
                std::int64_t room, std::vector<chosen>& picked, mathematics::keypoll poll) {
    const vmdbonekey* keys = child.keys;
    const std::int32_t n = child.count;
    int hint = 0;
    stretch x;
    x.poll = poll;
    for (const auto& [lo, hi] : spans) {
        x.lo = lo;
        x.rot.resize(static_cast<std::size_t>(hi - lo) + 1);
        for (std::int32_t f = lo; f <= hi; ++f) {
            mathematics::quat r;
            hint = motion::calqatframe(&r, hint < 0 ? 0 : hint, keys, n, f);
            quatmulw(x.rot[static_cast<std::size_t>(f - lo)], D.at(f), r);
        }
        std::vector<std::int32_t> anchors{lo};
        for (const vmdbonekey* k = firstafter(keys, n, lo); k != keys + n && k->frame < hi; ++k)
            if (k->frame != anchors.back()) anchors.push_back(k->frame);
        anchors.push_back(hi);
        if (--room < 0) return false;
        picked.push_back({lo, x.at(lo), false, kLinear});
        for (std::size_t j = 0; j + 1 < anchors.size(); ++j)
            if (!choose(x, anchors[j], anchors[j + 1], mincos, picked, room)) return false;
    }
    return true;
}

// The child's keys for the picked frames to come in: one per frame inside the stretches (the last of a
// frame: the one that plays on), with copies of its first key at the frames picked before it.
void keepkeys(motion::vmdbonetrack& a, const std::vector<frames>& spans, const std::vector<chosen>& picked) {
    const vmdbonekey* keys = a.block.get();
    const std::int32_t n = a.maxblock;
    std::vector<vmdbonekey> out;
    std::vector<std::uint8_t> flags;
    for (const chosen& c : picked) {
        if (c.frame >= keys[0].frame) break;
        out.push_back(keys[0]);
        out.back().frame = c.frame;
        motion::bzsetlinear(out.back().bz);
        flags.push_back(0);
    }
    std::size_t r = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        while (r < spans.size() && spans[r].second < keys[i].frame) ++r;
        const bool inside = r < spans.size() && keys[i].frame >= spans[r].first;
        if (inside && i + 1 < n && keys[i + 1].frame == keys[i].frame) continue;
        out.push_back(keys[i]);
        flags.push_back(a.blockflag[i]);
    }
    a.reserve(static_cast<std::int32_t>(out.size()));
    std::copy(out.begin(), out.end(), a.block.get());
    std::copy(flags.begin(), flags.end(), a.blockflag.get());
    a.maxblock = static_cast<std::int32_t>(out.size());
}

// The other picked frames come in as keys that keep the child's motion (its positions above all). Inside
// a stretch every key (a picked frame) then takes the rotation the child must play there and its span the
// fitted curve; outside, D stands still over every span and goes in front of each key.
void followpicked(motion::vmdbonetrack& a, const std::vector<frames>& spans, const std::vector<chosen>& picked,
                  parentturn& D, int fittinglevel, mathematics::keypoll poll) {
    std::vector<vmdbonekey> at(picked.size());
    for (std::size_t i = 0; i < picked.size(); ++i) at[i].frame = picked[i].frame;
    const motion::trackref t = motion::refof(a);
    motion::aligntrack(t, at.data(), static_cast<std::int32_t>(at.size()), fittinglevel, poll);

    std::size_t r = 0;
    std::size_t p = 0;
    for (std::int32_t i = 0; i < a.maxblock; ++i) {
        vmdbonekey& k = a.block[i];
        while (r < spans.size() && spans[r].second < k.frame) ++r;
        if (r < spans.size() && k.frame >= spans[r].first) {
            while (p < picked.size() && picked[p].frame < k.frame) ++p;
            if (p == picked.size() || picked[p].frame != k.frame) continue;  // not reached: every one is picked
            k.rot = picked[p].rot;
            if (picked[p].fitted) {
                const curvebytes& c = picked[p].curve;
                motion::vmdsetbezierR(a.block.get(), i, c[0], c[1], c[2], c[3]);
            }
        } else {
            quatmulw(k.rot, D.at(k.frame), k.rot);
        }
    }
}

}  // namespace

mathematics::quat parentturn::at(std::int32_t f) {
    mathematics::quat s, d;
    hint_ = motion::calqatframe(&s, hint_ < 0 ? 0 : hint_, parent_.keys, parent_.count, f);
    if (inverse_) s = mathematics::quatconj(s);
    quatmulw(d, s, M_);
    quatmulw(d, d, mathematics::quatconj(s));
    quatmulw(d, d, conjM_);
    return d;
}

int followturn(motion::vmdbonetrack& a, motion::keyrange parent, bool inverse, const mathematics::quat& M,
               const correctionsetup& su) {
    const mathematics::quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
    if (motion::samekeyrotation(mathematics::quatwpos(M), kIdentity)) return kFollowed;
    const std::int32_t n = a.maxblock;
    if (parent.count <= 0 || n <= 0) return kFollowed;

    parentturn D(parent, inverse, M);
    const vmdbonekey* keys = a.block.get();
    const std::vector<frames> spans = turning(parent, keys, n);
    std::int64_t length = 0;
    for (const auto& [lo, hi] : spans) length += static_cast<std::int64_t>(hi) - lo + 1;
    if (length > kFollowFramesMax) return kTooLong;
    const double ea = su.admittance > 0.0f ? su.admittance : 0.0;
    const double mincos = std::cos(0.99 * ea / 57.29578);  // a hair inside, for a player's own rounding
    // Room for keys the stretches may pick: a track's keys less those outside the stretches.
    std::int64_t room = motion::kTrackMaxKeys - n;
    for (const auto& [lo, hi] : spans) room += firstafter(keys, n, hi) - firstat(keys, n, lo);
    std::vector<chosen> picked;
    if (!pickframes(spans, {keys, n}, D, mincos, room, picked, su.poll)) return kTooManyKeysToFollow;
    keepkeys(a, spans, picked);
    followpicked(a, spans, picked, D, su.fittinglevel, su.poll);
    return kFollowed;
}

int followshoulderp(int side, const correctionsetup& su) {
    const int arm = side == 0 ? bLeftArm : bRightArm;
    const motion::vmdbonetrack& sp = motion::channel(side == 0 ? motion::LeftShoulderP : motion::RightShoulderP);
    return followturn(motion::channel(bonechannel(arm)), {sp.block.get(), sp.maxblock}, false,
                      pose.bonecorrtable[arm].parent, su);
}

}  // namespace posecorrection
