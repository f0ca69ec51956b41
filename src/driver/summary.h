// What the driver tells the user after a written file and at the end of the run: the 360-degree notice,
// the error-code text, the totals and the summary box.
#pragma once

#include "driver/step.h"

namespace driver {

// After every written file: the 360-degree notice.
void warn360();
// The last step of a converted file: the 360-degree notice, then the names the boxes show brought up to date.
step finishfile();
// After the loop: the error text, totals and summary box; returns the run's result.
int finaldialog();

}  // namespace driver
