// What the driver tells the user about a file and about the run: the dialog rule, message boxes built in
// both widths, the 360-degree notice, the error-code text, the totals and the summary box.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

inline constexpr unsigned kBoxWarning = 0x40030;
inline constexpr unsigned kBoxInformation = 0x40040;
inline constexpr unsigned kBoxYesNoCancel = 0x40043;

// A message box text, built piece by piece as a narrow and a UTF-16 text.
struct msgbox {
    std::string narrow;
    std::u16string wide;

    // A line (Shift-JIS or ASCII) appended to both texts.
    void addline(const char* sjis);
    void addlinef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // A file or model name: the narrow one to the narrow text, the wide one to the wide text.
    void addname(const char* narrowname, const char16_t* widename);
    void addnarrow(const char* sjis);
    void addwide(const char16_t* w);
};

// True when the dialog level (an unsigned byte) is 0 or 1.
bool dialogallowed();
// Shows the box the current file's paths call for; the answer is the platform's (IDOK, IDYES, ...).
int showbox(const msgbox& box, unsigned flags);
// The caption of every box of the edition.
const char* boxcaption();

// After every written file: the 360-degree notice.
void warn360();
// After the loop: the error text, totals and summary box; returns the run's result.
int finaldialog();

}  // namespace driver
