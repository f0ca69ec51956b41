// The host facts and the modal boxes the driver needs: the system's name, a pause, the message boxes.
#pragma once

#include <string>
#include <vector>

namespace platform {

// "Linux 6.1.0-13-amd64 x86_64" from uname; "unknown system" when it fails.
std::string systemname();
void sleepms(int ms);

// Message box answers (as the Windows constants).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// MessageBoxA/W stand-in: caption and text (UTF-8 here; "\r\n" shown as "\n") are written to stderr and the
// box's default button is taken at once (OK, or Yes for a Yes/No/Cancel box). Scripted answers, when
// queued, are taken first.
int messagebox(const std::string& captionutf8, const std::string& textutf8, unsigned flags);

// For tests: every box shown since the last call (caption, text in UTF-8), and answers to give.
struct shownbox {
    std::string caption;
    std::string text;
    unsigned flags;
};
std::vector<shownbox> takeshownboxes();
void scriptboxanswer(int answer);
void clearboxes();

}  // namespace platform
