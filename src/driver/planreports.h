// What the file's plan tells before the conversion begins: the keys already on the twist bones, the
// stop of a file with nothing to convert (result 16), the parts processed and only mixed, the positions
// of rotation-only bones and the start of the conversion.
#pragma once

#include "driver/step.h"

namespace driver {

// Whether the plan holds no work for the file: no arm part mixed or separated, no mix, no IK change, no
// pose correction, no scale, no center offset and no upper body 2 renaming to do.
bool nothingtoconvert();
// The twist-key report, then the plan report: a file with nothing to convert gets its notice and, when
// the notice box was shown and no macro script ran, ends the run with result 16.
step reportplan();
// The keys of rotation-only bones that carry a position, the data-check line and the whole-arm
// correction notice.
step startconversion();

}  // namespace driver
