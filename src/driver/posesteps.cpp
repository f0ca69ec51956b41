#include "driver/posesteps.h"

#include "config/modelpose.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

// The source and target model poses (professional edition, -PC).
step readposefiles() {
    if (!run.professional() || opt.PoseCorrection == 0) return step::next;
    drv.targetposeread = 0;
    static const char* const names[2] = {"srcpose.ini", "trgpose.ini"};
    for (int k = 0; k < 2; ++k) {
        const int which = k == 0 ? 0 : -1;
        const int r = narrowthenwide(
            programfile(names[k]), [which](const char* p) { return config::modelposereadA(p, which); },
            [which, k](const char16_t* p) {
                conprintf("Re-opening in UTF-16: %s \n", names[k]);
                return config::modelposereadW(p, which);
            });
        if (r == 0) {
            conprintf("%s -- correctly read-in. OK. \n", names[k]);
            if (k == 1) drv.targetposeread = 0xFF;
        }
    }
    return step::next;
}

step showtwistaxes() {
    if (opt.PoseCorrection != 0) {
        conputs("-- \n");
        config::printtwistaxes();
    }
    conputs("-- \n");
    return step::next;
}

// The standard edition has no full-capture mode: a notice on the console and in a box shown at every
// dialog level.
step fullcapturenotice() {
    if (run.professional() || opt.FULLCAPTURE_mode == 0 || opt.PoseCorrection == 0) return step::next;
    const bool jp = run.japanese();
    msgbox box;
    reportline(box, "Conversion mode for full-capture motion ", SJ("フルキャプチャーモーション用変換モードは、 "));
    conputs(jp ? SJ("本バージョンでは未サポートです.  \n") : "is unavailable in this version. \n");
    box.addline(jp ? SJ("本バージョンでは未サポートです. \r\n") : "is unavailable in this version: \r\n");
    if (jp) box.addline(SJ("  対象機能: \r\n"));
    box.addline(jp ? SJ("    -FCAP オプション \r\n") : "    -FCAP option \r\n");
    if (opt.MixPartialLowerBodyToCenter > 0.0f)
        box.addline(jp ? SJ("    -MXPLBTC オプション \r\n") : "    -MXPLBTC option \r\n");
    showbox(box, kBoxInformation);
    return step::next;
}

}  // namespace driver
