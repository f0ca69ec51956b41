// The learning step: a file in learning mode teaches the model's twist axes (professional edition,
// vmdsetup.ini) or its arm pose (standard edition, srcpose.ini) and is not converted.
#pragma once

#include "driver/step.h"

namespace driver {

step recordlearning();

}  // namespace driver
