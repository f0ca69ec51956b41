#include "config/modelpose.h"

#include "config/twistaxes.h"
#include "foundation/channels.h"
#include "foundation/encoding.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/tokenstream.h"
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/textconv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace config {

ModelPoses poses;

using namespace foundation;
using platform::conprintf;
using platform::conputs;

namespace {

constexpr int kLineBuf = 255;  // at most 253 characters of a line
constexpr int kLeadBlanksMax = 255;
constexpr const char* kVersionText = "1.21640";

struct pointkey {
    const char* key;
    const char* field;
};

// In the order the reader tests them (the key's enum order).
const pointkey kPoints[pose::kCount] = {
    {"MTH=", "Mother"}, {"HED=", "Head"}, {"NEK=", "Neck"}, {"UB3=", "UpperBody3"}, {"UB2=", "UpperBody2"},
    {"UB1=", "UpperBody"}, {"GRV=", "Groove"}, {"CTR=", "Center"}, {"LB1=", "LowerBody"}, {"WST=", "Waist"},
    {"LSL=", "LeftShoulder"}, {"LSP=", "LeftShoulderP"}, {"LUA=", "LeftArm"}, {"LAT=", "LeftArmTwist"},
    {"LLA=", "LeftElbow"}, {"LWT=", "LeftHandTwist"}, {"LW=", "LeftWrist"}, {"LHT=", "LeftHandToe"},
    {"LAK=", "LeftArmIK"}, {"RSL=", "RightShoulder"}, {"RSP=", "RightShoulderP"}, {"RUA=", "RightArm"},
    {"RAT=", "RightArmTwist"}, {"RLA=", "RightElbow"}, {"RWT=", "RightHandTwist"}, {"RW=", "RightWrist"},
    {"RHT=", "RightHandToe"}, {"RAK=", "RightArmIK"},
    {"LTP=", "LeftThumbProx"}, {"LTI=", "LeftThumbIntm"}, {"LTD=", "LeftThumbDist"}, {"LTT=", "LeftThumbTop"},
    {"LIP=", "LeftIndexProx"}, {"LII=", "LeftIndexIntm"}, {"LID=", "LeftIndexDist"}, {"LIT=", "LeftIndexTop"},
    {"LMP=", "LeftMiddleProx"}, {"LMI=", "LeftMiddleIntm"}, {"LMD=", "LeftMiddleDist"}, {"LMT=", "LeftMiddleTop"},
    {"LRP=", "LeftRingProx"}, {"LRI=", "LeftRingIntm"}, {"LRD=", "LeftRingDist"}, {"LRT=", "LeftRingTop"},
    {"LLP=", "LeftLittleProx"}, {"LLI=", "LeftLittleIntm"}, {"LLD=", "LeftLittleDist"}, {"LLT=", "LeftLittleTop"},
    {"RTP=", "RightThumbProx"}, {"RTI=", "RightThumbIntm"}, {"RTD=", "RightThumbDist"}, {"RTT=", "RightThumbTop"},
    {"RIP=", "RightIndexProx"}, {"RII=", "RightIndexIntm"}, {"RID=", "RightIndexDist"}, {"RIT=", "RightIndexTop"},
    {"RMP=", "RightMiddleProx"}, {"RMI=", "RightMiddleIntm"}, {"RMD=", "RightMiddleDist"}, {"RMT=", "RightMiddleTop"},
    {"RRP=", "RightRingProx"}, {"RRI=", "RightRingIntm"}, {"RRD=", "RightRingDist"}, {"RRT=", "RightRingTop"},
    {"RLP=", "RightLittleProx"}, {"RLI=", "RightLittleIntm"}, {"RLD=", "RightLittleDist"}, {"RLT=", "RightLittleTop"},
    {"LUL=", "LeftUpperLeg"}, {"LLL=", "LeftLowerLeg"}, {"LF=", "LeftAnkle"}, {"LLK=", "LeftLegIK"},
    {"LLKP=", "LeftLegIKp"}, {"LFT=", "LeftFootToe"}, {"LFK=", "LeftFootToeIK"},
    {"RUL=", "RightUpperLeg"}, {"RLL=", "RightLowerLeg"}, {"RF=", "RightAnkle"}, {"RLK=", "RightLegIK"},
    {"RLKP=", "RightLegIKp"}, {"RFT=", "RightFootToe"}, {"RFK=", "RightFootToeIK"},
};

bool numberstart(const char* p, const char** end) {
    while (*p == ' ' || *p == '\t') ++p;
    *end = p;
    return true;
}

// One number in the C format %f: blanks, then a float; false when none stands there, or when it is not a
// finite float32 (inf, nan, 1e999): such a value would carry into the pose correction as garbage.
bool parsefloat(const char*& p, float& out) {
    const char* s = nullptr;
    numberstart(p, &s);
    char* e = nullptr;
    const float v = std::strtof(s, &e);
    if (e == s || !std::isfinite(v)) return false;
    out = v;
    p = e;
    return true;
}

// One integer in the C format %ld, without overflow: 64-bit accumulation, the low 32 bits kept.
bool parselong(const char* p, std::int32_t& out) {
    const char* s = nullptr;
    numberstart(p, &s);
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    if (*s < '0' || *s > '9') return false;
    std::uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<std::uint64_t>(*s - '0');
    if (neg) v = ~v + 1u;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    return true;
}

void unmatched(const char* text) { conprintf(" %s \n", text); }

// Shift-JIS text as the console shows it: unchanged, or in UTF-8 on a UTF-8 console.
std::string forconsole(const char* sjis) {
    return run.conoutcp == 65001 ? platform::sjis_to_utf8(sjis) : std::string(sjis);
}

// A wide path as the console shows it.
std::string forconsole(const char16_t* wpath) {
    const std::u16string_view w(wpath);
    return run.conoutcp == 65001 ? platform::utf16_to_utf8(w) : platform::utf16_to_sjis(w);
}

// A key line whose value cannot be read: named by its line number and key, and counted.
void badline(modelpose& p, int lineno, const char* key, const char* text) {
    tfcomplain(" Line %d: %s cannot be read: %s \n", lineno, key, text);
    ++p.badlines;
}

// Model= or Type=: the text with its quotes stripped, in three forms, and its echo. The Shift-JIS form is
// converted from UTF-8, or taken as it stands when the text is not UTF-8 (a file saved as Shift-JIS).
void storetext(const char* value, char* text, char* sjis, char16_t* wide, const char* label) {
    const std::size_t n = std::strlen(value);
    std::size_t from = 0, len = n;
    if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
        from = 1;
        len = n - 2;
    }
    if (len > kPoseTextBytes - 1) len = kPoseTextBytes - 1;
    std::memcpy(text, value + from, len);
    text[len] = 0;
    if (utf82sjisstr(sjis, text) == 0) std::memcpy(sjis, text, len + 1);  // never longer than its source
    sjis2unistr(wide, sjis);
    conprintf(" %s= %s \n", label, forconsole(sjis).c_str());
}

void readline(modelpose& p, const char* line, int lineno) {
    if (strheadcmpi(line, "Model=") == 0) return storetext(line + 6, p.Model, p.ModelSJ, p.ModelW, "Model");
    if (strheadcmpi(line, "Type=") == 0) return storetext(line + 5, p.Type, p.TypeSJ, p.TypeW, "Type");
    if (strheadcmpi(line, "Ver=") == 0) {
        const char* v = line + 4;
        float f = 0.0f;
        if (!parsefloat(v, f)) return badline(p, lineno, "Ver=", line);
        p.IniVer = f;
        p.IniVerGiven = 0xFF;
        conprintf(" IniVer= %g \n", static_cast<double>(f));
        return;
    }
    if (strheadcmpi(line, "U2T=") == 0) {
        std::int32_t n = 0;
        if (!parselong(line + 4, n)) return badline(p, lineno, "U2T=", line);
        p.UB2Type = static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) & 0xFFu);
        conprintf(" UB2Type= %ld \n", static_cast<long>(n));
        return;
    }
    if (strheadcmpi(line, "LTY=") == 0) {
        const char* v = line + 4;
        float f = 0.0f;
        if (!parsefloat(v, f)) return badline(p, lineno, "LTY=", line);
        p.LegTopY = f;
        conprintf(" LegTopY= %g \n", static_cast<double>(f));
        return;
    }
    for (int k = 0; k < pose::kCount; ++k) {
        if (strheadcmpi(line, kPoints[k].key) != 0) continue;
        const char* v = line + std::strlen(kPoints[k].key);
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (!parsefloat(v, x) || !parsefloat(v, y) || !parsefloat(v, z)) {
            p.has[k] = 0;  // an earlier line for the key does not stand in for the one that failed
            return badline(p, lineno, kPoints[k].key, line);
        }
        mathematics::veccopy(p.point[k], mathematics::vec3{x, y, z, 0.0f});
        p.has[k] = 0xFF;
        conprintf(" %s= %g %g %g \n", kPoints[k].field, static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
        return;
    }
    unmatched(line);
}

void processline(modelpose& p, char* buf, int lineno) {
    std::size_t n = std::strlen(buf);
    while (n >= 2 && (buf[n - 1] == ' ' || buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
    const char* s = buf;
    for (int i = 0; i < kLeadBlanksMax && *s == ' '; ++i) ++s;
    readline(p, s, lineno);
}

modelpose& side(int which) { return which == 0 ? poses.srcmodelpose : poses.trgmodelpose; }

// After a line that filled the buffer and stopped short of its line end: whether it went on with more
// than blanks. The rest of the line is consumed either way, with the line ends after it.
bool cutline() {
    bool more = false;
    while (tfpeekc() >= 0 && !tfislineend(tfpeekc())) {
        const int c = tfgetc();
        if (c != ' ' && c != '\t') more = true;
    }
    while (tfislineend(tfpeekc())) tfgetc();
    return more;
}

// A line longer than the reader takes is named and skipped whole: a piece of it would read as a line of
// its own (a comment's tail as a key). When it begins with a key, that key is left absent, as for any
// line whose value cannot be read.
void overlongline(modelpose& p, char* head, int lineno, const char* name) {
    tfcomplain(" %s line %d: longer than %d characters; the line is skipped. \n", name, lineno, kLineBuf - 2);
    ++p.badlines;
    const char* s = head;
    for (int i = 0; i < kLeadBlanksMax && *s == ' '; ++i) ++s;
    for (int k = 0; k < pose::kCount; ++k)
        if (strheadcmpi(s, kPoints[k].key) == 0) p.has[k] = 0;
}

}  // namespace

void modelposereadstream(int which, const char* name) {
    modelpose& p = side(which);
    for (bool first = true;; first = false) {
        char buf[kLineBuf + 1] = {};
        const int lineno = tflineno();
        const int n = tfgetline(buf, kLineBuf);
        if (n > 0 && std::memchr(buf, 0, static_cast<std::size_t>(n)) != nullptr) {
            // Text in UTF-16 or no text at all: nothing of it can be read as lines.
            conprintf(" Line %d holds a zero byte (UTF-16 or not text): the rest of the file is not read. \n", lineno);
            ++p.badlines;
            break;
        }
        char* line = buf;
        if (first && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) line += 3;  // the UTF-8 byte-order mark
        // A line that filled the buffer went on when the read stopped short of its line end.
        if (n == kLineBuf - 2 && !tfislineend(tstream.lastc) && cutline())
            overlongline(p, line, lineno, name);
        else
            processline(p, line, lineno);
        if (tfpeekc() < 0) {
            // A file that ends with a line end gives one more, empty line.
            const int last = tstream.lastc;
            if (n >= 0 && tfislineend(last)) {
                char empty[2] = {};
                processline(p, empty, tflineno());
            }
            break;
        }
    }
    tfclose();
}

int modelposereadfile(const char* path, const char16_t* wpath, int which, std::uint8_t wide) {
    modelpose& p = side(which);
    p.UB2Type = 0;
    p.badlines = 0;
    std::memset(p.has, 0, sizeof p.has);
    // The wide road names its path too (as the console shows it).
    const std::string shown = wide != 0 ? forconsole(wpath) : std::string(path);
    conprintf("Reading : %s \n", shown.c_str());
    if ((wide != 0 ? tfopenW(wpath) : tfopenA(path)) != 0) return -1;
    char name[kMaxPath] = {};
    if (wide != 0) {
        char16_t w[kMaxPath] = {};
        getfnameW(w, wpath);
        std::snprintf(name, sizeof name, "%s", forconsole(w).c_str());
    } else {
        getfnameA(name, path);
    }
    modelposereadstream(which, name);
    return 0;
}

int modelposereadA(const char* path, int which) { return modelposereadfile(path, u"", which, 0); }

int modelposereadW(const char16_t* wpath, int which) { return modelposereadfile("", wpath, which, 0xFF); }

int srcposewrite(const char* path, const char16_t* wpath, std::uint8_t wide) {
    const bool w = wide != 0;
    if (!checklearnrecs()) return 3;
    conputs("OK. \n");
    // The model name in UTF-8 (three bytes per Shift-JIS byte at most).
    // A lead byte the header's 20 bytes cut off has no character to become: it follows as read.
    char name[3 * sizeof motion::mot.vmdmodelread + 1] = {};
    char sjisname[sizeof motion::mot.vmdmodelread + 1] = {};
    std::memcpy(sjisname, motion::mot.vmdmodelread, 20);
    const std::size_t len = std::strlen(sjisname);
    const char last = len > 0 ? sjisname[len - 1] : '\0';
    const bool cut = sjiscutlastlead(sjisname) != 0;
    if (sjisname[0] != 0) sjis2utf8str(name, sjisname);
    if (cut) name[std::strlen(name)] = last;

    struct axisline {
        const char* key;
        int channel;
        bool right;
    };
    const axisline axes[4] = {{"LAT", motion::LeftArmTwist, false},
                              {"LWT", motion::LeftHandTwist, false},
                              {"RAT", motion::RightArmTwist, true},
                              {"RWT", motion::RightHandTwist, true}};
    float unit[4][3] = {};
    for (int i = 0; i < 4; ++i) {
        learnedaxis(axes[i].channel, unit[i]);
        if (axes[i].right) flipaxis(unit[i][0], unit[i][1], unit[i][2]);
    }

    wfsaywritingto(w ? nullptr : path);
    if ((w ? wfopenW(wpath) : wfopenA(path)) != 0) return -1;
    char line[256];
    if (name[0] != 0) {
        std::snprintf(line, sizeof line, "Model=\"%s\"\r\n", name);
        wfputs(line);
    }
    std::snprintf(line, sizeof line, "Type=\"%s\"\r\n", "VMD-ext");
    wfputs(line);
    std::snprintf(line, sizeof line, "Ver= %s \r\n", kVersionText);
    wfputs(line);
    for (int i = 0; i < 4; ++i) writeaxisline(axes[i].key, unit[i]);
    return finishlearnedfile();
}

int srcposewriteA(const char* path) { return srcposewrite(path, u"", 0); }

int srcposewriteW(const char16_t* wpath) { return srcposewrite("", wpath, 0xFF); }

}  // namespace config
