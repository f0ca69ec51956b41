// Writes a synthetic motion:
//   makesample [-twist] [-ub2] <out.vmd> [keys per bone] [frame step] [extra bones]
//   makesample -dance <out.vmd> [seed] [length]
// -twist keys the arm-twist bones too; -ub2 keys upper body 2 under both spellings of its name. -dance
// writes the dance shaped like a real one (tools/dancegen.h) from the seed (1 when not given), as many
// times as long as length says (1: 36,764 bone keys over 6,532 frames).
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
            "       makesample -dance <out.vmd> [seed] [length]\n");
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
