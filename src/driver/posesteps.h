// The steps of the pose correction's setup that run before the motion is read: the model pose files, the
// twist axes shown, and the standard edition's notice on the full-capture mode.
#pragma once

#include "driver/step.h"

namespace driver {

step readposefiles();
step showtwistaxes();
step fullcapturenotice();

}  // namespace driver
