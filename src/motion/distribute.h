// Distribution of the in-memory bone keys (AllVmdBones) into the 67 bone channels.
#pragma once

#include "motion/namekey.h"

#include <cstdint>
#include <vector>

namespace motion {

// The frames a conversion works on (conv from Frame .. conv to Frame), both ends included, compared as
// unsigned 32 bits: a negative frame lies beyond every range.
struct framerange {
    std::int32_t from = 0;
    std::int32_t to = 9999999;

    bool holds(std::int32_t frame) const {
        const auto f = static_cast<std::uint32_t>(frame);
        return f >= static_cast<std::uint32_t>(from) && f <= static_cast<std::uint32_t>(to);
    }
};

// What the distribution takes: the frame range, whose keys each channel counts (reccnt), and whether the
// run learns the twist axes (the twist channels' keys are then listed at display level 1).
struct distributesetup {
    framerange range;
    bool learning = false;
};

// Hands every key of AllVmdBones, in file order, to every channel whose fixed name or alias it carries,
// and names each channel that took keys (upper body 3 keeps no name) with the name most of them carry:
// among names as many carry, its standard Japanese name, else the latest key's. Returns 0, or -1 when the
// in-memory copy is unusable. The channels must have been reset for the file.
[[nodiscard]] std::int32_t vmdreadfromMEM(const distributesetup& su = {});

// The channels each bone name selects, in test order: every fixed name and every alias as they stand
// when the map is built. A channel is listed once for a name, even when it answers to it twice.
struct channelnamemap {
    struct entry {
        std::vector<int> channels;
        std::int32_t number = 0;  // the name's own number: 0, 1, ... in the order the names were added
    };
    namekeymap<entry> map;
    channelnamemap();
    // The channels of a key's 16-byte name field (its bytes up to a NUL, at most 15); nullptr for none.
    const std::vector<int>* find(const char* name) const;
};

// The keys of AllVmdBones (ascending indexes) that channel ch could not hold (mot.unheldbones): the writer
// puts them out as they stand there, so a step that turns the channel's keys turns these too.
std::vector<std::int32_t> unheldkeysof(int ch);

}  // namespace motion
