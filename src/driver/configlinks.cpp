// The driver's links to the configuration, the networks, the dialog and the host. Where a service is not
// part of this build yet the link says so plainly and does nothing in its place.
#include "driver/driverstate.h"
#include "driver/links.h"
#include "driver/outio.h"
#include "foundation/filedialog.h"
#include "foundation/runstate.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/textconv.h"

#include <array>
#include <cstring>
#include <string>

#if __has_include("config/setupreader.h")
#include "config/setupreader.h"
#define DRIVER_HAVE_SETUPREADER 1
#endif
#if __has_include("config/twistaxes.h")
#include "config/twistaxes.h"
#define DRIVER_HAVE_TWISTAXES 1
#endif
#if __has_include("config/modelpose.h")
#include "config/modelpose.h"
#define DRIVER_HAVE_MODELPOSE 1
#endif
#if __has_include("mathematics/neuralnet.h")
#include "mathematics/neuralnet.h"
#define DRIVER_HAVE_NN 1
#endif

namespace driver {

using platform::conprintf;
using platform::conputs;

namespace {

// The built-in twist axes, used when vmdsetup.ini is missing or unusable.
struct presetaxes {
    float lat[4] = {0.22654f, -0.158278f, -0.0f, 0.961055f};
    float lht[4] = {0.288649f, -0.247435f, -0.000899802f, 0.924909f};
    float rat[4] = {0.311656f, 0.217746f, -0.0f, 0.924908f};
    float rht[4] = {0.154554f, 0.132486f, 0.000481796f, 0.97906f};
};

#ifndef DRIVER_HAVE_TWISTAXES
// The four slots while the configuration's own are not part of this build.
struct localaxes {
    float slot[4][4] = {};
    char model[256] = {};
};
localaxes g_axes;
#endif

std::string boxtext(const std::string& sjisorutf8) {
    // The narrow box text is Shift-JIS (ANSI); its ASCII lines are the same in UTF-8.
    return platform::sjis_to_utf8(sjisorutf8);
}

}  // namespace

int setupfileA(const char* path) {
#ifdef DRIVER_HAVE_SETUPREADER
    return config::readsetupfileA(path);
#else
    (void)path;
    return -1;
#endif
}

int setupfileW(const char16_t* wpath) {
#ifdef DRIVER_HAVE_SETUPREADER
    return config::readsetupfileW(wpath);
#else
    (void)wpath;
    return -1;
#endif
}

int twistaxesreadA(const char* path) {
#ifdef DRIVER_HAVE_TWISTAXES
    return config::vmdsetupreadA(path);
#else
    (void)path;
    return -1;
#endif
}

int twistaxesreadW(const char16_t* wpath) {
#ifdef DRIVER_HAVE_TWISTAXES
    return config::vmdsetupreadW(wpath);
#else
    (void)wpath;
    return -1;
#endif
}

int twistaxeswriteA(const char* path) {
#ifdef DRIVER_HAVE_TWISTAXES
    return config::vmdsetupwriteA(path);
#else
    (void)path;
    conputs("Learning twist axes is not part of this build. \n");
    return -1;
#endif
}

int twistaxeswriteW(const char16_t* wpath) {
#ifdef DRIVER_HAVE_TWISTAXES
    return config::vmdsetupwriteW(wpath);
#else
    (void)wpath;
    return -1;
#endif
}

int srcposeA(const char* path) {
#ifdef DRIVER_HAVE_MODELPOSE
    return config::srcposewriteA(path);
#else
    (void)path;
    conputs("Writing srcpose.ini is not part of this build. \n");
    return -1;
#endif
}

int srcposeW(const char16_t* wpath) {
#ifdef DRIVER_HAVE_MODELPOSE
    return config::srcposewriteW(wpath);
#else
    (void)wpath;
    return -1;
#endif
}

int modelposeA(const char* path, int which) {
#ifdef DRIVER_HAVE_MODELPOSE
    return config::modelposereadA(path, which);
#else
    (void)path, (void)which;
    return -1;
#endif
}

int modelposeW(const char16_t* wpath, int which) {
#ifdef DRIVER_HAVE_MODELPOSE
    return config::modelposereadW(wpath, which);
#else
    (void)wpath, (void)which;
    return -1;
#endif
}

#ifdef DRIVER_HAVE_TWISTAXES
namespace {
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
#else
void installpresetaxes() {
    const presetaxes p;
    std::memcpy(g_axes.slot[0], p.lat, sizeof p.lat);
    std::memcpy(g_axes.slot[1], p.lht, sizeof p.lht);
    std::memcpy(g_axes.slot[2], p.rat, sizeof p.rat);
    std::memcpy(g_axes.slot[3], p.rht, sizeof p.rht);
}

void presetunlearnedaxes() {}

const char* setupmodelname() { return g_axes.model; }

void printtwistaxes() {
    static const char* const names[4] = {"LAT", "LHT", "RAT", "RHT"};
    for (int i = 0; i < 4; ++i)
        conprintf("%s (%g %g %g %g) \n", names[i], static_cast<double>(g_axes.slot[i][0]),
                  static_cast<double>(g_axes.slot[i][1]), static_cast<double>(g_axes.slot[i][2]),
                  static_cast<double>(g_axes.slot[i][3]));
}
#endif

void networksinit() {
#ifdef DRIVER_HAVE_NN
    mathematics::nninit();
#endif
}

#ifdef DRIVER_HAVE_MODELPOSE
const char* posemodelname(bool target) {
    return target ? config::poses.trgmodelpose.ModelSJ : config::poses.srcmodelpose.ModelSJ;
}

const char* posetype(bool target) {
    return target ? config::poses.trgmodelpose.TypeSJ : config::poses.srcmodelpose.TypeSJ;
}
#else
const char* posemodelname(bool target) {
    (void)target;
    return "";
}

const char* posetype(bool target) {
    (void)target;
    return "";
}
#endif

int messageboxnarrow(const std::string& text, const char* caption, unsigned flags) {
    return platform::messagebox(caption, boxtext(text), flags);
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
