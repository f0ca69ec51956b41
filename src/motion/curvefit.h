// The curve of one span (or part of one) refitted from samples of the motion it must play.
#pragma once

#include "mathematics/bezier.h"

namespace motion {

// What such a curve is fitted to: the progress's slopes at the start and the end of the span (on the
// 0..127 box) and its samples at the quarters and the middle.
struct halffit {
    float ka, kb;
    mathematics::halfsamples samples;
};

// The curve fitted to h with the samples the fitting level keeps (mathematics::bezierfitpoints), the
// search polling for its abort keys with the poll handed in (none: it is not interrupted), as the bytes
// a key stores. With a label, at display level 1 or more the fit's line comes first (sayhalffit).
mathematics::bezierbytes fithalfcurve(const halffit& h, int level, const char* label, mathematics::keypoll poll);

// The fit's line alone, for a fit whose curve is known: with a label, at display level 1 or more,
// "  <label> ka=<ka>  (cx,cy)=(<first sample kept>)  kb=<kb> ".
void sayhalffit(const halffit& h, int level, const char* label);

}  // namespace motion
