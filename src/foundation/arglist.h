// The two argument lists of the run: the wide list split from the process's wide command line and the
// narrow list the driver fills from the argument vector. Entry 0 is the program path.
//
// Each list keeps its arguments one after another in a pool of 65535 units, each ended by a zero, with
// at most 511 entries (the program path included) and an end pointer after the last.
#pragma once

#include <cstdint>

namespace foundation {

inline constexpr int kMaxArgs = 511;
inline constexpr int kArgPool = 65535;

struct arglistWide {
    std::int32_t count = 0;
    std::int32_t fill = 0;  // pool units in use; the next argument starts here
    char16_t* argv[kMaxArgs + 1] = {};
    char16_t pool[kArgPool] = {};
};

struct arglistNarrow {
    std::int32_t count = 0;
    std::int32_t fill = 0;
    char* argv[kMaxArgs + 1] = {};
    char pool[kArgPool] = {};
};

struct ArgListState {
    arglistWide w;
    arglistNarrow a;
    arglistWide split;  // the process's wide command line as split, before the driver takes its entries
    void reset() {
        w.count = w.fill = 0;
        w.argv[0] = nullptr;
        a.count = a.fill = 0;
        a.argv[0] = nullptr;
        split.count = split.fill = 0;
        split.argv[0] = nullptr;
    }
};
extern ArgListState args;
inline arglistWide& arglistW = args.w;
inline arglistNarrow& arglistA = args.a;

// Splits the process's wide command line into the list (replacing what it held): blanks outside double
// quotes separate arguments, quotes group and are dropped. 0.
void getargsW(arglistWide& list);
// Appends one argument, without a pair of double quotes around it; the copy stops before the pool's
// last unit, so the terminator always fits (the narrow copy never splits a double-byte character).
// An empty string adds nothing (0). -1 when the list already holds 511 entries or its pool is full.
int addargW(arglistWide& list, const char16_t* arg);
int addargA(arglistNarrow& list, const char* arg);

}  // namespace foundation
