#include "config/twistaxes.h"

#include "foundation/channels.h"
#include "foundation/encoding.h"
#include "foundation/sjlit.h"
#include "foundation/tokenstream.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace config {

TwistAxes twist;

using namespace foundation;
using mathematics::quat;
using platform::conprintf;
using platform::conputs;

namespace {

constexpr int kCommentMax = 255;
constexpr float kSqrt2 = 1.41421354f;  // sqrt(2) as float32

struct slotinfo {
    const char* key;       // LA, LH, RA, RH
    int channel;           // the twist channel the writer reads
    const char8_t* jname;  // the channel's Japanese name in messages
};

const slotinfo kSlots[4] = {
    {"LA", motion::LeftArmTwist, u8"左腕捩"},
    {"LH", motion::LeftHandTwist, u8"左手捩"},
    {"RA", motion::RightArmTwist, u8"右腕捩"},
    {"RH", motion::RightHandTwist, u8"右手捩"},
};

quat& slot(int i) {
    quat* const s[4] = {&twist.LAT, &twist.LHT, &twist.RAT, &twist.RHT};
    return *s[i];
}

std::uint8_t& slotflag(int i) {
    std::uint8_t* const f[4] = {&twist.LATflag, &twist.LHTflag, &twist.RATflag, &twist.RHTflag};
    return *f[i];
}

float length3(float x, float y, float z) {
    const float sq = x * x + y * y + z * z;
    return static_cast<float>(std::sqrt(static_cast<double>(sq)));
}

bool peekis(char upper) {
    const int c = tfpeekc();
    return c >= 0 && c < 0x80 && std::toupper(c) == upper;
}

// A quarter turn about the axis: (a / (|a| s), 1 / s). An axis without length or direction gives a slot
// that fails the norm window.
void fillslot(int i, float x, float y, float z) {
    const float len = length3(x, y, z);
    quat& q = slot(i);
    if (!(len > 0.0f) || !std::isfinite(len)) {
        const float bad = std::nanf("");
        q = quat{bad, bad, bad, bad};
    } else {
        const float d = len * kSqrt2;
        q = quat{x / d, y / d, z / d, 1.0f / kSqrt2};
    }
    slotflag(i) = 0xFF;
}

// After the key letters: blanks, '=', blanks and three floats. false when a float could not be read
// (the reading of the file ends).
bool readaxis(int i) {
    static const char* const ordinal[3] = {"first", "second", "third"};
    tfgetc();  // '='
    float v[3] = {};
    for (int k = 0; k < 3; ++k) {
        tfskipspace();
        if (tfgetfloat(&v[k]) != 0) {
            conprintf("%s: %s parameter (floating point) retriving error. \n", kSlots[i].key, ordinal[k]);
            return false;
        }
    }
    fillslot(i, v[0], v[1], v[2]);
    return true;
}

// Tries "A" then "H" after the side letter; slot0 is the slot of A. Returns 1 when an axis was read,
// 0 when nothing matched, -1 when the reading ends.
int tryside(int slot0) {
    if (peekis('A')) {
        tfgetc();
        tfskipspace();
        if (tfpeekc() == '=') return readaxis(slot0) ? 1 : -1;
    }
    if (peekis('H')) {
        tfgetc();
        tfskipspace();
        if (tfpeekc() == '=') return readaxis(slot0 + 1) ? 1 : -1;
    }
    return 0;
}

}  // namespace

int vmdsetupreadstream() {
    for (;;) {
        const int c = tfpeekc();
        if (c < 0) break;
        if (c == '/') {
            tfgetc();
            if (tfpeekc() == '/') {
                tfgetc();
                for (int i = 0; i < kCommentMax; ++i) {
                    const int e = tfgetc();
                    if (e < 0 || e == '\r' || e == '\n') break;
                }
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            tfgetc();
            continue;
        }
        // a. Model="name": the letters one after the other, then '=' at once.
        if (peekis('M')) {
            static const char kModel[] = "MODEL";
            int matched = 0;
            while (matched < 5 && peekis(kModel[matched])) {
                tfgetc();
                ++matched;
            }
            if (matched == 5 && tfpeekc() == '=') {
                tfgetc();
                char name[kSetupModelNameBytes] = {};
                tfgettoken(name, kSetupModelNameBytes);
                std::memcpy(twist.setupmodelname, name, sizeof name);
                twist.setupmodelname[kSetupModelNameBytes - 1] = 0;
                sjis2unistr(twist.setupmodelnameW, twist.setupmodelname);
                continue;
            }
        }
        // b. LA, LH, RA, RH.
        int r = 0;
        if (peekis('L')) {
            tfgetc();
            r = tryside(0);
        }
        if (r == 0 && peekis('R')) {
            tfgetc();
            r = tryside(2);
        }
        if (r < 0) break;
        if (r > 0) continue;
        // c. Anything else is reported and consumed.
        const int e = tfpeekc();
        if (e < 0) break;
        tfcomplain("Error reading setup file at ('%c') (%02X) at line %ld. \n", e, static_cast<unsigned>(e),
                   static_cast<long>(tflineno()));
        tfgetc();
    }
    tfclose();
    for (int i = 0; i < 4; ++i) {
        const quat& q = slot(i);
        const float n = static_cast<float>(std::sqrt(static_cast<double>(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w)));
        if (!std::isfinite(n) || n < 0.98f || n > 1.02f) {
            conprintf("Retrived %s bone data not appropreate. \n", sjlit(kSlots[i].jname));
            return 3;
        }
    }
    return 0;
}

int vmdsetupread(const char* path, const char16_t* wpath, std::uint8_t wide) {
    const bool w = wide != 0;
    if ((w ? tfexistsW(wpath) : tfexistsA(path)) != 0) return -1;
    if ((w ? tfopenW(wpath) : tfopenA(path)) != 0) return -1;
    return vmdsetupreadstream();
}

int vmdsetupreadA(const char* path) { return vmdsetupread(path, u"", 0); }

int vmdsetupreadW(const char16_t* wpath) { return vmdsetupread("", wpath, 0xFF); }

void flipaxis(float& x, float& y, float& z) {
    x = 0.0f - x;
    y = 0.0f - y;
    z = 0.0f - z;
}

bool checklearnrecs() {
    conputs("Checking ... \n");
    for (const slotinfo& s : kSlots) {
        const quat& q = motion::channel(s.channel).learnrec;
        const float len = length3(q.x, q.y, q.z);
        if (!(len >= 0.01f) || !std::isfinite(len)) {
            conprintf("Recorded %s bone data not appropreate for learning. \n", sjlit(s.jname));
            return false;
        }
    }
    return true;
}

void learnedaxis(int channel, float axis[3]) {
    const quat& q = motion::channel(channel).learnrec;
    float x = q.x, y = q.y, z = q.z;
    if (x < 0.0f) flipaxis(x, y, z);
    const float len = length3(x, y, z);
    axis[0] = x / len;
    axis[1] = y / len;
    axis[2] = z / len;
}

void writeaxisline(const char* key, const float axis[3]) {
    char line[256];
    std::snprintf(line, sizeof line, "  %s= %g %g %g \r\n", key, static_cast<double>(axis[0]),
                  static_cast<double>(axis[1]), static_cast<double>(axis[2]));
    wfputs(line);
}

int finishlearnedfile() {
    if (wfisclosed() != 0 || wfclose() != 0) {
        conprintf("Cannot write to file at %06X=(%02X) \n", static_cast<unsigned>(wfcount()), 0x0A);
        wfclose();
        return 4;
    }
    conputs("OK. \n");
    return 0;
}

int vmdsetupwrite(const char* path, const char16_t* wpath, std::uint8_t wide) {
    const bool w = wide != 0;
    if (!checklearnrecs()) return 3;
    conputs("OK. \n");
    wfsaywritingto(w ? nullptr : path);
    if ((w ? wfopenW(wpath) : wfopenA(path)) != 0) return -1;

    char line[256];
    std::snprintf(line, sizeof line, "Model=\"%.20s\"\r\n", motion::mot.vmdmodelread);
    wfputs(line);
    for (const slotinfo& s : kSlots) {
        float axis[3];
        learnedaxis(s.channel, axis);
        writeaxisline(s.key, axis);
    }
    return finishlearnedfile();
}

int vmdsetupwriteA(const char* path) { return vmdsetupwrite(path, u"", 0); }

int vmdsetupwriteW(const char16_t* wpath) { return vmdsetupwrite("", wpath, 0xFF); }

namespace {

// The preset model's axes (x, y, z, w) in slot order LAT, LHT, RAT, RHT.
constexpr float kPresetAxes[4][4] = {{0.22654f, -0.158278f, -0.0f, 0.961055f},
                                     {0.288649f, -0.247435f, -0.000899802f, 0.924909f},
                                     {0.311656f, 0.217746f, -0.0f, 0.924908f},
                                     {0.154554f, 0.132486f, 0.000481796f, 0.97906f}};

void presetslot(int i) {
    const float* p = kPresetAxes[i];
    slot(i) = {p[0], p[1], p[2], p[3]};
}

}  // namespace

void installpresetaxes() {
    for (int i = 0; i < 4; ++i) {
        presetslot(i);
        slotflag(i) = 0;
    }
}

void presetunlearnedaxes() {
    for (int i = 0; i < 4; ++i)
        if (slotflag(i) == 0) presetslot(i);
}

void printtwistaxes() {
    static const char* const names[4] = {"LAT", "LHT", "RAT", "RHT"};
    for (int i = 0; i < 4; ++i) {
        const quat& q = slot(i);
        conprintf("%s (%g %g %g %g) \n", names[i], static_cast<double>(q.x), static_cast<double>(q.y),
                  static_cast<double>(q.z), static_cast<double>(q.w));
    }
}

}  // namespace config
