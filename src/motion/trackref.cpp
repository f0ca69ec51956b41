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
    const std::int32_t kept = std::clamp(maxblock, 0, slots);
    if (kept > 0) std::memcpy(static_cast<void*>(keys.get()), block.get(), static_cast<std::size_t>(kept) * sizeof(vmdbonekey));
    // Every flag the track had, also past its keys: a file's reset keeps some channels' flags.
    if (slots > 0) std::memcpy(flags.get(), blockflag.get(), static_cast<std::size_t>(slots));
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

trackref refof(vmdbonetrack& t) {
    t.allocate();
    return trackref{t.block.get(), &t.maxblock, t.blockflag.get()};
}

trackref sizedref(vmdbonetrack& t, std::int32_t room) {
    t.reserve(std::max(room, t.maxblock));
    return trackref{t.block.get(), &t.maxblock, t.blockflag.get()};
}

void copytrack(const trackref& dst, const trackref& src) {
    vmdcopyall(dst.keys, dst.count, dst.flags, src.keys, *src.count, src.flags);
}

void emptytrack(const trackref& t, const char* name) {
    vmdinitbone(t.keys, t.count, t.flags, name);
    *t.count = 0;
}

}  // namespace motion
