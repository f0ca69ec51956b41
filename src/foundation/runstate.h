// Run-wide state that the driver owns.
//
// Every subsystem keeps its run-wide state in one plain struct with a reset(); tests call
// resetallstate() (tests/support) to start from a clean program. This one holds the language and console
// flags, the edition, counters, the unsure list and the run maxima. Below the driver only the language
// and console flags are read (and nothing is written): the rest reaches a step through the setup the
// driver hands it, pointers to the progress counter and the unsure list included, and what a step finds
// for the run comes back to the driver, which keeps it here: the arm twist split and the twist
// separation add to the unsure list they are handed, and the key insertion returns its maxima.
#pragma once

#include "foundation/unsurelist.h"

#include <cstdint>

namespace foundation {

enum class Edition : std::uint8_t { Professional, Standard };

struct RunState {
    Edition edition = Edition::Professional;
    std::int8_t jpui = 0;      // -1 (0xFF) with a Japanese user interface
    std::int8_t sjiscon = 0;   // -1 when Japanese texts can be shown (jpui, DBCS code page, console 932)
    std::int8_t utf8con = 0;   // -1 with a Japanese user interface on a 65001 console
    std::int32_t conoutcp = 932;
    std::int32_t proccnt = 0;     // step of the "Processing ... (%d)" lines; the driver zeroes it per file
    std::int32_t nconverted = 0;  // files converted in the run, counted once each is written
    char vmdmodelnamerep[22] = {};  // replacement model name; empty unless model-name replacement is on
    // The unsure frames of the file; the driver hands the list to the twist splits (not while unsureoff
    // is set: around the elbows' key insertion).
    unsurelist unsureframes;
    std::uint8_t unsureoff = 0;
    float maxTA = 0.0f;  // run maxima of the twist estimation (what the key insertions found), never reset
    float maxSR = 0.0f;  // during a run
    float maxSA = 0.0f;

    void reset() { *this = RunState{}; }
    bool professional() const { return edition == Edition::Professional; }
    // Japanese message texts are printed only when both flags are set.
    bool japanese() const { return jpui != 0 && sjiscon != 0; }
};

extern RunState run;

// Advances a step counter and prints the progress line of a conversion step with it ("Processing ... (%d)
// \n", in Japanese when the run's texts are). The lower subsystems take the counter from their setups.
void progressline(std::int32_t& step);
// The same with the run's counter (proccnt): the driver's own steps.
void progressline();

}  // namespace foundation
