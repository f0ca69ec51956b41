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
#include "armplayer.h"
#include "bonetracks.h"
#include "foundation/sjlit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using armplayer::angle;
using armplayer::directionangle;
using armplayer::mul;
using armplayer::rot;
using armplayer::turn;

using bonetracks::track;

rot play(const track& t, std::int32_t frame) { return bonetracks::turn(&t, frame); }

// A bone under any of its names (the first that has keys).
const track* find(const bonetracks::motion& m, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (auto it = m.find(n); it != m.end() && !it->second.empty()) return &it->second;
    return nullptr;
}

}  // namespace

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
    bonetracks::motion before, after;
    if (!bonetracks::readboth("armchains", argv[1], argv[2], before, after)) return 2;
    static const char* const en[2][armplayer::kArmBones] = {
        {"shoulder P_L", "shoulder_L", "arm_L", "arm twist_L", "elbow_L", "wrist twist_L", "wrist_L"},
        {"shoulder P_R", "shoulder_R", "arm_R", "arm twist_R", "elbow_R", "wrist twist_R", "wrist_R"}};
    static const char* const joints[3] = {"arm", "forearm", "hand"};
    const std::int32_t last = bonetracks::lastframe(before, after);
    double overall = 0;
    for (int side = 0; side < 2; ++side) {
        const track* b[armplayer::kArmBones];
        const track* a[armplayer::kArmBones];
        std::int32_t from[armplayer::kArmBones];
        std::int32_t first = 0;
        bool any = false;
        for (int i = 0; i < armplayer::kArmBones; ++i) {
            const std::vector<std::string> names{foundation::sjlit(armplayer::kArmNames[side][i]), en[side][i]};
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
            for (int i = 0; i < armplayer::kArmBones; ++i) {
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
                    const rot& x = armplayer::kTwistAxes[side][j];
                    const double d = directionangle(turn(w0, x.x, x.y, x.z), turn(w1, x.x, x.y, x.z));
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
        for (int i = 2; i < armplayer::kArmBones; ++i)
            std::printf(" %zu->%zu", b[i] ? b[i]->size() : std::size_t{0}, a[i] ? a[i]->size() : std::size_t{0});
        std::printf("\n");
    }
    std::printf("worst %.3f\n", overall);
    return 0;
}
