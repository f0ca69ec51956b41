// Key block operations and whole-track utilities.
//
// A track is passed as its parts: the key array (slots of vmdbonekey), its key count (by address where an
// operation changes it) and its flag bytes (255 for a key read from the file, 0 for one the program made;
// the flags move with their keys). A track holds at most kTrackMaxKeys keys in kTrackSlots slots; an
// operation that adds keys writes them into the room its caller made (motion::makeroom). Key
// names are Shift-JIS bytes, 16 per key, NUL-padded (a 16-byte name has no terminator).
//
// An operation that can fail says what it returns. The curve setters of the interpolation block live
// in motion/bzblock.h; the evaluation of a track and the motion-keeping key insertion in
// motion/trackeval.h.
#pragma once

#include "mathematics/bezier.h"
#include "mathematics/types.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

// Deletes n keys from index on; the later keys and their flags move down and the count drops by n.
// -1 without a message for an index outside 0..count-1 or a negative n; -1 after
// "  del block range overrun. (%ld+%ld > %ld) \n" when index + n passes the count. Nothing changes then.
int vmddelkeys(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, std::int32_t index,
               std::int32_t n);

// Opens n slots at index: keys index..count-1 move up by n and the count grows by n. The opened slots
// still hold their old keys; the flags are not moved (the caller keeps them in step). -1 after
// "  block memory over capacity. (%ld+%ld > %ld) \n" when the count would pass kTrackMaxKeys; -1 without
// a message for an index outside 0..count or a negative n. Nothing changes then.
int vmdinskeys(vmdbonekey* keys, std::int32_t index, std::int32_t n, std::int32_t* count);

// Copies a whole key (name, frame, position, rotation, interpolation block).
void vmdcopykey(vmdbonekey* dst, std::int32_t di, const vmdbonekey* src, std::int32_t si);
// Copies frame, position, rotation and interpolation block; the destination keeps its name.
void vmdcopykeydata(vmdbonekey* dst, std::int32_t di, const vmdbonekey* src, std::int32_t si);
// Sets the 16 name bytes of one key: cleared, then the name up to its terminator, at most 16 bytes.
void vmdsetkeyname(vmdbonekey* keys, std::int32_t index, const char* name);

// Resets a track to one key: the name (up to its terminator, at most 16 bytes, NUL-padded), frame 0,
// position (0, 0, 0), rotation (0, 0, 0, 1), all four curves linear (20, 20, 107, 107); flag 0; count 1.
void vmdinitbone(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const char* name);

// For each source key: name, frame, position and the X, Y, Z curve bytes into the destination key of the
// same slot, which keeps its rotation and its rotation-curve bytes; flags copied; destination count :=
// source count. The two tracks must hold the same number of keys (the destination's rotations are kept
// key by key): with different counts it prints
// "vmdcopyposition: key counts differ (%ld != %ld). \n" and returns -1 without changing anything.
[[nodiscard]] int vmdcopyposition(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags,
                                  const vmdbonekey* src, std::int32_t srccount, const std::uint8_t* srcflags);
// Copies the source keys and their flags whole; destination count := source count.
void vmdcopyall(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
                std::int32_t srccount, const std::uint8_t* srcflags);
// As vmdcopyall, every copied key taking the given name (as vmdsetkeyname stores it).
void vmdcopyrenamed(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
                    std::int32_t srccount, const std::uint8_t* srcflags, const char* name);

// Writes into out (17 bytes) the 16 name bytes of the first key whose name is not empty and a terminator;
// an empty string when the count is 0 or every name is empty.
void vmdgetbonename(const vmdbonekey* keys, std::int32_t count, char* out);
// Sets the name of every key as vmdsetkeyname does.
void vmdsetbonename(vmdbonekey* keys, std::int32_t count, const char* name);
// Gives every key the name as vmdsetbonename does; but where keys of one frame meet and one of them
// already carried the name (its 16 bytes), that one stays and the others, which the renaming would put on
// the same bone and frame, go with their flags (flags may be null). Returns the keys that went.
std::int32_t vmdgivebonename(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const char* name);

// Gives the track a key at every frame at which the reference track has one, keeping the track's
// motion: a frame the track has is skipped; a frame past its last key gets a copy of the last key with a
// linear rotation curve and flag 0; a frame before the first key goes through vmdforceinsertkeyframe; the
// frames inside a span cut it into parts, each part cut from the span as it came (vmdcutspan), so that
// many frames in one span round its curves no more than one does. New keys get flag 0. Frames a full track
// cannot take are left out, and one line "  block memory over capacity. (count+refused > 32767)" says how
// many. The track must be sorted by frame; the reference frames are taken in frame order. One merge of
// the two frame lists: the cost grows with the keys of both tracks, not with their product. A track
// without keys gains none. The cuts refit at the fitting level given, with the key poll given. Memory for the merge that cannot be
// had throws allocfailure, the track as it came.
void vmdforcealignkeyframes(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const vmdbonekey* refkeys,
                            std::int32_t refcount, int fittinglevel, mathematics::keypoll poll);

// Whole-track transforms of positions and rotations (counts and flags unchanged).
void vmdaddposition(vmdbonekey* keys, std::int32_t count, float dx, float dy, float dz);
void vmdsetposition(vmdbonekey* keys, std::int32_t count, float x, float y, float z);
void vmdscaleposition(vmdbonekey* keys, std::int32_t count, float sx, float sy, float sz);
void vmdsetrotation(vmdbonekey* keys, std::int32_t count, float x, float y, float z, float w);
// Multiplies the rotation angle of every key by factor, keeping its axis. The rotation is first brought
// to w >= 0; one whose x, y, z length is below 1e-7 keeps that form only.
void vmdscalerotangle(vmdbonekey* keys, std::int32_t count, float factor);
// Every rotation becomes its inverse: w >= 0 form, then x, y, z negated.
void vmdinverserotation(vmdbonekey* keys, std::int32_t count);
// Negates x, y, z of every rotation; w stays as it is.
void vmdnegaterotationaxis(vmdbonekey* keys, std::int32_t count);

}  // namespace motion
