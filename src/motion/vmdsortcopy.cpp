#include "motion/vmdsortcopy.h"

#include "foundation/channels.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdrecords.h"
#include "motion/vmdsort.h"
#include "platform/console.h"

#include <cstring>
#include <new>
#include <vector>

namespace motion {

using platform::conprintf;
using platform::conputs;

namespace {

// Ends the copy: 0 unless the output could not be flushed or closed (4).
std::int32_t closeboth() {
    std::int32_t r = 0;
    if (outputclosed()) r = 4;
    if (foundation::wfflush() != 0) r = 4;
    if (foundation::wfclose() != 0) r = 4;
    foundation::rfclose();
    return r;
}

enum class step { next, finished, failed };

struct copier {
    std::int32_t result = 0;
    long nonfinite = 0;  // float fields that are not finite, copied as they are
    nametable bonenames;
    nametable morphnames;

    // Ends a section: a write error is result 4; else the section's closing line, if any.
    step written(const char* done) {
        if (outputclosed()) {
            printwriteerror();
            result = 4;
            return step::failed;
        }
        if (done != nullptr) conputs(done);
        return step::next;
    }

    // Reads a section count; when the input ends right before it the copy finishes (result 0); a count
    // cut short or a negative one fails (2).
    step count(std::int32_t& n, const char* what) {
        switch (readsectioncount(n, what)) {
            case sectioncount::read: return step::next;
            case sectioncount::ended: return step::finished;
            case sectioncount::bad: break;
        }
        result = 2;
        return step::failed;
    }

    // The records a section's count promises must all be there.
    step whole(std::size_t got, std::int32_t n, const char* section) {
        if (got >= static_cast<std::size_t>(n)) return step::next;
        result = endedinsiderecord(section);
        return step::failed;
    }

    step bones() {
        std::int32_t n;
        const step s = count(n, "bone keys");
        if (s == step::failed) return s;
        if (s == step::finished) n = 0;  // a file that ends before the bone count holds no keys
        std::vector<vmdbonekey> keys;
        if (!readrecords(keys, n, [this](vmdbonekey& k, std::int32_t i) {
                if (!readbonerecord(k)) return false;
                nonfinite += nonfinitefields(k);
                reportbonekey(k, static_cast<long>(i + 1));
                bzcheckrows(k.bz);
                if (bonenames.add(k.name) < 0) conprintf("mem over in allsort(bone).: %s \n", k.name);
                return true;
            })) {
            result = -1;
            return step::failed;
        }
        if (whole(keys.size(), n, "bone") == step::failed) return step::failed;
        const auto cnt = static_cast<std::int32_t>(keys.size());
        conprintf(" %ld bone key frames.\n", static_cast<long>(cnt));
        vmdsortbone(keys.data(), 0, cnt - 1);
        foundation::wfputlong(cnt);
        for (std::int32_t i = 0; i < cnt; ++i) {
            const vmdbonekey& k = keys[static_cast<std::size_t>(i)];
            if (!writebonerecord(k, k.pos, false)) {
                conprintf("Cannot write to file at %06X \n", static_cast<unsigned>(foundation::wfcount()));
                conprintf("Cannot write to file at AllVmdBones[%ld] %06X \n", static_cast<long>(i),
                          static_cast<unsigned>(foundation::wfcount()));
                result = 4;
                return step::failed;
            }
        }
        return written("---- Bone key frame WR done. \n");
    }

    step morphs() {
        std::int32_t n;
        const step s = count(n, "morph keys");
        if (s != step::next) return s;
        sectionheading("\nMorph exist. \n", "morph frames", n, "morph frames");
        conprintf(" %d morphs. ************* \n", n);
        std::vector<vmdmorphkey> v;
        if (!readrecords(v, n, [this](vmdmorphkey& k, std::int32_t) {
                if (!readmorphrecord(k)) return false;
                nonfinite += nonfinitefields(k);
                const int r = morphnames.add(k.name);
                if (r > 0) conprintf("morph[%s]=%d \n", k.name, static_cast<int>(morphnames.size() - 1));
                if (r < 0) conprintf("mem over in allsort(morph).: %s \n", k.name);
                return true;
            })) {
            result = -1;
            return step::failed;
        }
        if (whole(v.size(), n, "morph") == step::failed) return step::failed;
        const auto cnt = static_cast<std::int32_t>(v.size());
        vmdsortmorph(v.data(), 0, cnt - 1);
        foundation::wfputlong(cnt);
        for (std::int32_t i = 0; i < cnt; ++i) {
            const vmdmorphkey& k = v[static_cast<std::size_t>(i)];
            if (!writemorphrecord(k, false)) {
                printwriteerror();
                result = 4;
                return step::failed;
            }
            if (displaylevel() >= 2 && displaylevel() <= 9) {
                conprintf("Morph block %ld \n", static_cast<long>(i + 1));
                conprintf("  morph name = %s \n", k.name);
                conprintf("  frame time = %ld \n", static_cast<long>(k.frame));
                conprintf("  value = %g \n", k.value);
            }
        }
        conputs("---- Morph WR done. \n");
        return step::next;
    }

    // A camera, light or self-shadow section as the copy writes it: its names, the line with its count
    // and the line when it is written.
    struct copiedsection {
        sectiontexts names;
        const char* line;
        const char* done;
    };

    template <typename T, typename Read, typename Sort, typename Write>
    step records(const copiedsection& c, Read read, Sort sort, Write write) {
        const sectiontexts& names = c.names;
        std::int32_t n;
        const step s = count(n, names.countname);
        if (s != step::next) return s;
        sectionheading(names.title, names.what, n, names.what);
        conprintf(c.line, n);
        std::vector<T> v;
        if (!readrecords(v, n, read)) {
            result = -1;
            return step::failed;
        }
        if (whole(v.size(), n, names.section) == step::failed) return step::failed;
        const auto cnt = static_cast<std::int32_t>(v.size());
        for (const T& k : v) nonfinite += nonfinitefields(k);
        sort(v.data(), 0, cnt - 1);
        foundation::wfputlong(cnt);
        for (const T& k : v)
            if (!write(k)) break;
        return written(c.done);
    }

    step showiks() {
        std::int32_t n;
        const step s = count(n, "show-and-IK keys");
        if (s != step::next) return s;
        sectionheading("\nLight exist. \n", "show-and-IK data", n, "shoe-and-IK data");
        conprintf(" %d show-and-IK data. ************* \n", n);
        std::vector<vmdshowikkey> v;
        try {
            v.reserve(plausiblerecords(n, recordbytes<vmdshowikkey>()));
            for (std::int32_t i = 0; i < n && !inputended(); ++i) {
                vmdshowikkey k;
                const int r = readshowikrecord(k);
                if (r == 1) {
                    result = 1;
                    return step::failed;
                }
                if (r == 2) {
                    result = inputended() ? endedinsiderecord("show-and-IK") : 2;
                    return step::failed;
                }
                v.push_back(k);
            }
        } catch (const std::bad_alloc&) {
            allocationfailed(static_cast<std::int64_t>(v.size() + 16) * static_cast<std::int64_t>(sizeof(vmdshowikkey)));
            result = -1;
            return step::failed;
        }
        if (whole(v.size(), n, "show-and-IK") == step::failed) return step::failed;
        const auto cnt = static_cast<std::int32_t>(v.size());
        vmdsortshowik(v.data(), 0, cnt - 1);
        foundation::wfputlong(cnt);
        for (const auto& k : v)
            if (!writeshowikrecord(k, false)) break;
        return written("---- Show-and-IK WR done. \n");
    }

    // Runs the sections; returns finished when the input ended at a section count.
    step run() {
        step s = bones();
        if (s != step::next) return s;
        if ((s = morphs()) != step::next) return s;
        std::int32_t recno = 0;
        s = records<vmdcamerakey>(
            {kCameraSection, " %d cameras. ************* \n", "---- Camera WR done. \n"},
            [&recno](vmdcamerakey& k, std::int32_t) {
                if (!readcamerarecord(k)) return false;
                conprintf("Camera %ld: frametime=%ld \n", static_cast<long>(++recno), static_cast<long>(k.frame));
                return true;
            },
            vmdsortcamera, writecamerarecord);
        if (s != step::next) return s;
        s = records<vmdlightkey>({kLightSection, " %d light data. ************* \n", "---- Light WR done. \n"},
                                 readlightrecordshown, vmdsortlight, writelightrecord);
        if (s != step::next) return s;
        s = records<vmdshadowkey>(
            {kShadowSection, " %d self-shadow data. ************* \n", "---- Self-shadow WR done. \n"},
            [](vmdshadowkey& k, std::int32_t i) {
                if (!readshadowrecord(k)) return false;
                conprintf("Self-shadow %ld: frametime=%ld  shadowmode=%d  shadowdist= %g \n", static_cast<long>(i + 1),
                          static_cast<long>(k.frame), static_cast<int>(static_cast<std::int8_t>(k.mode)), k.distance);
                return true;
            },
            vmdsortshadow, writeshadowrecord);
        if (s != step::next) return s;
        if ((s = showiks()) != step::next) return s;
        trailingbytes(true);
        return written(nullptr);
    }
};

}  // namespace

std::int32_t vmdsortcopy(const char* outpath, const char16_t* woutpath, const char* inpath,
                         const char16_t* winpath, std::uint8_t wide) {
    copier cp;
    foundation::wfsaywritingto(!wide ? outpath : nullptr);
    conputs("\n");
    if ((wide ? foundation::rfopenW(winpath) : foundation::rfopenA(inpath)) != 0) return -1;
    if ((wide ? foundation::wfopenW(woutpath) : foundation::wfopenA(outpath)) != 0) {
        foundation::rfclose();
        return -1;
    }
    // The copy holds its bone keys in memory of its own; an AllVmdBones of an earlier file goes.
    vmdfreeallbones();

    bool writefailed = false;
    if (!vmdheader(true, &writefailed)) {
        closeboth();
        return writefailed ? 4 : 2;
    }

    char name[20];
    if (foundation::rfgetbytes(name, 20) < 20) {
        endedinside("the model name");
        closeboth();
        return 2;
    }
    foundation::wfputbytes(name, 20);
    if (displaylevel() >= 1) {
        const void* z = std::memchr(name, 0, 20);
        const bool onlyfirst = name[0] == 0 && std::memchr(name + 1, 0, 19) == nullptr;
        if (!onlyfirst) {
            const int len = z ? static_cast<int>(static_cast<const char*>(z) - name) : 20;
            conprintf("model name = %.*s \n", len, name);
        }
    }

    const step s = cp.run();
    const std::int32_t closed = closeboth();
    // The copy keeps every record as it was, numbers that are not finite too; it says how many there are.
    if (cp.nonfinite > 0)
        conprintf(cp.nonfinite == 1 ? "  warning: %ld number that is not finite copied as it is. \n"
                                    : "  warning: %ld numbers that are not finite copied as they are. \n",
                  static_cast<long>(cp.nonfinite));
    if (s == step::failed) {
        if (cp.result == 1) conputs("\n");
        return cp.result;
    }
    if (s == step::finished || displaylevel() >= 1) conputs("\n");
    return closed;
}

std::int32_t vmdsortcopyA(const char* outpath, const char* inpath) {
    return vmdsortcopy(outpath, u"", inpath, u"", 0);
}

std::int32_t vmdsortcopyW(const char16_t* woutpath, const char16_t* winpath) {
    return vmdsortcopy("", woutpath, "", winpath, 0xFF);
}

}  // namespace motion
