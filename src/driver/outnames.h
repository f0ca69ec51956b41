// Output names and writing: the candidates beside the input, the first free numbered name, the fixed
// name of -FNFIX in the program's folder, the sorted copy and the converted file.
#pragma once

#include <cstddef>

namespace driver {

// Outcome of a step of the per-file loop.
enum class step { next, nextargument, endloop };

// The sort and converted candidates from the current input pair; translationscale = 1.0.
void makeoutnames();
// The first free name base + suffix + ("" | "(1)" .. "(99)") + ".vmd"; when all are taken the plain name.
// Leaves the pair in the candidate (suffix "-sort" or "-ret").
void nextfreename(const char* suffix);
// -FNFIX text cleaned in place: letters, digits, '_' and a '-' not in first place, at most 32 characters.
void cleanfixedname(char* name);
// The sorted copy of the current input (Sort on).
step sortonly();
// The converted file of the current input.
step writeoutput();

}  // namespace driver
