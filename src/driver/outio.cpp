#include "driver/outio.h"

#include "driver/driverstate.h"
#include "driver/links.h"
#include "foundation/runstate.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "motion/vmdsortcopy.h"
#include "motion/vmdwriter.h"
#include "platform/console.h"
#include "platform/fileid.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace driver {

int readvmdA(const char* path) { return motion::vmdreadtoMEMA(path); }
int readvmdW(const char16_t* wpath) { return motion::vmdreadtoMEMW(wpath); }
int distribute() { return motion::vmdreadfromMEM(); }

void sortchannels() {
    for (int ch = 0; ch < motion::kChannelCount; ++ch) {
        motion::vmdbonetrack& t = motion::channel(ch);
        if (t.maxblock > 1) motion::vmdsortbone(t.block.get(), 0, t.maxblock - 1, t.blockflag.get());
    }
    if (motion::mot.maxmorphframes > 1)
        motion::vmdsortmorph(motion::mot.AllVmdMorphs.get(), 0, motion::mot.maxmorphframes - 1);
}

namespace {

// The file operations of one width, so that the safe write below is written once for both.
struct narrowops {
    using str = std::string;
    static bool same(const char* a, const char* b) { return platform::samefileA(a, b); }
    static bool exists(const char* p) { return platform::pathexistsA(p); }
    static void remove(const char* p) { platform::deletefileA(p); }
    static bool replace(const char* from, const char* to) { return platform::replacefileA(from, to); }
    static str text(const char* p) { return str(p); }
};

struct wideops {
    using str = std::u16string;
    static bool same(const char16_t* a, const char16_t* b) { return platform::samefileW(a, b); }
    static bool exists(const char16_t* p) { return platform::pathexistsW(p); }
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

// Writes out from in with the writer; a failed write removes the file it made. When out is the input itself
// (also through a link), the file is written beside it first and then put in its place, so the input is read
// whole before it is replaced.
template <typename Ops, typename Ch>
int safewrite(const Ch* out, const Ch* in, int (*writer)(const Ch*, const Ch*)) {
    if (!Ops::same(out, in)) {
        // A file this call made and could not finish is not left behind as if it were a motion.
        const bool existed = Ops::exists(out);
        const int r = writer(out, in);
        if (r != 0 && !existed) Ops::remove(out);
        return r;
    }
    const typename Ops::str tmp = tempname<Ops>(Ops::text(out));
    if (tmp.empty() || tmp.size() >= static_cast<std::size_t>(kPathMax)) return -1;
    const int r = writer(tmp.c_str(), in);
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

int vmdsortcopyA(const char* out, const char* in) { return safewrite<narrowops>(out, in, motion::vmdsortcopyA); }
int vmdsortcopyW(const char16_t* out, const char16_t* in) { return safewrite<wideops>(out, in, motion::vmdsortcopyW); }
int vmdmixcopysafeA(const char* out, const char* in) { return safewrite<narrowops>(out, in, motion::vmdmixcopyA); }
int vmdmixcopysafeW(const char16_t* out, const char16_t* in) {
    return safewrite<wideops>(out, in, motion::vmdmixcopyW);
}

void vmdfreebones() { motion::vmdfreeallbones(); }

}  // namespace driver
