#include "motion/trackref.h"

#include "motion/trackops.h"

#include <algorithm>
#include <cstring>

namespace motion {

void vmdbonetrack::reserve(std::int32_t n) {
    n = std::min(n, kTrackSlots);
    if (n <= slots) return;
    rawarray<vmdbonekey> keys = makerawarraynothrow<vmdbonekey>(static_cast<std::size_t>(n));
    std::unique_ptr<std::uint8_t[]> flags(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]());
    if (!keys || !flags) throw allocfailure(static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(vmdbonekey) + 1));
    // Every slot the track had, also past its count: a pass that inserts keys writes them before it sets
    // the count, and a file's reset keeps some channels' flags.
    if (slots > 0) {
        std::memcpy(static_cast<void*>(keys.get()), block.get(), static_cast<std::size_t>(slots) * sizeof(vmdbonekey));
        std::memcpy(flags.get(), blockflag.get(), static_cast<std::size_t>(slots));
    }
    block = std::move(keys);
    blockflag = std::move(flags);
    slots = n;
}

void vmdbonetrack::release() {
    block.reset();
    blockflag.reset();
    slots = 0;
    maxblock = 0;
}

trackref refof(vmdbonetrack& t) { return sizedref(t, 1); }

trackref sizedref(vmdbonetrack& t, std::int32_t room) {
    t.reserve(std::max(room, t.maxblock));
    return trackref{trackarray<vmdbonekey>(&t), &t.maxblock, trackarray<std::uint8_t>(&t)};
}

void makeroom(const trackref& t, std::int64_t n) {
    vmdbonetrack* const owner = t.keys.owner();
    if (owner == nullptr || n <= owner->slots) return;
    const std::int64_t grown = std::max<std::int64_t>(n, owner->slots + owner->slots / 2);
    owner->reserve(static_cast<std::int32_t>(std::min<std::int64_t>(grown, kTrackSlots)));
}

void makeroomtoalign(const trackref& t, const vmdbonekey* refkeys, std::int32_t refcount) {
    if (*t.count <= 0 || refcount <= 0) return;  // a track without keys gains none
    // Both sorted by frame as the alignment takes them; reference frames out of order count each.
    std::int64_t gain = 0;
    bool before = false;  // a frame before the first key, which brings a rest key at frame 0 too
    std::int32_t i = 0;
    for (std::int32_t j = 0; j < refcount; ++j) {
        if (j > 0 && refkeys[j].frame < refkeys[j - 1].frame) {
            gain = static_cast<std::int64_t>(refcount);
            before = true;
            break;
        }
        before = before || refkeys[j].frame < t.keys[0].frame;
        while (i < *t.count && t.keys[i].frame < refkeys[j].frame) ++i;
        if (i >= *t.count || t.keys[i].frame != refkeys[j].frame) ++gain;
    }
    if (before) ++gain;
    // The exact room: an alignment adds its keys at once.
    vmdbonetrack* const owner = t.keys.owner();
    if (owner != nullptr && gain > 0)
        owner->reserve(static_cast<std::int32_t>(std::min<std::int64_t>(*t.count + gain, kTrackSlots)));
}

void copytrack(const trackref& dst, const trackref& src) {
    makeroom(dst, *src.count);
    vmdcopyall(dst.keys, dst.count, dst.flags, src.keys, *src.count, src.flags);
}

void copyrenamed(const trackref& dst, const trackref& src, const char* name) {
    makeroom(dst, *src.count);
    vmdcopyrenamed(dst.keys, dst.count, dst.flags, src.keys, *src.count, src.flags, name);
}

void aligntrack(const trackref& t, const vmdbonekey* refkeys, std::int32_t refcount, int fittinglevel,
                mathematics::keypoll poll) {
    makeroomtoalign(t, refkeys, refcount);
    vmdforcealignkeyframes(t.keys, t.count, t.flags, refkeys, refcount, fittinglevel, poll);
}

void emptytrack(const trackref& t, const char* name) {
    makeroom(t, 1);
    vmdinitbone(t.keys, t.count, t.flags, name);
    *t.count = 0;
}

}  // namespace motion
