// The open-file dialog the driver shows when it is started without arguments.
#pragma once

namespace foundation {

// Dialog kinds: 0 plain, 1 image, 2 script, 3 source, 4 motion (the driver's), 5 model (VRM), 6 model (PMX).
inline constexpr int kDialogMotion = 4;

// Runs the dialog of the kind, opened in the initial path's folder with its file name and, for the motion
// kind, the motion filter selected when its extension is ".vmd". 0 with the chosen full path in out (a
// buffer of 260 units, when given); -1 after the cancel or failure lines on the console.
int openfiledlgW(char16_t* out, int kind, const char16_t* initialpath);
int openfiledlgA(char* out, int kind, const char* initialpath);

}  // namespace foundation
