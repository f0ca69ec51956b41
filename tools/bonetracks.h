// The bone keys of a motion file as the developer tools read them, by bone name: each bone's keys in frame
// order, and of several keys of one bone on one frame the last in the file (the one a player shows). They
// are played with armplayer, never with the program's own evaluation.
#pragma once

#include "armplayer.h"
#include "vmdsections.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bonetracks {

struct key {
    std::int32_t frame;
    double p[3];  // position
    armplayer::rot r;
    std::uint8_t bz[64];  // the interpolation block as in the file
};

using track = std::vector<key>;
using motion = std::map<std::string, track>;

// Reads the bone keys of a motion file; false when it cannot be read or decoded.
inline bool read(const char* path, motion& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<vmdsections::section> s;
    if (!vmdsections::decode(data, s)) return false;
    for (const vmdsections::section& sec : s) {
        if (sec.name != "bone") continue;
        for (const auto& f : sec.keys) {
            std::string name = f[0].bytes;
            name.resize(strnlen(name.data(), name.size()));
            key k{};
            std::memcpy(&k.frame, f[1].bytes.data(), 4);
            for (std::size_t c = 0; c < 3; ++c) k.p[c] = f[2 + c].value;
            k.r = armplayer::rot{f[5].value, f[6].value, f[7].value, f[8].value};
            std::memcpy(k.bz, f[vmdsections::kBoneCurves].bytes.data(), sizeof k.bz);
            out[name].push_back(k);
        }
    }
    for (auto& [name, t] : out) {
        std::stable_sort(t.begin(), t.end(), [](const key& a, const key& b) { return a.frame < b.frame; });
        track kept;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (i + 1 == t.size() || t[i + 1].frame != t[i].frame) kept.push_back(t[i]);
        t.swap(kept);
    }
    return true;
}

// Reads the motions before and after a conversion; false, said on stderr in the tool's name, when either
// cannot be read.
inline bool readboth(const char* tool, const char* beforepath, const char* afterpath, motion& before, motion& after) {
    if (read(beforepath, before) && read(afterpath, after)) return true;
    std::fprintf(stderr, "%s: cannot read a motion\n", tool);
    return false;
}

// The last keyed frame of any bone of the two motions (0 without keys).
inline std::int32_t lastframe(const motion& before, const motion& after) {
    std::int32_t last = 0;
    for (const motion* m : {&before, &after})
        for (const auto& [n, t] : *m)
            if (!t.empty()) last = std::max(last, t.back().frame);
    return last;
}

// The rotation a bone plays at a frame; a bone without keys (null) turns nothing.
inline armplayer::rot turn(const track* t, std::int32_t frame) {
    if (t == nullptr) return armplayer::rot{};
    return armplayer::play(
        t->data(), static_cast<std::int64_t>(t->size()), frame, [](const key& k) { return k.r; },
        [](const key& k) { return k.bz; });
}

}  // namespace bonetracks
