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

// The keys AllVmdBones may hold for a section of `held` keys: twice them and 262144 more (for the macro
// language), at most kMaxAllocKeys unless the input holds more keys than that, then its keys and 262144
// more.
std::int64_t bonestoreroom(std::int64_t held) {
    const std::int64_t room = std::max(std::min(2 * held + 262144, kMaxAllocKeys), held + 262144);
    return std::min<std::int64_t>(room, 0x7FFFFFFF);
}

// A key that holds a number that is not finite is refused: the line names the key's bone or morph, or
// its section, and its frame. Returns 2.
int notfinite(const char* what, const char* name, std::int32_t frame) {
    if (name != nullptr)
        conprintf("Not a finite number in %s key \"%s\" at frame %ld. \n", what, name, static_cast<long>(frame));
    else
        conprintf("Not a finite number in %s key at frame %ld. \n", what, static_cast<long>(frame));
    return 2;
}

// Room for one more key in a store that is full; false (after the allocation message) when there is none.
bool room(std::int32_t count, std::int32_t capacity, bool (*grow)(), std::size_t keybytes) {
    if (count < capacity || grow()) return true;
    // A store grows to twice its room, and an empty one to 64 keys at first.
    allocationfailed(std::max<std::int64_t>(static_cast<std::int64_t>(capacity) * 2, 64) *
                     static_cast<std::int64_t>(keybytes));
    return false;
}

// Reads a section count. True to go on with the section; false when the read finishes with *result:
// 0 when the file ended right before the count (with its information line), 2 for a count cut short or
// a negative one.
bool readcountorend(std::int32_t& n, const char* endinfo, const char* countname, int* result) {
    switch (readsectioncount(n, countname)) {
        case sectioncount::read: return true;
        case sectioncount::ended:
            conputs(endinfo);
            *result = 0;
            return false;
        case sectioncount::bad: break;
    }
    *result = 2;
    return false;
}

// A camera, light or self-shadow section as the reader takes it: its names and the information line when
// the file ends right before its count.
struct droppedsection {
    sectiontexts names;
    const char* endinfo;
};

// A camera, light or self-shadow section: checked, read and sorted, then dropped (the writer copies it
// again from the file). True to go on; false when the read finishes with *result (2 for a cut record, -1
// when the records cannot be held).
template <typename T, typename Read, typename Sort>
bool readdroppedsection(const droppedsection& d, Read read, Sort sort, int* result) {
    const sectiontexts& s = d.names;
    std::int32_t n;
    if (!readcountorend(n, d.endinfo, s.countname, result)) return false;
    sectionheading(s.title, s.what, n, s.what);
    conprintf(s.countline, n);
    std::vector<T> v;
    if (!readrecords(v, n, read)) {
        *result = -1;
        return false;
    }
    if (v.size() < static_cast<std::size_t>(n)) {  // a record cut by the end of the file
        *result = endedinsiderecord(s.section);
        return false;
    }
    for (const T& k : v)
        if (nonfinitefields(k) > 0) {
            *result = notfinite(s.section, nullptr, k.frame);
            return false;
        }
    sort(v.data(), 0, static_cast<std::int32_t>(v.size()) - 1);
    conputs("OK. \n");
    *result = 0;
    return true;
}

// The sections after the bone section. Returns the result of the read.
int readsections() {
    // Morphs.
    std::int32_t n;
    int result = 0;
    if (!readcountorend(n, "  info: VMD ended with only bone motion(s). \n", "morph keys", &result)) return result;
    sectionheading("\nMorph exist. \n", "morph frames", n, "morph frames");
    conprintf(" %d morphs ... ", n);
    for (std::int32_t i = 0; i < n && !ended(); ++i) {
        vmdmorphkey k;
        if (!readmorphrecord(k)) return endedinsiderecord("morph");
        if (nonfinitefields(k) > 0) return notfinite("morph", k.name, k.frame);
        if (!room(mot.maxmorphframes, mot.morphcapacity, growmorphstore, sizeof k)) return -1;
        mot.AllVmdMorphs[mot.maxmorphframes++] = k;
    }
    conputs("OK. \n");

    if (!readdroppedsection<vmdcamerakey>(
            {kCameraSection, "  info: VMD ended with morph data. \n"},
            [](vmdcamerakey& k, std::int32_t) { return readcamerarecord(k); }, vmdsortcamera, &result))
        return result;
    if (!readdroppedsection<vmdlightkey>({kLightSection, "  info: VMD ended with camera data. \n"},
                                         readlightrecordshown, vmdsortlight, &result))
        return result;
    if (!readdroppedsection<vmdshadowkey>(
            {kShadowSection, "  info: VMD ended with light data. \n"},
            [](vmdshadowkey& k, std::int32_t) { return readshadowrecord(k); }, vmdsortshadow, &result))
        return result;

    // Show/IK.
    if (!readcountorend(n, "  info: VMD ended with self-shadow data. \n", "show-and-IK keys", &result)) return result;
    sectionheading("\nLight exist. \n", "show-and-IK data", n, "shoe-and-IK data");
    conprintf(" %d show-and-IK data ... ", n);
    for (std::int32_t i = 0; i < n && !ended(); ++i) {
        if (!room(mot.maxshowikdata, mot.showikcapacity, growshowikstore, sizeof(vmdshowikkey))) return -1;
        const int r = readshowikrecord(mot.AllVmdShowIKs[mot.maxshowikdata]);
        if (r == 2 && ended()) return endedinsiderecord("show-and-IK");
        if (r != 0) return r;
        ++mot.maxshowikdata;
    }
    conputs("OK. \n");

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
        if (c < 0 && b >= 25) {  // the signature is whole, the rest of the header is not
            endedinside("the header");
            return false;
        }
        if (copy) {
            foundation::wfputc(c < 0 ? 0 : c);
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

void vmdfreeallbones() {
    if (mot.AllVmdBones) freebonestore(mot);
}

int vmdreadtoMEM(const char* path, const char16_t* wpath, std::uint8_t wide) {
    resetforfile();
    nametable bonenames;

    conprintf("Reading from: %s \n", path ? path : "");
    if (wide != foundation::kModeMemory) {
        mot.inputbytes = nullptr;
        mot.inputsize = 0;
    }
    const int op = wide == foundation::kModeMemory ? foundation::rfopenmem(mot.inputbytes, mot.inputsize)
                   : wide                          ? foundation::rfopenW(wpath)
                                                   : foundation::rfopenA(path);
    if (op != 0) return -1;
    mot.inputstamped = foundation::rfstamp(mot.inputstamp);

    if (!vmdheader(false)) {
        foundation::rfclose();
        return 2;
    }

    // Model name: 20 bytes, then two NULs; a double-byte character cut by the limit is removed.
    std::uint8_t name[20];
    const int namebytes = foundation::rfgetbytes(name, 20);
    std::memcpy(mot.vmdmodelname, name, static_cast<std::size_t>(namebytes));
    mot.vmdmodelname[20] = 0;
    mot.vmdmodelname[21] = 0;
    std::memcpy(mot.vmdmodelread, mot.vmdmodelname, sizeof mot.vmdmodelread);
    const int cut = foundation::sjiscutlastlead(mot.vmdmodelname);
    if (cut && level() >= 4 && level() <= 9) conputs("(>20 kanji-trancated) ");
    if (level() >= 4 && level() <= 9) conprintf("model name = %s \n", mot.vmdmodelname);

    int result = 0;
    std::int32_t n = 0;
    const sectioncount bones = namebytes < 20 ? sectioncount::bad : readsectioncount(n, "bone keys");
    if (namebytes < 20) endedinside("the model name");
    if (bones == sectioncount::read && level() >= 4 && level() <= 9)
        conprintf("max blocks of frames = %ld \n", static_cast<long>(n));
    if (bones == sectioncount::bad) {
        vmdfreeallbones();
        result = 2;
    } else {
        // A file that ends before the bone count holds no keys. Slots for the keys the input holds: a
        // count the input cannot hold costs nothing.
        const auto held = static_cast<std::int64_t>(plausiblerecords(n, kBoneRecordBytes));
        if (!newbonestore(bonestoreroom(held), held)) {
            allocationfailed(held * static_cast<std::int64_t>(sizeof(vmdbonekey)));
            foundation::rfclose();
            return -1;
        }

        for (std::int64_t rec = 1; rec <= n && !ended(); ++rec) {
            vmdbonekey k;
            if (!readbonerecord(k)) break;
            if (nonfinitefields(k) > 0) {
                result = notfinite("bone", k.name, k.frame);
                break;
            }
            reportbonekey(k, static_cast<long>(rec));
            bzcheckrows(k.bz);
            if (bonenames.add(k.name) < 0) conprintf("mem over in allsort(bone).: %s \n", k.name);
            if (!room(mot.actualnumdat, mot.bonecapacity, growbonestore, sizeof k)) {
                foundation::rfclose();
                return -1;
            }
            mot.AllVmdBones[mot.actualnumdat++] = k;
        }
        // Every key the count promises must be there.
        if (result == 0) result = mot.actualnumdat < n ? endedinsiderecord("bone") : readsections();
    }

    conputs("done. \n");
    foundation::rfclose();
    conputs("\n");
    return result;
}

int vmdreadtoMEMA(const char* path) { return vmdreadtoMEM(path, u"", 0); }

int vmdreadtoMEMW(const char16_t* wpath) { return vmdreadtoMEM("", wpath, 0xFF); }

int vmdreadtoMEMmem(const void* data, std::size_t len) {
    mot.inputbytes = static_cast<const std::uint8_t*>(data);
    mot.inputsize = len;
    return vmdreadtoMEM("", u"", foundation::kModeMemory);
}

}  // namespace motion
