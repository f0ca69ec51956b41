// The learned twist axes: the four slots LAT, LHT, RAT, RHT (left upper arm, left forearm, right upper arm,
// right forearm) with their learned flags, and the file vmdsetup.ini that keeps a model's axes between runs.
#pragma once

#include "mathematics/types.h"

#include <cstdint>

namespace config {

inline constexpr int kSetupModelNameBytes = 254;  // 253 bytes of name and the NUL

struct TwistAxes {
    mathematics::quat LAT, LHT, RAT, RHT;  // identity at start
    std::uint8_t LATflag = 0, LHTflag = 0, RATflag = 0, RHTflag = 0;  // 0xFF once learned
    char setupmodelname[kSetupModelNameBytes] = {};       // Shift-JIS as written
    char16_t setupmodelnameW[kSetupModelNameBytes] = {};  // its UTF-16 form

    void reset() { *this = TwistAxes{}; }
};

extern TwistAxes twist;

// The built-in axes of the preset model, used when vmdsetup.ini is missing or unusable: installed in all
// four slots with their learned flags cleared, or (after a usable vmdsetup.ini) only in the slots the file
// did not name, which stay unlearned.
void installpresetaxes();
void presetunlearnedaxes();
// Prints the four slots: "LAT (x y z w) " and the three others, one line each.
void printtwistaxes();

// Reads vmdsetup.ini into the slots, their flags and the model name. 0 read and usable; -1 absent or not
// openable (nothing printed); 3 a slot outside the norm window [0.98, 1.02] (or not finite).
[[nodiscard]] int vmdsetupreadA(const char* path);
[[nodiscard]] int vmdsetupreadW(const char16_t* wpath);
[[nodiscard]] int vmdsetupread(const char* path, const char16_t* wpath, std::uint8_t wide);
// The reading loop over the token stream that is open now (tests and fuzzing); then the norm window.
[[nodiscard]] int vmdsetupreadstream();

// Writes vmdsetup.ini from the four twist channels' recorded rotations and the motion's model name.
// 0 written; 3 a recorded rotation unusable (no file made); -1 the file cannot be created; 4 a write error
// (a failed final write or close included).
[[nodiscard]] int vmdsetupwriteA(const char* path);
[[nodiscard]] int vmdsetupwriteW(const char16_t* wpath);
[[nodiscard]] int vmdsetupwrite(const char* path, const char16_t* wpath, std::uint8_t wide);

// Shared with the model pose writer: checks the four recorded rotations ("Checking ... ", the message for
// an unusable one); true when all are usable.
[[nodiscard]] bool checklearnrecs();

// The unit axis of a twist channel's recorded rotation (x, y, z of learnrec), turned round when x < 0.
void learnedaxis(int channel, float axis[3]);

// Writes "  KEY= x y z " and CR LF to the output channel.
void writeaxisline(const char* key, const float axis[3]);

// Ends a learned file on the output channel: when a write, the final flush or the close failed, prints
// "Cannot write to file at ..." and gives 4; else prints "OK. " and gives 0.
[[nodiscard]] int finishlearnedfile();

// Turns an axis round (0 - v per component, so a zero stays +0: an axis recorded either way round is
// written as the same line).
void flipaxis(float& x, float& y, float& z);

}  // namespace config
