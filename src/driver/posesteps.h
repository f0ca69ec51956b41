// The steps of the pose correction: before the motion is read the model pose files, the correction setup,
// the target model's twist axes, the twist axes shown and the standard edition's notice on the
// full-capture mode; after the first mix steps the correction itself.
#pragma once

#include "driver/step.h"

namespace driver {

step readposefiles();
step posesetup();
step targettwistaxes();
step showtwistaxes();
step fullcapturenotice();
step correctposes();

}  // namespace driver
