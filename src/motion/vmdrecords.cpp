#include "motion/vmdrecords.h"

#include "foundation/channels.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <bit>
#include <cstring>

namespace motion {

using foundation::rfisclosed;

namespace {

int lastbyte = -1;

// Input bytes go through here so that write-error messages can name the last byte read.
int rfgetc() {
    const int c = foundation::rfgetc();
    if (c >= 0) lastbyte = c;
    return c;
}

// The channel's own field readers, remembering the last byte they delivered.
std::int32_t rfgetlong() {
    const std::int32_t before = foundation::rfcount();
    const std::int32_t v = foundation::rfgetlong();
    const std::int32_t got = foundation::rfcount() - before;
    if (got > 0 && got <= 4) lastbyte = static_cast<int>((static_cast<std::uint32_t>(v) >> (8 * (got - 1))) & 0xFFu);
    return v;
}

float rfgetfloat() { return std::bit_cast<float>(rfgetlong()); }

bool ended() { return rfisclosed() != 0; }

void readbytes(char* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = static_cast<char>(rfgetc());
}

void readbytes(std::uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(rfgetc());
}

bool open() { return foundation::wfisclosed() == 0; }

void putbytes(const std::uint8_t* p, int n) {
    for (int i = 0; i < n; ++i) foundation::wfputc(p[i]);
}

void putname(const char* name, int n, bool zeropad) {
    bool after = false;
    for (int i = 0; i < n; ++i) {
        const char c = after ? 0 : name[i];
        if (zeropad && name[i] == 0) after = true;
        foundation::wfputc(static_cast<unsigned char>(c));
    }
}

int level() { return displaylevel(); }

}  // namespace

bool readbonerecord(vmdbonekey& k) {
    readbytes(k.name, 15);
    k.name[15] = 0;
    if (ended()) return false;
    k.frame = rfgetlong();
    for (float& p : k.pos) p = rfgetfloat();
    k.rot.x = rfgetfloat();
    k.rot.y = rfgetfloat();
    k.rot.z = rfgetfloat();
    k.rot.w = rfgetfloat();
    if (ended()) return false;
    readbytes(k.bz, 64);
    return !ended();
}

bool readmorphrecord(vmdmorphkey& k) {
    readbytes(k.name, 15);
    k.name[15] = 0;
    if (ended()) return false;
    k.frame = rfgetlong();
    k.value = rfgetfloat();
    return !ended();
}

bool readcamerarecord(vmdcamerakey& k) {
    k.frame = rfgetlong();
    k.distance = rfgetfloat();
    for (float& p : k.pos) p = rfgetfloat();
    for (float& r : k.rot) r = rfgetfloat();
    if (ended()) return false;
    readbytes(k.bz, 24);
    if (ended()) return false;
    k.viewangle = rfgetlong();
    k.perspective = static_cast<std::uint8_t>(rfgetc());
    return !ended();
}

bool readlightrecord(vmdlightkey& k) {
    k.frame = rfgetlong();
    for (float& c : k.colour) c = rfgetfloat();
    if (ended()) return false;
    for (float& p : k.pos) p = rfgetfloat();
    return !ended();
}

bool readlightrecordshown(vmdlightkey& k, std::int32_t i) {
    if (!readlightrecord(k)) return false;
    platform::conprintf("Light %ld: frametime=%ld  RGB(%g,%g,%g) pos(%g,%g,%g) \n", static_cast<long>(i + 1),
                        static_cast<long>(k.frame), k.colour[0], k.colour[1], k.colour[2], k.pos[0], k.pos[1],
                        k.pos[2]);
    return true;
}

bool readshadowrecord(vmdshadowkey& k) {
    k.frame = rfgetlong();
    if (ended()) return false;
    k.mode = static_cast<std::uint8_t>(rfgetc());
    k.distance = rfgetfloat();
    return !ended();
}

int readshowikrecord(vmdshowikkey& k) {
    k.frame = rfgetlong();
    k.show = static_cast<std::uint8_t>(rfgetc());
    if (ended()) return 2;
    const std::int32_t n = rfgetlong();
    if (ended()) return 2;
    if (n >= kMaxIKSwitches) {
        platform::conprintf("Err: Simultaneous IK-on-off of more than %d. \n", kMaxIKSwitches);
        return 1;
    }
    if (n < 0) {
        platform::conprintf("Illegal number of IK switches (%ld). \n", static_cast<long>(n));
        return 2;
    }
    for (std::int32_t s = 0; s < n; ++s) {
        vmdikentry& e = k.ik[s];
        readbytes(e.name, 20);
        if (std::memchr(e.name, 0, 20) == nullptr) e.name[19] = 0;
        if (ended()) return 2;
        e.on = static_cast<std::uint8_t>(rfgetc());
        if (ended()) return 2;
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
    writebonename(k, zeropad);
    return writebonebody(k, pos);
}

bool writebonename(const vmdbonekey& k, bool zeropad) {
    putname(k.name, 15, zeropad);
    return open();
}

bool writebonebody(const vmdbonekey& k, const float pos[3]) {
    foundation::wfputlong(k.frame);
    for (int a = 0; a < 3; ++a) foundation::wfputfloat(pos[a]);
    foundation::wfputfloat(k.rot.x);
    foundation::wfputfloat(k.rot.y);
    foundation::wfputfloat(k.rot.z);
    foundation::wfputfloat(k.rot.w);
    putbytes(k.bz, 64);
    return open();
}

bool writemorphrecord(const vmdmorphkey& k, bool zeropad) {
    putname(k.name, 15, zeropad);
    foundation::wfputlong(k.frame);
    foundation::wfputfloat(k.value);
    return open();
}

bool writecamerarecord(const vmdcamerakey& k) {
    foundation::wfputlong(k.frame);
    foundation::wfputfloat(k.distance);
    for (float p : k.pos) foundation::wfputfloat(p);
    for (float r : k.rot) foundation::wfputfloat(r);
    putbytes(k.bz, 24);
    foundation::wfputlong(k.viewangle);
    foundation::wfputc(k.perspective);
    return open();
}

bool writelightrecord(const vmdlightkey& k) {
    foundation::wfputlong(k.frame);
    for (float c : k.colour) foundation::wfputfloat(c);
    for (float p : k.pos) foundation::wfputfloat(p);
    return open();
}

bool writeshadowrecord(const vmdshadowkey& k) {
    foundation::wfputlong(k.frame);
    foundation::wfputc(k.mode);
    foundation::wfputfloat(k.distance);
    return open();
}

bool writeshowikrecord(const vmdshowikkey& k, bool zeropad) {
    foundation::wfputlong(k.frame);
    foundation::wfputc(k.show);
    const std::int32_t n = (k.ikcount < 0) ? 0 : (k.ikcount > kMaxIKSwitches ? kMaxIKSwitches : k.ikcount);
    foundation::wfputlong(n);
    for (std::int32_t s = 0; s < n && open(); ++s) {
        putname(k.ik[s].name, 20, zeropad);
        foundation::wfputc(k.ik[s].on);
    }
    return open();
}

int lastinputbyte() { return lastbyte; }

std::int32_t readcount() { return rfgetlong(); }

void skipbytes(std::int64_t n) {
    for (std::int64_t i = 0; i < n && !ended(); ++i) rfgetc();
}

long trailingbytes(bool copy) {
    if (ended()) return 0;
    int c = rfgetc();
    if (c < 0) return 0;
    const int lv = level();
    if (lv >= 1) platform::conputs("Unrecognized data bytes found. \n");
    long n = 0;
    while (c >= 0) {
        if (copy) foundation::wfputc(c);
        platform::conprintf("%02X ", c);
        ++n;
        if (n % 16 == 0) platform::conputs("\n");
        c = rfgetc();
    }
    if (lv >= 2) platform::conputs("\n");
    if (lv >= 1) platform::conprintf("Unrecognized block: Total %ld bytes.\n", n);
    return n;
}

int nametable::add(const char* name) {
    std::string s(name, strnlen(name, 16));
    if (names.count(s)) return 0;
    if (names.size() >= static_cast<std::size_t>(511)) return -1;
    names.insert(std::move(s));
    return 1;
}

void allocationfailed(std::int64_t bytes) {
    platform::conprintf("Failed allocating memory %ld bytes. \n", static_cast<long>(bytes));
}

int displaylevel() { return foundation::opt.Info_displayLevel; }
bool inputended() { return foundation::rfisclosed() != 0; }
bool outputclosed() { return foundation::wfisclosed() != 0; }

void printwriteerror() {
    platform::conprintf("Cannot write to file at %06X=(%02X) \n", static_cast<unsigned>(foundation::wfcount()),
                        static_cast<unsigned>(lastinputbyte()) & 0xFFu);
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
