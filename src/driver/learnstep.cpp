#include "driver/learnstep.h"

#include "config/modelpose.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/outnames.h"
#include "driver/pathbuf.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"

namespace driver {

using foundation::opt;
using platform::conputs;

step recordlearning() {
    if (opt.VMDpose_learningmode == 0) return step::next;
    const bool pro = foundation::run.professional();
    const programfile f(pro ? "vmdsetup.ini" : "srcpose.ini");
    // The learned file replaces an earlier one only once it is whole; a read-only one is kept.
    const auto narrow = [pro](const char* p) {
        return writesafelyA(p, true, pro ? config::vmdsetupwriteA : config::srcposewriteA);
    };
    const auto wide = [pro](const char16_t* p) {
        return writesafelyW(p, true, pro ? config::vmdsetupwriteW : config::srcposewriteW);
    };
    const int r = narrowthenwide(f, narrow, wide);
    if (r != 0) {
        drv.totals.runresult |= r;
        return step::endloop;
    }
    conputs("\n");
    if (opt.Info_displayLevel >= 1) conputs("Setup correctly recorded.\n");
    return step::nextargument;
}

}  // namespace driver
