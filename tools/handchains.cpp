// How far a pose correction left the thumbs and fingers from where the source's pointed:
// handchains <srcpose.ini> <trgpose.ini> <before.vmd> <after.vmd>
// Plays both motions' thumb and finger chains at every frame, from the wrist down, with the player of
// armchains (curve parameter by bisection, slerp in double precision), and prints per side and bone the
// worst angle (degrees) between the direction the source model's bone points in the first motion and the
// direction the target model's bone points in the second. Rest directions come from the pose files as a
// PMX model lays its bones (thumb 0 proximal to intermediate, thumb 1 intermediate to distal, thumb 2
// distal to tip; each finger joint towards the next point). The two wrists are related by the wrist's
// own correction (the shortest arc from the source's wrist direction, towards the hand tip or else the
// middle finger's root, onto the target's), so what is measured is what the thumb and the fingers add
// below a wrist that points where the source's pointed. Also the worst angle between where the thumb's
// tip lies seen from its root (each model's own bone lengths), and the bones' key counts before and
// after. Bones are found under their Japanese names and their English aliases.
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
#include <sstream>
#include <string>
#include <vector>

namespace {

using armplayer::mul;
using armplayer::rot;

using bonetracks::track;

rot play(const track* t, std::int32_t frame) { return bonetracks::turn(t, frame); }

const track* find(const bonetracks::motion& m, const std::string& ja, const std::string& en) {
    for (const std::string& n : {ja, en})
        if (auto it = m.find(n); it != m.end() && !it->second.empty()) return &it->second;
    return nullptr;
}

// The points of a pose file: "KEY=x y z" (blanks or commas between the numbers).
std::map<std::string, rot> readpose(const char* path) {
    std::map<std::string, rot> p;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq);
        k.erase(std::remove_if(k.begin(), k.end(), [](char c) { return c == ' ' || c == '\t'; }), k.end());
        std::string v = line.substr(eq + 1);
        std::replace(v.begin(), v.end(), ',', ' ');
        std::istringstream vs(v);
        double x, y, z;
        if (vs >> x >> y >> z) p[k] = rot{x, y, z, 0};
    }
    return p;
}

bool diff(const std::map<std::string, rot>& p, const std::string& from, const std::string& to, rot& out) {
    const auto a = p.find(from), b = p.find(to);
    if (a == p.end() || b == p.end()) return false;
    out = rot{b->second.x - a->second.x, b->second.y - a->second.y, b->second.z - a->second.z, 0};
    return true;
}

// The shortest arc from direction s onto direction t.
rot arc(rot s, rot t) {
    auto unit = [](rot v) {
        const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return rot{v.x / l, v.y / l, v.z / l, 0};
    };
    s = unit(s);
    t = unit(t);
    const rot c{s.y * t.z - s.z * t.y, s.z * t.x - s.x * t.z, s.x * t.y - s.y * t.x, 0};
    return armplayer::normalised(rot{c.x, c.y, c.z, 1.0 + s.x * t.x + s.y * t.y + s.z * t.z});
}

// The hand's bones: thumb 0-2, then index, middle, ring and little 1-3; each one's parent in the list
// (-1: the wrist) and the pose points its direction runs between.
struct handbone {
    const char8_t* ja[2];
    const char* en;  // with _L / _R appended
    int parent;
    const char* from;
    const char* to;
};
const handbone kHand[15] = {
    {{u8"左親指０", u8"右親指０"}, "thumb0", -1, "TP", "TI"},
    {{u8"左親指１", u8"右親指１"}, "thumb1", 0, "TI", "TD"},
    {{u8"左親指２", u8"右親指２"}, "thumb2", 1, "TD", "TT"},
    {{u8"左人指１", u8"右人指１"}, "fore1", -1, "IP", "II"},
    {{u8"左人指２", u8"右人指２"}, "fore2", 3, "II", "ID"},
    {{u8"左人指３", u8"右人指３"}, "fore3", 4, "ID", "IT"},
    {{u8"左中指１", u8"右中指１"}, "middle1", -1, "MP", "MI"},
    {{u8"左中指２", u8"右中指２"}, "middle2", 6, "MI", "MD"},
    {{u8"左中指３", u8"右中指３"}, "middle3", 7, "MD", "MT"},
    {{u8"左薬指１", u8"右薬指１"}, "third1", -1, "RP", "RI"},
    {{u8"左薬指２", u8"右薬指２"}, "third2", 9, "RI", "RD"},
    {{u8"左薬指３", u8"右薬指３"}, "third3", 10, "RD", "RT"},
    {{u8"左小指１", u8"右小指１"}, "little1", -1, "LP", "LI"},
    {{u8"左小指２", u8"右小指２"}, "little2", 12, "LI", "LD"},
    {{u8"左小指３", u8"右小指３"}, "little3", 13, "LD", "LT"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: handchains <srcpose.ini> <trgpose.ini> <before.vmd> <after.vmd>\n", stderr);
        return 2;
    }
    const std::map<std::string, rot> sp = readpose(argv[1]), tp = readpose(argv[2]);
    bonetracks::motion before, after;
    if (!bonetracks::readboth("handchains", argv[3], argv[4], before, after)) return 2;
    double overall[4] = {};  // thumb, finger tips (third joints), every hand bone, the thumb root to tip
    for (int side = 0; side < 2; ++side) {
        const std::string S = side == 0 ? "L" : "R", suffix = side == 0 ? "_L" : "_R";
        rot sw, tw, qw;
        if ((diff(sp, S + "W", S + "HT", sw) && diff(tp, S + "W", S + "HT", tw)) ||
            (diff(sp, S + "W", S + "MP", sw) && diff(tp, S + "W", S + "MP", tw)))
            qw = arc(sw, tw);
        const rot unwrist{-qw.x, -qw.y, -qw.z, qw.w};
        const track* b[15];
        const track* a[15];
        rot sd[15], td[15];
        bool has[15];
        std::int32_t last = 0;
        for (int i = 0; i < 15; ++i) {
            const std::string ja = foundation::sjlit(kHand[i].ja[side]), en = std::string(kHand[i].en) + suffix;
            b[i] = find(before, ja, en);
            a[i] = find(after, ja, en);
            has[i] = diff(sp, S + kHand[i].from, S + kHand[i].to, sd[i]) &&
                     diff(tp, S + kHand[i].from, S + kHand[i].to, td[i]);
            for (const track* t : {b[i], a[i]})
                if (t) last = std::max(last, t->back().frame);
        }
        double worst[15] = {}, worsttip = 0;
        std::int32_t at[15] = {}, attip = 0;
        const bool wholethumb = has[0] && has[1] && has[2];
        for (std::int32_t f = 0; f <= last; ++f) {
            rot ws[15], wt[15], tips, tipt;
            for (int i = 0; i < 15; ++i) {
                const int p = kHand[i].parent;
                ws[i] = mul(p < 0 ? rot{} : ws[p], play(b[i], f));
                wt[i] = mul(p < 0 ? unwrist : wt[p], play(a[i], f));
                if (!has[i]) continue;
                const rot ds = armplayer::turn(ws[i], sd[i].x, sd[i].y, sd[i].z);
                const rot dt = armplayer::turn(wt[i], td[i].x, td[i].y, td[i].z);
                const double e = armplayer::directionangle(ds, dt);
                if (e > worst[i]) {
                    worst[i] = e;
                    at[i] = f;
                }
                if (i < 3) {  // the bone's own length in each model
                    tips = rot{tips.x + ds.x, tips.y + ds.y, tips.z + ds.z, 0};
                    tipt = rot{tipt.x + dt.x, tipt.y + dt.y, tipt.z + dt.z, 0};
                }
            }
            const double e = wholethumb ? armplayer::directionangle(tips, tipt) : 0.0;
            if (e > worsttip) {
                worsttip = e;
                attip = f;
            }
        }
        std::printf("%s:\n", side == 0 ? "left" : "right");
        for (int i = 0; i < 15; ++i) {
            if (!has[i]) continue;
            std::printf("  %-8s %8.3f (frame %d)  keys %zu->%zu\n", kHand[i].en, worst[i], at[i],
                        b[i] ? b[i]->size() : std::size_t{0}, a[i] ? a[i]->size() : std::size_t{0});
            overall[2] = std::max(overall[2], worst[i]);
            if (i < 3) overall[0] = std::max(overall[0], worst[i]);
            if (i % 3 == 2) overall[1] = std::max(overall[1], worst[i]);
        }
        if (wholethumb) std::printf("  thumb tip from its root %.3f (frame %d)\n", worsttip, attip);
        overall[3] = std::max(overall[3], worsttip);
    }
    std::printf("worst thumb %.3f  tips %.3f  hand %.3f  thumb root to tip %.3f\n", overall[0], overall[1], overall[2],
                overall[3]);
    return 0;
}
