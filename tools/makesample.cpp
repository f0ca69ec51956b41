// Writes a synthetic motion: makesample <out.vmd> [keys per bone] [frame step] [extra bones]
#include "platform/console.h"
#include "samplegen.h"

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        platform::conputs("usage: makesample <out.vmd> [keys per bone] [frame step] [extra bones]\n");
        return 2;
    }
    samplegen::options o;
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
