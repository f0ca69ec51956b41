// Output names and writing: the candidates beside the input, the first free numbered name, the fixed
// name of -FNFIX in the program's folder, the sorted copy and the converted file.
#pragma once

#include "driver/step.h"
#include "motion/vmdwriter.h"

#include <functional>

namespace driver {

// The sort and converted candidates from the current input pair; translationscale = 1.0.
void makeoutnames();

// How the search for an output name ended: a free name; every name taken (a line says so); a name too
// long for the path buffers (a line says so).
enum class outname { free, taken, toolong };
// The first free name base + suffix + ("" | "(1)" .. "(99)") + ".vmd" into the candidate of that suffix
// ("-sort" or "-ret"). A name is free when nothing of that name exists and it is not the input itself.
outname nextfreename(const char* suffix);
// The -FNFIX name in the program's folder (cleaned in place; "tmp" when nothing is left), numbered as the
// names beside the input, into the output name.
outname fixedoutname();
// -FNFIX text cleaned in place: letters, digits, '_' and a '-' not in first place, at most 32 characters.
void cleanfixedname(char* name);
// Writes a file through write(path): write gets a temporary file beside it (a name of the same length,
// made new for this run alone), and the file takes its name only after a complete write and close, so
// nothing stands under the name until the file is whole; a failed write (or one that throws) removes
// what it made. Without replace an existing file of the name is never replaced: when the name was taken
// meanwhile, nextname (when given) names the next free one, in the same buffers, or gives nullptr, and
// without a free name the write fails with 4. With replace an old file is replaced, unless it is
// read-only or a folder (-1). write's result otherwise (0 done; -1, 2, 3, 4 its failures).
[[nodiscard]] int writesafelyA(const char* out, bool replace, const std::function<int(const char*)>& write,
                               const std::function<const char*()>& nextname = {});
[[nodiscard]] int writesafelyW(const char16_t* out, bool replace, const std::function<int(const char16_t*)>& write,
                               const std::function<const char16_t*()>& nextname = {});
// The sorted copy of the current input (Sort on).
step sortonly();
// The converted-file writer's setup at the run's settings: the position scales (-ALLK, and -KA's), the
// center offsets, conv from/to Frame and the model-name replacement.
motion::writesetup writesettings();
// The converted file of the current input; a file written counts as converted.
step writeoutput();

}  // namespace driver
