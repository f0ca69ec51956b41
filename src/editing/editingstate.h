// Run-wide state of motion editing (mixing, key insertion, twist separation and the macro language).
// Per-file arrays live on the heap; reset() gives what a fresh program start has.
#pragma once

#include "editing/framebudget.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

struct EditingState {
    // ---- bone-track mixing ----
    // The mixing's work tracks, used within one mix only and left empty (count 0, named "不使用"): the
    // copies of the first and the second source that go into the mix in their place, and the mix track.
    // Their arrays are allocated on first use.
    motion::vmdbonetrack mixcopy1;
    motion::vmdbonetrack mixcopy2;
    motion::vmdbonetrack mixtrack;

    // ---- the passes that measure spans frame by frame ----
    // Frames one pass measures at most before it stops refining (kMeasureBudget; the conversion fuzz
    // target lowers it, so that a motion no curve can follow stops sooner on the same path).
    std::int64_t measurebudget = kMeasureBudget;

    // ---- the separation's refits of a span met again (sepspan.cpp) ----
    // The key polls of the curve fit running now: how many it made and whether one took a key; and the
    // polls already made for it that it is handed first (`zeros` of them took nothing, then `key`).
    struct fitpolls {
        int made = 0;
        bool keyed = false;
        int zeros = 0;
        int key = 0;
    } polls;

    void reset() { *this = EditingState{}; }
};

extern EditingState edit;

}  // namespace editing
