#include "motion/trackref.h"

#include "motion/trackops.h"

namespace motion {

trackref refof(vmdbonetrack& t) {
    t.allocate();
    return trackref{t.block.get(), &t.maxblock, t.blockflag.get()};
}

void copytrack(const trackref& dst, const trackref& src) {
    vmdcopyall(dst.keys, dst.count, dst.flags, src.keys, *src.count, src.flags);
}

void emptytrack(const trackref& t, const char* name) {
    vmdinitbone(t.keys, t.count, t.flags, name);
    *t.count = 0;
}

}  // namespace motion
