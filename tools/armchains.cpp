// How far a conversion moved the arms: armchains [-ate] [-wte] <before.vmd> <after.vmd>
// Plays both motions' arm chains at every frame, with an evaluator of its own (curve parameter by
// bisection, slerp in double precision), and prints per side the worst whole angle (degrees) between the
// two at three joints: upper arm x arm twist; x elbow x hand twist; x wrist, each composed under the
// shoulder P and the shoulder, from the latest first key of the chain's bones up to that joint (in the
// first motion) to the last frame of either; for the first two joints also the worst angle between the
// directions of their twist axes (the built-in axes). Also the key counts of the chain's bones before and
// after. The last line gives the worst of what a conversion keeps: the whole angles, but the axis
// direction of the upper arm with -ate (the elbow branch moves its twist) and of the forearm with -wte
// (the wrist's twist goes into the hand twist). Bones are found under their Japanese names and their
// English aliases.
#include "foundation/sjlit.h"
#include "vmdsections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = 57.29577951308232;

struct rot {
    double x = 0, y = 0, z = 0, w = 1;
};

rot mul(const rot& p, const rot& q) {
    return rot{p.x * q.w + p.w * q.x + p.y * q.z - p.z * q.y, p.y * q.w + p.w * q.y + p.z * q.x - p.x * q.z,
               p.z * q.w + p.w * q.z + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

rot normalised(const rot& q) {
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 0 ? rot{q.x / l, q.y / l, q.z / l, q.w / l} : rot{};
}

double angle(const rot& a, const rot& b) {
    const rot na = normalised(a), nb = normalised(b);
    const double d = std::fabs(na.x * nb.x + na.y * nb.y + na.z * nb.z + na.w * nb.w);
    return 2.0 * std::acos(std::min(1.0, d)) * kDeg;
}

rot slerp(const rot& a0, const rot& b0, double t) {
    const rot a = normalised(a0);
    rot b = normalised(b0);
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {
        b = rot{-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 1.0 - 1e-12) return a;
    const double th = std::acos(d), s = std::sin(th);
    const double ka = std::sin((1 - t) * th) / s, kb = std::sin(t * th) / s;
    return rot{ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
}

struct key {
    std::int32_t frame;
    rot r;
    double x1, y1, x2, y2;  // the rotation curve of the span that ends here, 0..1 (x1 from row 2, as read)
};

double ease(const key& k, double f) {
    auto bez = [](double t, double p1, double p2) {
        return 3 * t * (1 - t) * (1 - t) * p1 + 3 * t * t * (1 - t) * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double t = 0.5 * (lo + hi);
        (bez(t, k.x1, k.x2) < f ? lo : hi) = t;
    }
    return bez(0.5 * (lo + hi), k.y1, k.y2);
}

using track = std::vector<key>;

rot play(const track& t, std::int32_t frame) {
    if (t.empty()) return rot{};
    const auto after = std::upper_bound(t.begin(), t.end(), frame, [](std::int32_t f, const key& k) { return f < k.frame; });
    const std::size_t i = after == t.begin() ? 0 : static_cast<std::size_t>(after - t.begin()) - 1;
    if (frame <= t[0].frame || i + 1 >= t.size()) return t[i].r;
    const double L = static_cast<double>(t[i + 1].frame) - t[i].frame;
    return slerp(t[i].r, t[i + 1].r, ease(t[i + 1], (frame - t[i].frame) / L));
}

bool readbones(const char* path, std::map<std::string, track>& out) {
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
            std::int32_t frame;
            std::memcpy(&frame, f[1].bytes.data(), 4);
            const std::string& bz = f[vmdsections::kBoneCurves].bytes;
            auto b = [&](int i) { return static_cast<unsigned char>(bz[static_cast<std::size_t>(i)]) / 127.0; };
            out[name].push_back(key{frame, rot{f[5].value, f[6].value, f[7].value, f[8].value}, b(33), b(7), b(11),
                                    b(15)});
        }
    }
    // Of the keys of one bone on one frame a player shows the last in the file.
    for (auto& [name, t] : out) {
        std::stable_sort(t.begin(), t.end(), [](const key& a, const key& b) { return a.frame < b.frame; });
        track kept;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (i + 1 == t.size() || t[i + 1].frame != t[i].frame) kept.push_back(t[i]);
        t.swap(kept);
    }
    return true;
}

// A bone under any of its names (the first that has keys).
const track* find(const std::map<std::string, track>& m, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (auto it = m.find(n); it != m.end() && !it->second.empty()) return &it->second;
    return nullptr;
}

}  // namespace

rot turn(const rot& r, const rot& v) {
    const rot n = normalised(r);
    return mul(mul(n, rot{v.x, v.y, v.z, 0}), rot{-n.x, -n.y, -n.z, n.w});
}

double dirangle(const rot& a, const rot& b) {
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    const double c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
    return std::acos(std::max(-1.0, std::min(1.0, c))) * kDeg;
}

int main(int argc, char** argv) {
    bool ate = false, wte = false;
    for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
        if (std::strcmp(argv[1], "-ate") == 0) ate = true;
        else if (std::strcmp(argv[1], "-wte") == 0) wte = true;
        else argc = 1;
    }
    if (argc < 3) {
        std::fputs("usage: armchains [-ate] [-wte] <before.vmd> <after.vmd>\n", stderr);
        return 2;
    }
    // The built-in twist axes: upper arm and forearm, left and right.
    static const rot axes[2][2] = {{{0.22654, -0.158278, 0, 0}, {0.288649, -0.247435, -0.000899802, 0}},
                                   {{0.311656, 0.217746, 0, 0}, {0.154554, 0.132486, 0.000481796, 0}}};
    std::map<std::string, track> before, after;
    if (!readbones(argv[1], before) || !readbones(argv[2], after)) {
        std::fputs("armchains: cannot read a motion\n", stderr);
        return 2;
    }
    static const char8_t* const jp[2][7] = {
        {u8"左肩P", u8"左肩", u8"左腕", u8"左腕捩", u8"左ひじ", u8"左手捩", u8"左手首"},
        {u8"右肩P", u8"右肩", u8"右腕", u8"右腕捩", u8"右ひじ", u8"右手捩", u8"右手首"}};
    static const char* const en[2][7] = {
        {"shoulder P_L", "shoulder_L", "arm_L", "arm twist_L", "elbow_L", "wrist twist_L", "wrist_L"},
        {"shoulder P_R", "shoulder_R", "arm_R", "arm twist_R", "elbow_R", "wrist twist_R", "wrist_R"}};
    static const char* const joints[3] = {"arm", "forearm", "hand"};
    std::int32_t last = 0;
    for (const auto* m : {&before, &after})
        for (const auto& [n, t] : *m)
            if (!t.empty()) last = std::max(last, t.back().frame);
    double overall = 0;
    for (int side = 0; side < 2; ++side) {
        const track* b[7];
        const track* a[7];
        std::int32_t from[7];
        std::int32_t first = 0;
        bool any = false;
        for (int i = 0; i < 7; ++i) {
            const std::vector<std::string> names{foundation::sjlit(jp[side][i]), en[side][i]};
            b[i] = find(before, names);
            a[i] = find(after, names);
            if (b[i] && i >= 2) {
                first = std::max(first, b[i]->front().frame);
                any = true;
            }
            from[i] = first;
        }
        if (!any) continue;
        double worst[3] = {}, worstdir[2] = {};
        std::int32_t at[3] = {}, atdir[2] = {};
        for (std::int32_t f = from[2]; f <= last + 1; ++f) {
            rot w0, w1;
            for (int i = 0; i < 7; ++i) {
                if (b[i]) w0 = mul(w0, play(*b[i], f));
                if (a[i]) w1 = mul(w1, play(*a[i], f));
                const int j = i == 3 ? 0 : i == 5 ? 1 : i == 6 ? 2 : -1;
                if (j < 0 || f < from[i]) continue;
                const double e = angle(w0, w1);
                if (e > worst[j]) {
                    worst[j] = e;
                    at[j] = f;
                }
                if (j < 2) {
                    const double d = dirangle(turn(w0, axes[side][j]), turn(w1, axes[side][j]));
                    if (d > worstdir[j]) {
                        worstdir[j] = d;
                        atdir[j] = f;
                    }
                }
            }
        }
        std::printf("%s:", side == 0 ? "left " : "right");
        for (int j = 0; j < 3; ++j) {
            std::printf("  %s %.3f (frame %d)", joints[j], worst[j], at[j]);
            if (j < 2) std::printf(" axis %.3f (frame %d)", worstdir[j], atdir[j]);
            const bool direction = (j == 0 && ate) || (j == 1 && wte);
            overall = std::max(overall, direction ? worstdir[j] : worst[j]);
        }
        std::printf("\n  keys:");
        for (int i = 2; i < 7; ++i)
            std::printf(" %zu->%zu", b[i] ? b[i]->size() : std::size_t{0}, a[i] ? a[i]->size() : std::size_t{0});
        std::printf("\n");
    }
    std::printf("worst %.3f\n", overall);
    return 0;
}
