// The trunk mixing: groove, waist and lower body (wholly or in part) folded into the center, then the
// center's vertical motion spread over the groove, the center and the mother by the groove factors.
#pragma once

#include "driver/mixtracks.h"
#include "driver/step.h"

namespace driver {

step trunkmix();

// The rest points the folds turn the waist and the lower body about, from the options and the model
// poses: the waist's and the lower body's relative to the center, the lower body's relative to the waist.
offset3 waistoffset();
offset3 lowerbodyoffset();
offset3 waistlowerbodyoffset();

}  // namespace driver
