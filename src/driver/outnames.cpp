#include "driver/outnames.h"

#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/vmdreader.h"
#include "motion/vmdsortcopy.h"
#include "motion/vmdwriter.h"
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
        copynarrow(n, kMaxPath, narrow.c_str());
    if (drv.inpathW[0] == 0)
        w[0] = 0;
    else
        copywide(w, kMaxPath, wide);
}

// The file operations of one width, so that the safe write below is written once for both.
struct narrowops {
    using str = std::string;
    static bool exists(const char* p) { return platform::pathexistsA(p); }
    static bool isfolder(const char* p) { return platform::isdirectoryA(p); }
    static void remove(const char* p) { platform::deletefileA(p); }
    static bool replace(const char* from, const char* to) { return platform::replacefileA(from, to); }
    static str text(const char* p) { return str(p); }
};

struct wideops {
    using str = std::u16string;
    static bool exists(const char16_t* p) { return platform::pathexistsW(p); }
    static bool isfolder(const char16_t* p) { return platform::isdirectoryW(p); }
    static void remove(const char16_t* p) { platform::deletefileW(p); }
    static bool replace(const char16_t* from, const char16_t* to) { return platform::replacefileW(from, to); }
    static str text(const char16_t* p) { return widestring(p); }
};

// A free temporary name beside the output: out + ".tmp", ".tmp1", ...; empty when none is free.
template <typename Ops>
typename Ops::str tempname(const typename Ops::str& out) {
    for (int i = 0; i < 1000; ++i) {
        typename Ops::str cand = out;
        const std::string tag = i == 0 ? ".tmp" : ".tmp" + std::to_string(i);
        for (char c : tag) cand.push_back(static_cast<typename Ops::str::value_type>(c));
        if (!Ops::exists(cand.c_str())) return cand;  // nothing of that name, not even a folder
    }
    return {};
}

template <typename Ops, typename Ch>
int safewrite(const Ch* out, const std::function<int(const Ch*)>& write) {
    // A new name (or a folder, which no write can replace) is written directly; a file this call made and
    // could not finish is not left behind as if it were a motion.
    const bool existed = Ops::exists(out);
    if (!existed || Ops::isfolder(out)) {
        const int r = write(out);
        if (r != 0 && !existed) Ops::remove(out);
        return r;
    }
    const typename Ops::str tmp = tempname<Ops>(Ops::text(out));
    if (tmp.empty() || tmp.size() >= kMaxPath) return -1;
    const int r = write(tmp.c_str());
    if (r != 0) {
        Ops::remove(tmp.c_str());
        return r;
    }
    if (!Ops::replace(tmp.c_str(), out)) {
        Ops::remove(tmp.c_str());
        return 4;
    }
    return 0;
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
        char cn[kMaxPath];
        char16_t cw[kMaxPath];
        cn[0] = '\0';
        cw[0] = 0;
        if (drv.inpath[0] != '\0') copynarrow(cn, kMaxPath, cand.c_str());
        if (drv.inpathW[0] != 0) copywide(cw, kMaxPath, candw);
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

int writesafelyA(const char* out, const std::function<int(const char*)>& write) {
    return safewrite<narrowops>(out, write);
}

int writesafelyW(const char16_t* out, const std::function<int(const char16_t*)>& write) {
    return safewrite<wideops>(out, write);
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
    int r = writesafelyA(drv.sortname, [](const char* p) { return motion::vmdsortcopyA(p, drv.inpath); });
    if (r != 0) {
        drv.narrowfail = 0xFF;
        r = writesafelyW(drv.sortnameW, [](const char16_t* p) { return motion::vmdsortcopyW(p, drv.inpathW); });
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
        const programfile f((std::string(fixed) + ".vmd").c_str());
        setpair(drv.outname, drv.outnameW, f.narrow, f.wide);
    }
    int r = writesafelyA(drv.outname, [](const char* p) { return motion::vmdmixcopyA(p, drv.inpath); });
    if (r != 0) {
        conputs("Re-opening in UTF-16. \n");
        r = writesafelyW(drv.outnameW, [](const char16_t* p) { return motion::vmdmixcopyW(p, drv.inpathW); });
        if (r != 0) {
            conputs("Failed in re-opening in UTF-16. \n");
            drv.runresult |= r;
            return step::endloop;
        }
    }
    motion::vmdfreeallbones();
    conprintf("=> %s \n", drv.outname);
    conputs("\n");
    // A fold that was refused left its bones as they came: the file is not what was asked for.
    if (drv.refusedbits == 0)
        conputs("Conversion OK. \n");
    else
        conputs(foundation::run.japanese() ? SJ("変換しましたが、統合できなかったボーンがあります (上記). \n")
                                           : "Converted, but not every bone could be mixed (see above). \n");
    conputs("\n");
    ++drv.filesdone;
    return step::next;
}

}  // namespace driver
