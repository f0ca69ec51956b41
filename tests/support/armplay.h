// The tests' own arm player (armplayer.h, apart from the program's track evaluation) on the program's
// bone keys, the synthetic arms the separation tests use, and whole motions played by bone name with the
// world rotations of an arm chain.
#pragma once

#include "armplayer.h"
#include "foundation/sjlit.h"
#include "mathematics/types.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"
#include "support/vmdbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace armplay {

using armplayer::angle;
using armplayer::directionangle;
using armplayer::kDeg;
using armplayer::mul;
using armplayer::normalised;
using armplayer::rot;
using armplayer::slerp;
using armplayer::turn;
using motion::vmdbonekey;

inline rot of(const mathematics::quat& q) { return rot{q.x, q.y, q.z, q.w}; }

inline rot axisangle(double ax, double ay, double az, double degrees) {
    const double l = std::sqrt(ax * ax + ay * ay + az * az);
    const double h = degrees / kDeg / 2;
    return rot{ax / l * std::sin(h), ay / l * std::sin(h), az / l * std::sin(h), std::cos(h)};
}

inline rot conj(const rot& q) { return rot{-q.x, -q.y, -q.z, q.w}; }

inline mathematics::quat toquat(const rot& r) {
    const rot n = normalised(r);
    return mathematics::quat{static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z),
                             static_cast<float>(n.w)};
}

// A key of the bone named at the frame with rotation r (positions zero); with curve, its rotation curve
// x1 y1 x2 y2 (the other curves linear).
inline testsupport::vmdbone keyat(const std::string& name, int frame, const rot& r, const int curve[4] = nullptr) {
    testsupport::vmdbone b;
    b.name = name;
    b.frame = frame;
    const mathematics::quat q = toquat(r);
    b.rot[0] = q.x, b.rot[1] = q.y, b.rot[2] = q.z, b.rot[3] = q.w;
    if (curve != nullptr)
        b.bz = testsupport::bzfrom(
            {20, 20, 20, curve[0], 20, 20, 20, curve[1], 107, 107, 107, curve[2], 107, 107, 107, curve[3]});
    return b;
}

// A curve's bytes from a table's control values (each 0..255).
inline mathematics::bezierbytes curvebytes(int x1, int y1, int x2, int y2) {
    return {static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1), static_cast<std::uint8_t>(x2),
            static_cast<std::uint8_t>(y2)};
}

// The eased progress of a span at time fraction f on the rotation curve of its later key.
inline double ease(const vmdbonekey& k, double f) { return armplayer::ease(k.bz, f); }

// The rotation a track plays at a frame (armplayer::play).
inline rot play(const vmdbonekey* keys, std::int32_t count, double frame) {
    return armplayer::play(
        keys, count, frame, [](const vmdbonekey& k) { return of(k.rot); }, [](const vmdbonekey& k) { return k.bz; });
}

// A track held in a vector (keys and flags) of every slot: arrays handed on that never grow.
struct track {
    std::vector<vmdbonekey> keys = std::vector<vmdbonekey>(motion::kTrackSlots);
    std::vector<std::uint8_t> flags = std::vector<std::uint8_t>(motion::kTrackSlots);
    std::int32_t count = 0;

    // A key whose rotation curve stores c (the positions' linear).
    vmdbonekey& add(std::int32_t frame, const rot& r, const char* name = "arm", mathematics::bezierbytes c = {}) {
        vmdbonekey& k = keys[count];
        k = vmdbonekey{};
        std::snprintf(k.name, sizeof k.name, "%s", name);
        k.frame = frame;
        k.rot = toquat(r);
        const int p[16] = {20, 20, 20, c.x1, 20, 20, 20, c.y1, 107, 107, 107, c.x2, 107, 107, 107, c.y2};
        for (int row = 0; row < 4; ++row)
            for (int j = 0; j < 16; ++j) k.bz[16 * row + j] = static_cast<std::uint8_t>(p[(j + row) % 16]);
        flags[count] = 255;
        ++count;
        return k;
    }
    rot at(double frame) const { return play(keys.data(), count, frame); }
    motion::trackref ref() { return {keys.data(), &count, flags.data()}; }
    std::vector<std::int32_t> frames() const {
        std::vector<std::int32_t> f;
        for (int i = 0; i < count; ++i) f.push_back(keys[i].frame);
        return f;
    }
};

// The bones of one arm, parent first: upper arm, arm twist, elbow, hand twist, wrist.
struct arm {
    track upper, armtwist, elbow, handtwist, wrist;

    rot at(double frame) const {
        return mul(mul(mul(mul(upper.at(frame), armtwist.at(frame)), elbow.at(frame)), handtwist.at(frame)),
                   wrist.at(frame));
    }
};

// How far an arm after a conversion strays from it before (degrees of the rotation between the two).
struct deviation {
    double atkeys = 0;    // each separated pair (upper * arm twist, elbow * hand twist) at the keys it had
    double middles = 0;   // each pair at the middle frame of each of its spans
    double anywhere = 0;  // the whole arm at every frame
    double worstframe = 0;
};

// Frames before a bone's first key are left out: the key insertion puts a rest key at frame 0 there, and
// players differ on what they show before the first key.
inline deviation compare(const arm& before, const arm& after, std::int32_t last) {
    deviation d;
    struct pair {
        const track &a0, &t0, &a1, &t1;
    };
    const pair pairs[2] = {{before.upper, before.armtwist, after.upper, after.armtwist},
                           {before.elbow, before.handtwist, after.elbow, after.handtwist}};
    for (const pair& p : pairs) {
        if (p.a0.count == 0) continue;
        const double first = p.a0.keys[0].frame;
        auto err = [&](double f) { return angle(mul(p.a0.at(f), p.t0.at(f)), mul(p.a1.at(f), p.t1.at(f))); };
        for (int i = 0; i < p.a0.count; ++i) d.atkeys = std::max(d.atkeys, err(p.a0.keys[i].frame));
        for (int i = 0; i + 1 < p.a1.count; ++i) {
            const double f = p.a1.keys[i].frame;
            if (f >= first) d.middles = std::max(d.middles, err(std::floor(0.5 * (f + p.a1.keys[i + 1].frame))));
        }
    }
    std::int32_t first = 0;
    for (const track* t : {&before.upper, &before.elbow, &before.wrist})
        if (t->count > 0) first = std::max(first, t->keys[0].frame);
    for (std::int32_t f = first; f <= last; ++f) {
        const double e = angle(before.at(f), after.at(f));
        if (e > d.anywhere) {
            d.anywhere = e;
            d.worstframe = f;
        }
    }
    return d;
}

// ---- Whole motions ----

// The bone keys of a parsed motion by name (raw name bytes), each track in frame order (keys of one frame
// in file order).
struct motionplay {
    std::map<std::string, std::vector<vmdbonekey>> tracks;

    explicit motionplay(const testsupport::parsedvmd& p) {
        for (const testsupport::vmdbone& b : p.bones) {
            vmdbonekey k{};
            std::memcpy(k.name, b.name.data(), std::min<std::size_t>(b.name.size(), 15));
            k.frame = b.frame;
            for (int i = 0; i < 3; ++i) k.pos[i] = b.pos[i];
            k.rot = mathematics::quat{b.rot[0], b.rot[1], b.rot[2], b.rot[3]};
            std::memcpy(k.bz, b.bz.data(), 64);
            tracks[b.name].push_back(k);
        }
        for (auto& [name, keys] : tracks)
            std::stable_sort(keys.begin(), keys.end(),
                             [](const vmdbonekey& a, const vmdbonekey& b) { return a.frame < b.frame; });
    }
    const std::vector<vmdbonekey>* find(const std::string& name) const {
        const auto it = tracks.find(name);
        return it == tracks.end() || it->second.empty() ? nullptr : &it->second;
    }
    rot at(const std::string& name, double frame) const {
        const std::vector<vmdbonekey>* t = find(name);
        return t ? play(t->data(), static_cast<std::int32_t>(t->size()), frame) : rot{};
    }
    std::int32_t lastframe() const {
        std::int32_t f = 0;
        for (const auto& [name, keys] : tracks)
            if (!keys.empty()) f = std::max(f, keys.back().frame);
        return f;
    }
};

// One arm chain, parent first: shoulder P, shoulder, upper arm, arm twist, elbow, hand twist, wrist and
// the thumb's three joints (raw bone names), with the twist axes of the upper arm and the forearm.
inline constexpr int kChainBones = 10;
inline constexpr const char* kChainLabels[kChainBones] = {"shoulder P", "shoulder", "arm",   "arm twist", "elbow",
                                                          "hand twist", "wrist",    "thumb0", "thumb1",   "thumb2"};
struct armchain {
    std::string names[kChainBones];
    rot upperaxis, foreaxis;  // directions
};

// The chain of a motion named in Japanese, with the built-in twist axes.
inline armchain standardchain(bool left) {
    static const char8_t* const thumbs[2][3] = {{u8"左親指０", u8"左親指１", u8"左親指２"},
                                                {u8"右親指０", u8"右親指１", u8"右親指２"}};
    const int side = left ? 0 : 1;
    armchain c;
    for (int b = 0; b < kChainBones; ++b)
        c.names[b] = foundation::sjlit(b < armplayer::kArmBones ? armplayer::kArmNames[side][b]
                                                                : thumbs[side][b - armplayer::kArmBones]);
    c.upperaxis = armplayer::kTwistAxes[side][0];
    c.foreaxis = armplayer::kTwistAxes[side][1];
    return c;
}

// How far each bone of a chain strays between two plays of a motion, at every frame from the first key
// of the chain's bones up to it (in the first play) to the last frame of either: the whole world
// rotation, or, for the bones whose own turn about their twist axis a conversion moves into a bone below
// them (the upper arm and the elbow always; the arm twist where the elbow's estimated twist moves into
// it; the hand twist where the wrist's twist does), the direction of that axis, which such a turn leaves
// alone. With cancel the chain is played as a model with a shoulder cancel bone plays it: the shoulder P's
// turn taken back under the shoulder.
inline constexpr unsigned kDirectionArm = 1u << 2, kDirectionArmTwist = 1u << 3, kDirectionElbow = 1u << 4,
                          kDirectionHandTwist = 1u << 5;
struct chaindeviation {
    double worst[kChainBones] = {};
    std::int32_t worstframe[kChainBones] = {};
    std::int32_t from[kChainBones] = {};
};

inline chaindeviation comparechain(const motionplay& before, const motionplay& after, const armchain& c,
                                   unsigned directions = kDirectionArm | kDirectionElbow, bool cancel = false) {
    chaindeviation d;
    std::int32_t from = 0;
    for (int b = 0; b < kChainBones; ++b) {
        if (const std::vector<vmdbonekey>* t = before.find(c.names[b])) from = std::max(from, t->front().frame);
        d.from[b] = from;
    }
    const std::int32_t last = std::max(before.lastframe(), after.lastframe()) + 2;
    for (std::int32_t f = d.from[0]; f <= last; ++f) {
        rot w0, w1;
        for (int b = 0; b < kChainBones; ++b) {
            w0 = mul(w0, before.at(c.names[b], f));
            w1 = mul(w1, after.at(c.names[b], f));
            if (cancel && b == 1) {
                const rot p0 = before.at(c.names[0], f), p1 = after.at(c.names[0], f);
                w0 = mul(w0, rot{-p0.x, -p0.y, -p0.z, p0.w});
                w1 = mul(w1, rot{-p1.x, -p1.y, -p1.z, p1.w});
            }
            if (f < d.from[b]) continue;
            double e;
            if ((directions >> b & 1u) != 0) {
                const rot& a = b <= 3 ? c.upperaxis : c.foreaxis;
                e = directionangle(turn(w0, a.x, a.y, a.z), turn(w1, a.x, a.y, a.z));
            } else {
                e = angle(w0, w1);
            }
            if (e > d.worst[b]) {
                d.worst[b] = e;
                d.worstframe[b] = f;
            }
        }
    }
    return d;
}

}  // namespace armplay
