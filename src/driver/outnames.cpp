#include "driver/outnames.h"

#include "driver/driverstate.h"
#include "driver/links.h"
#include "driver/outio.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/fileid.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace driver {

using foundation::opt;
using platform::conprintf;
using platform::conputs;

namespace {

// The path without its extension (only a dot after the last separator counts).
std::string basenarrow(const char* path) {
    std::string p(path);
    std::size_t lastsep = std::string::npos, lastdot = std::string::npos;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < p.size()) {
            ++i;  // trail byte of a double-byte character
            continue;
        }
        if (c == '\\' || c == '/') lastsep = i;
        if (c == '.') lastdot = i;
    }
    if (lastdot != std::string::npos && (lastsep == std::string::npos || lastdot > lastsep)) p.resize(lastdot);
    return p;
}

std::u16string basewide(const char16_t* path) {
    std::u16string p = widestring(path);
    std::size_t lastsep = std::u16string::npos, lastdot = std::u16string::npos;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == u'\\' || p[i] == u'/') lastsep = i;
        if (p[i] == u'.') lastdot = i;
    }
    if (lastdot != std::u16string::npos && (lastsep == std::u16string::npos || lastdot > lastsep)) p.resize(lastdot);
    return p;
}

std::u16string asciiwide(const char* s) {
    std::u16string w;
    for (; *s != '\0'; ++s) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return w;
}

// A name too long for its buffer stays empty: a file that cannot be opened.
// An empty input path gives no name at all.
void setpair(char* n, char16_t* w, const std::string& narrow, const std::u16string& wide) {
    if (drv.inpath[0] == '\0')
        n[0] = '\0';
    else
        copynarrow(n, kPathMax, narrow.c_str());
    if (drv.inpathW[0] == 0)
        w[0] = 0;
    else
        copywide(w, kPathMax, wide);
}

}  // namespace

void makeoutnames() {
    const std::string b = basenarrow(drv.inpath);
    const std::u16string bw = basewide(drv.inpathW);
    setpair(drv.sortname, drv.sortnameW, b + "-sort.vmd", bw + u"-sort.vmd");
    setpair(drv.retname, drv.retnameW, b + "-ret.vmd", bw + u"-ret.vmd");
    drv.translationscale = 1.0f;
    conputs("\n");
}

void nextfreename(const char* suffix) {
    const std::string b = basenarrow(drv.inpath) + suffix;
    const std::u16string bw = basewide(drv.inpathW) + asciiwide(suffix);
    const bool sort = std::strcmp(suffix, "-sort") == 0;
    char* n = sort ? drv.sortname : drv.retname;
    char16_t* w = sort ? drv.sortnameW : drv.retnameW;
    for (int i = 0; i <= 100; ++i) {
        char tag[8] = {};
        if (i >= 1 && i <= 99) std::snprintf(tag, sizeof tag, "(%d)", i);
        const std::string cand = b + tag + ".vmd";
        const std::u16string candw = bw + asciiwide(tag) + u".vmd";
        char cn[kPathMax];
        char16_t cw[kPathMax];
        cn[0] = '\0';
        cw[0] = 0;
        if (drv.inpath[0] != '\0') copynarrow(cn, kPathMax, cand.c_str());
        if (drv.inpathW[0] != 0) copywide(cw, kPathMax, candw);
        // Taken when it opens, and also when something of that name exists that does not open (a folder, a
        // file without read access): the writer would fail on it or overwrite it.
        const bool taken = canopenA(cn) || canopenW(cw) || (cn[0] != '\0' && platform::pathexistsA(cn)) ||
                           (cw[0] != 0 && platform::pathexistsW(cw));
        if (!taken) {
            std::memcpy(n, cn, sizeof cn);
            std::memcpy(w, cw, sizeof cw);
            return;
        }
    }
    // Every name is taken: the plain name made with the candidates is overwritten.
}

void cleanfixedname(char* name) {
    int i = 0;
    for (; name[i] != '\0' && i < 32; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        (c == '-' && i > 0);
        if (!ok) break;
    }
    name[i] = '\0';
}

step sortonly() {
    nextfreename("-sort");
    int r = vmdsortcopyA(drv.sortname, drv.inpath);
    if (r != 0) {
        drv.narrowfail = 0xFF;
        r = vmdsortcopyW(drv.sortnameW, drv.inpathW);
        if (r != 0) {
            drv.widefail = 0xFF;
            drv.runresult |= r;
            return step::endloop;
        }
    }
    conputs("done. \n");
    ++drv.nsorted;
    return step::nextargument;
}

step writeoutput() {
    nextfreename("-ret");
    std::memcpy(drv.outname, drv.retname, sizeof drv.outname);
    std::memcpy(drv.outnameW, drv.retnameW, sizeof drv.outnameW);
    if (opt.FixedOutputFileName[0] != '\0') {
        cleanfixedname(opt.FixedOutputFileName);
        const char* fixed = opt.FixedOutputFileName[0] != '\0' ? opt.FixedOutputFileName : "tmp";
        const std::string nn = std::string(drv.programdir) + fixed + ".vmd";
        const std::u16string ww = widestring(drv.programdirW) + asciiwide(fixed) + u".vmd";
        setpair(drv.outname, drv.outnameW, nn, ww);
    }
    int r = vmdmixcopysafeA(drv.outname, drv.inpath);
    if (r != 0) {
        conputs("Re-opening in UTF-16. \n");
        r = vmdmixcopysafeW(drv.outnameW, drv.inpathW);
        if (r != 0) {
            conputs("Failed in re-opening in UTF-16. \n");
            drv.runresult |= r;
            return step::endloop;
        }
    }
    vmdfreebones();
    conprintf("=> %s \n", drv.outname);
    conputs("\n");
    conputs("Conversion OK. \n");
    conputs("\n");
    ++drv.filesdone;
    return step::next;
}

}  // namespace driver
