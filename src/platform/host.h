// The host facts and the modal boxes the driver needs: the system's name, a pause, the message boxes.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The system the banner names: "Windows 10.1904" (the true version, as RtlGetVersion reports it), or
// on the emulated system "Linux 6.1.0-13-amd64 x86_64" from uname ("unknown system" when it fails).
std::string systemname();
void sleepms(int ms);

// Message box answers (as the Windows constants).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Box kinds and default buttons (the low bits of the flags, as the Windows constants).
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr unsigned kMbDefButton3 = 0x200;

// MessageBoxW (caption and text in UTF-8 here). A scripted answer, when one is queued, is taken first.
// Otherwise, when nobody can answer (see interactive() in terminal.h), caption and text are written to
// stderr (UTF-8, "\r\n" as "\n") and the box's default button (its first unless a default-button flag
// says otherwise) is taken at once. Else Windows shows the real box; the emulated system writes the box
// to stderr and reads the answer from the terminal (an empty line takes the default button, an answer
// the box does not offer asks again).
int messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags);

// For tests: every box shown since the last call (caption, text in UTF-8), and answers to give.
struct shownbox {
    std::string caption;
    std::string text;
    unsigned flags;
};
std::vector<shownbox> takeshownboxes();
// The button a box takes when nobody answers.
int defaultbutton(unsigned flags);
// Queues an answer for the next box: a button id, or kScriptedDefault for the box's default button
// (taken as when nobody answers, but without the box on stderr: fuzzing answers every box so).
inline constexpr int kScriptedDefault = 0;
void scriptboxanswer(int answer);
void clearboxes();

}  // namespace platform
