// The trunk mixing: groove, waist and lower body (wholly or in part) folded into the center, then the
// center's vertical motion spread over the groove, the center and the mother by the groove factors.
#pragma once

#include "driver/step.h"

namespace driver {

step trunkmix();

}  // namespace driver
