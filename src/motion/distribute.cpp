#include "motion/distribute.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/vmdrecords.h"
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace motion {

using mathematics::quat;
using platform::conprintf;
using platform::conputs;

namespace {

bool ismoving(const vmdbonekey& k) {
    const double lim = 1e-7;
    return std::fabs(static_cast<double>(k.rot.x)) > lim || std::fabs(static_cast<double>(k.rot.y)) > lim ||
           std::fabs(static_cast<double>(k.rot.z)) > lim || std::fabs(static_cast<double>(k.pos[0])) > lim ||
           std::fabs(static_cast<double>(k.pos[1])) > lim || std::fabs(static_cast<double>(k.pos[2])) > lim;
}

float xyzlength(const quat& q) {
    const double x = q.x, y = q.y, z = q.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

void showinrange(const vmdbonekey& k, const vmdbonetrack& c) {
    if (foundation::opt.Info_displayLevel >= 4)
        conprintf("  %s %ld counted. \n", k.name, static_cast<long>(c.reccnt));
}

// A key of the file as it is handed to its channels: the key, its bone name (ended), its index in the
// file and whether its channels store it (false: a later key of its bone on its frame takes its place).
struct handedkey {
    const vmdbonekey& src;
    const char* name;
    std::int32_t index;
    bool store;
};

// Hands a key to a channel, counting a key to store that the channel cannot hold in lost. False when the
// channel is full and could not hold a key to store (the rest is done all the same).
bool hand(int ch, const handedkey& k, long* lost, const distributesetup& su) {
    const vmdbonekey& src = k.src;
    const bool store = k.store;
    vmdbonetrack& c = mot.channels[ch];
    const channelinfo& info = channeltable(ch);
    const int lv = foundation::opt.Info_displayLevel;
    bool held = true;
    if (store && c.maxblock < kTrackMaxKeys) {
        if (c.maxblock >= c.slots) c.reserve(c.maxblock + 1);  // room for the keys was made before
        c.block[c.maxblock] = src;
        c.blockflag[c.maxblock] = 255;
        ++c.maxblock;
    } else if (store) {
        held = false;
        ++lost[ch];
    }
    const bool moving = ismoving(src);

    if (info.extra == channelextra::twistrecord) {
        if (moving) {
            c.moving = 255;
            if (c.firstmovingframe > src.frame) c.firstmovingframe = src.frame;
            const float ls = xyzlength(c.learnrec);
            const float lk = xyzlength(src.rot);
            const bool candidate = lk > ls || (lk >= 0.5f && src.frame > c.lastmovingframe);
            if (candidate && (std::fabs(src.rot.x) > 0.01f || std::fabs(src.rot.y) > 0.01f ||
                              std::fabs(src.rot.z) > 0.01f)) {
                c.learnrec = src.rot;
                if (su.learning && lv >= 1) conputs("  (=> ref.rec) \n");
            }
            if (c.lastmovingframe < src.frame) c.lastmovingframe = src.frame;
        }
        if (su.learning && lv >= 1) {
            conprintf("Block %ld \n", static_cast<long>(k.index));
            conprintf("  bone name = %s \n", k.name);
            conprintf("  frame time = %ld \n", static_cast<long>(src.frame));
            if (lv >= 5) conprintf("  pos (X,Y,Z) = %g %g %g \n", src.pos[0], src.pos[1], src.pos[2]);
            conprintf("  rot (X,Y,Z,W) = %g %g %g %g \n", src.rot.x, src.rot.y, src.rot.z, src.rot.w);
        }
        if (src.frame >= 1 && src.frame < c.firstmovingframe) c.firstmovingframe = src.frame;
        if (su.range.holds(src.frame)) {
            ++c.reccnt;
            showinrange(src, c);
        }
        return held;
    }

    const bool counted = su.range.holds(src.frame);
    if (counted) ++c.reccnt;
    if (moving) c.moving = 255;
    if (info.extra == channelextra::movingshown && moving && (lv == 4 || lv == 5)) {
        conprintf("%s ", fixedname(ch, 0));
        conprintf("  frame=%ld ", static_cast<long>(src.frame));
        conprintf("  pos(X,Y,Z)= %g %g %g ", src.pos[0], src.pos[1], src.pos[2]);
        conprintf("  rot(X,Y,Z,W)= %g %g %g %g \n", src.rot.x, src.rot.y, src.rot.z, src.rot.w);
    }
    if (info.extra == channelextra::inrangeshown && counted) showinrange(src, c);
    return held;
}

// The name a channel's keys are written under, from the keys it holds (in file order): the one most of
// them carry; among names that as many keys carry, the channel's standard Japanese name, else the name of
// the latest key. A bone keyed under several of its names is so written under one; the keys under the
// others are counted in othernamed (the renaming before the writer gives them the name and says so).
void settlename(vmdbonetrack& c, int ch) {
    struct named {
        std::string name;
        std::int32_t keys;
        std::int32_t last;  // the latest key carrying it
    };
    std::vector<named> names;
    for (std::int32_t i = 0; i < c.maxblock; ++i) {
        const char* n = c.block[i].name;
        const std::string_view key(n, strnlen(n, 15));
        auto it = std::find_if(names.begin(), names.end(), [&](const named& m) { return m.name == key; });
        if (it == names.end()) it = names.insert(names.end(), named{std::string(key), 0, 0});
        ++it->keys;
        it->last = i;
    }
    if (names.empty()) return;
    const std::string_view standard(standardname(ch));
    const auto before = [&](const named& a, const named& b) {  // a goes before b
        if (a.keys != b.keys) return a.keys > b.keys;
        const bool as = a.name == standard, bs = b.name == standard;
        if (as != bs) return as;
        return a.last > b.last;
    };
    const named* chosen = &names[0];
    for (const named& m : names)
        if (before(m, *chosen)) chosen = &m;
    std::memset(c.name, 0, sizeof c.name);
    std::memcpy(c.name, chosen->name.data(), chosen->name.size());
    c.othernamed = c.maxblock - chosen->keys;
}

// The channel keys of the first count of AllVmdBones: for each key its channels (nullptr for a bone of no
// channel), and whether a later key of the same bone name on the same frame follows it.
struct channelkeys {
    std::vector<const std::vector<int>*> channels;
    std::vector<bool> superseded;
};

channelkeys findchannelkeys(std::int32_t count, const channelnamemap& names) {
    channelkeys r;
    const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
    r.channels.resize(n);
    r.superseded.resize(n);
    // A frame can come twice for a bone name only where its frames do not rise in file order; then the
    // (name, frame) pairs are met again from the end of the file, in a table of those seen, so that each
    // one but the last is found.
    std::vector<std::int64_t> lastframe(names.map.size(), INT64_MIN);
    struct keyed {
        std::uint64_t pair;  // bone name number + 1 and frame; never 0, the mark of an empty place below
        std::int32_t index;
    };
    std::vector<keyed> keys;
    keys.reserve(n);
    bool rising = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const vmdbonekey& k = mot.AllVmdBones[i];
        const namekey name = namekey::offield(k.name);
        const channelnamemap::entry* e = names.map.find(name);
        if (!e) continue;
        r.channels[static_cast<std::size_t>(i)] = &e->channels;
        const std::int32_t id = e->number;
        std::int64_t& last = lastframe[static_cast<std::size_t>(id)];
        if (k.frame <= last) rising = false;
        last = k.frame;
        keys.push_back(keyed{(static_cast<std::uint64_t>(id) + 1) << 32 | static_cast<std::uint32_t>(k.frame), i});
    }
    if (rising) return r;
    std::size_t size = 64;
    while (size < 2 * keys.size()) size *= 2;
    std::vector<std::uint64_t> seen(size);
    const std::size_t mask = size - 1;
    for (std::size_t j = keys.size(); j-- > 0;) {
        const std::uint64_t p = keys[j].pair;
        std::size_t h = static_cast<std::size_t>((p * 0x9E3779B97F4A7C15ull) >> 29) & mask;
        while (seen[h] != 0 && seen[h] != p) h = (h + 1) & mask;
        if (seen[h] == p)
            r.superseded[static_cast<std::size_t>(keys[j].index)] = true;
        else
            seen[h] = p;
    }
    return r;
}

}  // namespace

std::int32_t vmdreadfromMEM(const distributesetup& su) {
    if (!allbonesusable("vmdreadfromMEM")) return -1;
    const std::int32_t count = mot.actualnumdat < mot.bonecapacity ? mot.actualnumdat : mot.bonecapacity;

    const channelnamemap names;
    long lost[kChannelCount] = {};
    mot.unheldbones.clear();
    std::memset(mot.unheldkeys, 0, sizeof mot.unheldkeys);
    // A player shows one key of a bone on a frame, the last in the file: the channels keep that one alone,
    // since the conversion reads a track as keys on distinct frames. The keys left out still count as
    // handed to their channels (name, in-range count, moving flag), and the writer leaves them out with
    // the rest of the channel's keys it has read.
    const channelkeys found = findchannelkeys(count, names);
    // Each channel gets room for the keys its file gives it.
    std::int64_t given[kChannelCount] = {};
    for (std::int32_t i = 0; i < count; ++i)
        if (const std::vector<int>* chs = found.channels[static_cast<std::size_t>(i)]; chs && !found.superseded[static_cast<std::size_t>(i)])
            for (int ch : *chs) ++given[ch];
    try {
        for (int ch = 0; ch < kChannelCount; ++ch)
            if (given[ch] > 0)
                mot.channels[ch].reserve(
                    static_cast<std::int32_t>(std::min<std::int64_t>(given[ch] + mot.channels[ch].maxblock, kTrackMaxKeys)));
    } catch (const allocfailure& e) {
        allocationfailed(e.bytes);
        return -1;
    }
    long leftout = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const vmdbonekey& k = mot.AllVmdBones[i];
        const std::vector<int>* chs = found.channels[static_cast<std::size_t>(i)];
        if (!chs) continue;
        char name[16] = {};
        std::memcpy(name, k.name, strnlen(k.name, 15));
        const bool store = !found.superseded[static_cast<std::size_t>(i)];
        if (!store) ++leftout;
        bool unheld = false;
        const handedkey handed{k, name, i, store};
        for (int ch : *chs)
            if (!hand(ch, handed, lost, su)) unheld = true;
        if (unheld) mot.unheldbones.push_back(i);
    }
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (ch != UpperBody3 && given[ch] > 0) settlename(mot.channels[ch], ch);
    // A key a full channel could not hold is not lost: the writer puts it out as it stands in memory.
    for (int ch = 0; ch < kChannelCount; ++ch) mot.unheldkeys[ch] = static_cast<std::int32_t>(lost[ch]);
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (lost[ch] > 0)
            conprintf(lost[ch] == 1 ? "  warning: %ld key of %s beyond %ld written unconverted. \n"
                                    : "  warning: %ld keys of %s beyond %ld written unconverted. \n",
                      lost[ch], channeltable(ch).id, static_cast<long>(kTrackMaxKeys));
    if (leftout > 0)
        conprintf(
            foundation::run.japanese()
                ? SJ("  同じボーン・同じフレームに後のキーがある %ld 個のキーを除きました (後のキーを使います). \n")
            : leftout == 1
                ? "  %ld key left out: a later key of the same bone on the same frame takes its place. \n"
                : "  %ld keys left out: a later key of the same bone on the same frame takes the place of each. \n",
            leftout);
    conputs("reloading done. \n");
    return 0;
}

channelnamemap::channelnamemap() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        auto add = [&](const char* s, std::size_t max) {
            namekey k;
            // A name of more than 15 bytes can equal no key's name.
            if (!s || !s[0] || !namekey::of(s, max, k)) return;
            bool added = false;
            entry& e = map.insert(k, &added);
            if (added) e.number = static_cast<std::int32_t>(map.size() - 1);
            if (e.channels.empty() || e.channels.back() != ch) e.channels.push_back(ch);
        };
        add(fixedname(ch, 0), 32);
        add(fixedname(ch, 1), 32);
        for (int i = 0; i < aliascount(ch); ++i) add(mot.channels[ch].alias[i], sizeof mot.channels[ch].alias[i]);
    }
}

const std::vector<int>* channelnamemap::find(const char* name) const {
    const entry* e = map.find(namekey::offield(name));
    return e ? &e->channels : nullptr;
}

std::vector<std::int32_t> unheldkeysof(int ch) {
    std::vector<std::int32_t> keys;
    if (ch < 0 || ch >= kChannelCount || mot.unheldkeys[ch] <= 0) return keys;
    const std::int32_t all = mot.actualnumdat < mot.bonecapacity ? mot.actualnumdat : mot.bonecapacity;
    const channelnamemap names;
    for (const std::int32_t i : mot.unheldbones) {
        if (i < 0 || i >= all) continue;
        const std::vector<int>* chs = names.find(mot.AllVmdBones[i].name);
        if (chs != nullptr && std::find(chs->begin(), chs->end(), ch) != chs->end()) keys.push_back(i);
    }
    return keys;
}

}  // namespace motion
