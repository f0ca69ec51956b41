// Bone-track mixing: two tracks aligned to each other, optionally scaled, mixed and copied into a
// destination; the sources emptied unless the caller keeps them.
#include "editing/editingstate.h"
#include "editing/mix.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "motion/motionstate.h"
#include "motion/trackops.h"
#include "motion/trackref.h"
#include "platform/console.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace editing {

using motion::copytrack;
using motion::emptytrack;
using motion::refof;
using motion::trackref;
using motion::vmdbonekey;
using platform::conprintf;

namespace {

// The channels whose emptied tracks keep their bone name, in the order they are tested.
constexpr int kNamedChannels[] = {
    motion::LeftArm,        motion::LeftArmTwist, motion::LeftElbow,     motion::LeftHandTwist,  motion::LeftWrist,
    motion::RightArm,       motion::RightArmTwist, motion::RightElbow,   motion::RightHandTwist, motion::RightWrist,
    motion::HeadBone,       motion::NeckBone,     motion::MotherCenter,  motion::CenterBone,     motion::GrooveBone,
    motion::UpperBody3,     motion::UpperBody2,   motion::UpperBody,     motion::LowerBody,      motion::LeftThumb0,
    motion::LeftThumb1,     motion::LeftShoulder, motion::LeftShoulderP, motion::RightThumb0,    motion::RightThumb1,
    motion::RightShoulder,  motion::RightShoulderP,
};

// The name of the channel whose keys these are, or nullptr for any other track.
const char* channelname(const vmdbonekey* keys) {
    for (const int ch : kNamedChannels)
        if (motion::channel(ch).block.get() == keys) return motion::fixedname(ch, 0);
    return nullptr;
}

bool sameframes(const trackref& a, const trackref& b) {
    if (*a.count != *b.count) return false;
    for (std::int32_t i = 0; i < *a.count; ++i)
        if (a.keys[i].frame != b.keys[i].frame) return false;
    return true;
}

// Gives track a a key at every frame of track b (room made for them first), its cuts refitted as the setup
// fits curves.
void alignto(const trackref& a, const trackref& b, const mixkeysetup& s) {
    motion::aligntrack(a, b.keys, *b.count, s.fittinglevel, s.poll);
}

// Gives each track a key at every frame of the other.
void alignboth(const trackref& a, const trackref& b, const mixkeysetup& s) {
    alignto(a, b, s);
    alignto(b, a, s);
}

// True when track a lacks a frame of track b and has room for it (both sorted by frame).
bool cantake(const trackref& a, const trackref& b) {
    if (*a.count >= motion::kTrackMaxKeys) return false;
    std::int32_t i = 0;
    for (std::int32_t j = 0; j < *b.count; ++j) {
        while (i < *a.count && a.keys[i].frame < b.keys[j].frame) ++i;
        if (i >= *a.count || a.keys[i].frame != b.keys[j].frame) return true;
    }
    return false;
}

// Aligns the two tracks again while their frames differ and a round still adds keys: a rest key that the
// alignment put at frame 0 before one track's first key reaches the other track only in a second round.
// No round is tried that could add nothing (a track full), so a refusal is said once per track.
void alignagain(const trackref& a, const trackref& b, const mixkeysetup& s) {
    while (!sameframes(a, b) && (cantake(a, b) || cantake(b, a))) {
        const std::int64_t before = static_cast<std::int64_t>(*a.count) + *b.count;
        alignboth(a, b, s);
        if (static_cast<std::int64_t>(*a.count) + *b.count == before) break;
    }
}

bool unit(const mixfactors& f) { return f.x == 1.0f && f.y == 1.0f && f.z == 1.0f && f.angle == 1.0f; }

void scale(const trackref& t, const mixfactors& f) {
    if (f.x != 1.0f || f.y != 1.0f || f.z != 1.0f) motion::vmdscaleposition(t.keys, *t.count, f.x, f.y, f.z);
    if (f.angle != 1.0f) motion::vmdscalerotangle(t.keys, *t.count, f.angle);
}

// A source's keys, count and flags as they came in, to give back when the mix is refused.
class asitcame {
public:
    explicit asitcame(const trackref& t) : t_(t), count_(*t.count) {
        // An empty track's slot 0 too: a mix may put a neutral key there.
        const std::int32_t n = count_ < 1 ? 1 : (count_ < motion::kTrackSlots ? count_ : motion::kTrackSlots);
        keys_.assign(t.keys.get(), t.keys.get() + n);
        if (t.flags) flags_.assign(t.flags.get(), t.flags.get() + n);
    }
    void giveback() const {
        std::memcpy(t_.keys, keys_.data(), keys_.size() * sizeof(vmdbonekey));
        if (t_.flags) std::memcpy(t_.flags, flags_.data(), flags_.size());
        *t_.count = count_;
    }

private:
    trackref t_;
    std::int32_t count_;
    std::vector<vmdbonekey> keys_;
    std::vector<std::uint8_t> flags_;
};

}  // namespace

int vmdmixbonescore(const trackref& dst, const trackref& src1, const trackref& src2, const mixsetup& s) {
    const mixfactors& f1 = s.f1;
    const mixfactors& f2 = s.f2;
    const bool keep = s.keep;
    const bool scaled1 = !unit(f1);
    const bool scaled2 = !unit(f2);
    const asitcame came1(src1);
    const asitcame came2(src2);

    // A source without keys, when the other has some, takes part as one neutral key: the mix is then the
    // other source's motion composed with none. With keep the key goes on its work copy only.
    const bool empty1 = *src1.count <= 0;
    const bool empty2 = *src2.count <= 0;
    const bool oneempty = empty1 != empty2;
    char neutralname[17] = {};
    if (oneempty) {
        const trackref& e = empty1 ? src1 : src2;
        const trackref& other = empty1 ? src2 : src1;
        if (const char* n = channelname(e.keys))
            std::snprintf(neutralname, sizeof neutralname, "%s", n);
        else
            motion::vmdgetbonename(other.keys, *other.count, neutralname);
        if (!keep) motion::vmdinitbone(e.keys, e.count, e.flags, neutralname);
    }

    const auto progress = [&] {
        if (s.progress != nullptr) foundation::progressline(*s.progress);
    };
    progress();
    alignto(src1, src2, s);
    progress();
    alignto(src2, src1, s);
    progress();
    alignagain(src1, src2, s);

    // Scaled sources, and with keep an empty one, go into the mix as work copies.
    const bool copies = scaled1 || scaled2 || (keep && oneempty);
    const trackref mix = refof(edit.mixtrack);
    trackref arm = src1, tw = src2;
    trackref copy1{}, copy2{};
    if (copies) {
        copy1 = refof(edit.mixcopy1);
        copy2 = refof(edit.mixcopy2);
        copytrack(copy1, src1);
        copytrack(copy2, src2);
        if (keep && oneempty) {
            const trackref& e = empty1 ? copy1 : copy2;
            motion::vmdinitbone(e.keys, e.count, e.flags, neutralname);
        }
        if (scaled1) scale(copy1, f1);
        if (scaled2) scale(copy2, f2);
        alignagain(copy1, copy2, s);
        arm = copy1;
        tw = copy2;
    }

    // The tracks mixed are thrown away afterwards unless they are the kept sources themselves: the mixing
    // then need not split them.
    const bool mixedkept = keep && !copies;
    mixkeysetup k = s;
    k.order = s.order == 0 ? 0 : 3;
    const int r = vmdmixkeyframescore(mix, arm, tw, k, mixedkept);
    int result = 0;
    if (r < 0) {
        // The sources could not be paired key by key, or a full track could not take a key the mix needed:
        // nothing is mixed, and the sources are given back as they came.
        conprintf("err: vmdmixkeyframes( ) (%d) \n", r);
        result = r == kMixKeyLimit || *arm.count >= motion::kTrackMaxKeys || *tw.count >= motion::kTrackMaxKeys
                     ? kMixKeyLimit
                     : kMixUnpaired;
        came2.giveback();
        came1.giveback();
    } else {
        // Every key of the mix is one the program made.
        if (*mix.count > 0) std::memset(mix.flags, 0, static_cast<std::size_t>(*mix.count));
        copytrack(dst, mix);
        if (!keep) {
            for (const trackref* src : {&src1, &src2}) {
                if (src->keys == dst.keys) continue;
                const char* n = channelname(src->keys);
                emptytrack(*src, n ? n : SJ("不使用"));
            }
        }
    }

    emptytrack(mix, SJ("不使用"));
    if (copies) {
        emptytrack(copy2, SJ("不使用"));
        emptytrack(copy1, SJ("不使用"));
    }
    return result;
}

int vmdmixbones(mixbones entry, const trackref& dst, const trackref& src1, const trackref& src2,
                const mixsetup& given) {
    mixsetup s = given;
    s.order = entry == mixbones::vmdmixbonesFWD ? 3 : 0;
    s.keep = entry == mixbones::vmdmixbonesNoRESET;
    if (!s.keep) s.f1 = s.f2 = mixfactors{};
    return vmdmixbonescore(dst, src1, src2, s);
}

}  // namespace editing
