// Output names and writing: the candidates beside the input, the first free numbered name, the fixed
// name of -FNFIX in the program's folder, the sorted copy and the converted file.
#pragma once

#include "driver/step.h"

#include <functional>

namespace driver {

// The sort and converted candidates from the current input pair; translationscale = 1.0.
void makeoutnames();
// The first free name base + suffix + ("" | "(1)" .. "(99)") + ".vmd"; when all are taken the plain name.
// Leaves the pair in the candidate (suffix "-sort" or "-ret").
void nextfreename(const char* suffix);
// -FNFIX text cleaned in place: letters, digits, '_' and a '-' not in first place, at most 32 characters.
void cleanfixedname(char* name);
// Writes the file out through write(path). When a file of that name exists (the input itself among them,
// also through a link), write gets a temporary name beside it, and the result takes the old file's place
// only after a complete write and close: a failed write leaves the old file as it was. A failed write
// removes what it made. write's result (0 done; -1, 3, 4 its failures; 4 when the old file cannot be
// replaced).
int writesafelyA(const char* out, const std::function<int(const char*)>& write);
int writesafelyW(const char16_t* out, const std::function<int(const char16_t*)>& write);
// The sorted copy of the current input (Sort on).
step sortonly();
// The converted file of the current input.
step writeoutput();

}  // namespace driver
