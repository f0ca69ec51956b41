// The steps of the pose correction: before the motion is read the model pose files, the correction setup,
// the target model's twist axes and name, the twist axes shown and the standard edition's notice on the
// full-capture mode; after the first mix steps the correction itself.
#pragma once

#include "driver/step.h"
#include "posecorrection/switches.h"

namespace driver {

// The pose correction's setup at the run's settings: -PC, full capture (professional edition), the
// per-bone switches and added thumb-0 rotations, -FPCTZ with the thumb-0 angles, the VRM arm angles,
// ErrorAdmittance, Fitting_level and the run's progress counter.
posecorrection::correctionsetup posesettings();

step readposefiles();
step posesetup();
step targettwistaxes();
// The model name vmdsetup.ini would give, from the target model's pose file when vmdsetup.ini was not read.
step targetmodelname();
step showtwistaxes();
step fullcapturenotice();
step correctposes();

}  // namespace driver
