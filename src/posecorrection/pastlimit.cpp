#include "posecorrection/pastlimit.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "platform/console.h"
#include "posecorrection/chaincorrect.h"
#include "posecorrection/chains.h"
#include "posecorrection/posestate.h"
#include "posecorrection/shoulderp.h"

#include <algorithm>
#include <array>
#include <utility>

namespace posecorrection {

namespace {

using mathematics::quat;
using mathematics::quatmulw;
using motion::mot;

constexpr quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kChains = 4;

// Chain c's bones, parent first (0 left arm, 1 right arm, 2 left leg, 3 right leg).
int chainbones(int c) { return c < 2 ? kArmChainBones : kLegChainBones; }
int chainbone(int c, int i) { return c < 2 ? armchainbone(c, i) : legchainbone(c - 2, i); }

// A bone's keys past the limit: (frame, index into AllVmdBones), by frame.
using keyspast = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The keys past the limit of every corrected bone.
std::array<keyspast, kBoneCount> findkeyspast() {
    std::array<keyspast, kBoneCount> out;
    for (int b = 0; b < kBoneCount; ++b) {
        keyspast& k = out[static_cast<std::size_t>(b)];
        for (const std::int32_t i : motion::unheldkeysof(bonechannel(b))) k.emplace_back(mot.AllVmdBones[i].frame, i);
        std::stable_sort(k.begin(), k.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    return out;
}

// The key of a bone's keys past the limit on frame f, or -1.
std::int32_t keyat(const keyspast& k, std::int32_t f) {
    const auto it = std::lower_bound(k.begin(), k.end(), f, [](const auto& a, std::int32_t g) { return a.first < g; });
    return it != k.end() && it->first == f ? it->second : -1;
}

// Puts tracks in the place of a chain's channels for as long as it stands.
class swappedchain {
public:
    swappedchain(int c, std::vector<motion::vmdbonetrack>& tracks) : c_(c), tracks_(tracks) { swapall(); }
    ~swappedchain() { swapall(); }
    swappedchain(const swappedchain&) = delete;
    swappedchain& operator=(const swappedchain&) = delete;

private:
    void swapall() {
        for (int i = 0; i < chainbones(c_); ++i)
            std::swap(motion::channel(bonechannel(chainbone(c_, i))), tracks_[static_cast<std::size_t>(i)]);
    }
    int c_;
    std::vector<motion::vmdbonetrack>& tracks_;
};

// The chain correction of chain c run on the chain as it played at some of the frames kept (from `from`,
// at most a track's keys): every bone of the chain a track with a key at each of those frames, put in the
// place of its channel while the correction runs on them. rots gets the corrected rotations, as kept.
void correctchainframes(const pastlimitchain& k, std::size_t from, std::size_t n, std::vector<quat>& rots,
                        const correctionsetup& su) {
    const int c = k.chain;
    const std::size_t frames = k.frames.size();
    std::vector<motion::vmdbonetrack> tracks(static_cast<std::size_t>(chainbones(c)));
    for (int i = 0; i < chainbones(c); ++i) {
        motion::vmdbonetrack& t = tracks[static_cast<std::size_t>(i)];
        t.reserve(static_cast<std::int32_t>(n));
        for (std::size_t j = 0; j < n; ++j) {
            motion::vmdbonekey& key = t.block[static_cast<std::int32_t>(j)];
            key = motion::vmdbonekey{};
            key.frame = k.frames[from + j];
            key.rot = k.rots[static_cast<std::size_t>(i) * frames + from + j];
            motion::bzsetlinear(key.bz);
            t.blockflag[static_cast<std::int32_t>(j)] = 0;
        }
        t.maxblock = static_cast<std::int32_t>(n);
    }
    {
        const swappedchain swapped(c, tracks);
        // The tracks hold keys at the same frames: the chain goes key index by key index.
        switch (c) {
            case 0: (void)posecnvLeftArmChain(su); break;
            case 1: (void)posecnvRightArmChain(su); break;
            case 2: (void)posecnvLeftLegChain(su); break;
            default: (void)posecnvRightLegChain(su); break;
        }
    }
    for (int i = 0; i < chainbones(c); ++i)
        for (std::size_t j = 0; j < n; ++j)
            rots[static_cast<std::size_t>(i) * frames + from + j] =
                tracks[static_cast<std::size_t>(i)].block[static_cast<std::int32_t>(j)].rot;
}

// A bone whose channel's keys follow the turns of the bone above it (pose.followed): the arm its shoulder
// P's, thumb 1 an inactive thumb 0's (taken the other way).
struct follower {
    int bone;
    int parent;  // the channel of the bone above
    bool inverse;
};
const follower kFollowers[] = {{bLeftArm, motion::LeftShoulderP, false},
                               {bRightArm, motion::RightShoulderP, false},
                               {bLeftThumb1, motion::LeftThumb0, true},
                               {bRightThumb1, motion::RightThumb0, true}};

// The turn the bone above gives a follower's corrected key at frame f, as the follower's channel took it:
// S M conj(S) conj(M), M the follower's parent correction, S the rotation of the bone above there (its
// conjugate for a turn taken the other way).
quat followedturn(const follower& w, std::int32_t f) {
    const motion::vmdbonetrack& p = motion::channel(w.parent);
    const quat M = pose.bonecorrtable[w.bone].parent;
    if (p.maxblock <= 0 || motion::samekeyrotation(mathematics::quatwpos(M), kIdentity)) return kIdentity;
    return parentturn({p.block.get(), p.maxblock}, w.inverse, M).at(f);
}

}  // namespace

pastlimitkeys keeppastlimit(const correctionsetup& su) {
    pastlimitkeys kept;
    if (!su.on || !su.fullcapture) return kept;
    const std::array<keyspast, kBoneCount> past = findkeyspast();
    for (int c = 0; c < kChains; ++c) {
        pastlimitchain k;
        k.chain = c;
        for (int i = 0; i < chainbones(c); ++i)
            for (const auto& [frame, index] : past[static_cast<std::size_t>(chainbone(c, i))])
                k.frames.push_back(frame);
        if (k.frames.empty()) continue;
        std::sort(k.frames.begin(), k.frames.end());
        k.frames.erase(std::unique(k.frames.begin(), k.frames.end()), k.frames.end());
        const std::size_t n = k.frames.size();
        k.rots.resize(static_cast<std::size_t>(chainbones(c)) * n);
        // Each bone as it plays there: its own key past the limit on the frame, else its channel.
        for (int i = 0; i < chainbones(c); ++i) {
            const int b = chainbone(c, i);
            const motion::vmdbonetrack& t = motion::channel(bonechannel(b));
            int hint = 0;
            for (std::size_t j = 0; j < n; ++j) {
                quat& r = k.rots[static_cast<std::size_t>(i) * n + j];
                const std::int32_t own = keyat(past[static_cast<std::size_t>(b)], k.frames[j]);
                if (own >= 0)
                    r = mot.AllVmdBones[own].rot;
                else if (t.maxblock > 0)
                    hint = motion::calqatframe(&r, hint < 0 ? 0 : hint, t.block.get(), t.maxblock, k.frames[j]);
                else
                    r = kIdentity;
            }
        }
        kept.chains.push_back(std::move(k));
    }
    return kept;
}

void correctpastlimit(const pastlimitkeys& kept, const correctionsetup& su) {
    if (!su.on) return;
    const std::array<keyspast, kBoneCount> past = findkeyspast();
    std::array<bool, kBoneCount> done{};

    // Bones their correctors turned: every key becomes parent x R x conj(own), as the channel's did.
    for (int b = 0; b < kBoneCount; ++b) {
        if (pose.turned[b] != kTurnedPerBone || past[static_cast<std::size_t>(b)].empty()) continue;
        const bonecorrection& k = pose.bonecorrtable[b];
        const quat conjown = mathematics::quatconj(k.own);
        for (const auto& [frame, index] : past[static_cast<std::size_t>(b)]) {
            quat& r = mot.AllVmdBones[index].rot;
            quat t;
            quatmulw(t, mathematics::quatwpos(r), conjown);
            quatmulw(r, k.parent, t);
        }
        done[static_cast<std::size_t>(b)] = true;
    }

    // Chains that went key index by key index: the chain's correction at each frame kept.
    for (const pastlimitchain& k : kept.chains) {
        const int c = k.chain;
        if (pose.turned[chainbone(c, 0)] != kTurnedByChain) continue;
        std::vector<quat> rots(k.rots.size());
        for (std::size_t from = 0; from < k.frames.size(); from += motion::kTrackMaxKeys)
            correctchainframes(k, from, std::min<std::size_t>(motion::kTrackMaxKeys, k.frames.size() - from), rots, su);
        const std::size_t n = k.frames.size();
        for (int i = 0; i < chainbones(c); ++i) {
            const int b = chainbone(c, i);
            if (pose.turned[b] != kTurnedByChain) continue;
            for (std::size_t j = 0; j < n; ++j)
                if (const std::int32_t own = keyat(past[static_cast<std::size_t>(b)], k.frames[j]); own >= 0)
                    mot.AllVmdBones[own].rot = rots[static_cast<std::size_t>(i) * n + j];
            done[static_cast<std::size_t>(b)] = !past[static_cast<std::size_t>(b)].empty();
        }
    }

    // A corrected bone whose keys followed the turns of the bone above it: that turn at each key's frame
    // in front.
    for (const follower& w : kFollowers) {
        if (!done[static_cast<std::size_t>(w.bone)] || pose.followed[w.bone] == 0) continue;
        for (const auto& [frame, index] : past[static_cast<std::size_t>(w.bone)]) {
            quat& r = mot.AllVmdBones[index].rot;
            quatmulw(r, followedturn(w, frame), r);
        }
    }

    const bool jp = foundation::run.japanese();
    for (int b = 0; b < kBoneCount; ++b) {
        if (!done[static_cast<std::size_t>(b)]) continue;
        const long n = static_cast<long>(past[static_cast<std::size_t>(b)].size());
        const char* id = motion::channeltable(bonechannel(b)).id;
        if (jp)
            platform::conprintf(SJ("  %s: %ld を超えた %ld 個のキーも姿勢変換しました. \n"), id,
                                static_cast<long>(motion::kTrackMaxKeys), n);
        else
            platform::conprintf(n == 1 ? "  %s: %ld key beyond %ld pose-corrected as the others. \n"
                                       : "  %s: %ld keys beyond %ld pose-corrected as the others. \n",
                                id, n, static_cast<long>(motion::kTrackMaxKeys));
    }
}

}  // namespace posecorrection
