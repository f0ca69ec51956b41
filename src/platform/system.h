// What each system's files (<name>-posix.cpp, <name>-win32.cpp) supply to the files of this layer that
// both systems share (<name>.cpp). Only one system's files are built. Nothing outside src/platform
// includes this header.
#pragma once

#include "platform/dialog.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::sys {

// Console: writes bytes to the real console (stdout), as the system shows them.
void consolewrite(const char* data, std::size_t len);
// Whether c is a lead byte of the double-byte code page cp (false on any other code page).
bool leadbyte(int cp, unsigned char c);
// Shared: the bytes of whole characters among those held back and the new ones, for a console that
// shows each write on its own. A character cut at the end (a lead byte of code page cp, or on 65001 a
// UTF-8 sequence not yet complete) is held back for the next write, so that it shows whole.
std::string wholecharacters(std::string& held, const char* data, std::size_t len, int cp);

// Terminal: one key byte without waiting (1..255), or -1; called only when talk with the terminal is
// allowed. restoreterminal gives the terminal its normal mode back where the key poll changed it.
int readkey();
void restoreterminal();

// Message boxes: the box shown for real (or, where nobody can answer, its text logged and its default
// button taken). The buttons of a box kind and the index of its default button are shared.
struct boxbutton {
    int id;
    char key;
    const char* label;
};
std::vector<boxbutton> boxbuttons(unsigned flags);
std::size_t defaultbuttonindex(unsigned flags, std::size_t nbuttons);
int messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags);
// The box as a log: caption and text (UTF-8, "\r\n" as "\n") on stderr.
void logbox(const std::string& captionutf8, const std::string& textutf8);

// Open-file dialog: a typed name as a full path in the dialog's folder (UTF-8); whether a path names a
// regular file; the dialog shown for real (false on cancel or failure, with the extended error, 0 for
// a cancel). Shared: the typed name as the dialog takes it (dialogpath, with the default extension
// added when only the name with it names a file).
std::string dialogpath(const openfilerequest& req, const std::string& typedutf8);
bool isregularfile(const std::string& pathutf8);
bool opendialog(const openfilerequest& req, std::string& chosenutf8, unsigned& extendederror);
std::string dialogchoice(const openfilerequest& req, const std::string& typedutf8);

// Process: the arguments of the process's own argument vector as the system holds them in UTF-16
// (false for any other vector, which is UTF-8 text; on the emulated system every vector is the
// process's: UTF-8, or Shift-JIS bytes where they are not UTF-8); the program's own path (UTF-16), for a vector
// whose entry 0 names no folder; and a wide argument in the narrow form the system hands out ('?' for
// what the narrow code page cannot hold).
bool processarguments(int argc, const char* const* argv, std::vector<std::u16string>& wide);
std::u16string programpath();
std::string narrowform(const std::u16string& arg);

// The number an environment variable holds; false when it is unset or empty.
bool envnumber(const char* name, int& value);

}  // namespace platform::sys
