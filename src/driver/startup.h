// Start-up of both programs: language and console flags, the banner, the usage text, the argument lists,
// the option defaults and files, the learned twist axes and the open-file dialog.
#pragma once

#include <string>

namespace driver {

// Sets jpui, sjiscon, utf8con and conoutcp from the user's language and the console code page.
void getconsolelang();
void printbanner();
void printusage();
// Both argument lists from the process's argument vector, and the program's folder.
void makearglists(int argc, char** argv);
// The driver's defaults for the option settings (those that differ from the settings' load values).
void setdefaults();
// The option files and vmdsetup.ini (or the built-in twist axes).
void loadsetupfiles();
// The open-file dialog when the command line named nothing; false when no usable file was picked.
bool pickinputdlg();

}  // namespace driver
