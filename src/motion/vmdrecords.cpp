#include "motion/vmdrecords.h"

#include "foundation/channels.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace motion {

namespace {

using foundation::getle32;
using foundation::getlefloat;
using foundation::putle32;
using foundation::putlefloat;

// Input bytes go through here so that write-error messages can name the last byte read.
int rfgetc() {
    const int c = foundation::rfgetc();
    if (c >= 0) mot.lastinputbyte = c;
    return c;
}

// The channel's own field reader, remembering the last byte it delivered.
std::int32_t rfgetlong() {
    const std::int32_t before = foundation::rfcount();
    const std::int32_t v = foundation::rfgetlong();
    const std::int32_t got = foundation::rfcount() - before;
    if (got > 0 && got <= 4) mot.lastinputbyte = static_cast<int>((static_cast<std::uint32_t>(v) >> (8 * (got - 1))) & 0xFFu);
    return v;
}

// A whole record: true when all n bytes were there (the channel is then still open).
bool readspan(std::uint8_t* dst, int n) {
    const int got = foundation::rfgetbytes(dst, n);
    if (got > 0) mot.lastinputbyte = dst[got - 1];
    return got == n;
}

// The same for a record of fixed size (inlined, so the copy is made with moves of that size).
template <int N>
inline bool readspan(std::uint8_t (&dst)[N]) {
    const int got = foundation::rfgetbytes(dst, N);
    if (got > 0) mot.lastinputbyte = dst[got - 1];
    return got == N;
}

bool open() { return foundation::wfisclosed() == 0; }

// A name field of n bytes; with zeropad the bytes after the terminator are zeros.
void putname(std::uint8_t* dst, const char* name, int n, bool zeropad) {
    std::memcpy(dst, name, static_cast<std::size_t>(n));
    if (!zeropad) return;
    const void* z = std::memchr(dst, 0, static_cast<std::size_t>(n));
    if (z != nullptr) {
        auto* after = static_cast<std::uint8_t*>(const_cast<void*>(z));
        std::memset(after, 0, static_cast<std::size_t>(dst + n - after));
    }
}

void getname(char* dst, const std::uint8_t* src, int n) {
    std::memcpy(dst, src, static_cast<std::size_t>(n));
    dst[n] = 0;
}

void getfloats(float* dst, const std::uint8_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = getlefloat(src + 4 * i);
}

void putfloats(std::uint8_t* dst, const float* src, int n) {
    for (int i = 0; i < n; ++i) putlefloat(dst + 4 * i, src[i]);
}

bool putrecord(const std::uint8_t* b, int n) {
    foundation::wfputbytes(b, n);
    return open();
}

int level() { return displaylevel(); }

// Record layouts (byte offsets in the file).
namespace bone {
constexpr int kFrame = 15, kPos = 19, kRot = 31, kBz = 47;
}
namespace camera {
constexpr int kFrame = 0, kDistance = 4, kPos = 8, kRot = 20, kBz = 32, kViewAngle = 56, kPerspective = 60;
}

}  // namespace

bool readbonerecord(vmdbonekey& k) {
    std::uint8_t b[kBoneRecordBytes];
    if (!readspan(b)) return false;
    getname(k.name, b, 15);
    k.frame = static_cast<std::int32_t>(getle32(b + bone::kFrame));
    getfloats(k.pos, b + bone::kPos, 3);
    k.rot.x = getlefloat(b + bone::kRot);
    k.rot.y = getlefloat(b + bone::kRot + 4);
    k.rot.z = getlefloat(b + bone::kRot + 8);
    k.rot.w = getlefloat(b + bone::kRot + 12);
    std::memcpy(k.bz, b + bone::kBz, 64);
    return true;
}

bool readmorphrecord(vmdmorphkey& k) {
    std::uint8_t b[kMorphRecordBytes];
    if (!readspan(b)) return false;
    getname(k.name, b, 15);
    k.frame = static_cast<std::int32_t>(getle32(b + 15));
    k.value = getlefloat(b + 19);
    return true;
}

bool readcamerarecord(vmdcamerakey& k) {
    std::uint8_t b[kCameraRecordBytes];
    if (!readspan(b)) return false;
    k.frame = static_cast<std::int32_t>(getle32(b + camera::kFrame));
    k.distance = getlefloat(b + camera::kDistance);
    getfloats(k.pos, b + camera::kPos, 3);
    getfloats(k.rot, b + camera::kRot, 3);
    std::memcpy(k.bz, b + camera::kBz, 24);
    k.viewangle = static_cast<std::int32_t>(getle32(b + camera::kViewAngle));
    k.perspective = b[camera::kPerspective];
    return true;
}

bool readlightrecord(vmdlightkey& k) {
    std::uint8_t b[kLightRecordBytes];
    if (!readspan(b)) return false;
    k.frame = static_cast<std::int32_t>(getle32(b));
    getfloats(k.colour, b + 4, 3);
    getfloats(k.pos, b + 16, 3);
    return true;
}

bool readlightrecordshown(vmdlightkey& k, std::int32_t i) {
    if (!readlightrecord(k)) return false;
    platform::conprintf("Light %ld: frametime=%ld  RGB(%g,%g,%g) pos(%g,%g,%g) \n", static_cast<long>(i + 1),
                        static_cast<long>(k.frame), k.colour[0], k.colour[1], k.colour[2], k.pos[0], k.pos[1],
                        k.pos[2]);
    return true;
}

bool readshadowrecord(vmdshadowkey& k) {
    std::uint8_t b[kShadowRecordBytes];
    if (!readspan(b)) return false;
    k.frame = static_cast<std::int32_t>(getle32(b));
    k.mode = b[4];
    k.distance = getlefloat(b + 5);
    return true;
}

int readshowikrecord(vmdshowikkey& k) {
    std::uint8_t head[kShowIKHeadBytes];
    if (!readspan(head)) return 2;
    k.frame = static_cast<std::int32_t>(getle32(head));
    k.show = head[4];
    const auto n = static_cast<std::int32_t>(getle32(head + 5));
    if (n >= kMaxIKSwitches) {
        platform::conprintf("Err: Simultaneous IK-on-off of more than %d. \n", kMaxIKSwitches);
        return 1;
    }
    if (n < 0) {
        platform::conprintf("Illegal number of IK switches (%ld). \n", static_cast<long>(n));
        return 2;
    }
    std::uint8_t b[kMaxIKSwitches * kIKSwitchBytes];
    if (!readspan(b, n * kIKSwitchBytes)) return 2;
    for (std::int32_t s = 0; s < n; ++s) {
        const std::uint8_t* p = b + s * kIKSwitchBytes;
        vmdikentry& e = k.ik[s];
        std::memcpy(e.name, p, 20);  // as read: a name that fills the field has no zero byte
        e.on = p[20];
    }
    k.ikcount = n;
    return 0;
}

void reportbonekey(const vmdbonekey& k, long recno) {
    const int lv = level();
    if (lv >= 2 && lv <= 9) {
        platform::conprintf("Block %ld \n", recno);
        platform::conprintf("  bone name = %s \n", k.name);
        platform::conprintf("  frame time = %ld \n", static_cast<long>(k.frame));
    }
    if (lv >= 3 && lv <= 9) platform::conprintf("  pos (X,Y,Z) = %g %g %g \n", k.pos[0], k.pos[1], k.pos[2]);
    if (lv >= 2 && lv <= 9)
        platform::conprintf("  rot (X,Y,Z,W) = %g %g %g %g \n", k.rot.x, k.rot.y, k.rot.z, k.rot.w);
}

bool writebonerecord(const vmdbonekey& k, const float pos[3], bool zeropad) {
    std::uint8_t b[kBoneRecordBytes];
    putname(b, k.name, 15, zeropad);
    if constexpr (std::endian::native == std::endian::little) {
        // The fields' bytes in memory are their bytes in the file.
        std::memcpy(b + bone::kFrame, &k.frame, 4);
        std::memcpy(b + bone::kPos, pos, 12);
        const float rot[4] = {k.rot.x, k.rot.y, k.rot.z, k.rot.w};
        std::memcpy(b + bone::kRot, rot, 16);
    } else {
        putle32(b + bone::kFrame, static_cast<std::uint32_t>(k.frame));
        putfloats(b + bone::kPos, pos, 3);
        putlefloat(b + bone::kRot, k.rot.x);
        putlefloat(b + bone::kRot + 4, k.rot.y);
        putlefloat(b + bone::kRot + 8, k.rot.z);
        putlefloat(b + bone::kRot + 12, k.rot.w);
    }
    std::memcpy(b + bone::kBz, k.bz, 64);
    foundation::wfputbytes(b, kBoneRecordBytes);
    return open();
}

bool writemorphrecord(const vmdmorphkey& k, bool zeropad) {
    std::uint8_t b[kMorphRecordBytes];
    putname(b, k.name, 15, zeropad);
    putle32(b + 15, static_cast<std::uint32_t>(k.frame));
    putlefloat(b + 19, k.value);
    return putrecord(b, kMorphRecordBytes);
}

bool writecamerarecord(const vmdcamerakey& k) {
    std::uint8_t b[kCameraRecordBytes];
    putle32(b + camera::kFrame, static_cast<std::uint32_t>(k.frame));
    putlefloat(b + camera::kDistance, k.distance);
    putfloats(b + camera::kPos, k.pos, 3);
    putfloats(b + camera::kRot, k.rot, 3);
    std::memcpy(b + camera::kBz, k.bz, 24);
    putle32(b + camera::kViewAngle, static_cast<std::uint32_t>(k.viewangle));
    b[camera::kPerspective] = k.perspective;
    return putrecord(b, kCameraRecordBytes);
}

bool writelightrecord(const vmdlightkey& k) {
    std::uint8_t b[kLightRecordBytes];
    putle32(b, static_cast<std::uint32_t>(k.frame));
    putfloats(b + 4, k.colour, 3);
    putfloats(b + 16, k.pos, 3);
    return putrecord(b, kLightRecordBytes);
}

bool writeshadowrecord(const vmdshadowkey& k) {
    std::uint8_t b[kShadowRecordBytes];
    putle32(b, static_cast<std::uint32_t>(k.frame));
    b[4] = k.mode;
    putlefloat(b + 5, k.distance);
    return putrecord(b, kShadowRecordBytes);
}

bool writeshowikrecord(const vmdshowikkey& k, bool zeropad) {
    std::uint8_t b[kShowIKHeadBytes + kMaxIKSwitches * kIKSwitchBytes];
    const std::int32_t n = (k.ikcount < 0) ? 0 : (k.ikcount > kMaxIKSwitches ? kMaxIKSwitches : k.ikcount);
    putle32(b, static_cast<std::uint32_t>(k.frame));
    b[4] = k.show;
    putle32(b + 5, static_cast<std::uint32_t>(n));
    std::uint8_t* p = b + kShowIKHeadBytes;
    for (std::int32_t s = 0; s < n; ++s, p += kIKSwitchBytes) {
        putname(p, k.ik[s].name, 20, zeropad);
        p[20] = k.ik[s].on;
    }
    return putrecord(b, static_cast<int>(p - b));
}

namespace {
int nonfinite(const float* v, int n) {
    int bad = 0;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) ++bad;
    return bad;
}
}  // namespace

int nonfinitefields(const vmdbonekey& k, const float pos[3]) {
    const float rot[4] = {k.rot.x, k.rot.y, k.rot.z, k.rot.w};
    return nonfinite(pos, 3) + nonfinite(rot, 4);
}
int nonfinitefields(const vmdmorphkey& k) { return nonfinite(&k.value, 1); }
int nonfinitefields(const vmdcamerakey& k) {
    return nonfinite(&k.distance, 1) + nonfinite(k.pos, 3) + nonfinite(k.rot, 3);
}
int nonfinitefields(const vmdlightkey& k) { return nonfinite(k.colour, 3) + nonfinite(k.pos, 3); }
int nonfinitefields(const vmdshadowkey& k) { return nonfinite(&k.distance, 1); }

std::int32_t readcount() { return rfgetlong(); }

int endedinside(const char* what) {
    platform::conprintf("VMD ended inside %s at %06X \n", what, static_cast<unsigned>(foundation::rfcount()));
    return 2;
}

int endedinsiderecord(const char* section) {
    const std::string what = std::string("a ") + section + " record";
    return endedinside(what.c_str());
}

sectioncount readsectioncount(std::int32_t& n, const char* countname) {
    const std::int32_t before = foundation::rfcount();
    n = readcount();
    const std::int32_t got = foundation::rfcount() - before;
    if (got == 0 && inputended()) return sectioncount::ended;
    if (got < 4) {
        const std::string what = std::string("the number of ") + countname;
        endedinside(what.c_str());
        return sectioncount::bad;
    }
    if (n < 0) {
        platform::conprintf("Illegal number of %s (%ld). \n", countname, static_cast<long>(n));
        return sectioncount::bad;
    }
    return sectioncount::read;
}

void skipbytes(std::int64_t n) { foundation::rfskip(n, &mot.lastinputbyte); }

long trailingbytes(bool copy) {
    if (inputended()) return 0;
    int c = rfgetc();
    if (c < 0) return 0;
    const int lv = level();
    if (lv >= 1) platform::conputs("Unrecognized data bytes found. \n");
    // Sixteen bytes a line, each as two hex digits and a blank, written a line at a time.
    static constexpr char kHex[] = "0123456789ABCDEF";
    char line[16 * 3 + 1];
    std::size_t used = 0;
    long n = 0;
    while (c >= 0) {
        if (copy) foundation::wfputc(c);
        line[used++] = kHex[(c >> 4) & 0xF];
        line[used++] = kHex[c & 0xF];
        line[used++] = ' ';
        ++n;
        if (n % 16 == 0) {
            line[used++] = '\n';
            platform::conwrite(line, used);
            used = 0;
        }
        c = rfgetc();
    }
    platform::conwrite(line, used);
    if (lv >= 2) platform::conputs("\n");
    if (lv >= 1) platform::conprintf("Unrecognized block: Total %ld bytes.\n", n);
    return n;
}

int nametable::add(const char* name) {
    const namekey k = namekey::offield(name);
    if (names.find(k) != nullptr) return 0;
    if (names.size() >= static_cast<std::size_t>(kMaxBoneNames)) return -1;
    names.insert(k);
    return 1;
}

std::size_t plausiblerecords(std::int32_t n, int bytes) {
    if (n <= 0) return 0;
    const std::int64_t left = foundation::rfremaining();
    const std::int64_t most = left < 0 ? 1024 : left / bytes;
    return static_cast<std::size_t>(std::min<std::int64_t>(n, most));
}

void allocationfailed(std::int64_t bytes) {
    if (mot.allocationfailures < 0x7FFFFFFF) ++mot.allocationfailures;
    // Below 0: a container's own growth, whose size is not known here ("0 bytes" would mislead).
    if (bytes < 0)
        platform::conprintf("Failed allocating memory. \n");
    else
        platform::conprintf("Failed allocating memory %ld bytes. \n", static_cast<long>(bytes));
}

void allocationfailed(const std::bad_alloc& e) {
    const auto* known = dynamic_cast<const allocfailure*>(&e);
    allocationfailed(known != nullptr ? known->bytes : -1);
}

int displaylevel() { return foundation::opt.Info_displayLevel; }
bool inputended() { return foundation::rfisclosed() != 0; }
bool outputclosed() { return foundation::wfisclosed() != 0; }

void printwriteerror() {
    platform::conprintf("Cannot write to file at %06X=(%02X) \n", static_cast<unsigned>(foundation::wfcount()),
                        static_cast<unsigned>(mot.lastinputbyte) & 0xFFu);
}

void sectionheading(const char* title, const char* what, std::int32_t n, const char* shown) {
    if (displaylevel() >= 1) {
        platform::conputs(title);
        platform::conprintf("max %s = %ld \n", what, static_cast<long>(n));
        platform::conprintf(" => max %s = %ld (cnv) \n", shown, static_cast<long>(n));
    }
}

bool allbonesusable(const char* who) {
    if (!mot.AllVmdBones) {
        platform::conprintf("Fail: %s(): data already lost. \n", who);
        return false;
    }
    if (mot.maxalloc < 1) {
        platform::conprintf("Fail: %s(): maxalloc < 0. \n", who);
        return false;
    }
    if (mot.actualnumdat < 0) {
        platform::conprintf("Fail: %s(): actual num dat < 0. \n", who);
        return false;
    }
    if (mot.actualnumdat == 0) platform::conprintf("Fail: %s(): no actual dat == 0. \n", who);
    return true;
}

}  // namespace motion
