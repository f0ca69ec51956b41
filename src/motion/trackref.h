// A bone track as the track operations and the mixing take it, and the whole-track moves built on it.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// A track's keys, its key count (updated in place by whatever adds or removes keys) and its flags.
struct trackref {
    vmdbonekey* keys;
    std::int32_t* count;
    std::uint8_t* flags;
};

// A track that is only read: its keys in frame order and their count.
struct keyrange {
    const vmdbonekey* keys = nullptr;
    std::int32_t count = 0;
};

// The handle of a channel or work track, every slot allocated first: for code that may insert keys.
// Its pointers hold as long as the track lives.
trackref refof(vmdbonetrack& t);
// The handle of a track that is only read, has keys deleted or changed in place, or takes a copy of `room`
// keys (a copy kept aside): its arrays hold its own keys and that room, not every slot. Its pointers hold
// until the track is handed on by refof() or made to hold more.
trackref sizedref(vmdbonetrack& t, std::int32_t room = 0);

// Copies a whole track (keys, count, flags).
void copytrack(const trackref& dst, const trackref& src);
// One neutral key named name in slot 0, and the count 0.
void emptytrack(const trackref& t, const char* name);

}  // namespace motion
