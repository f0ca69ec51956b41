#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"

namespace foundation {

RunState run;
vmdoptions opt;

}  // namespace foundation
