#include "driver/learnstep.h"

#include "config/modelpose.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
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
    const int r = pro ? narrowthenwide(f, config::vmdsetupwriteA, config::vmdsetupwriteW)
                      : narrowthenwide(f, config::srcposewriteA, config::srcposewriteW);
    if (r != 0) {
        drv.runresult |= r;
        return step::endloop;
    }
    conputs("\n");
    if (opt.Info_displayLevel >= 1) conputs("Setup correctly recorded.\n");
    return step::nextargument;
}

}  // namespace driver
