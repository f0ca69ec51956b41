#include "motion/vmdwriter.h"

#include "foundation/channels.h"
#include "motion/bzblock.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdrecords.h"
#include "motion/vmdsort.h"
#include "platform/console.h"

#include <cstring>
#include <vector>

namespace motion {

using platform::conprintf;
using platform::conputs;

namespace {

void closeboth() {
    foundation::wfclose();
    foundation::rfclose();
}

// Skips n show/IK records of the input; a record that cannot be one ends the input.
void skipshowik(std::int32_t n) {
    for (std::int32_t i = 0; i < n && !inputended(); ++i) {
        readcount();
        skipbytes(1);
        const std::int32_t k = readcount();
        if (inputended()) return;
        if (k < 0 || k >= kMaxIKSwitches) {
            foundation::rfclose();
            return;
        }
        skipbytes(static_cast<std::int64_t>(k) * 21);
    }
}

// The position a key of AllVmdBones is written with, and a channel's key (the centre also moved).
void scaledpos(const vmdbonekey& k, float out[3], const writesetup& su) {
    out[0] = su.scale[0] * k.pos[0];
    out[1] = su.scale[1] * k.pos[1];
    out[2] = su.scale[2] * k.pos[2];
}

void channelpos(int ch, const vmdbonekey& k, float out[3], const writesetup& su) {
    scaledpos(k, out, su);
    if (ch != CenterBone) return;
    out[0] += su.centeroffset[0];
    out[1] += su.centeroffset[1];
    out[2] += su.centeroffset[2];
}

// A file must not hold a number that is not finite (a key of a broken motion, or a position that its
// scale or offset carried beyond the float range). False, after a line naming the bone and the frame,
// when a key of AllVmdBones that goes out (skip false), a channel key or a morph key would.
bool finiteoutput(const std::vector<bool>& skip, const writesetup& su) {
    const auto refuse = [](const char* name, std::int32_t frame) {
        conprintf("Not a finite number to write for \"%s\" at frame %ld: the file is not written. \n", name,
                  static_cast<long>(frame));
        return false;
    };
    float pos[3];
    for (std::size_t i = 0; i < skip.size(); ++i) {
        const vmdbonekey& k = mot.AllVmdBones[static_cast<std::int32_t>(i)];
        if (skip[i]) continue;
        scaledpos(k, pos, su);
        if (nonfinitefields(k, pos) > 0) return refuse(k.name, k.frame);
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const vmdbonetrack& c = mot.channels[ch];
        for (std::int32_t i = 0; i < c.maxblock; ++i) {
            channelpos(ch, c.block[i], pos, su);
            if (nonfinitefields(c.block[i], pos) > 0) return refuse(c.block[i].name, c.block[i].frame);
        }
    }
    for (std::int32_t i = 0; i < mot.maxmorphframes; ++i)
        if (nonfinitefields(mot.AllVmdMorphs[i]) > 0) return refuse(mot.AllVmdMorphs[i].name, mot.AllVmdMorphs[i].frame);
    return true;
}

int writekey(const vmdbonekey& k, const float pos[3]) {
    if (!writebonerecord(k, pos, true)) {
        conprintf("Cannot write to file at %06X \n", static_cast<unsigned>(foundation::wfcount()));
        return 4;
    }
    return 0;
}

// The camera, light and self-shadow sections: the input's records, sorted, written in file layout.
// Returns 0 written, 1 when the output ends here (the input ended and no show/IK entry must follow), 3
// when a record holds a number that is not finite (the input is not the file the reader accepted), 4
// after a write error or when the records cannot be held.
template <typename T, typename Read, typename Sort, typename Write>
int copysection(const sectiontexts& s, Read read, Sort sort, Write write) {
    std::int32_t n = readcount();
    if (inputended()) {
        n = 0;
        if (mot.maxshowikdata == 0) return 1;
    }
    std::vector<T> v;
    sectionheading(s.title, s.what, n, s.what);
    conprintf(s.countline, n);
    if (!readrecords(v, n, read)) return 4;
    for (const T& k : v)
        if (nonfinitefields(k) > 0) {
            conprintf("Not a finite number to write in the %s key at frame %ld: the file is not written. \n", s.section,
                      static_cast<long>(k.frame));
            return 3;
        }
    sort(v.data(), 0, static_cast<std::int32_t>(v.size()) - 1);
    foundation::wfputlong(static_cast<std::int32_t>(v.size()));
    for (const auto& k : v)
        if (!write(k)) break;
    if (outputclosed()) {
        printwriteerror();
        return 4;
    }
    conputs("OK. \n");
    return 0;
}

// Steps after the channel keys: morph, camera, light, self-shadow and show/IK sections and trailing
// bytes. Returns 0 (also when the output ends before a section the input lacks), 3 for a record that
// would put a number that is not finite into the file, or 4 after a write error.
int writesections() {
    // Morphs: written whenever the store or the show/IK store holds keys, even when the input ended.
    std::int32_t n = readcount();
    if (inputended()) n = 0;
    if (inputended() && mot.maxshowikdata == 0 && mot.maxmorphframes == 0) return 0;
    if (displaylevel() >= 1) {
        conputs("\nMorph exist. \n");
        conprintf("max morph frames = %ld \n", static_cast<long>(n));
    }
    skipbytes(static_cast<std::int64_t>(n) * kMorphRecordBytes);
    foundation::wfputlong(mot.maxmorphframes);
    conprintf(" %d morphs ... ", mot.maxmorphframes);
    for (std::int32_t i = 0; i < mot.maxmorphframes; ++i) {
        const vmdmorphkey& k = mot.AllVmdMorphs[i];
        if (!writemorphrecord(k, true)) {
            printwriteerror();
            return 4;
        }
        if (displaylevel() >= 2 && displaylevel() <= 9) {
            conprintf("  morph name = %s \n", k.name);
            conprintf("  frame time = %ld \n", static_cast<long>(k.frame));
            conprintf("  value = %g \n", k.value);
        }
    }
    if (outputclosed()) {
        printwriteerror();
        return 4;
    }
    conputs("OK. \n");

    // Camera, light and self-shadow: copied from the input, sorted.
    std::int32_t recno = 0;
    int r = copysection<vmdcamerakey>(
        kCameraSection,
        [&recno](vmdcamerakey& k, std::int32_t) {
            if (!readcamerarecord(k)) return false;
            conprintf("Camera %ld: frametime=%ld \n", static_cast<long>(++recno), static_cast<long>(k.frame));
            return true;
        },
        vmdsortcamera, writecamerarecord);
    if (r == 0)
        r = copysection<vmdlightkey>(
            kLightSection, [](vmdlightkey& k, std::int32_t) { return readlightrecord(k); }, vmdsortlight,
            writelightrecord);
    if (r == 0)
        r = copysection<vmdshadowkey>(
            kShadowSection, [](vmdshadowkey& k, std::int32_t) { return readshadowrecord(k); }, vmdsortshadow,
            writeshadowrecord);
    if (r != 0) return r == 1 ? 0 : r;

    // Show/IK: the store, sorted.
    n = readcount();
    if (inputended()) n = 0;
    foundation::wfputlong(mot.maxshowikdata);
    if (displaylevel() >= 1) {
        conputs("\nShow-and-IK exist. \n");
        conprintf("max show-and-IK data = %ld \n", static_cast<long>(n));
        conprintf(" => max shoe-and-IK data = %ld (cnv) \n", static_cast<long>(mot.maxshowikdata));
    }
    conprintf(" %d show-and-IK data ... ", mot.maxshowikdata);
    skipshowik(n);
    if (mot.maxshowikdata > 0) vmdsortshowik(mot.AllVmdShowIKs.get(), 0, mot.maxshowikdata - 1);
    for (std::int32_t i = 0; i < mot.maxshowikdata; ++i)
        if (!writeshowikrecord(mot.AllVmdShowIKs[i], true)) break;
    if (outputclosed()) {
        printwriteerror();
        return 4;
    }
    conputs("OK. \n");

    trailingbytes(true);
    if (outputclosed()) {
        printwriteerror();
        return 4;
    }
    return 0;
}

// Which keys of AllVmdBones go out: a channel bone's key in the range is written by its channel, unless a
// full channel could not hold it (then it goes out from here).
struct bonekeyplan {
    std::vector<bool> skip;           // by index into AllVmdBones
    std::int64_t total = 0;           // the bone records the file will hold
    long droppedfor[kChannelCount] = {};  // the keys each channel writes in place of AllVmdBones
};

bonekeyplan planbonekeys(const channelnamemap& names, std::int32_t all, const framerange& range) {
    bonekeyplan plan;
    plan.skip.assign(static_cast<std::size_t>(all > 0 ? all : 0), false);
    std::size_t nextunheld = 0;
    for (std::int32_t i = 0; i < all; ++i) {
        const vmdbonekey& k = mot.AllVmdBones[i];
        const std::vector<int>* chs = names.find(k.name);
        while (nextunheld < mot.unheldbones.size() && mot.unheldbones[nextunheld] < i) ++nextunheld;
        const bool unheld = nextunheld < mot.unheldbones.size() && mot.unheldbones[nextunheld] == i;
        if (chs && range.holds(k.frame) && !unheld) {
            plan.skip[static_cast<std::size_t>(i)] = true;
            for (int ch : *chs) ++plan.droppedfor[ch];
        } else {
            ++plan.total;
        }
    }
    for (int ch = 0; ch < kChannelCount; ++ch) plan.total += mot.channels[ch].maxblock;
    return plan;
}

// Opens the input again (the file read, unchanged since, or the bytes it was read from) and the output.
// 0, or the result to return with both closed.
int openinputandoutput(const char* outpath, const char16_t* woutpath, const char* inpath, const char16_t* winpath,
                       std::uint8_t wide) {
    if (mot.inputbytes != nullptr) {
        // A motion read from memory is read again from the same bytes.
        if (foundation::rfopenmem(mot.inputbytes, mot.inputsize) != 0) return -1;
    } else {
        if ((wide ? foundation::rfopenW(winpath) : foundation::rfopenA(inpath)) != 0) return -1;
        // The sections the reader checked and dropped are copied from the file again: it must be the file
        // read, as it was then.
        platform::filestamp now;
        if (!mot.inputstamped || !foundation::rfstamp(now) || !(now == mot.inputstamp)) {
            conprintf("Input file changed after it was read: %s \n", (!wide && inpath) ? inpath : "");
            foundation::rfclose();
            return 2;
        }
    }
    if ((wide ? foundation::wfopenW(woutpath) : foundation::wfopenA(outpath)) != 0) {
        foundation::rfclose();
        return -1;
    }
    return 0;
}

// The model name: the replacement when one is given, else the input's.
void copymodelname(const char* rep) {
    if (rep != nullptr && rep[0] != 0) {
        skipbytes(20);
        for (int i = 0; i < 20; ++i) foundation::wfputc(static_cast<unsigned char>(rep[i]));
    } else {
        char name[21] = {};
        for (int i = 0; i < 20; ++i) {
            const int c = foundation::rfgetc();
            name[i] = static_cast<char>(c < 0 ? 0 : c);
            foundation::wfputc(c < 0 ? 0 : c);
        }
        if (displaylevel() >= 1) conprintf("model name = %s \n", name);
    }
}

// The bone section: the input's is skipped, the keys come from memory (AllVmdBones as planned, then the
// channels in write order). False after a write error (printed, both closed).
bool writebonesection(const channelnamemap& names, const bonekeyplan& plan, std::int32_t all, const writesetup& su) {
    std::int32_t n = readcount();
    if (inputended()) n = 0;
    // A record cut by the end of the input ends the section, as the reader found.
    if (n > 0) skipbytes(static_cast<std::int64_t>(n) * kBoneRecordBytes);
    // The count written is the number of records really written.
    foundation::wfputlong(static_cast<std::int32_t>(plan.total));
    if (displaylevel() >= 1) {
        conprintf("max blocks of frames = %ld \n", static_cast<long>(n));
        conprintf(" => max blocks of frames = %ld (cnv) \n", static_cast<long>(plan.total));
    }

    // Keys of AllVmdBones.
    for (std::int32_t i = 0; i < all; ++i) {
        const vmdbonekey& k = mot.AllVmdBones[i];
        reportbonekey(k, static_cast<long>(i));
        const bool rowsagree = bzcheckrows(k.bz) == 0;
        if (displaylevel() == 1 && names.find(k.name)) {
            conprintf("Block %ld \n", static_cast<long>(i));
            conprintf("  bone name = %s \n", k.name);
            conprintf("  frame time = %ld \n", static_cast<long>(k.frame));
            conprintf("  rot (X,Y,Z,W) = %g %g %g %g \n", k.rot.x, k.rot.y, k.rot.z, k.rot.w);
        }
        if (plan.skip[static_cast<std::size_t>(i)]) continue;
        float pos[3];
        scaledpos(k, pos, su);
        bool ok;
        if (rowsagree) {
            ok = writebonerecord(k, pos, true);  // the rebuilt rows would be the rows it has
        } else {
            vmdbonekey out = k;
            bzrebuild(out.bz);
            // Bytes 2 and 3 are read by nothing here, but the editors that made the file keep per-key
            // switches in them (0x63 0x0F turns physics off for the key): pass them on as they came.
            out.bz[2] = k.bz[2];
            out.bz[3] = k.bz[3];
            ok = writebonerecord(out, pos, true);
        }
        if (!ok) {
            printwriteerror();
            closeboth();
            return false;
        }
    }

    // Keys of the channels, in write order.
    for (int pos = 0; pos < kChannelCount; ++pos) {
        const int ch = channelatwrite(pos);
        const vmdbonetrack& c = mot.channels[ch];
        for (std::int32_t i = 0; i < c.maxblock; ++i) {
            float p[3];
            channelpos(ch, c.block[i], p, su);
            if (writekey(c.block[i], p) != 0) {
                conprintf("Cannot write to file at %s[%ld] %06X \n", channeltable(ch).id, static_cast<long>(i),
                          static_cast<unsigned>(foundation::wfcount()));
                closeboth();
                return false;
            }
        }
    }
    return true;
}

// The arm channels' key counts against the keys their channels took from AllVmdBones.
void reportarmcounts(const bonekeyplan& plan) {
    conputs("\n");
    static const struct {
        int ch;
        const char* fmt;
    } kChecks[] = {{LeftArm, "  leftarmreccnt (%ld) : cleftarmreccnt (%ld) "},
                   {LeftElbow, "  leftelbowreccnt (%ld) : cleftelbowreccnt (%ld) "},
                   {RightArm, "  rightarmreccnt (%ld) : crightarmreccnt (%ld) "},
                   {RightElbow, "  rightelbowreccnt (%ld) : crightelbowreccnt (%ld) "}};
    for (const auto& c : kChecks) {
        const long rc = mot.channels[c.ch].reccnt;
        conprintf(c.fmt, rc, plan.droppedfor[c.ch]);
        conputs(rc == plan.droppedfor[c.ch] ? " OK \n" : " **** differ \n");
    }
}

}  // namespace

int vmdmixcopy_org(const char* outpath, const char16_t* woutpath, const char* inpath, const char16_t* winpath,
                   std::uint8_t wide, const writesetup& su) {
    if (!allbonesusable("vmdmixcopy_org")) return -1;
    const std::int32_t all = mot.actualnumdat < mot.bonecapacity ? mot.actualnumdat : mot.bonecapacity;

    // Which keys go out, and every number the bone and morph sections will hold is finite, before anything
    // is opened.
    const channelnamemap names;
    const bonekeyplan plan = planbonekeys(names, all, su.range);
    if (!finiteoutput(plan.skip, su)) return 3;

    foundation::wfsaywritingto(!wide ? outpath : nullptr);
    if (const int r = openinputandoutput(outpath, woutpath, inpath, winpath, wide); r != 0) return r;

    bool writefailed = false;
    if (!vmdheader(true, &writefailed)) {
        closeboth();
        return writefailed ? 4 : 2;
    }
    copymodelname(su.modelname);
    if (!writebonesection(names, plan, all, su)) return 4;

    int result = writesections();

    conputs("done. \n");
    if (foundation::wfisclosed() != 0) result = 4;
    if (foundation::wfflush() != 0) result = 4;
    if (foundation::wfclose() != 0) result = 4;
    foundation::rfclose();
    if (displaylevel() >= 1) reportarmcounts(plan);
    conputs("\n");
    return result;
}

int vmdmixcopyA(const char* outpath, const char* inpath, const writesetup& su) {
    return vmdmixcopy_org(outpath, u"", inpath, u"", 0, su);
}

int vmdmixcopyW(const char16_t* woutpath, const char16_t* winpath, const writesetup& su) {
    return vmdmixcopy_org("", woutpath, "", winpath, 0xFF, su);
}

}  // namespace motion
