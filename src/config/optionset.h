// The option set: one descriptor per keyword, shared by the option-file reader and the command-line
// parser. A descriptor names the settings the keyword stores (as fields of foundation::vmdoptions or a
// bone channel's alias), the kind of value it takes and, where the two sources differ, one column per
// source: range, the value a switch stores, the echo, the message for a missing number.
//
// Reading a value is the reader's business (its own grammar and messages); once a value is read, both
// readers call storeoption(), which range-tests it, stores it into every setting of the keyword, raises
// the Given flag and prints the echo. The frame lists go through appendresetframe().
#pragma once

#include "foundation/runstate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace config {

enum class optsource : std::uint8_t { file = 0, cmdline = 1 };

enum class valuekind : std::uint8_t {
    sw,          // nothing follows; stores the source's switch value
    digit,       // an optional digit 0-9; without one, nodigit
    flt,         // any float, or one inside [lo, hi] when the descriptor gives bounds
    bounded,     // a float that begins with a digit, '.' or '-', inside [lo, hi]
    fraction,    // a float in [0, 1] that begins with a digit or '.'
    factor,      // a bounded float in [-10, 10], or nothing (stores 1.0)
    fracswitch,  // a fraction or nothing: stores 1 (nothing, or >= 0.5) or 0
    smallint,    // an integer; the setting keeps its low 8 bits
    frame,       // an int32 frame number
    framelist,   // frame numbers separated by commas
    filename,    // -FNFIX: a text of at most 32 bytes
    name,        // a bone name of at most 16 bytes
    ignored,     // -EC: an optional digit, nothing stored
    dropint,     // an integer read and dropped (-S in option files, -N on the command line)
};

enum class fieldtype : std::uint8_t { none, u8, i8, i32, f32 };

// One setting a keyword writes: a field of vmdoptions by type and byte offset, with its own echo when the
// keyword echoes each of its settings (the remix keywords).
struct settingref {
    fieldtype type = fieldtype::none;
    std::uint16_t offset = 0;
    const char* echo = nullptr;
};

// Bone-name keywords: which alias of the channel they write.
enum class namekind : std::uint8_t {
    none,
    single,  // the channel's one alias
    ikstem,  // both aliases of an IK channel (Japanese converted from UTF-8)
    ikjp,    // the Japanese alias of an IK channel
    iken,    // the English alias of an IK channel
};

// What differs between the option files and the command line.
struct sourcecolumn {
    bool known = true;              // the source knows the keyword
    double lo = 0.0, hi = 0.0;      // bounded kinds (and floats given bounds), both ends included
    bool fractionfirst = false;     // the number must begin with a digit or '.' ('-' refused)
    int switchvalue = 0xFF;         // what a switch stores
    const char* echo = nullptr;     // printf text with the stored value (nullptr: no echo)
    const char* echonodigit = nullptr;  // digit options without a digit, when it differs
    const char* nonumber = nullptr;     // a bounded kind (or a float that must not default) without a number
    const char* outofrange = nullptr;   // printf text with the rejected value
    const char* outofrange2 = nullptr;  // a second line after it (-kMPTMP, -LBCTRDH/Z on the command line)
    // Command line only (the option files' own grammar is in optiondesc).
    bool extraequals = false;       // a digit (or ignored) keyword without a digit skips one more "="
    bool rescanquietrange = false;  // the per-file re-scan repeats no out-of-range text
    bool rescanquietfirst = false;  // nor the text for a value that does not begin a number
};

struct optiondesc {
    const char* keyword;  // as the messages spell it, without the dash ("kLA", "nameLAKJ")
    valuekind kind;
    settingref set[4];
    std::int16_t given = -1;     // byte offset of the Given flag, -1 when none
    std::uint8_t nodigit = 0;    // digit options: the value without a digit
    std::int16_t lowers = -1;    // ratio keywords: byte offset of the mode a zero ratio lowers
    bool echoeach = false;       // one echo line per setting (settingref::echo)
    // Option-file grammar: -AK, -C, -KI, -NS, -R take no '='; some skip blanks only after a '=', some never.
    bool noequals = false;
    bool blanksafterequals = false;
    bool neverblanks = false;
    const char* readerror = nullptr;  // option files: a number that cannot be read (ends the file)
    // Bone names.
    namekind nk = namekind::none;
    int channel = -1;
    const char* emptyname = nullptr;  // option files: the message for an empty text
    // Digit options whose echo depends on the digit (-ND, -NN).
    const char* echozero = nullptr;   // the digit 0
    sourcecolumn src[2];
};

// The whole table and a lookup by keyword (without the dash, compared without regard to case); nullptr
// when the source does not know the keyword.
const optiondesc* optiontable(std::size_t* count);
const optiondesc* findoption(const char* keyword, optsource src);
// Whether some keyword the source knows begins with prefix (upper case, without the dash): both readers
// walk the letters of a keyword while this holds.
bool keywordcontinues(std::string_view prefix, optsource src);

// A value read for a keyword.
struct optionvalue {
    bool present = false;       // a number, digit or text followed the keyword
    double number = 0.0;        // float kinds (as read, before rounding to float32)
    std::int64_t integer = 0;   // integer kinds and digits
    const char* text = nullptr; // names and -FNFIX (NUL-terminated)
    bool fileutf8 = false;      // names: the option file was taken as UTF-8
};

enum class storeresult : std::uint8_t { stored, rejected };

// Range-tests the value (a value outside the range, NaN or infinite is rejected with the source's message
// and stores nothing), stores it into every setting of the keyword in table order, raises the Given flag,
// prints the echo, and applies the ratio rule. An empty name or -FNFIX text from an option file is
// rejected with its message (the reader then stops reading the file).
storeresult storeoption(const optiondesc& d, optsource src, const optionvalue& v);

// Appends a frame to the reset list(s) of -RESETL, -RESETR or -RESET, with the echo or the full-list
// message. Returns false when the frame was dropped.
bool appendresetframe(const optiondesc& d, std::int32_t frame);

// Whether storeoption would store the value (and print no rejection message).
bool acceptsvalue(const optiondesc& d, optsource src, const optionvalue& v);

// The message a bounded kind gives when no number follows (c is the character met; a NUL, the end of a
// command-line argument, is left out of the text).
std::string nonumbermessage(const optiondesc& d, optsource src, int c);

// The defaults step of the start-up: gives every option setting its table default, clears the Given
// flags, fills both reset lists with -1 and empties them. The standard edition leaves PoseCorrection and
// the six conversion modes at their load values.
void setdefaults(foundation::Edition edition);

}  // namespace config
