// A bone track as the track operations and the mixing take it, and the whole-track moves built on it.
#pragma once

#include "mathematics/bezier.h"
#include "motion/vmdtypes.h"

#include <cstdint>
#include <type_traits>

namespace motion {

// A pointer to a track's keys or flags that follows the track's arrays when they grow: it reads them
// through the track each time. Arrays that are not a track's (a test's, a pass's own) are taken as they
// are and never grow. A raw pointer taken from it holds only until the track grows.
template <typename T>
class trackarray {
public:
    trackarray() = default;
    trackarray(T* fixed) : fixed_(fixed) {}  // NOLINT: arrays that are not a track's
    explicit trackarray(vmdbonetrack* owner) : owner_(owner) {}
    T* get() const {
        if (owner_ == nullptr) return fixed_;
        if constexpr (std::is_same_v<T, vmdbonekey>)
            return owner_->block.get();
        else
            return owner_->blockflag.get();
    }
    operator T*() const { return get(); }  // NOLINT: passed on as the array it stands for
    T* operator->() const { return get(); }
    vmdbonetrack* owner() const { return owner_; }

private:
    vmdbonetrack* owner_ = nullptr;
    T* fixed_ = nullptr;
};

// A track's keys, its key count (updated in place by whatever adds or removes keys) and its flags.
struct trackref {
    trackarray<vmdbonekey> keys;
    std::int32_t* count;
    trackarray<std::uint8_t> flags;
};

// A track that is only read: its keys in frame order and their count.
struct keyrange {
    const vmdbonekey* keys = nullptr;
    std::int32_t count = 0;
};

// The handle of a channel or work track: its arrays hold its own keys (at least one slot) and grow where
// a step inserts keys (makeroom); the handle follows them.
trackref refof(vmdbonetrack& t);
// The same with room for `room` keys made first (a copy kept aside takes the room of what it keeps).
trackref sizedref(vmdbonetrack& t, std::int32_t room = 0);
// Room in the track for n keys (at most kTrackSlots) before a step writes them: a track's arrays grow by
// half again at least, so that keys inserted one at a time cost no more than a few moves; arrays that are
// not a track's are taken to hold them. Raw pointers into the arrays taken before do not hold after.
// Throws allocfailure when the memory cannot be had (the track as it was).
void makeroom(const trackref& t, std::int64_t n);

// Room in t, just so much, for the keys vmdforcealignkeyframes gives it from the reference keys: one for
// each frame of theirs that t lacks, and a rest key when one lies before t's first key.
void makeroomtoalign(const trackref& t, const vmdbonekey* refkeys, std::int32_t refcount);

// Copies a whole track (keys, count, flags).
void copytrack(const trackref& dst, const trackref& src);
// The same, every copied key taking the given name (vmdcopyrenamed).
void copyrenamed(const trackref& dst, const trackref& src, const char* name);
// Aligns t to the reference keys' frames (vmdforcealignkeyframes) with the room made first.
void aligntrack(const trackref& t, const vmdbonekey* refkeys, std::int32_t refcount, int fittinglevel,
                mathematics::keypoll poll);
// One neutral key named name in slot 0, and the count 0.
void emptytrack(const trackref& t, const char* name);

}  // namespace motion
