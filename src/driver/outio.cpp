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

// A free temporary name beside the output: out + ".tmp", ".tmp1", ...
template <typename Ch, typename Str, typename Exists>
Str tempname(const Str& out, Exists exists) {
    for (int i = 0; i < 1000; ++i) {
        Str cand = out;
        const std::string tag = i == 0 ? ".tmp" : ".tmp" + std::to_string(i);
        for (char c : tag) cand.push_back(static_cast<Ch>(c));
        if (!exists(cand)) return cand;
    }
    return Str();
}

// Writes out from in with the writer; a failed write removes the file it made. When out is the input itself (also through a link), the file is
// written beside it first and then put in its place, so the input is read whole before it is replaced.
int safewriteA(const char* out, const char* in, int (*writer)(const char*, const char*)) {
    if (!platform::samefileA(out, in)) {
        // A file this call made and could not finish is not left behind as if it were a motion.
        const bool existed = platform::pathexistsA(out);
        const int r = writer(out, in);
        if (r != 0 && !existed) platform::deletefileA(out);
        return r;
    }
    const std::string tmp = tempname<char>(std::string(out), [](const std::string& p) { return canopenA(p.c_str()); });
    if (tmp.empty() || tmp.size() >= kPathMax) return -1;
    const int r = writer(tmp.c_str(), in);
    if (r != 0) {
        platform::deletefileA(tmp.c_str());
        return r;
    }
    if (!platform::replacefileA(tmp.c_str(), out)) {
        platform::deletefileA(tmp.c_str());
        return 4;
    }
    return 0;
}

int safewriteW(const char16_t* out, const char16_t* in, int (*writer)(const char16_t*, const char16_t*)) {
    if (!platform::samefileW(out, in)) {
        const bool existed = platform::pathexistsW(out);
        const int r = writer(out, in);
        if (r != 0 && !existed) platform::deletefileW(out);
        return r;
    }
    const std::u16string tmp =
        tempname<char16_t>(widestring(out), [](const std::u16string& p) { return canopenW(p.c_str()); });
    if (tmp.empty() || tmp.size() >= kPathMax) return -1;
    const int r = writer(tmp.c_str(), in);
    if (r != 0) {
        platform::deletefileW(tmp.c_str());
        return r;
    }
    if (!platform::replacefileW(tmp.c_str(), out)) {
        platform::deletefileW(tmp.c_str());
        return 4;
    }
    return 0;
}

}  // namespace

int vmdsortcopyA(const char* out, const char* in) { return safewriteA(out, in, motion::vmdsortcopyA); }
int vmdsortcopyW(const char16_t* out, const char16_t* in) { return safewriteW(out, in, motion::vmdsortcopyW); }
int vmdmixcopysafeA(const char* out, const char* in) { return safewriteA(out, in, motion::vmdmixcopyA); }
int vmdmixcopysafeW(const char16_t* out, const char16_t* in) { return safewriteW(out, in, motion::vmdmixcopyW); }

void vmdfreebones() { motion::vmdfreeallbones(); }



}  // namespace driver
