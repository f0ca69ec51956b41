// Run-wide state that the driver sets and the lower subsystems read.
//
// Every subsystem keeps its run-wide state in one plain struct with a reset(); tests call
// resetallstate() (tests/support) to start from a clean program. This one holds what the driver owns
// but everything below it reads: language flags, the edition, counters and the run maxima.
#pragma once

#include <cstdint>

namespace foundation {

enum class Edition : std::uint8_t { Professional, Standard };

// Arm frames whose forearm twist estimate jumped: a console copy and a dialog copy.
struct unsurelist {
    static constexpr int kMaxLines = 31;
    static constexpr int kLineBytes = 128;
    std::int32_t count = 0;
    char console[kMaxLines][kLineBytes] = {};
    char dialog[kMaxLines][kLineBytes] = {};
};

struct RunState {
    Edition edition = Edition::Professional;
    std::int8_t jpui = 0;      // -1 (0xFF) with a Japanese user interface
    std::int8_t sjiscon = 0;   // -1 when Japanese texts can be shown (jpui, DBCS code page, console 932)
    std::int8_t utf8con = 0;   // -1 with a Japanese user interface on a 65001 console
    std::int32_t conoutcp = 932;
    std::int32_t proccnt = 0;     // step of the "Processing ... (%d)" lines; the driver zeroes it per file
    std::int32_t nconverted = 0;  // files converted in the run
    char vmdmodelnamerep[22] = {};  // replacement model name; empty unless model-name replacement is on
    unsurelist unsureframes;
    std::uint8_t unsureoff = 0;
    float maxTA = 0.0f;  // run maxima of the twist estimation, never reset during a run
    float maxSR = 0.0f;
    float maxSA = 0.0f;

    void reset() { *this = RunState{}; }
    bool professional() const { return edition == Edition::Professional; }
    // Japanese message texts are printed only when both flags are set.
    bool japanese() const { return jpui != 0 && sjiscon != 0; }
};

extern RunState run;

// Advances the run's step counter and prints the progress line of a conversion step with it
// ("Processing ... (%d) \n", in Japanese when the run's texts are).
void progressline();

}  // namespace foundation
