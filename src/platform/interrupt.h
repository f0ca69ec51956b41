// A run ended from outside removes the temporary file it is writing, and only that one: on Ctrl+C,
// SIGTERM and the other signals that end a program (SIGHUP, SIGQUIT, SIGPIPE) on the emulated system; on
// Ctrl+C, Ctrl+Break, a closed console window, logoff and shutdown on Windows. The run ends as the signal
// or the event would have ended it.
#pragma once

#include "platform/fileid.h"

namespace platform {

// From here on the endings above remove the run's temporary file first. Called once at start; an ending
// signal the program was started to ignore stays ignored.
void removetemporaryoninterrupt();

// createnewA/W, and a file made is the run's temporary file from the moment it exists (an interrupt
// that comes meanwhile waits until it is).
newfile createtemporaryA(const char* path);
newfile createtemporaryW(const char16_t* path);
// The temporary file takes its name (renamenewA/W, or with replace replacefileA/W); once it has, an
// interrupt removes nothing. False when it could not, and it stays the run's temporary file.
bool renametemporaryA(const char* from, const char* to, bool replace);
bool renametemporaryW(const char16_t* from, const char16_t* to, bool replace);
// Deletes the temporary file (deletefileA/W); an interrupt removes nothing from then on.
bool deletetemporaryA(const char* path);
bool deletetemporaryW(const char16_t* path);

}  // namespace platform
