// The option-file reader: angsetup.ini, modsetup.ini and timsetup.ini carry the options of the option set
// as text ("-LA3 -kLA=0.5 # comment"), in UTF-8 or Shift-JIS.
#pragma once

#include <cstdint>

namespace config {

// Reads one option file, sets and echoes its options. -1 when the file cannot be opened, else 0 (also
// when reading stopped at an error).
[[nodiscard]] int readsetupfileA(const char* path);
[[nodiscard]] int readsetupfileW(const char16_t* wpath);
[[nodiscard]] int readsetupfile(const char* path, const char16_t* wpath, std::uint8_t wide);

// Reads the options from the token stream that is open now, to its end or to the first error that ends a
// file (tests and fuzzing open it on memory). utf8: the file was taken as UTF-8. The stream stays open.
void readsetupstream(bool utf8);

}  // namespace config
