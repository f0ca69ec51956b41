#include "driver/outnames.h"

#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "foundation/channels.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsortcopy.h"
#include "motion/vmdwriter.h"
#include "platform/console.h"
#include "platform/fileid.h"
#include "platform/interrupt.h"
#include "platform/textconv.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace driver {

using foundation::kMaxPath;
using foundation::opt;
using platform::conprintf;
using platform::conputs;

namespace {

// The path without its extension (only a dot after the last separator counts). The paths fit kMaxPath,
// and so does the extension that getext cuts off.
std::string basenarrow(const char* path) {
    char ext[foundation::kMaxPath] = {};
    foundation::getextA(ext, path);
    std::string p(path);
    p.resize(p.size() - std::strlen(ext));
    return p;
}

std::u16string basewide(const char16_t* path) {
    char16_t ext[foundation::kMaxPath] = {};
    foundation::getextW(ext, path);
    std::u16string p = widestring(path);
    p.resize(p.size() - widestring(ext).size());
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
    if (drv.arg.inpath[0] == '\0')
        n[0] = '\0';
    else
        copynarrow(n, kMaxPath, narrow.c_str());
    if (drv.arg.inpathW[0] == 0)
        w[0] = 0;
    else
        copywide(w, kMaxPath, wide);
}

// The input file itself, by either of its paths.
bool isinput(const char* n, const char16_t* w) {
    return (n[0] != '\0' && drv.arg.inpath[0] != '\0' && platform::samefileA(n, drv.arg.inpath)) ||
           (w[0] != 0 && drv.arg.inpathW[0] != 0 && platform::samefileW(w, drv.arg.inpathW));
}

// Taken when anything of that name exists, whatever it is (a file, a folder, a pipe, a link that leads
// nowhere), and always when it is the input. Nothing is opened to find out: a pipe would wait.
bool taken(const char* n, const char16_t* w) {
    return (n[0] != '\0' && platform::pathexistsA(n)) || (w[0] != 0 && platform::pathexistsW(w)) || isinput(n, w);
}

// The first free name base + ("" | "(1)" .. "(99)") + ".vmd" into n and w. When none is free, the plain
// name is left there and a line says so; a name too long for the path buffers is said too.
outname numberedname(const std::string& base, const std::u16string& basew, char* n, char16_t* w) {
    for (int i = 0; i <= 99; ++i) {
        char tag[8] = {};
        if (i >= 1) std::snprintf(tag, sizeof tag, "(%d)", i);
        const std::string cand = base + tag + ".vmd";
        const std::u16string candw = basew + asciiwide(tag) + u".vmd";
        char cn[kMaxPath];
        char16_t cw[kMaxPath];
        setpair(cn, cw, cand, candw);
        const bool narrowlong = drv.arg.inpath[0] != '\0' && cn[0] == '\0';
        const bool widelong = drv.arg.inpathW[0] != 0 && cw[0] == 0;
        if (narrowlong || widelong) {
            // The numbers only make a name longer: what does not fit now never will.
            if (i == 0) saypathtoolong(narrowlong ? cand : std::string(), candw);
            if (cn[0] == '\0' && cw[0] == 0) return outname::toolong;
        }
        if (i == 0) {
            std::memcpy(n, cn, sizeof cn);
            std::memcpy(w, cw, sizeof cw);
        }
        if (!taken(cn, cw)) {
            std::memcpy(n, cn, sizeof cn);
            std::memcpy(w, cw, sizeof cw);
            return outname::free;
        }
    }
    const std::string shown = n[0] != '\0' ? std::string(n) : platform::utf16_to_sjis(widestring(w));
    if (foundation::run.japanese())
        conprintf(SJ("出力ファイル名に空きがありません: %s と (1) から (99) までの番号付きの名前がすべて使われています. \n"),
                  shown.c_str());
    else
        conprintf("No free output name: %s and the names numbered (1) to (99) are all taken. \n", shown.c_str());
    return outname::taken;
}

// The file operations of one width, so that the safe write below is written once for both.
struct narrowops {
    using str = std::string;
    static platform::newfile createnew(const char* p) { return platform::createtemporaryA(p); }
    static bool exists(const char* p) { return platform::pathexistsA(p); }
    static void remove(const char* p) { platform::deletetemporaryA(p); }
    static bool replace(const char* from, const char* to) { return platform::renametemporaryA(from, to, true); }
    static bool rename(const char* from, const char* to) { return platform::renametemporaryA(from, to, false); }
    static str text(const char* p) { return str(p); }
    static std::string shown(const char* p) { return p; }
};

struct wideops {
    using str = std::u16string;
    static platform::newfile createnew(const char16_t* p) { return platform::createtemporaryW(p); }
    static bool exists(const char16_t* p) { return platform::pathexistsW(p); }
    static void remove(const char16_t* p) { platform::deletetemporaryW(p); }
    static bool replace(const char16_t* from, const char16_t* to) { return platform::renametemporaryW(from, to, true); }
    static bool rename(const char16_t* from, const char16_t* to) { return platform::renametemporaryW(from, to, false); }
    static str text(const char16_t* p) { return widestring(p); }
    static std::string shown(const char16_t* p) { return platform::utf16_to_sjis(widestring(p)); }
};

// A temporary file beside the output, its name as long as the output's: its last three characters (the
// extension) become "t00" to "t99", and the first of them that nothing holds is made, new, for this run
// alone (another run beside it, or a link of that name, moves it on to the next); a run ended from
// outside removes it (platform/interrupt.h). When one cannot be made for another reason, that name all
// the same: the writer's own open then fails and says why. Empty when every name is taken.
template <typename Ops>
typename Ops::str tempfile(const typename Ops::str& out) {
    if (out.size() < 4) return {};
    for (int i = 0; i < 100; ++i) {
        typename Ops::str cand = out.substr(0, out.size() - 3);
        const char tag[4] = {'t', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), '\0'};
        for (const char* c = tag; *c != '\0'; ++c) cand.push_back(static_cast<typename Ops::str::value_type>(*c));
        if (Ops::createnew(cand.c_str()) != platform::newfile::exists) return cand;
    }
    return {};
}

// The writers' lines name the output, not its temporary file, while it lives (the narrow road's names).
struct shownas {
    explicit shownas(const std::string& name) { foundation::wfshowname(name.c_str()); }
    explicit shownas(const std::u16string&) {}
    ~shownas() { foundation::wfshowname(nullptr); }
    shownas(const shownas&) = delete;
    shownas& operator=(const shownas&) = delete;
};

const bitext kWrittenAs = {{u8"出力ファイル名: %s （上の名前は出力中に他で使われました） \n"},
                           {"Written as  : %s (the name above was taken meanwhile) \n"}};

template <typename Ops, typename Ch>
int safewrite(const Ch* out, bool replace, const std::function<int(const Ch*)>& write,
              const std::function<const Ch*()>& nextname) {
    if (Ops::text(out).empty()) return write(out);  // no name: the writer's own open fails and says so
    const typename Ops::str tmp = tempfile<Ops>(Ops::text(out));
    if (tmp.empty()) {
        conprintf("No temporary name is free beside %s \n", Ops::shown(out).c_str());
        return -1;
    }
    int r;
    try {
        const shownas shown(Ops::text(out));
        r = write(tmp.c_str());
    } catch (...) {
        Ops::remove(tmp.c_str());  // nothing half made stays behind, whatever stopped the write
        throw;
    }
    if (r != 0) {
        Ops::remove(tmp.c_str());
        return r;
    }
    bool moved = false;
    for (const Ch* name = out; name != nullptr;) {
        if (replace ? Ops::replace(tmp.c_str(), name) : Ops::rename(tmp.c_str(), name)) {
            // The lines of the write named the name the file was to take: it took another.
            if (moved) sayf(kWrittenAs, Ops::shown(name).c_str());
            return 0;
        }
        // A name another run took meanwhile: the next free one, when there is a next.
        out = name;
        name = !replace && nextname && Ops::exists(name) ? nextname() : nullptr;
        moved = name != nullptr;
    }
    Ops::remove(tmp.c_str());
    conprintf("Could not give the written file its name: %s \n", Ops::shown(out).c_str());
    // A file that must not be replaced (read-only, a folder) is one that cannot be opened for writing; a
    // new name taken meanwhile, with no other free, leaves the output unwritten.
    return replace ? -1 : 4;
}

// The narrow write and, when it fails, the wide one (a width without a usable name is not tried); the
// lines around the wide try when asked for. Returns the last result.
template <typename Narrow, typename Wide>
int narrowthenwidewrite(const char* n, const char16_t* w, bool lines, Narrow narrowcall, Wide widecall,
                        const std::function<bool()>& rename) {
    // Whether the search for the next free name, after the written file's name was taken meanwhile, found
    // none (and said so).
    bool nofreename = false;
    const auto nextA = [&]() -> const char* {
        if (!rename()) nofreename = true;
        return !nofreename && n[0] != '\0' ? n : nullptr;
    };
    const auto nextW = [&]() -> const char16_t* { return rename() && w[0] != 0 ? w : nullptr; };
    const std::int32_t failures = motion::mot.allocationfailures;
    int r = n[0] != '\0' ? writesafelyA(n, false, narrowcall, nextA) : -1;
    // A motion that would put a number that is not finite into the file (3) fails on either road.
    if (r == 0 || r == 3) return r;
    drv.arg.narrowfail = 0xFF;
    // Without a free name the wide road would write the whole file again only to find none either, and
    // memory that ran out (the line said so) is not had on the other road either.
    if (nofreename || motion::mot.allocationfailures != failures) {
        drv.arg.widefail = 0xFF;
        return r;
    }
    if (lines) conputs("Re-opening in UTF-16. \n");
    r = w[0] != 0 ? writesafelyW(w, false, widecall, nextW) : r;
    if (r != 0) {
        drv.arg.widefail = 0xFF;
        if (lines) conputs("Failed in re-opening in UTF-16. \n");
    }
    return r;
}

// Ends the loop for an output name that could not be made: 4 when every name was taken, -1 when it was
// too long.
step noname(outname o) {
    drv.totals.runresult |= o == outname::taken ? 4 : -1;
    return step::endloop;
}

}  // namespace

void makeoutnames() {
    const std::string b = basenarrow(drv.arg.inpath);
    const std::u16string bw = basewide(drv.arg.inpathW);
    setpair(drv.file.sortname, drv.file.sortnameW, b + "-sort.vmd", bw + u"-sort.vmd");
    setpair(drv.file.retname, drv.file.retnameW, b + "-ret.vmd", bw + u"-ret.vmd");
    conputs("\n");
}

outname nextfreename(const char* suffix) {
    const bool sort = std::strcmp(suffix, "-sort") == 0;
    return numberedname(basenarrow(drv.arg.inpath) + suffix, basewide(drv.arg.inpathW) + asciiwide(suffix),
                        sort ? drv.file.sortname : drv.file.retname, sort ? drv.file.sortnameW : drv.file.retnameW);
}

outname fixedoutname() {
    cleanfixedname(opt.FixedOutputFileName);
    const char* fixed = opt.FixedOutputFileName[0] != '\0' ? opt.FixedOutputFileName : "tmp";
    const programfile f(fixed);
    return numberedname(f.narrow, f.wide, drv.last.outname, drv.last.outnameW);
}

int writesafelyA(const char* out, bool replace, const std::function<int(const char*)>& write,
                 const std::function<const char*()>& nextname) {
    return safewrite<narrowops>(out, replace, write, nextname);
}

int writesafelyW(const char16_t* out, bool replace, const std::function<int(const char16_t*)>& write,
                 const std::function<const char16_t*()>& nextname) {
    return safewrite<wideops>(out, replace, write, nextname);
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
    const outname o = nextfreename("-sort");
    if (o != outname::free) return noname(o);
    const int r = narrowthenwidewrite(
        drv.file.sortname, drv.file.sortnameW, false,
        [](const char* p) { return motion::vmdsortcopyA(p, drv.arg.inpath); },
        [](const char16_t* p) { return motion::vmdsortcopyW(p, drv.arg.inpathW); },
        [] { return nextfreename("-sort") == outname::free; });
    if (r != 0) {
        drv.totals.runresult |= r;
        return step::endloop;
    }
    conputs("done. \n");
    ++drv.totals.nsorted;
    return step::nextargument;
}

// The name of the converted file into the output name: the -FNFIX name or the next free "-ret" name.
outname convertedname() {
    if (opt.FixedOutputFileName[0] != '\0') return fixedoutname();
    const outname o = nextfreename("-ret");
    std::memcpy(drv.last.outname, drv.file.retname, sizeof drv.last.outname);
    std::memcpy(drv.last.outnameW, drv.file.retnameW, sizeof drv.last.outnameW);
    return o;
}

motion::writesetup writesettings() {
    motion::writesetup su;
    su.scale[0] = opt.AllKX;
    su.scale[1] = opt.AllKY;
    su.scale[2] = opt.AllKZ;
    su.centeroffset[0] = opt.AddCenterX;
    su.centeroffset[1] = opt.AddCenterY;
    su.centeroffset[2] = opt.AddCenterZ;
    su.range = motion::framerange{opt.conv_from_Frame, opt.conv_to_Frame};
    su.modelname = foundation::run.vmdmodelnamerep;
    return su;
}

step writeoutput() {
    const outname o = convertedname();
    if (o != outname::free) return noname(o);
    const motion::writesetup su = writesettings();
    const int r = narrowthenwidewrite(
        drv.last.outname, drv.last.outnameW, true,
        [&su](const char* p) { return motion::vmdmixcopyA(p, drv.arg.inpath, su); },
        [&su](const char16_t* p) { return motion::vmdmixcopyW(p, drv.arg.inpathW, su); },
        [] { return convertedname() == outname::free; });
    if (r != 0) {
        if (r == 3) drv.file.nonfinitewrite = 0xFF;
        drv.totals.runresult |= r;
        return step::endloop;
    }
    ++foundation::run.nconverted;
    motion::vmdfreeallbones();
    conprintf("=> %s \n", drv.last.outname);
    conputs("\n");
    // A file written with steps left undone is not what was asked for: the lines above name them.
    if (!stepsleftundone())
        conputs("Conversion OK. \n");
    else
        conputs(foundation::run.japanese() ? SJ("上記の処理を行わないまま出力しました. \n")
                                           : "Written with the steps named above left undone. \n");
    conputs("\n");
    ++drv.totals.filesdone;
    return step::next;
}

}  // namespace driver
