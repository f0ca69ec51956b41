// How far a conversion moved the trunk and the feet:
//   trunkchains [-from FRAME] [-rest BONE=x,y,z ...] <before.vmd> <after.vmd>
// Plays both motions at every frame on one skeleton, with an evaluator of its own (each curve's parameter
// by bisection, slerp in double precision), and prints for each chain end and foot the worst world angle
// (the whole angle, degrees) and the worst world distance (model units) between the two, with their
// frames, and the keys of the bones that carry them before and after; the last lines give the worst of
// the trunk's chain ends and of the feet.
//
// The skeleton: mother > center > groove > waist > upper body > upper body 2 > upper body 3 > neck > head;
// waist > lower body > waist cancel > upper leg (each side; the cancel takes the waist's turn back);
// mother > leg IK parent > leg IK > toe IK (each side). Its rest points are those the program assumes
// without model poses (the center 8.403 above the mother, the heel 1.624 above the leg IK parent, the
// lower body 0.512 before the center, the waist 0.263 behind it, the IK bones at the mother's origin);
// -rest moves a bone's rest point (model coordinates, a bone named by its Japanese name in UTF-8 or its
// English name below). -from leaves out the frames before the one given. Bones are found under their
// Japanese names and their English aliases.
#include "armplayer.h"
#include "bonetracks.h"
#include "foundation/sjlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using armplayer::mul;
using armplayer::rot;

using bonetracks::key;
using bonetracks::track;

struct pose {
    double p[3] = {0, 0, 0};
    rot r;
};

pose play(const track* t, std::int32_t frame) {
    pose out;
    if (t == nullptr || t->empty()) return out;
    const auto after =
        std::upper_bound(t->begin(), t->end(), frame, [](std::int32_t f, const key& k) { return f < k.frame; });
    const std::size_t i = after == t->begin() ? 0 : static_cast<std::size_t>(after - t->begin()) - 1;
    const key& a = (*t)[i];
    if (frame <= t->front().frame || i + 1 >= t->size()) {
        std::copy(a.p, a.p + 3, out.p);
        out.r = a.r;
        return out;
    }
    const key& b = (*t)[i + 1];
    const double f = static_cast<double>(frame - a.frame) / (b.frame - a.frame);
    out.r = armplayer::slerp(a.r, b.r, armplayer::ease(b.bz, 3, f));
    for (int c = 0; c < 3; ++c) out.p[c] = a.p[c] + (b.p[c] - a.p[c]) * armplayer::ease(b.bz, c, f);
    return out;
}

struct bone {
    const char8_t* jp;
    const char* en;
    const char8_t* alt;  // another Japanese name, or null
    int parent;          // index of an earlier bone, or -1
    double rest[3];
    int cancels;   // the bone whose turn this one takes back, or -1
    int measured;  // 0 not shown, 1 a chain end of the trunk, 2 a foot
};

// The skeleton, parents first.
std::vector<bone> skeleton() {
    return {
        {u8"全ての親", "mother", nullptr, -1, {0, 0, 0}, -1, 0},            // 0
        {u8"センター", "center", nullptr, 0, {0, 8.403, 0}, -1, 0},         // 1
        {u8"グルーブ", "groove", nullptr, 1, {0, 8.403, 0}, -1, 0},         // 2
        {u8"腰", "waist", nullptr, 2, {0, 8.403, 0.263}, -1, 0},            // 3
        {u8"上半身", "upper body", nullptr, 3, {0, 8.403, -0.512}, -1, 0},  // 4
        {u8"上半身2", "upper body2", u8"上半身２", 4, {0, 8.403, -0.512}, -1, 0},
        {u8"上半身3", "upper body3", u8"上半身３", 5, {0, 8.403, -0.512}, -1, 1},  // 6
        {u8"首", "neck", nullptr, 6, {0, 13.2, -0.3}, -1, 0},
        {u8"頭", "head", nullptr, 7, {0, 13.2, -0.3}, -1, 1},               // 8
        {u8"下半身", "lower body", nullptr, 3, {0, 8.403, -0.512}, -1, 1},  // 9
        {u8"腰キャンセル左", "waist cancel_L", nullptr, 9, {0.9, 7.8, -0.512}, 3, 0},
        {u8"左足", "leg_L", nullptr, 10, {0.9, 7.8, -0.512}, -1, 1},
        {u8"腰キャンセル右", "waist cancel_R", nullptr, 9, {-0.9, 7.8, -0.512}, 3, 0},
        {u8"右足", "leg_R", nullptr, 12, {-0.9, 7.8, -0.512}, -1, 1},
        {u8"左足IK親", "leg IKP_L", nullptr, 0, {0, 0, 0}, -1, 0},  // 14
        {u8"左足ＩＫ", "leg IK_L", nullptr, 14, {0, 1.624, 0}, -1, 2},
        {u8"左つま先ＩＫ", "toe IK_L", nullptr, 15, {0, 0, -1.5}, -1, 2},
        {u8"右足IK親", "leg IKP_R", nullptr, 0, {0, 0, 0}, -1, 0},
        {u8"右足ＩＫ", "leg IK_R", nullptr, 17, {0, 1.624, 0}, -1, 2},
        {u8"右つま先ＩＫ", "toe IK_R", nullptr, 18, {0, 0, -1.5}, -1, 2},
    };
}

const track* find(const bonetracks::motion& m, const bone& b) {
    const std::string names[3] = {foundation::sjlit(b.jp), b.en, b.alt ? std::string(foundation::sjlit(b.alt)) : ""};
    for (const std::string& n : names)
        if (auto it = m.find(n); it != m.end() && !it->second.empty()) return &it->second;
    return nullptr;
}

std::vector<pose> world(const std::vector<bone>& s, const std::vector<const track*>& t, std::int32_t frame) {
    std::vector<pose> w(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bone& b = s[i];
        pose local = play(t[i], frame);
        if (b.cancels >= 0) {
            const rot c = play(t[static_cast<std::size_t>(b.cancels)], frame).r;
            local = pose{};
            local.r = rot{-c.x, -c.y, -c.z, c.w};
        }
        const double* prest = b.parent >= 0 ? s[static_cast<std::size_t>(b.parent)].rest : nullptr;
        for (int a = 0; a < 3; ++a) local.p[a] += b.rest[a] - (prest ? prest[a] : 0.0);
        if (b.parent < 0) {
            w[i] = local;
            continue;
        }
        const pose& p = w[static_cast<std::size_t>(b.parent)];
        const rot v = armplayer::turn(p.r, local.p[0], local.p[1], local.p[2]);
        w[i].r = armplayer::normalised(mul(p.r, local.r));
        w[i].p[0] = p.p[0] + v.x;
        w[i].p[1] = p.p[1] + v.y;
        w[i].p[2] = p.p[2] + v.z;
    }
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bone> s = skeleton();
    std::int32_t from = 0;
    for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
        if (std::strcmp(argv[1], "-from") == 0 && argc >= 3) {
            from = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
            --argc, ++argv;
            continue;
        }
        if (std::strcmp(argv[1], "-rest") != 0 || argc < 3) {
            argc = 1;
            break;
        }
        const char* eq = std::strchr(argv[2], '=');
        bool found = false;
        if (eq != nullptr) {
            const std::string name(argv[2], static_cast<std::size_t>(eq - argv[2]));
            for (bone& b : s) {
                if (name != reinterpret_cast<const char*>(b.jp) && name != b.en) continue;
                found = std::sscanf(eq + 1, "%lf,%lf,%lf", &b.rest[0], &b.rest[1], &b.rest[2]) == 3;
            }
        }
        if (!found) {
            std::fprintf(stderr, "trunkchains: no bone or no point in %s\n", argv[2]);
            return 2;
        }
        --argc, ++argv;
    }
    if (argc < 3) {
        std::fputs("usage: trunkchains [-from FRAME] [-rest BONE=x,y,z ...] <before.vmd> <after.vmd>\n", stderr);
        return 2;
    }
    bonetracks::motion before, after;
    if (!bonetracks::readboth("trunkchains", argv[1], argv[2], before, after)) return 2;
    std::vector<const track*> tb, ta;
    for (const bone& b : s) {
        tb.push_back(find(before, b));
        ta.push_back(find(after, b));
    }
    const std::int32_t last = bonetracks::lastframe(before, after);
    std::vector<double> ang(s.size(), 0.0), dist(s.size(), 0.0);
    std::vector<std::int32_t> angat(s.size(), 0), distat(s.size(), 0);
    for (std::int32_t f = from; f <= last + 1; ++f) {
        const std::vector<pose> w0 = world(s, tb, f), w1 = world(s, ta, f);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double a = armplayer::angle(w0[i].r, w1[i].r);
            double d = 0;
            for (int c = 0; c < 3; ++c) d += (w0[i].p[c] - w1[i].p[c]) * (w0[i].p[c] - w1[i].p[c]);
            d = std::sqrt(d);
            if (a > ang[i]) ang[i] = a, angat[i] = f;
            if (d > dist[i]) dist[i] = d, distat[i] = f;
        }
    }
    double worst[2][2] = {};
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].measured == 0) continue;
        std::printf("%-12s %8.3f deg (frame %d) %8.4f (frame %d)\n", s[i].en, ang[i], angat[i], dist[i], distat[i]);
        double* w = worst[s[i].measured - 1];
        w[0] = std::max(w[0], ang[i]);
        w[1] = std::max(w[1], dist[i]);
    }
    std::printf("keys:");
    for (std::size_t i = 0; i < s.size(); ++i)
        if (tb[i] || ta[i])
            std::printf(" %s %zu->%zu;", s[i].en, tb[i] ? tb[i]->size() : std::size_t{0},
                        ta[i] ? ta[i]->size() : std::size_t{0});
    std::printf("\ntrunk worst %.3f deg %.4f\nfeet worst %.3f deg %.4f\n", worst[0][0], worst[0][1], worst[1][0],
                worst[1][1]);
    return 0;
}
