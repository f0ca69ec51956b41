// Reading and writing of VMD records through the RD and WR channels, shared by the reader, the
// converted-file writer and the sorted copy. A record moves through the channel as one span of bytes and
// is decoded from it (or encoded into it) field by field, little-endian; never as a whole struct.
#pragma once

#include "motion/namekey.h"
#include "motion/vmdtypes.h"

#include <cstdint>
#include <new>
#include <vector>

namespace motion {

// Record sizes in the file.
inline constexpr int kBoneRecordBytes = 111;
inline constexpr int kMorphRecordBytes = 23;
inline constexpr int kCameraRecordBytes = 61;
inline constexpr int kLightRecordBytes = 28;
inline constexpr int kShadowRecordBytes = 9;
inline constexpr int kShowIKHeadBytes = 9;  // frame, show byte, switch count; then the switches
inline constexpr int kIKSwitchBytes = 21;   // IK bone name (20), on byte
inline constexpr int kMaxIKSwitches = 128;

// Each reader returns false when the file ended inside the record (the record is then incomplete and
// must not be kept). A name read from the file gets a NUL after its 15 (20 for IK names: see below) bytes.
[[nodiscard]] bool readbonerecord(vmdbonekey& k);
[[nodiscard]] bool readmorphrecord(vmdmorphkey& k);
[[nodiscard]] bool readcamerarecord(vmdcamerakey& k);
[[nodiscard]] bool readlightrecord(vmdlightkey& k);
// Reads light record i (from 0) and prints the line the readers show for every light key.
[[nodiscard]] bool readlightrecordshown(vmdlightkey& k, std::int32_t i);
[[nodiscard]] bool readshadowrecord(vmdshadowkey& k);

// A show/IK record. Results: 0 read; 1 the key switches kMaxIKSwitches or more IK bones (the error line
// is printed); 2 the file ended inside the record or the switch count is negative. The switches beyond
// the record's own are left as they were.
[[nodiscard]] int readshowikrecord(vmdshowikkey& k);

// The per-key lines of the readers (display levels 2 to 9, positions 3 to 9). recno is printed as is.
void reportbonekey(const vmdbonekey& k, long recno);

// Writers; each returns false once the WR channel is closed (a write error).
// zeropad: name bytes after the terminator are written as zeros; else the 15 bytes as they stand.
[[nodiscard]] bool writebonerecord(const vmdbonekey& k, const float pos[3], bool zeropad);
[[nodiscard]] bool writemorphrecord(const vmdmorphkey& k, bool zeropad);
[[nodiscard]] bool writecamerarecord(const vmdcamerakey& k);
[[nodiscard]] bool writelightrecord(const vmdlightkey& k);
[[nodiscard]] bool writeshadowrecord(const vmdshadowkey& k);
[[nodiscard]] bool writeshowikrecord(const vmdshowikkey& k, bool zeropad);

// The number of a record's float fields that are not finite (NaN or infinite). A bone key's position is
// given apart, as it is written (scaled or moved); by default the key's own.
int nonfinitefields(const vmdbonekey& k, const float pos[3]);
inline int nonfinitefields(const vmdbonekey& k) { return nonfinitefields(k, k.pos); }
int nonfinitefields(const vmdmorphkey& k);
int nonfinitefields(const vmdcamerakey& k);
int nonfinitefields(const vmdlightkey& k);
int nonfinitefields(const vmdshadowkey& k);

// A section count (little-endian int32; bytes past the end read as 0xFF).
std::int32_t readcount();

// The end of the input met inside something a VMD file holds whole (the header, the model name, a count,
// a record, the records a count promises): prints "VMD ended inside <what> at %06X \n" with the offset
// where the input ended, and returns 2 (a bad file).
int endedinside(const char* what);
int endedinsiderecord(const char* section);  // "a <section> record"

// Reading a section count. A file may end right before a count (where a section would begin); a count
// cut short or a negative one makes the file bad (the line is printed).
enum class sectioncount { read, ended, bad };
sectioncount readsectioncount(std::int32_t& n, const char* countname);
// Reads and drops n bytes (stops at the end of the file).
void skipbytes(std::int64_t n);

// After the last section: when one more byte can be read, prints the rest of the input as the readers
// report unrecognised data (and copies it to WR when copy is set). Returns the number of bytes found.
long trailingbytes(bool copy);

// A table of distinct names (at most kMaxBoneNames), for the readers' "mem over" messages.
struct nametable {
    namekeymap<std::uint8_t> names;
    // Of a key's 16-byte name field: 1 newly added; 0 already there; -1 not there and the table is full.
    int add(const char* name);
    std::size_t size() const { return names.size(); }
};

// Prints "Failed allocating memory %ld bytes. \n" (bytes below 0, not known: "Failed allocating memory. \n")
// and counts the failure (mot.allocationfailures).
void allocationfailed(std::int64_t bytes);
// The same for memory that was not had: the bytes an allocfailure names; a plain std::bad_alloc (a
// container's growth, whose size is not known here) prints "Failed allocating memory. \n".
void allocationfailed(const std::bad_alloc& e);

bool inputended();

// The bytes a record takes in the file (at least, for a show/IK record).
template <typename T>
constexpr int recordbytes();
template <>
constexpr int recordbytes<vmdbonekey>() { return kBoneRecordBytes; }
template <>
constexpr int recordbytes<vmdmorphkey>() { return kMorphRecordBytes; }
template <>
constexpr int recordbytes<vmdcamerakey>() { return kCameraRecordBytes; }
template <>
constexpr int recordbytes<vmdlightkey>() { return kLightRecordBytes; }
template <>
constexpr int recordbytes<vmdshadowkey>() { return kShadowRecordBytes; }
template <>
constexpr int recordbytes<vmdshowikkey>() { return kShowIKHeadBytes; }

// The records of a section that announces n of them that the rest of the input can hold: room for them
// is taken at once, and an absurd count costs nothing (1024 when the input's size is unknown).
std::size_t plausiblerecords(std::int32_t n, int bytes);

// Reads up to n records of a section into v while the input lasts: read(record, index from 0) returns
// false for a record cut by the end of the input, which is dropped and ends the section (v then holds
// fewer than n records). Room is taken for the records the input can hold and grows with the records
// really read. False (after the allocation message) when the records cannot be held.
template <typename T, typename Read>
[[nodiscard]] bool readrecords(std::vector<T>& v, std::int32_t n, Read read) {
    try {
        v.reserve(plausiblerecords(n, recordbytes<T>()) + 16);
        for (std::int32_t i = 0; i < n && !inputended(); ++i) {
            T k;
            if (!read(k, i)) break;
            v.push_back(k);
        }
    } catch (const std::bad_alloc&) {
        allocationfailed(static_cast<std::int64_t>(v.size() + 16) * static_cast<std::int64_t>(sizeof(T)));
        return false;
    }
    return true;
}

// What the readers and writers ask of the run: the display level and the state of both channels.
int displaylevel();
bool inputended();    // the RD channel has closed (end of the input)
bool outputclosed();  // the WR channel has closed (a write error)
// Prints "Cannot write to file at %06X=(%02X) \n" with the WR count and the last input byte.
void printwriteerror();

// The heading lines of a section after the bone section (display level 1 or more): the title, then
// "max <what> = n" and " => max <shown> = n (cnv)".
void sectionheading(const char* title, const char* what, std::int32_t n, const char* shown);

// How the console names a camera, light or self-shadow section: the heading's title and what its count
// counts (both heading lines say the same), the count's name in a bad count's line, the section's name in
// a cut or non-finite record's line, and the line with the count as the reader and the writer print it.
struct sectiontexts {
    const char* title;
    const char* what;
    const char* countname;
    const char* section;
    const char* countline;
};
inline constexpr sectiontexts kCameraSection{"\nCamera exist. \n", "camera data", "camera keys", "camera",
                                             " %d cameras ... "};
inline constexpr sectiontexts kLightSection{"\nLight exist. \n", "light data", "light keys", "light",
                                            " %d light data ... "};
inline constexpr sectiontexts kShadowSection{"\nLight exist. \n", "self-shadow data", "self-shadow keys", "self-shadow",
                                             " %d self-shadow data ... "};

// The start of every writer: the in-memory bone keys must be there. Prints "Fail: <who>(): ..." and
// returns false when they are missing or unusable; an empty store is reported and accepted.
[[nodiscard]] bool allbonesusable(const char* who);

}  // namespace motion
