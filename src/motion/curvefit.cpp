#include "motion/curvefit.h"

#include "foundation/vmdoptions.h"
#include "platform/console.h"

namespace motion {

namespace {

// The samples the fitting level keeps, the line said first.
int fitpoints(float xs[3], float ys[3], const halffit& h, int level, const char* label) {
    const int n = mathematics::bezierfitpoints(xs, ys, h.samples, level);
    if (label != nullptr && foundation::opt.Info_displayLevel >= 1)
        platform::conprintf("  %s ka=%g  (cx,cy)=(%g,%g)  kb=%g \n", label, static_cast<double>(h.ka),
                            static_cast<double>(xs[0]), static_cast<double>(ys[0]), static_cast<double>(h.kb));
    return n;
}

}  // namespace

mathematics::bezierbytes fithalfcurve(const halffit& h, int level, const char* label, mathematics::keypoll poll) {
    float xs[3], ys[3];
    const int n = fitpoints(xs, ys, h, level, label);
    return mathematics::beziertobytes(mathematics::bezierfit({h.ka, h.kb, n, xs, ys}, poll));
}

void sayhalffit(const halffit& h, int level, const char* label) {
    float xs[3], ys[3];
    fitpoints(xs, ys, h, level, label);
}

}  // namespace motion
