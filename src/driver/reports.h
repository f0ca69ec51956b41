// What the driver tells the user about a file: message boxes built in both widths, the dialog rule, report
// lines that go to the console and into a box, and the input file's name as the boxes show it.
#pragma once

#include "foundation/sjlit.h"
#include "platform/console.h"

#include <cstdint>
#include <string>

namespace driver {

inline constexpr unsigned kBoxWarning = 0x40030;
inline constexpr unsigned kBoxInformation = 0x40040;
inline constexpr unsigned kBoxYesNoCancel = 0x40043;

// True where the run prints Japanese messages (a Japanese user interface on a Shift-JIS console).
bool jp();

// A text in the two languages of the messages: Japanese (written as UTF-8 here, used as Shift-JIS) and
// English.
struct bilingual {
    const char8_t* ja;
    const char* en;
    // The text in the run's language: Shift-JIS where Japanese messages are printed, else the English one.
    const char* text() const;
};

// A message in the two languages as data: its pieces in each language, printed one after the other
// (a language may have fewer pieces, or none: nothing is said in it). Japanese is written as UTF-8 here
// and printed as Shift-JIS.
struct bitext {
    static constexpr int kMaxPieces = 8;
    const char8_t* ja[kMaxPieces];
    const char* en[kMaxPieces];
    // The pieces in the run's language, joined.
    std::string text() const;
};

// Each piece of the message in the run's language, in order, handed to f.
template <typename F>
void eachpiece(const bitext& t, F f) {
    for (int i = 0; i < bitext::kMaxPieces; ++i) {
        const char* piece = jp() ? (t.ja[i] != nullptr ? foundation::sjlit(t.ja[i]) : nullptr) : t.en[i];
        if (piece == nullptr) return;
        f(piece);
    }
}

// The pieces in the run's language on the console; sayf takes each piece as a printf format of the same
// arguments (one write per piece).
void say(const bitext& t);
template <typename... A>
void sayf(const bitext& t, A... args) {
    eachpiece(t, [&](const char* piece) { platform::conprintf(piece, args...); });
}

// A message box text, built piece by piece as a narrow and a UTF-16 text.
struct msgbox {
    std::string narrow;
    std::u16string wide;

    // A line (Shift-JIS or ASCII) appended to both texts.
    void addline(const char* sjis);
    // A printf format filled in and appended as addline does, at most 511 bytes.
    void addlinef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The pieces of a message in the run's language, each appended as a line; addf takes each piece as a
    // printf format of the same arguments.
    void add(const bitext& t);
    template <typename... A>
    void addf(const bitext& t, A... args) {
        eachpiece(t, [&](const char* piece) { addlinef(piece, args...); });
    }
    // A name (or text) that an English box on a UTF-8 console leaves out of its narrow text; the wide text
    // always has it.
    void addshown(const char* narrowname, const char16_t* widename);
    // A file or model name: the narrow one to the narrow text, the wide one to the wide text.
    void addname(const char* narrowname, const char16_t* widename);
    void addnarrow(const char* sjis);
    void addwide(const char16_t* w);
};

// The head of a box about one file: "This VMD file:" and the file's name on a line of their own (an
// English box leaves the name out on a UTF-8 console), ready for what the file holds.
void addthisfile(msgbox& box, const char* name, const char16_t* widename);

// A report line about one bone channel.
struct channeltext {
    int ch;
    bilingual line;
};

// One line of a report in the language of the run (Japanese where Japanese messages are printed): printed
// on the console ended by "\n", and added to the box ended by "\r\n". The texts come without line end.
void reportline(msgbox& box, const char* en, const char* ja);

// What an arm step could not do (drv.file.armfailure), beside the mixing's own refusals
// (editing::kMixKeyLimit, kMixUnpaired): the frames a pass may measure ran out; a joint strays still; a
// bone of the arm holds keys beyond its channel's 32767, which go out unconverted.
inline constexpr std::int32_t kArmBudget = -10;
inline constexpr std::int32_t kArmUnheld = -11;
inline constexpr std::int32_t kArmPastLimit = -12;
// A fold refused before it began: the model poses do not tell where a bone it must carry stands.
inline constexpr std::int32_t kRestUnknown = -13;
// Why a mix was refused or an arm step could not do its work, as its line says it: a bone would pass
// 32767 keys (kMixKeyLimit), too many frames to measure (kArmBudget), beyond the admittance (kArmUnheld),
// a bone holds more than 32767 keys (kArmPastLimit), where the IK bones stand unknown (kRestUnknown), else
// key frames that cannot be paired (kMixUnpaired).
const bilingual& refusalreason(std::int32_t code);

// The bones of a set of folds (the layout of planstate::refusedbits) as the summary names them, in its
// order and in the language of the run: "[Mother][Groove]..." ("[全ての親][グルーブ]..." in Shift-JIS).
std::string foldnames(std::uint32_t bits);
// The folds that name the same bones as bits: the groove's two folds (into the center, into the mother)
// are one bone.
std::uint32_t foldbones(std::uint32_t bits);
// True when the current file is written with steps left undone: a fold refused, its pose not corrected
// in full, an arm not converted as asked (the lines before its output name them). It ends the run with 3.
bool stepsleftundone();
// The arm parts (1 left upper arm, 2 right, 4 left forearm, 8 right) whose twist bone's fold was refused.
std::uint8_t refusedtwistparts();

// True when the dialog level (an unsigned byte) is 0 or 1.
bool dialogallowed();
// Shows the box the current file's paths call for; the answer is the platform's (IDOK, IDYES, ...). A
// question (Yes/No/Cancel, any default button) shows its narrow text as built.
int showbox(const msgbox& box, unsigned flags);
// Shows the narrow text of a box, whatever the paths (converted to Shift-JIS on a Japanese UTF-8 console).
int shownarrowbox(const std::string& text, unsigned flags);
// The caption of every box of the edition.
const char* boxcaption();

// dispname and dispnameW from the names of the given input paths as found on disk.
void setdispnames(const char* path, const char16_t* wpath);

}  // namespace driver
