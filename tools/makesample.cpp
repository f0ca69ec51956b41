// Writes a synthetic motion: makesample [-twist] [-ub2] <out.vmd> [keys per bone] [frame step] [extra bones]
// -twist keys the arm-twist bones too; -ub2 keys upper body 2 under both spellings of its name.
// makesample -refpose <out.vmd> [arm angle] writes a reference-pose motion instead: the four twist bones
// turned about their arms, the arms lowered by the angle (degrees, default 0).
// makesample -trunk <groove|turn39|turn90|walk> <out.vmd> [frames] writes a made dance of the trunk and the
// feet instead (samplegen::writetrunk; 1800 frames unless given).
#include "platform/console.h"
#include "samplegen.h"

#include <cstdlib>
#include <cstring>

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
        const std::int64_t n = samplegen::writetrunk(argv[3], static_cast<samplegen::trunkkind>(kind), frames);
        if (n < 0) {
            platform::conprintf("makesample: cannot write %s\n", argv[3]);
            return 1;
        }
        platform::conprintf("%s: %ld bone keys.\n", argv[3], static_cast<long>(n));
        platform::conflush();
        return 0;
    }
    samplegen::options o;
    for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
        if (std::strcmp(argv[1], "-twist") == 0) {
            o.twistkeys = true;
        } else if (std::strcmp(argv[1], "-ub2") == 0) {
            o.ub2both = true;
        } else {
            argc = 1;
            break;
        }
    }
    if (argc < 2) {
        platform::conputs(
            "usage: makesample [-twist] [-ub2] <out.vmd> [keys per bone] [frame step] [extra bones]\n"
            "       makesample -refpose <out.vmd> [arm angle]\n"
            "       makesample -trunk <groove|turn39|turn90|walk> <out.vmd> [frames]\n");
        return 2;
    }
    if (argc > 2) o.frames = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
    if (argc > 3) o.step = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
    if (argc > 4) o.extrabones = static_cast<std::int32_t>(std::strtol(argv[4], nullptr, 10));
    if (o.frames < 1 || o.step < 1 || o.extrabones < 0) {
        platform::conputs("makesample: counts must be positive.\n");
        return 2;
    }
    const std::int64_t n = samplegen::write(argv[1], o);
    if (n < 0) {
        platform::conprintf("makesample: cannot write %s\n", argv[1]);
        return 1;
    }
    platform::conprintf("%s: %ld bone keys.\n", argv[1], static_cast<long>(n));
    platform::conflush();
    return 0;
}
