// Model pose files: srcpose.ini (the source model) and trgpose.ini (the target model) as key=value lines
// with the model's name and type, the rest-pose positions of its bones and its twist-axis directions.
// The professional edition reads both for the pose correction; the standard edition writes srcpose.ini
// in learning mode.
#pragma once

#include "mathematics/types.h"

#include <cstdint>

namespace config {

// The point keys of a pose file, named by their key without the '=' (the twist-axis directions are LAT,
// LWT, RAT and RWT here; LHT and RHT are hand-end positions).
namespace pose {
enum key : int {
    MTH, HED, NEK, UB3, UB2, UB1, GRV, CTR, LB1, WST, LSL, LSP, LUA, LAT, LLA, LWT, LW, LHT, LAK,
    RSL, RSP, RUA, RAT, RLA, RWT, RW, RHT, RAK,
    LTP, LTI, LTD, LTT, LIP, LII, LID, LIT, LMP, LMI, LMD, LMT, LRP, LRI, LRD, LRT, LLP, LLI, LLD, LLT,
    RTP, RTI, RTD, RTT, RIP, RII, RID, RIT, RMP, RMI, RMD, RMT, RRP, RRI, RRD, RRT, RLP, RLI, RLD, RLT,
    LUL, LLL, LF, LLK, LLKP, LFT, LFK, RUL, RLL, RF, RLK, RLKP, RFT, RFK,
    kCount
};
}  // namespace pose

inline constexpr int kPoseTextBytes = 254;  // one line of text and the NUL

struct modelpose {
    // Model= and Type=: the text of the file (quotes stripped), its Shift-JIS form and that as UTF-16.
    char Model[kPoseTextBytes] = {};
    char ModelSJ[kPoseTextBytes] = {};
    char16_t ModelW[kPoseTextBytes] = {};
    char Type[kPoseTextBytes] = {};
    char TypeSJ[kPoseTextBytes] = {};
    char16_t TypeW[kPoseTextBytes] = {};
    float IniVer = 0.0f;
    std::uint8_t IniVerGiven = 0;
    std::uint8_t UB2Type = 0;
    float LegTopY = 0.0f;
    mathematics::vec3 point[pose::kCount];  // positions (w = 0); LAT, LWT, RAT, RWT are directions
    std::uint8_t has[pose::kCount] = {};    // 0xFF when the file gave the point
    std::int32_t badlines = 0;              // lines of the last read whose key had no readable value

    bool given(pose::key k) const { return has[k] != 0; }
    // The last read gave at least one point or direction.
    bool holdsdata() const {
        for (const std::uint8_t h : has)
            if (h != 0) return true;
        return false;
    }
};

struct ModelPoses {
    modelpose srcmodelpose;  // which = 0
    modelpose trgmodelpose;  // any other which
    void reset() { *this = ModelPoses{}; }
};

extern ModelPoses poses;

// Reads a pose file into srcmodelpose (which = 0) or trgmodelpose (otherwise): the side's presence bytes,
// UB2Type and badlines are cleared first. A UTF-8 byte-order mark before the first line is skipped. A
// line whose key has no readable value (three finite numbers for a point, one for Ver= and LTY=, an
// integer for U2T=) is named with its number and counted in badlines, and its point is left absent; so
// is a line longer than the reader takes (253 characters; blanks beyond them do not count), which is
// named with the file and skipped whole; a line holding a zero byte (a UTF-16 or binary file) is named
// and ends the reading. 0 read (the file opened); -1 the file cannot be opened.
[[nodiscard]] int modelposereadA(const char* path, int which);
[[nodiscard]] int modelposereadW(const char16_t* wpath, int which);
[[nodiscard]] int modelposereadfile(const char* path, const char16_t* wpath, int which, std::uint8_t wide);
// The line loop over the token stream that is open now (tests and fuzzing), name the file as its lines
// name it; closes the stream.
void modelposereadstream(int which, const char* name);

// Standard edition, learning mode: writes srcpose.ini from the four twist channels' recorded rotations.
// 0 written; 3 a recorded rotation unusable (no file made); -1 the file cannot be created; 4 a write error.
[[nodiscard]] int srcposewriteA(const char* path);
[[nodiscard]] int srcposewriteW(const char16_t* wpath);
[[nodiscard]] int srcposewrite(const char* path, const char16_t* wpath, std::uint8_t wide);

}  // namespace config
