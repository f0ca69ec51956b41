// The outcome of a step of the per-file pipeline, and the form of a step.
#pragma once

namespace driver {

// next: go on with the next step; nextargument: this file is done; endloop: the run ends (drv.totals.runresult
// holds the code).
enum class step { next, nextargument, endloop };

using stepfn = step (*)();

}  // namespace driver
