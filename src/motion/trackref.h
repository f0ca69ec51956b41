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

// The handle of a channel or work track, its arrays allocated first.
trackref refof(vmdbonetrack& t);

// Copies a whole track (keys, count, flags).
void copytrack(const trackref& dst, const trackref& src);
// One neutral key named name in slot 0, and the count 0.
void emptytrack(const trackref& t, const char* name);

}  // namespace motion
