// Writes a synthetic motion:
//   makesample [-twist] [-ub2] <out.vmd> [keys per bone] [frame step] [extra bones]
//   makesample -dance <out.vmd> [seed] [length]
//   makesample -refpose <out.vmd> [arm angle]
//   makesample -trunk <groove|turn39|turn90|walk> <out.vmd> [frames]
// -twist keys the arm-twist bones too; -ub2 keys upper body 2 under both spellings of its name. -dance
// writes the dance shaped like a real one (tools/dancegen.h) from the seed (1 when not given), as many
// times as long as length says (1: 36,764 bone keys over 6,532 frames). -refpose writes a reference-pose
// motion: the four twist bones turned about their arms, the arms lowered by the angle (degrees, default 0).
// -trunk writes a made dance of the trunk and the feet (samplegen::writetrunk; 1800 frames unless given).
#include "dancegen.h"
#include "platform/console.h"
#include "samplegen.h"

#include <cstdlib>
#include <cstring>

namespace {

int written(const char* path, std::int64_t n) {
    if (n < 0) {
        platform::conprintf("makesample: cannot write %s\n", path);
        return 1;
    }
    platform::conprintf("%s: %ld bone keys.\n", path, static_cast<long>(n));
    platform::conflush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "-refpose") == 0) {
        const double down = argc > 3 ? std::strtod(argv[3], nullptr) : 0.0;
        if (samplegen::writereferencepose(argv[2], down) < 0) {
            platform::conprintf("makesample: cannot write %s\n", argv[2]);
            return 1;
        }
        platform::conprintf("%s: the reference pose, arms %g degrees down.\n", argv[2], down);
        platform::conflush();
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "-trunk") == 0) {
        const char* names[] = {"groove", "turn39", "turn90", "walk"};
        int kind = -1;
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(argv[2], names[i]) == 0) kind = i;
        const std::int32_t frames = argc > 4 ? static_cast<std::int32_t>(std::strtol(argv[4], nullptr, 10)) : 1800;
        if (kind < 0 || frames < 200) {
            platform::conputs("usage: makesample -trunk <groove|turn39|turn90|walk> <out.vmd> [frames, 200 or more]\n");
            return 2;
        }
        return written(argv[3], samplegen::writetrunk(argv[3], static_cast<samplegen::trunkkind>(kind), frames));
    }
    samplegen::options o;
    bool dance = false;
    for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
        if (std::strcmp(argv[1], "-twist") == 0) {
            o.twistkeys = true;
        } else if (std::strcmp(argv[1], "-ub2") == 0) {
            o.ub2both = true;
        } else if (std::strcmp(argv[1], "-dance") == 0) {
            dance = true;
        } else {
            argc = 1;
            break;
        }
    }
    if (argc < 2) {
        platform::conputs(
            "usage: makesample [-twist] [-ub2] <out.vmd> [keys per bone] [frame step] [extra bones]\n"
            "       makesample -dance <out.vmd> [seed] [length]\n"
            "       makesample -refpose <out.vmd> [arm angle]\n"
            "       makesample -trunk <groove|turn39|turn90|walk> <out.vmd> [frames]\n");
        return 2;
    }
    if (dance) {
        dancegen::options d;
        if (argc > 2) d.seed = std::strtoull(argv[2], nullptr, 10);
        if (argc > 3) d.length = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
        if (d.length < 1 || d.length > 4) {
            platform::conputs("makesample: the length must be 1 to 4.\n");
            return 2;
        }
        return written(argv[1], dancegen::write(argv[1], d));
    }
    if (argc > 2) o.frames = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
    if (argc > 3) o.step = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
    if (argc > 4) o.extrabones = static_cast<std::int32_t>(std::strtol(argv[4], nullptr, 10));
    if (o.frames < 1 || o.step < 1 || o.extrabones < 0) {
        platform::conputs("makesample: counts must be positive.\n");
        return 2;
    }
    return written(argv[1], samplegen::write(argv[1], o));
}
