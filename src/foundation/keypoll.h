// The console key poll that lets a long computation be interrupted by a key.
//
// One key is noted at a time: pollkey looks at the console once and returns the noted key (0 when none)
// without clearing it; getkey returns it and clears it.
#pragma once

namespace foundation {

struct KeyPollState {
    int notedkey = 0;  // 0 when none, else the character of the last key pressed (as a signed byte)
    void reset() { notedkey = 0; }
};
extern KeyPollState keys;

int pollkey();
int getkey();
// pollkey, then getkey when it noted a key: the key pressed, taken, or 0. The poll a long computation is
// handed (mathematics::keypoll).
int takekey();

}  // namespace foundation
