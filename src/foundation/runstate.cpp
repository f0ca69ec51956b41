#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"

namespace foundation {

RunState run;
vmdoptions opt;

void progressline(std::int32_t& step) {
    ++step;
    platform::conprintf(run.japanese() ? SJ("処理中 ... (%d) \n") : "Processing ... (%d) \n", static_cast<int>(step));
}

void progressline() { progressline(run.proccnt); }

}  // namespace foundation
