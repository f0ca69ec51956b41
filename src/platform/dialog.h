// The open-file dialog (GetOpenFileNameW and CommDlgExtendedError).
//
// When nobody can answer (see interactive() in terminal.h) the dialog is cancelled at once. Otherwise
// Windows shows its own dialog. The emulated system writes the dialog's title, folder and filters to
// stderr and reads a path from the terminal: an empty line or the end of input cancels; a relative name
// is taken in the dialog's folder; a name without an extension gets the default extension when a file of
// that name exists; a file that does not exist (or a folder) is refused with a line and the question is
// asked again. Tests queue typed answers (taken first, on both systems, and going through the same
// checks; when the queue runs dry the dialog is cancelled) or a failure code.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct openfilerequest {
    std::string title;                                        // UTF-8
    std::vector<std::pair<std::string, std::string>> filters;  // display text and pattern
    int filterindex = 0;      // 1-based; 0 lets the dialog take the first filter
    std::string initialdir;   // UTF-8, '/' or '\' separated; empty: the current folder
    std::string initialname;  // UTF-8 initial content of the name field
    std::string defext;       // without the dot; empty: none
    unsigned flags = 0;
};

// The chosen file's full path (UTF-8), or false on cancel or failure (then commdlgextendederror tells
// which: 0 for a cancel).
bool getopenfilename(const openfilerequest& req, std::string& chosenutf8);
unsigned commdlgextendederror();

// For tests.
void scriptdialoganswer(const std::string& typedutf8);  // what a person types
void scriptdialogfailure(unsigned code);                // the dialog fails with this extended error
void clearscripteddialogs();
std::vector<openfilerequest> takeshowndialogs();

}  // namespace platform
