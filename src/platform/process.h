// The process's command line and current folder as the emulated system reports them.
//
// main() hands its argument vector over with setargv. The wide command line (GetCommandLineW) is the
// vector converted from UTF-8 to UTF-16 and joined with blanks, each argument that holds a blank (or is
// empty) in double quotes, so that splitting it at unquoted blanks gives the arguments back. The narrow
// vector is the same arguments converted from UTF-8 to Shift-JIS, '?' for what the code page cannot hold,
// index-aligned with the wide list (a yen sign or an overline, which would read as a backslash or a tilde,
// and a character whose code reads back as another, as U+301C's does as U+FF5E, are a '?' as well). An
// argument that is not UTF-8 but Shift-JIS bytes (a name unpacked from a Japanese archive) is read as
// Shift-JIS: its narrow form is those bytes, and the files it names are found by them. Entry 0 is the program path; when the vector's own entry 0 names no
// folder (the shell found the program on its search path) it is the program's real path.
#pragma once

#include <string>
#include <vector>

namespace platform {

void setargv(int argc, const char* const* argv);
std::u16string commandlineW();
std::vector<std::string> narrowargv();
// The arguments one by one as the wide command line carries them (UTF-16, double quotes left out): what a
// split of commandlineW() gives back when nothing limits it (not after overridecommandlineW). Index-aligned
// with narrowargv().
std::vector<std::u16string> wideargv();
// For tests: a wide command line taken as it is (until the next setargv).
void overridecommandlineW(const std::u16string& line);

// GetCurrentDirectoryW/A: the current folder (no trailing separator), UTF-16 or Shift-JIS; empty when it
// cannot be read.
std::u16string currentdirectoryW();
std::string currentdirectoryA();

}  // namespace platform
