// The driver's links to the configuration, the networks, the dialog and the host.
#include "config/modelpose.h"
#include "config/setupreader.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/links.h"
#include "driver/outio.h"
#include "foundation/filedialog.h"
#include "foundation/runstate.h"
#include "mathematics/neuralnet.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/textconv.h"

#include <array>
#include <cstring>
#include <string>

namespace driver {

using platform::conprintf;

namespace {

// The built-in twist axes, used when vmdsetup.ini is missing or unusable.
struct presetaxes {
    float lat[4] = {0.22654f, -0.158278f, -0.0f, 0.961055f};
    float lht[4] = {0.288649f, -0.247435f, -0.000899802f, 0.924909f};
    float rat[4] = {0.311656f, 0.217746f, -0.0f, 0.924908f};
    float rht[4] = {0.154554f, 0.132486f, 0.000481796f, 0.97906f};
};

struct slotref {
    mathematics::quat* q;
    std::uint8_t* flag;
    const float* preset;
};

std::array<slotref, 4> slots(const presetaxes& p) {
    config::TwistAxes& t = config::twist;
    return {{{&t.LAT, &t.LATflag, p.lat}, {&t.LHT, &t.LHTflag, p.lht}, {&t.RAT, &t.RATflag, p.rat},
             {&t.RHT, &t.RHTflag, p.rht}}};
}

}  // namespace

int setupfileA(const char* path) { return config::readsetupfileA(path); }
int setupfileW(const char16_t* wpath) { return config::readsetupfileW(wpath); }
int twistaxesreadA(const char* path) { return config::vmdsetupreadA(path); }
int twistaxesreadW(const char16_t* wpath) { return config::vmdsetupreadW(wpath); }
int twistaxeswriteA(const char* path) { return config::vmdsetupwriteA(path); }
int twistaxeswriteW(const char16_t* wpath) { return config::vmdsetupwriteW(wpath); }
int srcposeA(const char* path) { return config::srcposewriteA(path); }
int srcposeW(const char16_t* wpath) { return config::srcposewriteW(wpath); }
int modelposeA(const char* path, int which) { return config::modelposereadA(path, which); }
int modelposeW(const char16_t* wpath, int which) { return config::modelposereadW(wpath, which); }

void installpresetaxes() {
    const presetaxes p;
    for (const slotref& s : slots(p)) {
        *s.q = {s.preset[0], s.preset[1], s.preset[2], s.preset[3]};
        *s.flag = 0;
    }
}

void presetunlearnedaxes() {
    const presetaxes p;
    for (const slotref& s : slots(p))
        if (*s.flag == 0) *s.q = {s.preset[0], s.preset[1], s.preset[2], s.preset[3]};
}

const char* setupmodelname() { return config::twist.setupmodelname; }

void printtwistaxes() {
    const config::TwistAxes& t = config::twist;
    const mathematics::quat* q[4] = {&t.LAT, &t.LHT, &t.RAT, &t.RHT};
    static const char* const names[4] = {"LAT", "LHT", "RAT", "RHT"};
    for (int i = 0; i < 4; ++i)
        conprintf("%s (%g %g %g %g) \n", names[i], static_cast<double>(q[i]->x), static_cast<double>(q[i]->y),
                  static_cast<double>(q[i]->z), static_cast<double>(q[i]->w));
}

void networksinit() { mathematics::nninit(); }

const char* posemodelname(bool target) {
    return target ? config::poses.trgmodelpose.ModelSJ : config::poses.srcmodelpose.ModelSJ;
}

const char* posetype(bool target) {
    return target ? config::poses.trgmodelpose.TypeSJ : config::poses.srcmodelpose.TypeSJ;
}

int messageboxnarrow(const std::string& text, const char* caption, unsigned flags) {
    // The narrow text is Shift-JIS (the system's ANSI code page); the stand-in shows UTF-8.
    return platform::messagebox(caption, platform::sjis_to_utf8(text), flags);
}

int messageboxwide(const std::u16string& text, const char* caption, unsigned flags) {
    return platform::messagebox(caption, platform::utf16_to_utf8(text), flags);
}

std::string systemname() { return platform::systemname(); }
void pausems(int ms) { platform::sleepms(ms); }

bool openfiledialog(bool narrow, char* path, char16_t* wpath, const char* startdir, const char16_t* wstartdir) {
    if (narrow) return foundation::openfiledlgA(path, foundation::kDialogMotion, startdir) == 0;
    return foundation::openfiledlgW(wpath, foundation::kDialogMotion, wstartdir) == 0;
}

}  // namespace driver
