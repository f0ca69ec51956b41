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

int vmdsortcopyA(const char* out, const char* in) { return motion::vmdsortcopyA(out, in); }
int vmdsortcopyW(const char16_t* out, const char16_t* in) { return motion::vmdsortcopyW(out, in); }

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

}  // namespace

int vmdmixcopysafeA(const char* out, const char* in) {
    if (!platform::samefileA(out, in)) return motion::vmdmixcopyA(out, in);
    // The output is the input itself: write beside it, then replace it once the input was read whole.
    const std::string tmp = tempname<char>(std::string(out), [](const std::string& p) { return canopenA(p.c_str()); });
    if (tmp.empty() || tmp.size() >= kPathMax) return -1;
    const int r = motion::vmdmixcopyA(tmp.c_str(), in);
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

int vmdmixcopysafeW(const char16_t* out, const char16_t* in) {
    if (!platform::samefileW(out, in)) return motion::vmdmixcopyW(out, in);
    const std::u16string tmp =
        tempname<char16_t>(widestring(out), [](const std::u16string& p) { return canopenW(p.c_str()); });
    if (tmp.empty() || tmp.size() >= kPathMax) return -1;
    const int r = motion::vmdmixcopyW(tmp.c_str(), in);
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

void vmdfreebones() { motion::vmdfreeallbones(); }



}  // namespace driver
