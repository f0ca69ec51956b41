// Numbers in the "C" locale whatever the user's locale says: the decimal point is always '.'.
#pragma once

namespace platform {

// strtod in the "C" locale: the value of the longest number at the start of text (HUGE_VAL with its sign
// on overflow, 0 when none).
double strtod_c(const char* text);

}  // namespace platform
