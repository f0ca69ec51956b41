#include "driver/resetprogram.h"

#include "config/configstate.h"
#include "driver/driverstate.h"
#include "editing/editingstate.h"
#include "foundation/arglist.h"
#include "foundation/channels.h"
#include "foundation/keypoll.h"
#include "foundation/runstate.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "mathematics/memo.h"
#include "mathematics/neuralnet.h"
#include "motion/motionstate.h"
#include "posecorrection/posestate.h"

namespace driver {

void resetprogram() {
    // In the order of the libraries, lowest first.
    foundation::run.reset();
    foundation::opt.reset();
    foundation::tstream.reset();
    foundation::chan.reset();
    foundation::args.reset();
    foundation::keys.reset();
    mathematics::nn.reset();
    mathematics::memo.reset();
    motion::mot.reset();
    config::resetconfigstate();
    editing::edit.reset();
    posecorrection::pose.reset();
    drv.reset();
}

}  // namespace driver
