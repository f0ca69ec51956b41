// A synthetic dance shaped like a real one, from a seed: 36,764 bone keys over 6,532 frames on 283 bones,
// every bone keyed on frames of its own at irregular gaps (up to 130 frames), and 5,200 morph keys. The upper arms, arm twists,
// elbows, hand twists and wrists hold 600 to 900 keys each and swing and turn through wide angles; the
// groove has 738 position keys, the centre and the leg IKs move; shoulder P, upper body 2 and thumb 0 are
// keyed, the fingers curl, and 218 bones outside the channels (hair, skirt, accessories) hold the rest,
// from a single key to a few hundred. Every key has curves of its own: linear, eased or free. The same
// seed gives the same bytes. Used by tools/makesample, tools/identical.sh and the benchmarks.
#pragma once

#include "foundation/channels.h"
#include "foundation/sjlit.h"
#include "samplegen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dancegen {

struct options {
    std::uint64_t seed = 1;
    std::int32_t length = 1;  // the dance this many times as long, with as many times the keys
};

inline constexpr std::int32_t kFrames = 6532;     // frames 0 .. 6531 at length 1
inline constexpr std::int64_t kBoneKeys = 36764;  // at length 1
inline constexpr std::int32_t kBones = 283;
inline constexpr std::int32_t kLongestGap = 130;
inline constexpr std::int32_t kGrooveKeys = 738;  // at length 1
inline constexpr std::int32_t kMorphKeys = 5200;  // at length 1

struct key {
    std::int32_t frame = 0;
    float pos[3] = {0, 0, 0};
    float rot[4] = {0, 0, 0, 1};
    std::uint8_t curve[4][4] = {};  // x1 y1 x2 y2 of the X, Y, Z and R curves
};

struct track {
    std::string name;       // Shift-JIS
    std::vector<key> keys;  // by frame
};

struct morphkey {
    std::int32_t frame = 0;
    float value = 0.0f;
};

struct morph {
    std::string name;            // Shift-JIS
    std::vector<morphkey> keys;  // by frame
};

namespace detail {

// splitmix64: the same numbers on every system and compiler.
class random {
public:
    explicit random(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // lo .. hi, both included.
    std::int32_t between(std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // [0, 1)
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t s_;
};

struct dir {
    double x, y, z;
};

// One turning of a bone: about an axis, by an angle (degrees) that swings about a middle with a reach.
struct turn {
    dir axis;
    double middle, reach;
};

enum class motion { still, center, groove, mother, legik, toeik };

struct bonespec {
    std::u8string name;
    std::int32_t keyslo, keyshi;
    std::vector<turn> turns;
    motion moves = motion::still;
    bool pause = false;  // one gap of the longest length somewhere
};

// A smooth signal in about [-1, 1] over the frames: a few slow waves and a quicker accent, each with a
// random period and phase.
struct signal {
    double amp[4], period[4], phase[4];
    explicit signal(random& r) {
        for (int k = 0; k < 4; ++k) {
            amp[k] = k < 3 ? 0.4 + 0.6 * r.unit() : 0.6 * r.unit();
            period[k] = k < 3 ? 24.0 + 276.0 * r.unit() : 8.0 + 12.0 * r.unit();
            phase[k] = 6.283185307179586 * r.unit();
        }
    }
    double at(double f) const {
        double v = 0.0, sum = 0.0;
        for (int k = 0; k < 4; ++k) {
            v += amp[k] * std::sin(6.283185307179586 * f / period[k] + phase[k]);
            sum += amp[k];
        }
        return v / sum;
    }
};

inline void quatmul(double out[4], const double p[4], const double q[4]) {
    const double x = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
    const double y = p[3] * q[1] + p[1] * q[3] + p[2] * q[0] - p[0] * q[2];
    const double z = p[3] * q[2] + p[2] * q[3] + p[0] * q[1] - p[1] * q[0];
    const double w = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The frames of n keys from first to first + span (n >= 2: both ends keyed), gaps of 1 to kLongestGap
// frames, mostly short, some of a few tens of frames and now and then a long one; with pause, one gap of
// exactly kLongestGap.
inline std::vector<std::int32_t> keyframes(random& r, std::int32_t n, std::int32_t first, std::int32_t span,
                                           bool pause) {
    std::vector<std::int32_t> frames{first};
    if (n < 2) return frames;
    const std::int32_t gaps = n - 1;
    const double pace = static_cast<double>(span) / gaps / 13.7;  // 13.7: the mean of the draws below
    std::vector<std::int32_t> g(static_cast<std::size_t>(gaps));
    for (std::int32_t& v : g) {
        const double u = r.unit();
        const std::int32_t base = u < 0.55   ? r.between(1, 6)
                                  : u < 0.85 ? r.between(7, 20)
                                  : u < 0.97 ? r.between(21, 60)
                                             : r.between(61, 130);
        v = std::clamp(static_cast<std::int32_t>(std::lround(base * pace)), 1, kLongestGap);
    }
    std::int32_t fixed = -1;
    if (pause && gaps >= 2 && span >= kLongestGap + gaps - 1) {
        fixed = r.between(0, gaps - 1);
        g[static_cast<std::size_t>(fixed)] = kLongestGap;
    }
    std::int64_t diff = span;
    for (const std::int32_t v : g) diff -= v;
    while (diff != 0) {
        const std::int32_t i = r.between(0, gaps - 1);
        std::int32_t& v = g[static_cast<std::size_t>(i)];
        if (i == fixed) continue;
        if (diff > 0 && v < kLongestGap) {
            ++v;
            --diff;
        } else if (diff < 0 && v > 1) {
            --v;
            ++diff;
        }
    }
    for (const std::int32_t v : g) frames.push_back(frames.back() + v);
    return frames;
}

// A key's curve: linear, eased hard (slow in and out, the control points near the box's sides) or free.
inline void setcurve(random& r, std::uint8_t c[4]) {
    const double u = r.unit();
    if (u < 0.15) {
        c[0] = 20, c[1] = 20, c[2] = 107, c[3] = 107;
    } else if (u < 0.5) {
        c[0] = static_cast<std::uint8_t>(r.between(40, 127));
        c[1] = static_cast<std::uint8_t>(r.between(0, 20));
        c[2] = static_cast<std::uint8_t>(r.between(0, 87));
        c[3] = static_cast<std::uint8_t>(r.between(107, 127));
    } else {
        for (int i = 0; i < 4; ++i) c[i] = static_cast<std::uint8_t>(r.between(0, 127));
    }
}

inline std::vector<bonespec> bonespecs() {
    // The twist axes of the arms (the directions the upper arm and forearm point along).
    const dir la{0.819, -0.573, 0}, lf{0.759, -0.651, 0}, ra{0.819, 0.573, 0}, rf{0.759, 0.651, 0};
    const dir lb{-0.651, -0.759, 0}, rb{0.651, -0.759, 0};  // the elbows' bending axes
    const dir x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    std::vector<bonespec> b = {
        {u8"全ての親", 4, 10, {{y, 0, 10}}, motion::mother},
        {u8"センター", 650, 760, {{y, 0, 25}}, motion::center, true},
        {u8"グルーブ", kGrooveKeys, kGrooveKeys, {}, motion::groove, true},
        {u8"上半身", 450, 560, {{x, 5, 15}, {y, 0, 25}, {z, 0, 10}}},
        {u8"上半身2", 380, 480, {{x, 0, 10}, {y, 0, 15}, {z, 0, 8}}},
        {u8"下半身", 380, 480, {{x, 0, 12}, {y, 0, 20}}},
        {u8"首", 280, 380, {{x, 0, 15}, {y, 0, 20}}},
        {u8"頭", 380, 480, {{x, 0, 20}, {y, 0, 35}, {z, 0, 12}}},
        {u8"両目", 60, 120, {{x, 0, 6}, {y, 0, 10}}},
        {u8"左目", 2, 10, {{y, 0, 3}}},
        {u8"右目", 2, 10, {{y, 0, 3}}},
        {u8"左肩", 250, 350, {{z, 0, 10}, {y, 0, 6}}},
        {u8"右肩", 250, 350, {{z, 0, -10}, {y, 0, 6}}},
        {u8"左肩P", 120, 200, {{z, 0, 8}}},
        {u8"右肩P", 120, 200, {{z, 0, -8}}},
        {u8"左腕", 600, 900, {{z, 15, 55}, {y, 0, 40}, {la, 0, 90}}, motion::still, true},
        {u8"左腕捩", 600, 900, {{la, 0, 70}}, motion::still, true},
        {u8"左ひじ", 600, 900, {{lb, 65, 65}, {lf, 0, 40}}, motion::still, true},
        {u8"左手捩", 600, 900, {{lf, 0, 80}}, motion::still, true},
        {u8"左手首", 600, 900, {{z, 0, 35}, {y, 0, 30}}, motion::still, true},
        {u8"右腕", 600, 900, {{z, -15, 55}, {y, 0, 40}, {ra, 0, 90}}, motion::still, true},
        {u8"右腕捩", 600, 900, {{ra, 0, 70}}, motion::still, true},
        {u8"右ひじ", 600, 900, {{rb, 65, 65}, {rf, 0, 40}}, motion::still, true},
        {u8"右手捩", 600, 900, {{rf, 0, 80}}, motion::still, true},
        {u8"右手首", 600, 900, {{z, 0, 35}, {y, 0, 30}}, motion::still, true},
        {u8"左親指０", 80, 160, {{y, 0, 25}, {z, 0, 10}}},
        {u8"右親指０", 80, 160, {{y, 0, -25}, {z, 0, 10}}},
        {u8"左足ＩＫ", 350, 450, {{x, 0, 15}, {y, 0, 20}}, motion::legik},
        {u8"右足ＩＫ", 350, 450, {{x, 0, 15}, {y, 0, 20}}, motion::legik},
        {u8"左つま先ＩＫ", 100, 200, {}, motion::toeik},
        {u8"右つま先ＩＫ", 100, 200, {}, motion::toeik},
    };
    for (const char8_t* n : {u8"左親指１", u8"左親指２", u8"右親指１", u8"右親指２"})
        b.push_back({n, 100, 200, {{y, 10, 20}, {z, 0, 10}}});
    for (const bool left : {true, false})
        for (const char8_t* finger : {u8"人指", u8"中指", u8"薬指", u8"小指"})
            for (const char8_t* joint : {u8"１", u8"２", u8"３"})
                b.push_back(
                    {std::u8string(left ? u8"左" : u8"右") + finger + joint, 90, 160, {{z, left ? 30.0 : -30.0, 30}}});
    // The legs' own bones, posed once at the start, as under leg IK.
    for (const char8_t* n : {u8"左足", u8"左ひざ", u8"左足首", u8"右足", u8"右ひざ", u8"右足首"})
        b.push_back({n, 1, 1, {}});
    return b;
}

}  // namespace detail

// The dance's tracks, bone by bone.
inline std::vector<track> tracks(const options& o) {
    using namespace detail;
    random r(o.seed);
    const std::int32_t length = std::max<std::int32_t>(1, o.length);
    const std::int32_t last = kFrames * length - 1;
    std::vector<bonespec> specs = bonespecs();
    const std::size_t namedbones = specs.size();

    // The bones outside the channels: their key counts, from a single key to a few hundred, share what
    // the named bones leave of the total.
    std::vector<std::int32_t> counts;
    std::int64_t namedkeys = 0;
    for (const bonespec& s : specs) {
        counts.push_back(r.between(s.keyslo, s.keyshi) * (s.keyslo > 1 ? length : 1));
        namedkeys += counts.back();
    }
    const std::int32_t extras = kBones - static_cast<std::int32_t>(specs.size());
    std::vector<double> weight(static_cast<std::size_t>(extras));
    double wsum = 0.0;
    for (double& w : weight) {
        const double u = r.unit();
        w = u * u * u + 0.02;
        wsum += w;
    }
    std::int64_t left = kBoneKeys * length - namedkeys - extras;  // one key each, and the rest by weight
    std::vector<std::int32_t> extracount(static_cast<std::size_t>(extras), 1);
    std::int64_t given = 0;
    for (std::size_t i = 0; i < weight.size(); ++i) {
        const auto n = static_cast<std::int32_t>(static_cast<double>(left) * weight[i] / wsum);
        extracount[i] += n;
        given += n;
    }
    for (std::size_t i = 0; given < left; i = (i + 1) % extracount.size(), ++given) ++extracount[i];

    static const char8_t* const kinds[] = {u8"髪", u8"スカート", u8"袖", u8"リボン", u8"飾り", u8"胸"};
    for (std::int32_t e = 0; e < extras; ++e) {
        const std::string number = std::to_string(e / 6 + 1);
        const dir axis = e % 2 ? dir{1, 0, 0} : dir{0, 0, 1};
        specs.push_back({std::u8string(kinds[e % 6]) + std::u8string(number.begin(), number.end()),
                         0,
                         0,
                         {{axis, 0, 20.0 + e % 7 * 5}}});
        counts.push_back(extracount[static_cast<std::size_t>(e)]);
    }

    std::vector<track> out;
    for (std::size_t b = 0; b < specs.size(); ++b) {
        const bonespec& s = specs[b];
        const std::int32_t n = counts[b];
        track t;
        t.name = foundation::sjlit(s.name.c_str());
        // A named bone runs through the whole dance; one outside the channels, or one with too few keys for
        // it, through a part.
        std::int32_t first = 0, span = last;
        if (n < 2) {
            span = 0;
        } else if (b >= namedbones || static_cast<std::int64_t>(n - 1) * kLongestGap < last) {
            span = std::min<std::int32_t>(last, (n - 1) * r.between(4, 30));
            first = r.between(0, last - span);
        }
        const std::vector<std::int32_t> frames = keyframes(r, n, first, span, s.pause);
        std::vector<signal> waves;
        for (std::size_t k = 0; k < s.turns.size() + 3; ++k) waves.emplace_back(r);
        for (const std::int32_t f : frames) {
            key k;
            k.frame = f;
            double q[4] = {0, 0, 0, 1};
            for (std::size_t i = 0; i < s.turns.size(); ++i) {
                const turn& tn = s.turns[i];
                const double l = std::sqrt(tn.axis.x * tn.axis.x + tn.axis.y * tn.axis.y + tn.axis.z * tn.axis.z);
                const double h = (tn.middle + tn.reach * waves[i].at(f)) * 3.141592653589793 / 360.0;
                const double a[4] = {tn.axis.x / l * std::sin(h), tn.axis.y / l * std::sin(h),
                                     tn.axis.z / l * std::sin(h), std::cos(h)};
                quatmul(q, q, a);
            }
            for (int i = 0; i < 4; ++i) k.rot[i] = static_cast<float>(q[i]);
            const std::size_t p = s.turns.size();
            const double px = waves[p].at(f), py = waves[p + 1].at(f), pz = waves[p + 2].at(f);
            switch (s.moves) {
                case motion::still: break;
                case motion::center:
                    k.pos[0] = static_cast<float>(4.0 * px), k.pos[1] = static_cast<float>(0.3 * py),
                    k.pos[2] = static_cast<float>(3.0 * pz);
                    break;
                case motion::groove:
                    k.pos[1] = static_cast<float>(-0.5 + 1.0 * py), k.pos[2] = static_cast<float>(0.2 * pz);
                    break;
                case motion::mother:
                    k.pos[0] = static_cast<float>(2.0 * px), k.pos[2] = static_cast<float>(2.0 * pz);
                    break;
                case motion::legik:
                    k.pos[0] = static_cast<float>(1.5 * px), k.pos[1] = static_cast<float>(1.0 + py),
                    k.pos[2] = static_cast<float>(2.0 * pz);
                    break;
                case motion::toeik:
                    k.pos[1] = static_cast<float>(0.5 * py), k.pos[2] = static_cast<float>(-1.0 + 0.5 * pz);
                    break;
            }
            for (auto& c : k.curve) setcurve(r, c);
            t.keys.push_back(k);
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The dance's morphs: the mouth's vowels keyed most, blinks and the brows and smiles less, 0 to 1.
inline std::vector<morph> morphs(const options& o) {
    using namespace detail;
    random r(o.seed ^ 0x6D6F727068u);
    const std::int32_t length = std::max<std::int32_t>(1, o.length);
    const std::int32_t last = kFrames * length - 1;
    static const char8_t* const names[] = {u8"あ",   u8"い",       u8"う",         u8"え",     u8"お",   u8"まばたき",
                                           u8"笑い", u8"ウィンク", u8"ウィンク右", u8"真面目", u8"困る", u8"にこり",
                                           u8"怒り", u8"上",       u8"下",         u8"ぺろっ", u8"はぅ", u8"びっくり"};
    static const std::int32_t shares[] = {14, 11, 10, 8, 8, 12, 5, 3, 3, 3, 4, 5, 2, 3, 3, 2, 2, 2};
    std::int32_t sharesum = 0;
    for (const std::int32_t w : shares) sharesum += w;
    std::vector<morph> out;
    std::int32_t left = kMorphKeys * length;
    for (std::size_t m = 0; m < std::size(names); ++m) {
        const std::int32_t n = m + 1 == std::size(names) ? left : kMorphKeys * length * shares[m] / sharesum;
        left -= n;
        morph mo;
        mo.name = foundation::sjlit(names[m]);
        for (const std::int32_t f : keyframes(r, n, 0, std::min<std::int32_t>(last, (n - 1) * kLongestGap), false))
            mo.keys.push_back({f, static_cast<float>(r.between(0, 100)) / 100.0f});
        out.push_back(std::move(mo));
    }
    return out;
}

// Writes the dance to path (narrow). Returns the number of bone keys written, or -1 on a write error.
inline std::int64_t write(const char* path, const options& o) {
    const std::vector<track> ts = tracks(o);
    if (foundation::wfopenA(path) != 0) return -1;
    using samplegen::detail::putname;
    const char header[30] = "Vocaloid Motion Data 0002";
    for (char c : header) foundation::wfputc(static_cast<unsigned char>(c));
    putname(foundation::sjlit(u8"ダンス"), 20);
    std::int64_t total = 0;
    for (const track& t : ts) total += static_cast<std::int64_t>(t.keys.size());
    foundation::wfputlong(static_cast<std::int32_t>(total));
    // Bone by bone, each by frame, as an editor saves them.
    for (const track& t : ts) {
        for (const key& k : t.keys) {
            int p[16];
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < 4; ++i) p[i * 4 + c] = k.curve[c][i];
            samplegen::detail::putbonekey(t.name.c_str(), k.frame, k.pos, k.rot, p);
        }
    }
    const std::vector<morph> ms = morphs(o);
    std::int64_t morphkeys = 0;
    for (const morph& m : ms) morphkeys += static_cast<std::int64_t>(m.keys.size());
    foundation::wfputlong(static_cast<std::int32_t>(morphkeys));
    for (const morph& m : ms) {
        for (const morphkey& k : m.keys) {
            putname(m.name.c_str(), 15);
            foundation::wfputlong(k.frame);
            foundation::wfputfloat(k.value);
        }
    }
    foundation::wfputlong(0);  // camera
    foundation::wfputlong(0);  // light
    foundation::wfputlong(0);  // self-shadow
    // One show/IK key: shown, the leg IKs on.
    foundation::wfputlong(1);
    foundation::wfputlong(0);
    foundation::wfputc(1);
    foundation::wfputlong(4);
    for (const char8_t* n : {u8"左足ＩＫ", u8"右足ＩＫ", u8"左つま先ＩＫ", u8"右つま先ＩＫ"}) {
        putname(foundation::sjlit(n), 20);
        foundation::wfputc(1);
    }
    const bool failed = foundation::wfisclosed() != 0;
    if (foundation::wfclose() != 0 || failed) return -1;
    return total;
}

}  // namespace dancegen
