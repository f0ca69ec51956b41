// Field-by-field reading and writing of VMD records through the RD and WR channels, shared by the
// reader, the converted-file writer and the sorted copy. Records are never read as whole structs.
#pragma once

#include "motion/vmdtypes.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace motion {

// Record sizes in the file.
inline constexpr int kBoneRecordBytes = 111;
inline constexpr int kMorphRecordBytes = 23;
inline constexpr int kCameraRecordBytes = 61;
inline constexpr int kLightRecordBytes = 28;
inline constexpr int kShadowRecordBytes = 9;
inline constexpr int kMaxIKSwitches = 128;

// Each reader returns false when the file ended inside the record (the record is then incomplete and
// must not be kept). A name read from the file gets a NUL after its 15 (20 for IK names: see below) bytes.
bool readbonerecord(vmdbonekey& k);
bool readmorphrecord(vmdmorphkey& k);
bool readcamerarecord(vmdcamerakey& k);
bool readlightrecord(vmdlightkey& k);
bool readshadowrecord(vmdshadowkey& k);

// A show/IK record. Results: 0 read; 1 the key switches kMaxIKSwitches or more IK bones (the error line
// is printed); 2 the file ended inside the record or the switch count is negative. The switches beyond
// the record's own are left as they were.
int readshowikrecord(vmdshowikkey& k);

// The per-key lines of the readers (display levels 2 to 9, positions 3 to 9). recno is printed as is.
void reportbonekey(const vmdbonekey& k, long recno);

// Writers; each returns false once the WR channel is closed (a write error).
// zeropad: name bytes after the terminator are written as zeros; else the 15 bytes as they stand.
bool writebonerecord(const vmdbonekey& k, const float pos[3], bool zeropad);
bool writemorphrecord(const vmdmorphkey& k, bool zeropad);
bool writecamerarecord(const vmdcamerakey& k);
bool writelightrecord(const vmdlightkey& k);
bool writeshadowrecord(const vmdshadowkey& k);
bool writeshowikrecord(const vmdshowikkey& k, bool zeropad);

// A section count (little-endian int32; bytes past the end read as 0xFF).
std::int32_t readcount();
// Reads and drops n bytes (stops at the end of the file).
void skipbytes(std::int64_t n);
// The last byte the record readers took from the input (for write-error messages).
int lastinputbyte();

// After the last section: when one more byte can be read, prints the rest of the input as the readers
// report unrecognised data (and copies it to WR when copy is set). Returns the number of bytes found.
long trailingbytes(bool copy);

// A table of distinct names (at most kMaxBoneNames), for the readers' "mem over" messages.
struct nametable {
    std::unordered_set<std::string> names;
    void clear() { names.clear(); }
    // 1: newly added; 0: already there; -1: not there and the table is full.
    int add(const char* name);
    std::size_t size() const { return names.size(); }
};

// Prints "Failed allocating memory %ld bytes. \n".
void allocationfailed(std::int64_t bytes);

}  // namespace motion
