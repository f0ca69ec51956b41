// In-memory records of a VMD motion and the bone channel type.
#pragma once

#include "mathematics/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace motion {

// One bone key: the 111-byte file record in memory (the name gains a NUL as 16th byte).
struct vmdbonekey {
    char name[16];
    std::int32_t frame;
    float pos[3];
    mathematics::quat rot;
    std::uint8_t bz[64];  // interpolation block exactly as in the file
};

struct vmdmorphkey {
    char name[16];
    std::int32_t frame;
    float value;
};

struct vmdikentry {
    char name[20];  // the file's 20 bytes as read, with no zero byte when the name fills them
    std::uint8_t on;
};

struct vmdshowikkey {
    std::int32_t frame;
    std::uint8_t show;
    std::int32_t ikcount;  // 0..127
    vmdikentry ik[128];
};

struct vmdcamerakey {
    std::int32_t frame;
    float distance;
    float pos[3];
    float rot[3];
    std::uint8_t bz[24];
    std::int32_t viewangle;
    std::uint8_t perspective;
};

struct vmdlightkey {
    std::int32_t frame;
    float colour[3];
    float pos[3];
};

struct vmdshadowkey {
    std::int32_t frame;
    std::uint8_t mode;
    float distance;
};

// Memory that could not be had, with the bytes asked for (a std::bad_alloc, so that whoever catches that
// catches this too).
struct allocfailure : std::bad_alloc {
    std::int64_t bytes = 0;
    explicit allocfailure(std::int64_t b) : bytes(b) {}
    const char* what() const noexcept override { return "allocfailure"; }
};

// Heap arrays of records whose storage is not touched when they are made: the records are aggregates of
// plain values, so the raw storage holds them without running their default member initialisers (which
// would write every page of a 32768-key track). Only slots the program wrote are ever read.
struct rawarraydelete {
    void operator()(void* p) const { ::operator delete[](p); }
};
template <typename T>
using rawarray = std::unique_ptr<T[], rawarraydelete>;
// Throws allocfailure, with the bytes asked for, when the memory cannot be had.
template <typename T>
rawarray<T> makerawarray(std::size_t n) {
    void* p = ::operator new[](n * sizeof(T), std::nothrow);
    if (p == nullptr) throw allocfailure(static_cast<std::int64_t>(n * sizeof(T)));
    return rawarray<T>(static_cast<T*>(p));
}
// The same, or an empty pointer when the memory cannot be had.
template <typename T>
rawarray<T> makerawarraynothrow(std::size_t n) {
    return rawarray<T>(static_cast<T*>(::operator new[](n * sizeof(T), std::nothrow)));
}

inline constexpr std::int32_t kTrackSlots = 32768;
inline constexpr std::int32_t kTrackMaxKeys = 32767;

// One bone channel (also the shape of the driver's and the mixing's work tracks). The key and flag arrays
// live on the heap and are made when first needed: a track holds room for the keys it was handed and
// grows where a step inserts keys (motion::makeroom), up to kTrackSlots slots. Operations take a track as
// (block, &maxblock, blockflag), or as a handle that follows its arrays (motion::trackref).
struct vmdbonetrack {
    rawarray<vmdbonekey> block;                 // `slots` keys; 0 .. maxblock-1 in use
    std::int32_t maxblock = 0;
    std::unique_ptr<std::uint8_t[]> blockflag;  // `slots` flags: 255 read from the file, 0 made
    std::int32_t slots = 0;                     // 0 (no arrays yet) .. kTrackSlots
    char name[32] = {};                         // what its keys are written under (vmdreadfromMEM)
    char alias[2][32] = {};
    std::int32_t othernamed = 0;  // keys the file gave it under a name other than `name`
    std::int32_t reccnt = 0;
    std::uint8_t moving = 0;
    // Only the four twist channels use these.
    std::int32_t firstmovingframe = 999999;
    std::int32_t lastmovingframe = -1;
    mathematics::quat learnrec{};

    // Room for at least n keys (at most kTrackSlots), every slot's key and flag kept (also past the count),
    // new flags 0. The arrays move when they grow: only where nobody holds a raw pointer into them (a
    // trackref follows them). Throws allocfailure when the memory cannot be had (the track is then as it
    // was).
    void reserve(std::int32_t n);
    // Every slot, for arrays handed on as raw pointers to code that may insert keys (uninitialised keys:
    // only 0 .. maxblock-1 are ever read).
    void allocate() { reserve(kTrackSlots); }
    // No arrays (a fresh program): count 0, every flag 0 as a new array has them.
    void release();
};

}  // namespace motion
