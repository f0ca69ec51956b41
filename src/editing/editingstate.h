// Run-wide state of motion editing: memory its steps keep from file to file, never a setting (those come
// in the steps' setups). Per-file arrays live on the heap; reset() gives what a fresh program start has.
#pragma once

#include "motion/vmdtypes.h"

namespace editing {

struct EditingState {
    // ---- bone-track mixing ----
    // The mixing's work tracks, used within one mix only and left empty (count 0, named "不使用"): the
    // copies of the first and the second source that go into the mix in their place, and the mix track.
    // Their arrays are allocated on first use.
    motion::vmdbonetrack mixcopy1;
    motion::vmdbonetrack mixcopy2;
    motion::vmdbonetrack mixtrack;

    void reset() { *this = EditingState{}; }
};

extern EditingState edit;

}  // namespace editing
