#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"

namespace foundation {

RunState run;
vmdoptions opt;

void progressline() {
    ++run.proccnt;
    platform::conprintf(run.japanese() ? SJ("処理中 ... (%d) \n") : "Processing ... (%d) \n",
                        static_cast<int>(run.proccnt));
}

}  // namespace foundation
