// The command line: the first pass that applies every option (parseoptions) and the per-file re-scan that
// only takes the fixed output name (skipoptions). Both walk the keywords of the option set (config's option
// table, its command-line column) letter by letter with the same grammar.
#pragma once

namespace driver {

// Whether argument i holds options: it begins with '-'; or it begins with '/' (absolute paths do here) and
// names no existing path and reads as options without a message (readsasoptions); or it is "/" alone.
bool isoptionarg(int i);

// Scans every argument from index 1: options are stored and echoed, file arguments test-opened.
void parseoptions();
// Scans one option argument (first byte '-' or '/'). With rescan set nothing but -FNFIX is stored and
// only the messages the re-scan repeats are printed.
void scanoptionargument(const char* arg, bool rescan);
// The per-file re-scan of an option argument.
void skipoptions(const char* arg);
// A quiet trial of the first pass on an argument: true when the whole argument reads as options without a
// single message. Nothing is stored or printed.
bool readsasoptions(const char* arg);

// Numbers as a 32-bit Windows runtime reads them: leading blanks and a sign accepted, clamped to the
// int32 range; no digits reads 0 and consumes nothing. The cursor moves behind what was read.
long cmdstrtol(const char*& cur);
// A decimal number (sign, digits, point, exponent) in the C locale; none reads 0.0 and consumes nothing.
double cmdstrtod(const char*& cur);

}  // namespace driver
