// Output names and writing: the candidates beside the input, the first free numbered name, the fixed
// name of -FNFIX in the program's folder, the sorted copy and the converted file.
#pragma once

#include "driver/step.h"

namespace driver {

// The sort and converted candidates from the current input pair; translationscale = 1.0.
void makeoutnames();
// The first free name base + suffix + ("" | "(1)" .. "(99)") + ".vmd"; when all are taken the plain name.
// Leaves the pair in the candidate (suffix "-sort" or "-ret").
void nextfreename(const char* suffix);
// -FNFIX text cleaned in place: letters, digits, '_' and a '-' not in first place, at most 32 characters.
void cleanfixedname(char* name);
// Writes out with the writer (the output path and the input path, or the output path alone). A target that
// exists (the input itself among them, also through a link) is written beside it first and put in its place
// only after a complete write, so a failed write leaves it as it was; a failed write removes what it made.
int writesafelyA(const char* out, const char* in, int (*writer)(const char*, const char*));
int writesafelyW(const char16_t* out, const char16_t* in, int (*writer)(const char16_t*, const char16_t*));
// The sorted copy of the current input (Sort on).
step sortonly();
// The converted file of the current input.
step writeoutput();

}  // namespace driver
