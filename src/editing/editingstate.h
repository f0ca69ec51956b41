// Run-wide state of motion editing (mixing, key insertion, twist separation and the macro language).
// Per-file arrays live on the heap; reset() gives what a fresh program start has.
#pragma once

namespace editing {

struct EditingState {
    void reset() { *this = EditingState{}; }
};

extern EditingState edit;

}  // namespace editing
