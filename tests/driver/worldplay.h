// The tests' own player of whole motions on a skeleton, in double precision and apart from the program's
// track evaluation: every bone's world pose at a frame, from its keys (played by support/mixeval.h) and its
// rest point relative to its parent, and how far two motions' world poses stray from each other.
#pragma once

#include "motion/vmdtypes.h"
#include "platform/textconv.h"
#include "support/mixeval.h"
#include "support/vmdbuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace worldtest {

using mixtest::pose;

// A motion's keys by bone name, each bone's keys in frame order (keys on one frame in file order).
struct motionkeys {
    std::map<std::string, std::vector<motion::vmdbonekey>> bones;

    explicit motionkeys(const std::vector<testsupport::vmdbone>& keys) {
        for (const testsupport::vmdbone& b : keys) {
            motion::vmdbonekey k{};
            std::memcpy(k.name, b.name.data(), std::min<std::size_t>(b.name.size(), 15));
            k.frame = b.frame;
            for (int a = 0; a < 3; ++a) k.pos[a] = b.pos[a];
            k.rot = mathematics::quat{b.rot[0], b.rot[1], b.rot[2], b.rot[3]};
            std::copy(b.bz.begin(), b.bz.end(), k.bz);
            bones[b.name].push_back(k);
        }
        for (auto& [name, v] : bones)
            std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    }
    const std::vector<motion::vmdbonekey>* keys(const std::string& name) const {
        const auto it = bones.find(name);
        return it == bones.end() ? nullptr : &it->second;
    }
    // The bone's own pose at a frame; the rest pose when it has no keys.
    pose local(const std::string& name, std::int64_t frame) const {
        const auto* k = keys(name);
        return k == nullptr ? pose{} : mixtest::play(k->data(), static_cast<std::int32_t>(k->size()), frame);
    }
    std::int32_t lastframe() const {
        std::int32_t last = 0;
        for (const auto& [name, v] : bones)
            if (!v.empty()) last = std::max(last, v.back().frame);
        return last;
    }
};

// What a player shows of a motion: of the keys of one bone on one frame, the last in the file.
inline std::vector<testsupport::vmdbone> playerview(const std::vector<testsupport::vmdbone>& keys) {
    std::vector<testsupport::vmdbone> v;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < keys.size() && !later; ++j)
            later = keys[j].name == keys[i].name && keys[j].frame == keys[i].frame;
        if (!later) v.push_back(keys[i]);
    }
    return v;
}

struct bone {
    std::string name;
    int parent;      // index of an earlier bone, or -1
    double rest[3];  // the rest point, model coordinates
    int cancels;     // a bone whose own turn this one undoes (a shoulder cancel, without keys), or -1
};

struct skeleton {
    std::vector<bone> bones;

    int find(const std::string& name) const {
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // Adds a bone whose parent was added before (or "" for a root).
    void add(const std::string& name, const std::string& parent, double x, double y, double z,
             const std::string& cancels = "") {
        bones.push_back(
            bone{name, parent.empty() ? -1 : find(parent), {x, y, z}, cancels.empty() ? -1 : find(cancels)});
    }
    const double* rest(const std::string& name) const { return bones[static_cast<std::size_t>(find(name))].rest; }

    // The world pose of every bone (in the order added): the parent's world pose carrying the bone's
    // rest offset from the parent plus its key position, and its key rotation.
    std::vector<pose> world(const motionkeys& m, std::int64_t frame) const {
        std::vector<pose> w(bones.size());
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const bone& b = bones[i];
            pose local = m.local(b.name, frame);
            if (b.cancels >= 0) {
                const pose c = m.local(bones[static_cast<std::size_t>(b.cancels)].name, frame);
                local = pose{};
                for (int a = 0; a < 3; ++a) local.q[a] = -c.q[a];
                local.q[3] = c.q[3];
            }
            const double* prest = b.parent >= 0 ? bones[static_cast<std::size_t>(b.parent)].rest : nullptr;
            for (int a = 0; a < 3; ++a) local.p[a] += b.rest[a] - (prest != nullptr ? prest[a] : 0.0);
            w[i] = mixtest::compose(b.parent >= 0 ? w[static_cast<std::size_t>(b.parent)] : pose{}, local);
        }
        return w;
    }
};

// How far one bone strays between two motions over the frames compared.
struct stray {
    std::string name;
    double ang = 0;  // half the relative angle, degrees (the mixing's own measure)
    double pos = 0;  // largest coordinate difference of the world origin
    std::int64_t angframe = 0, posframe = 0;
};

// The frames two motions are compared over, from..to.
struct frameswithin {
    std::int64_t from, to;
};

// Every named bone's stray over the frames; rotationonly names the bones whose origin the target model
// cannot move (only their turn is compared).
inline std::vector<stray> compare(const skeleton& s, const motionkeys& before, const motionkeys& after,
                                  const std::vector<std::string>& names, frameswithin frames,
                                  const std::vector<std::string>& rotationonly = {}) {
    std::vector<stray> r;
    for (const std::string& n : names) r.push_back(stray{n});
    for (std::int64_t f = frames.from; f <= frames.to; ++f) {
        const std::vector<pose> a = s.world(before, f), b = s.world(after, f);
        for (stray& x : r) {
            const std::size_t i = static_cast<std::size_t>(s.find(x.name));
            const double ang = mixtest::halfangle(a[i], b[i]);
            if (ang > x.ang) {
                x.ang = ang;
                x.angframe = f;
            }
            if (std::find(rotationonly.begin(), rotationonly.end(), x.name) != rotationonly.end()) continue;
            const double pos = mixtest::distance(a[i], b[i]);
            if (pos > x.pos) {
                x.pos = pos;
                x.posframe = f;
            }
        }
    }
    return r;
}

// The strays as lines for a failure's message: each bone's angle in degrees (the whole angle with
// `whole`, else the half angle the stray holds) and place, with their frames.
inline std::string describe(const std::vector<stray>& s, bool whole) {
    std::string out;
    char line[200];
    for (const stray& x : s) {
        std::snprintf(line, sizeof line, "  %s: %.4f deg (frame %lld), %.4f (frame %lld)\n",
                      platform::sjis_to_utf8(x.name).c_str(), whole ? 2 * x.ang : x.ang,
                      static_cast<long long>(x.angframe), x.pos, static_cast<long long>(x.posframe));
        out += line;
    }
    return out;
}

}  // namespace worldtest
