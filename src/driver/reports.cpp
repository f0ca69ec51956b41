#include "driver/reports.h"

#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/textconv.h"

#include <cstdarg>
#include <cstdio>

namespace driver {

using foundation::opt;
using foundation::run;

namespace {

bool jp() { return run.japanese(); }

}  // namespace

const char* bilingual::text() const { return jp() ? foundation::sjlit(ja) : en; }

void msgbox::addline(const char* sjis) {
    narrow += jp() ? std::string(sjis) : platform::sjis_to_utf8(sjis);
    wide += platform::sjis_to_utf16(sjis);
}

void msgbox::addlinef(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    addline(buf);
}

void msgbox::addname(const char* narrowname, const char16_t* widename) {
    narrow += narrowname;
    wide += widestring(widename, kMaxPath);
}

void msgbox::addnarrow(const char* sjis) { narrow += sjis; }
void msgbox::addwide(const char16_t* w) { wide += widestring(w, kMaxPath); }

void reportline(msgbox& box, const char* en, const char* ja) {
    const std::string line = jp() ? ja : en;
    platform::conputs((line + "\n").c_str());
    box.addline((line + "\r\n").c_str());
}

void reportlinef(msgbox& box, const char* enfmt, const char* jafmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, jafmt);
    std::vsnprintf(buf, sizeof buf, jp() ? jafmt : enfmt, ap);
    va_end(ap);
    reportline(box, buf, buf);
}

bool dialogallowed() { return (static_cast<std::uint8_t>(opt.Displaying_dialogue) & 0xFE) == 0; }

const char* boxcaption() { return run.professional() ? "Tandelio" : "VMD motion converter"; }

int shownarrowbox(const std::string& text, unsigned flags) {
    // The narrow text is Shift-JIS (the system's ANSI code page); the stand-in shows UTF-8.
    const std::string sjis = run.jpui != 0 && run.utf8con != 0 ? platform::utf8_to_sjis(text) : text;
    return platform::messagebox(boxcaption(), platform::sjis_to_utf8(sjis), flags);
}

int showbox(const msgbox& box, unsigned flags) {
    if (drv.narrowfail != 0 && drv.widefail == 0)
        return platform::messagebox(boxcaption(), platform::utf16_to_utf8(box.wide), flags);
    if ((flags & 0xF) == platform::kMbYesNoCancel) return platform::messagebox(boxcaption(), platform::sjis_to_utf8(box.narrow), flags);
    return shownarrowbox(box.narrow, flags);
}

void setdispnames(const char* path, const char16_t* wpath) {
    foundnameA(drv.dispname, kMaxPath, path);
    foundnameW(drv.dispnameW, kMaxPath, wpath);
    const bool emptyn = drv.dispname[0] == '\0';
    const bool emptyw = drv.dispnameW[0] == 0;
    if (emptyn) drv.narrowfail = 0xFF;
    if (emptyw) drv.widefail = 0xFF;
    if (emptyn) {
        if (!emptyw) {
            const std::u16string w = widestring(drv.dispnameW, kMaxPath);
            const std::string n = run.conoutcp == 65001 ? platform::utf16_to_utf8(w) : platform::utf16_to_sjis(w);
            copynarrow(drv.dispname, kMaxPath, n.c_str());
        } else {
            foundation::getfnameA(drv.dispname, path, kMaxPath);
        }
    }
    if (emptyw) {
        if (!emptyn) {
            const std::u16string w = run.conoutcp == 65001 ? platform::utf8_to_utf16(drv.dispname)
                                                           : platform::sjis_to_utf16(drv.dispname);
            copywide(drv.dispnameW, kMaxPath, w);
        } else {
            foundation::getfnameW(drv.dispnameW, wpath, kMaxPath);
        }
    }
}

}  // namespace driver
