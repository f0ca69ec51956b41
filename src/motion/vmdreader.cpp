#include "motion/vmdreader.h"

#include "foundation/channels.h"
#include "foundation/encoding.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/vmdrecords.h"
#include "motion/vmdsort.h"
#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace motion {

using foundation::rfgetc;
using foundation::rfisclosed;
using platform::conprintf;
using platform::conputs;

namespace {

int level() { return foundation::opt.Info_displayLevel; }
bool ended() { return rfisclosed() != 0; }

// Room for the records of a section: starts at what the count announces (bounded, so that an absurd
// count costs nothing until records really arrive) and grows with the records read.
template <typename T>
bool reserve(std::vector<T>& v, std::int32_t n) {
    const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(n) + 16, 1024);
    try {
        v.reserve(static_cast<std::size_t>(want));
    } catch (const std::bad_alloc&) {
        allocationfailed(want * static_cast<std::int64_t>(sizeof(T)));
        return false;
    }
    return true;
}

template <typename T>
bool append(std::vector<T>& v, const T& k) {
    try {
        v.push_back(k);
    } catch (const std::bad_alloc&) {
        allocationfailed(static_cast<std::int64_t>(v.size() + 1) * static_cast<std::int64_t>(sizeof(T)));
        return false;
    }
    return true;
}

void ensurestores() {
    if (!mot.AllVmdMorphs) mot.AllVmdMorphs = std::make_unique_for_overwrite<vmdmorphkey[]>(kMaxMorphKeys);
    if (!mot.AllVmdShowIKs) mot.AllVmdShowIKs = std::make_unique_for_overwrite<vmdshowikkey[]>(kMaxShowIKKeys);
}

void dropped(long n, const char* what, long limit) {
    if (n > 0) conprintf("  warning: %ld %s beyond %ld dropped. \n", n, what, limit);
}

// The sections after the bone section. Returns the result of the read.
int readsections() {
    // Morphs.
    std::int32_t n = readcount();
    if (ended()) {
        conputs("  info: VMD ended with only bone motion(s). \n");
        return 0;
    }
    if (n < 0) {
        conprintf("Illegal number of morph keys (%ld). \n", static_cast<long>(n));
        return 2;
    }
    if (level() >= 1) {
        conputs("\nMorph exist. \n");
        conprintf("max morph frames = %ld \n", static_cast<long>(n));
        conprintf(" => max morph frames = %ld (cnv) \n", static_cast<long>(n));
    }
    conprintf(" %d morphs ... ", n);
    {
        long lost = 0;
        for (std::int32_t i = 0; i < n && !ended(); ++i) {
            vmdmorphkey k;
            if (!readmorphrecord(k)) return 2;
            if (mot.maxmorphframes < kMaxMorphKeys)
                mot.AllVmdMorphs[mot.maxmorphframes++] = k;
            else
                ++lost;
        }
        conputs("OK. \n");
        dropped(lost, "morph keys", kMaxMorphKeys);
    }

    // Camera.
    n = readcount();
    if (ended()) {
        conputs("  info: VMD ended with morph data. \n");
        return 0;
    }
    if (n < 0) {
        conprintf("Illegal number of camera keys (%ld). \n", static_cast<long>(n));
        return 2;
    }
    if (level() >= 1) {
        conputs("\nCamera exist. \n");
        conprintf("max camera data = %ld \n", static_cast<long>(n));
        conprintf(" => max camera data = %ld (cnv) \n", static_cast<long>(n));
    }
    conprintf(" %d cameras ... ", n);
    {
        std::vector<vmdcamerakey> cams;
        if (!reserve(cams, n)) return -1;
        for (std::int32_t i = 0; i < n && !ended(); ++i) {
            vmdcamerakey k;
            if (!readcamerarecord(k)) return 2;
            if (!append(cams, k)) return -1;
        }
        vmdsortcamera(cams.data(), 0, static_cast<std::int32_t>(cams.size()) - 1);
        conputs("OK. \n");
    }

    // Light.
    n = readcount();
    if (ended()) {
        conputs("  info: VMD ended with camera data. \n");
        return 0;
    }
    if (n < 0) {
        conprintf("Illegal number of light keys (%ld). \n", static_cast<long>(n));
        return 2;
    }
    if (level() >= 1) {
        conputs("\nLight exist. \n");
        conprintf("max light data = %ld \n", static_cast<long>(n));
        conprintf(" => max light data = %ld (cnv) \n", static_cast<long>(n));
    }
    conprintf(" %d light data ... ", n);
    {
        std::vector<vmdlightkey> lights;
        if (!reserve(lights, n)) return -1;
        for (std::int32_t i = 0; i < n && !ended(); ++i) {
            vmdlightkey k;
            if (!readlightrecord(k)) return 2;
            conprintf("Light %ld: frametime=%ld  RGB(%g,%g,%g) pos(%g,%g,%g) \n", static_cast<long>(i + 1),
                      static_cast<long>(k.frame), k.colour[0], k.colour[1], k.colour[2], k.pos[0], k.pos[1],
                      k.pos[2]);
            if (!append(lights, k)) return -1;
        }
        vmdsortlight(lights.data(), 0, static_cast<std::int32_t>(lights.size()) - 1);
        conputs("OK. \n");
    }

    // Self-shadow.
    n = readcount();
    if (ended()) {
        conputs("  info: VMD ended with light data. \n");
        return 0;
    }
    if (n < 0) {
        conprintf("Illegal number of self-shadow keys (%ld). \n", static_cast<long>(n));
        return 2;
    }
    if (level() >= 1) {
        conputs("\nLight exist. \n");
        conprintf("max self-shadow data = %ld \n", static_cast<long>(n));
        conprintf(" => max self-shadow data = %ld (cnv) \n", static_cast<long>(n));
    }
    conprintf(" %d self-shadow data ... ", n);
    {
        std::vector<vmdshadowkey> shadows;
        if (!reserve(shadows, n)) return -1;
        for (std::int32_t i = 0; i < n && !ended(); ++i) {
            vmdshadowkey k;
            if (!readshadowrecord(k)) return 2;
            if (!append(shadows, k)) return -1;
        }
        vmdsortshadow(shadows.data(), 0, static_cast<std::int32_t>(shadows.size()) - 1);
        conputs("OK. \n");
    }

    // Show/IK.
    n = readcount();
    if (ended()) {
        conputs("  info: VMD ended with self-shadow data. \n");
        return 0;
    }
    if (n < 0) {
        conprintf("Illegal number of show-and-IK keys (%ld). \n", static_cast<long>(n));
        return 2;
    }
    if (level() >= 1) {
        conputs("\nLight exist. \n");
        conprintf("max show-and-IK data = %ld \n", static_cast<long>(n));
        conprintf(" => max shoe-and-IK data = %ld (cnv) \n", static_cast<long>(n));
    }
    conprintf(" %d show-and-IK data ... ", n);
    {
        long lost = 0;
        for (std::int32_t i = 0; i < n && !ended(); ++i) {
            const bool room = mot.maxshowikdata < kMaxShowIKKeys;
            vmdshowikkey scratch;
            vmdshowikkey& k = room ? mot.AllVmdShowIKs[mot.maxshowikdata] : scratch;
            const int r = readshowikrecord(k);
            if (r != 0) return r;
            if (room)
                ++mot.maxshowikdata;
            else
                ++lost;
        }
        conputs("OK. \n");
        dropped(lost, "show-and-IK keys", kMaxShowIKKeys);
    }

    trailingbytes(false);
    return 0;
}

}  // namespace

bool vmdheader(bool copy, bool* writefailed) {
    static const struct {
        int at;
        char want;
    } kChecks[] = {{0, 'V'}, {1, 'o'}, {2, 'c'}, {3, 'a'}, {21, '0'}, {22, '0'}, {23, '0'}, {24, '2'}};
    int next = 0;
    for (int b = 0; b < 30; ++b) {
        const int c = rfgetc();
        if (next < 8 && kChecks[next].at == b) {
            if (c != kChecks[next].want) {
                conprintf("Illegal file format at %06X=(%02X) \n", static_cast<unsigned>(foundation::rfcount()),
                          static_cast<unsigned>(c) & (c < 0 ? 0xFFFFFFFFu : 0xFFu));
                return false;
            }
            ++next;
        }
        if (copy) {
            foundation::wfputc(c < 0 ? 0 : c);  // past the end of a cut input: zeros, never 0xFF
            if ((b == 0 || b == 24) && foundation::wfisclosed() != 0) {
                conprintf("Cannot write to file at %06X=(%02X) \n", static_cast<unsigned>(foundation::wfcount()),
                          static_cast<unsigned>(c) & 0xFFu);
                if (writefailed) *writefailed = true;
                return false;
            }
        }
    }
    return true;
}

int vmdfreeallbones() {
    if (mot.AllVmdBones) {
        mot.AllVmdBones.reset();
        mot.maxalloc = 0;
        mot.actualnumdat = 0;
    }
    return 0;
}

int vmdreadtoMEM(const char* path, const char16_t* wpath, std::uint8_t wide) {
    resetforfile();
    ensurestores();
    nametable bonenames;

    conprintf("Reading from: %s \n", path ? path : "");
    const int op = wide ? foundation::rfopenW(wpath) : foundation::rfopenA(path);
    if (op != 0) return -1;

    if (!vmdheader(false)) {
        foundation::rfclose();
        return 2;
    }

    // Model name: 20 bytes, then two NULs; a double-byte character cut by the limit is removed.
    for (int i = 0; i < 20; ++i) {
        const int c = rfgetc();
        mot.vmdmodelname[i] = static_cast<char>(c < 0 ? 0 : c);
    }
    mot.vmdmodelname[20] = 0;
    mot.vmdmodelname[21] = 0;
    const int cut = foundation::sjiscutlastlead(mot.vmdmodelname);
    if (cut && level() >= 4 && level() <= 9) conputs("(>20 kanji-trancated) ");
    if (level() >= 4 && level() <= 9) conprintf("model name = %s \n", mot.vmdmodelname);

    int result = 0;
    std::int32_t n = readcount();
    if (ended()) n = 0;  // the file ends inside the bone count: no keys
    if (level() >= 4 && level() <= 9) conprintf("max blocks of frames = %ld \n", static_cast<long>(n));
    if (n < 0) {
        conprintf("Illegal number of bone keys (%ld). \n", static_cast<long>(n));
        vmdfreeallbones();
        result = 2;
    } else {
        const std::int64_t alloc = std::min<std::int64_t>(2 * static_cast<std::int64_t>(n) + 262144, kMaxAllocKeys);
        vmdfreeallbones();
        mot.AllVmdBones = makerawarraynothrow<vmdbonekey>(static_cast<std::size_t>(alloc));
        if (!mot.AllVmdBones) {
            allocationfailed(alloc * static_cast<std::int64_t>(sizeof(vmdbonekey)));
            foundation::rfclose();
            return -1;
        }
        mot.maxalloc = static_cast<std::int32_t>(alloc);
        mot.actualnumdat = 0;

        long lost = 0;
        for (std::int64_t rec = 1; rec <= n && !ended(); ++rec) {
            vmdbonekey k;
            if (!readbonerecord(k)) break;
            reportbonekey(k, static_cast<long>(rec));
            bzcheckrows(k.bz);
            if (bonenames.add(k.name) < 0) conprintf("mem over in allsort(bone).: %s \n", k.name);
            if (mot.actualnumdat < mot.maxalloc)
                mot.AllVmdBones[mot.actualnumdat++] = k;
            else
                ++lost;
        }
        dropped(lost, "bone keys", mot.maxalloc);
        result = readsections();
    }

    conputs("done. \n");
    foundation::rfclose();
    conputs("\n");
    return result;
}

int vmdreadtoMEMA(const char* path) { return vmdreadtoMEM(path, u"", 0); }

int vmdreadtoMEMW(const char16_t* wpath) { return vmdreadtoMEM("", wpath, 0xFF); }

}  // namespace motion
