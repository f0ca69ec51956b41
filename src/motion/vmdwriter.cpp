#include "motion/vmdwriter.h"

#include "foundation/channels.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdrecords.h"
#include "motion/vmdsort.h"
#include "platform/console.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace motion {

using platform::conprintf;
using platform::conputs;

namespace {

int level() { return foundation::opt.Info_displayLevel; }
bool inended() { return foundation::rfisclosed() != 0; }
bool outclosed() { return foundation::wfisclosed() != 0; }

bool inrange(std::int32_t frame) {
    const auto f = static_cast<std::uint32_t>(frame);
    return f >= static_cast<std::uint32_t>(foundation::opt.conv_from_Frame) &&
           f <= static_cast<std::uint32_t>(foundation::opt.conv_to_Frame);
}

void writeerror() {
    conprintf("Cannot write to file at %06X=(%02X) \n", static_cast<unsigned>(foundation::wfcount()),
              static_cast<unsigned>(lastinputbyte()) & 0xFFu);
}

void closeboth() {
    foundation::wfclose();
    foundation::rfclose();
}

// For every name a channel answers to: a bit per channel (only a few are asked for).
struct channelnames {
    std::unordered_map<std::string, std::vector<int>> map;
    channelnames() {
        for (int ch = 0; ch < kChannelCount; ++ch) {
            auto add = [&](const char* s, std::size_t max) {
                if (s && s[0]) map[std::string(s, strnlen(s, max))].push_back(ch);
            };
            add(fixedname(ch, 0), 32);
            add(fixedname(ch, 1), 32);
            for (int i = 0; i < aliascount(ch); ++i) add(mot.channels[ch].alias[i], sizeof mot.channels[ch].alias[i]);
        }
    }
    const std::vector<int>* find(const vmdbonekey& k) const {
        const auto it = map.find(std::string(k.name, strnlen(k.name, 15)));
        return it == map.end() ? nullptr : &it->second;
    }
};

// Reads the records of a camera, light or self-shadow section of the input (complete records only).
template <typename T, typename Read>
bool readsection(std::vector<T>& v, std::int32_t n, Read read) {
    try {
        v.reserve(static_cast<std::size_t>(n < 0 ? 0 : (n > 1024 ? 1024 : n)) + 16);
        for (std::int32_t i = 0; i < n && !inended(); ++i) {
            T k;
            if (!read(k)) break;
            v.push_back(k);
        }
    } catch (const std::bad_alloc&) {
        allocationfailed(static_cast<std::int64_t>(v.size() + 16) * static_cast<std::int64_t>(sizeof(T)));
        return false;
    }
    return true;
}

// Skips n show/IK records of the input; a record that cannot be one ends the input.
void skipshowik(std::int32_t n) {
    for (std::int32_t i = 0; i < n && !inended(); ++i) {
        readcount();
        skipbytes(1);
        const std::int32_t k = readcount();
        if (inended()) return;
        if (k < 0 || k >= kMaxIKSwitches) {
            foundation::rfclose();
            return;
        }
        skipbytes(static_cast<std::int64_t>(k) * 21);
    }
}

int writekey(const vmdbonekey& k, const float pos[3]) {
    const int n = 15;
    for (int i = 0, after = 0; i < n; ++i) {
        if (k.name[i] == 0) after = 1;
        foundation::wfputc(after ? 0 : static_cast<unsigned char>(k.name[i]));
    }
    if (outclosed()) {
        conprintf("Cannot write to file at %06X \n", static_cast<unsigned>(foundation::wfcount()));
        return 4;
    }
    foundation::wfputlong(k.frame);
    for (int a = 0; a < 3; ++a) foundation::wfputfloat(pos[a]);
    foundation::wfputfloat(k.rot.x);
    foundation::wfputfloat(k.rot.y);
    foundation::wfputfloat(k.rot.z);
    foundation::wfputfloat(k.rot.w);
    for (int b = 0; b < 64; ++b) foundation::wfputc(k.bz[b]);
    if (outclosed()) {
        conprintf("Cannot write to file at %06X \n", static_cast<unsigned>(foundation::wfcount()));
        return 4;
    }
    return 0;
}

// Steps after the channel keys: morph, camera, light, self-shadow and show/IK sections and trailing
// bytes. Returns 0, or 4 after a write error; *stop is set when the output ends before a section.
int writesections() {
    // Morphs: written whenever the store or the show/IK store holds keys, even when the input ended.
    std::int32_t n = readcount();
    if (inended()) n = 0;
    if (inended() && mot.maxshowikdata == 0 && mot.maxmorphframes == 0) return 0;
    if (level() >= 1) {
        conputs("\nMorph exist. \n");
        conprintf("max morph frames = %ld \n", static_cast<long>(n));
    }
    skipbytes(static_cast<std::int64_t>(n) * kMorphRecordBytes);
    foundation::wfputlong(mot.maxmorphframes);
    conprintf(" %d morphs ... ", mot.maxmorphframes);
    for (std::int32_t i = 0; i < mot.maxmorphframes; ++i) {
        const vmdmorphkey& k = mot.AllVmdMorphs[i];
        if (!writemorphrecord(k, true)) {
            writeerror();
            return 4;
        }
        if (level() >= 2 && level() <= 9) {
            conprintf("  morph name = %s \n", k.name);
            conprintf("  frame time = %ld \n", static_cast<long>(k.frame));
            conprintf("  value = %g \n", k.value);
        }
    }
    if (outclosed()) {
        writeerror();
        return 4;
    }
    conputs("OK. \n");

    // Camera.
    n = readcount();
    if (inended()) {
        n = 0;
        if (mot.maxshowikdata == 0) return 0;
    }
    {
        std::vector<vmdcamerakey> v;
        if (level() >= 1) {
            conputs("\nCamera exist. \n");
            conprintf("max camera data = %ld \n", static_cast<long>(n));
            conprintf(" => max camera data = %ld (cnv) \n", static_cast<long>(n));
        }
        conprintf(" %d cameras ... ", n);
        std::int32_t recno = 0;
        if (!readsection(v, n, [&recno](vmdcamerakey& k) {
                if (!readcamerarecord(k)) return false;
                conprintf("Camera %ld: frametime=%ld \n", static_cast<long>(++recno), static_cast<long>(k.frame));
                return true;
            }))
            return 4;
        vmdsortcamera(v.data(), 0, static_cast<std::int32_t>(v.size()) - 1);
        foundation::wfputlong(static_cast<std::int32_t>(v.size()));
        for (const auto& k : v)
            if (!writecamerarecord(k)) break;
        if (outclosed()) {
            writeerror();
            return 4;
        }
        conputs("OK. \n");
    }

    // Light.
    n = readcount();
    if (inended()) {
        n = 0;
        if (mot.maxshowikdata == 0) return 0;
    }
    {
        std::vector<vmdlightkey> v;
        if (level() >= 1) {
            conputs("\nLight exist. \n");
            conprintf("max light data = %ld \n", static_cast<long>(n));
            conprintf(" => max light data = %ld (cnv) \n", static_cast<long>(n));
        }
        conprintf(" %d light data ... ", n);
        if (!readsection(v, n, [](vmdlightkey& k) { return readlightrecord(k); })) return 4;
        vmdsortlight(v.data(), 0, static_cast<std::int32_t>(v.size()) - 1);
        foundation::wfputlong(static_cast<std::int32_t>(v.size()));
        for (const auto& k : v)
            if (!writelightrecord(k)) break;
        if (outclosed()) {
            writeerror();
            return 4;
        }
        conputs("OK. \n");
    }

    // Self-shadow.
    n = readcount();
    if (inended()) {
        n = 0;
        if (mot.maxshowikdata == 0) return 0;
    }
    {
        std::vector<vmdshadowkey> v;
        if (level() >= 1) {
            conputs("\nLight exist. \n");
            conprintf("max self-shadow data = %ld \n", static_cast<long>(n));
            conprintf(" => max self-shadow data = %ld (cnv) \n", static_cast<long>(n));
        }
        conprintf(" %d self-shadow data ... ", n);
        if (!readsection(v, n, [](vmdshadowkey& k) { return readshadowrecord(k); })) return 4;
        vmdsortshadow(v.data(), 0, static_cast<std::int32_t>(v.size()) - 1);
        foundation::wfputlong(static_cast<std::int32_t>(v.size()));
        for (const auto& k : v)
            if (!writeshadowrecord(k)) break;
        if (outclosed()) {
            writeerror();
            return 4;
        }
        conputs("OK. \n");
    }

    // Show/IK: the store, sorted.
    n = readcount();
    if (inended()) n = 0;
    foundation::wfputlong(mot.maxshowikdata);
    if (level() >= 1) {
        conputs("\nShow-and-IK exist. \n");
        conprintf("max show-and-IK data = %ld \n", static_cast<long>(n));
        conprintf(" => max shoe-and-IK data = %ld (cnv) \n", static_cast<long>(mot.maxshowikdata));
    }
    conprintf(" %d show-and-IK data ... ", mot.maxshowikdata);
    skipshowik(n);
    if (mot.maxshowikdata > 0) vmdsortshowik(mot.AllVmdShowIKs.get(), 0, mot.maxshowikdata - 1);
    for (std::int32_t i = 0; i < mot.maxshowikdata; ++i)
        if (!writeshowikrecord(mot.AllVmdShowIKs[i], true)) break;
    if (outclosed()) {
        writeerror();
        return 4;
    }
    conputs("OK. \n");

    trailingbytes(true);
    if (outclosed()) {
        writeerror();
        return 4;
    }
    return 0;
}

}  // namespace

int vmdwritekey(const vmdbonekey* keys, std::int32_t index) { return writekey(keys[index], keys[index].pos); }

int vmdwritekeyscaled(const vmdbonekey* keys, std::int32_t index, float kx, float ky, float kz) {
    const vmdbonekey& k = keys[index];
    const float pos[3] = {kx * k.pos[0], ky * k.pos[1], kz * k.pos[2]};
    return writekey(k, pos);
}

int vmdmixcopy_org(const char* outpath, const char16_t* woutpath, const char* inpath, const char16_t* winpath,
                   std::uint8_t wide) {
    if (!mot.AllVmdBones) {
        conputs("Fail: vmdmixcopy_org(): data already lost. \n");
        return -1;
    }
    if (mot.maxalloc < 1) {
        conputs("Fail: vmdmixcopy_org(): maxalloc < 0. \n");
        return -1;
    }
    if (mot.actualnumdat < 0) {
        conputs("Fail: vmdmixcopy_org(): actual num dat < 0. \n");
        return -1;
    }
    if (mot.actualnumdat == 0) conputs("Fail: vmdmixcopy_org(): no actual dat == 0. \n");
    const std::int32_t all = mot.actualnumdat < mot.maxalloc ? mot.actualnumdat : mot.maxalloc;

    conprintf("Writing to  : %s \n", (!wide && outpath) ? outpath : "");
    if ((wide ? foundation::rfopenW(winpath) : foundation::rfopenA(inpath)) != 0) return -1;
    if ((wide ? foundation::wfopenW(woutpath) : foundation::wfopenA(outpath)) != 0) {
        foundation::rfclose();
        return -1;
    }

    bool writefailed = false;
    if (!vmdheader(true, &writefailed)) {
        closeboth();
        return writefailed ? 4 : 2;
    }

    // Model name.
    const char* rep = foundation::run.vmdmodelnamerep;
    if (rep[0] != 0) {
        skipbytes(20);
        for (int i = 0; i < 20; ++i) foundation::wfputc(static_cast<unsigned char>(rep[i]));
    } else {
        char name[21] = {};
        for (int i = 0; i < 20; ++i) {
            const int c = foundation::rfgetc();
            name[i] = static_cast<char>(c < 0 ? 0 : c);
            foundation::wfputc(c < 0 ? 0 : c);
        }
        if (level() >= 1) conprintf("model name = %s \n", name);
    }

    // The input's bone section is skipped; the keys come from memory.
    {
        std::int32_t n = readcount();
        if (inended()) n = 0;
        for (std::int32_t i = 0; i < n && !inended(); ++i) {
            vmdbonekey k;
            if (!readbonerecord(k)) break;
        }
        // The count written is the number of records really written.
        const channelnames names;
        std::vector<std::uint8_t> skip(static_cast<std::size_t>(all > 0 ? all : 0));
        std::int64_t total = 0;
        long droppedfor[kChannelCount] = {};
        for (std::int32_t i = 0; i < all; ++i) {
            const vmdbonekey& k = mot.AllVmdBones[i];
            const std::vector<int>* chs = names.find(k);
            if (chs && inrange(k.frame)) {
                skip[static_cast<std::size_t>(i)] = 1;
                for (int ch : *chs) ++droppedfor[ch];
            } else {
                ++total;
            }
        }
        for (int ch = 0; ch < kChannelCount; ++ch) total += mot.channels[ch].maxblock;
        foundation::wfputlong(static_cast<std::int32_t>(total));
        if (level() >= 1) {
            conprintf("max blocks of frames = %ld \n", static_cast<long>(n));
            conprintf(" => max blocks of frames = %ld (cnv) \n", static_cast<long>(total));
        }

        // Keys of AllVmdBones.
        for (std::int32_t i = 0; i < all; ++i) {
            const vmdbonekey& k = mot.AllVmdBones[i];
            reportbonekey(k, static_cast<long>(i));
            bzcheckrows(k.bz);
            if (level() == 1 && names.find(k)) {
                conprintf("Block %ld \n", static_cast<long>(i));
                conprintf("  bone name = %s \n", k.name);
                conprintf("  frame time = %ld \n", static_cast<long>(k.frame));
                conprintf("  rot (X,Y,Z,W) = %g %g %g %g \n", k.rot.x, k.rot.y, k.rot.z, k.rot.w);
            }
            if (skip[static_cast<std::size_t>(i)]) continue;
            vmdbonekey out = k;
            bzrebuild(out.bz);
            // Bytes 2 and 3 are read by nothing here, but the editors that made the file keep per-key
            // switches in them (0x63 0x0F turns physics off for the key): pass them on as they came.
            out.bz[2] = k.bz[2];
            out.bz[3] = k.bz[3];
            const float pos[3] = {foundation::opt.AllKX * k.pos[0], foundation::opt.AllKY * k.pos[1],
                                  foundation::opt.AllKZ * k.pos[2]};
            if (!writebonerecord(out, pos, true)) {
                writeerror();
                closeboth();
                return 4;
            }
        }

        // Keys of the channels, in write order.
        for (int pos = 0; pos < kChannelCount; ++pos) {
            const int ch = channelatwrite(pos);
            const vmdbonetrack& c = mot.channels[ch];
            for (std::int32_t i = 0; i < c.maxblock; ++i) {
                int r;
                if (ch == CenterBone) {
                    const vmdbonekey& k = c.block[i];
                    const float p[3] = {k.pos[0] * foundation::opt.AllKX + foundation::opt.AddCenterX,
                                        k.pos[1] * foundation::opt.AllKY + foundation::opt.AddCenterY,
                                        k.pos[2] * foundation::opt.AllKZ + foundation::opt.AddCenterZ};
                    r = writekey(k, p);
                } else {
                    r = vmdwritekeyscaled(c.block.get(), i, foundation::opt.AllKX, foundation::opt.AllKY,
                                          foundation::opt.AllKZ);
                }
                if (r != 0) {
                    conprintf("Cannot write to file at %s[%ld] %06X \n", channeltable(ch).id, static_cast<long>(i),
                              static_cast<unsigned>(foundation::wfcount()));
                    closeboth();
                    return 4;
                }
            }
        }

        int result = writesections();

        conputs("done. \n");
        if (foundation::wfisclosed() != 0) result = 4;
        if (foundation::wfflush() != 0) result = 4;
        if (foundation::wfclose() != 0) result = 4;
        foundation::rfclose();
        if (level() >= 1) {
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
                conprintf(c.fmt, rc, droppedfor[c.ch]);
                conputs(rc == droppedfor[c.ch] ? " OK \n" : " **** differ \n");
            }
        }
        conputs("\n");
        if (result != 0) return result;
    }
    ++foundation::run.nconverted;
    return 0;
}

int vmdmixcopyA(const char* outpath, const char* inpath) { return vmdmixcopy_org(outpath, u"", inpath, u"", 0); }

int vmdmixcopyW(const char16_t* woutpath, const char16_t* winpath) {
    return vmdmixcopy_org("", woutpath, "", winpath, 0xFF);
}

}  // namespace motion
