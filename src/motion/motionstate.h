// The motion of one input file in memory: the 67 named bone channels, every bone key of the file
// (AllVmdBones), the morph and show/IK stores and the model name.
#pragma once

#include "motion/vmdtypes.h"
#include "platform/fileid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace motion {

// The 67 bone channels, in the order in which the distribution tests them.
enum channelid : int {
    HeadBone, NeckBone, CtrlCenter, MotherCenter, CenterBone, GrooveBone, UpperBody3, UpperBody2, UpperBody,
    LowerBody, WaistBone,
    LeftThumb0, LeftThumb1, LeftThumb2, RightThumb0, RightThumb1, RightThumb2,
    LeftIndex1, LeftIndex2, LeftIndex3, LeftMiddle1, LeftMiddle2, LeftMiddle3,
    LeftRing1, LeftRing2, LeftRing3, LeftLittle1, LeftLittle2, LeftLittle3,
    RightIndex1, RightIndex2, RightIndex3, RightMiddle1, RightMiddle2, RightMiddle3,
    RightRing1, RightRing2, RightRing3, RightLittle1, RightLittle2, RightLittle3,
    LeftShoulder, RightShoulder, LeftShoulderP, RightShoulderP,
    LeftArm, LeftArmTwist, LeftElbow, LeftHandTwist, LeftWrist,
    RightArm, RightArmTwist, RightElbow, RightHandTwist, RightWrist,
    LeftArmIK, RightArmIK, LeftLegIK, RightLegIK, LeftLegIKp, RightLegIKp,
    LeftUpperLeg, LeftLowerLeg, LeftFoot, RightUpperLeg, RightLowerLeg, RightFoot,
    kChannelCount
};

// What a channel does beyond storing keys when the distribution hands it one.
enum class channelextra : std::uint8_t { none, movingshown, inrangeshown, twistrecord };

struct channelinfo {
    const char* id;           // the channel's name in messages ("CtrlCenter")
    const char8_t* fixed[2];  // fixed Japanese or ASCII names (UTF-8 here; see fixedname()), null when none
    const char8_t* alias[2];  // default aliases written by initbonenames(), null when none
    channelextra extra;
    int writeorder;           // 1..67: place of the channel's keys in the converted file
};

const channelinfo& channeltable(int ch);
// Fixed name i (0 or 1) of a channel as Shift-JIS, or nullptr.
const char* fixedname(int ch, int i);
// Default alias i (0 or 1) of a channel as Shift-JIS, or nullptr.
const char* defaultalias(int ch, int i);
// Number of alias slots the channel uses (0, 1 or 2).
int aliascount(int ch);
// The channel's standard Japanese name: its first fixed name; for the six IK channels, which have none,
// their Japanese default alias as the table has it (never what an option made of the alias).
const char* standardname(int ch);
// The channel at write position pos (0..66).
int channelatwrite(int pos);
bool istwistchannel(int ch);
bool islegchannel(int ch);

// The room the morph and show/IK stores may take for a file before they grow beyond it as records arrive,
// so that every key of a file is kept (morphstorecapacity() tells the limit the macro language keeps to).
// Their slots are made as keys arrive.
inline constexpr std::int32_t kMaxMorphKeys = 32767;
inline constexpr std::int32_t kMaxShowIKKeys = 8193;
inline constexpr std::int32_t kMaxBoneNames = 511;
// AllVmdBones may hold twice the keys of its file and 262144 more (maxalloc), at most kMaxAllocKeys unless
// the file holds more keys than that: then its keys and 262144 more. It has slots for the file's own keys
// at first and makes more as keys arrive (the macro language inserts keys up to that limit); the reader
// raises the limit when a file holds more keys than it announced.
inline constexpr std::int64_t kMaxAllocKeys = 2560000;

struct MotionState {
    vmdbonetrack channels[kChannelCount];

    rawarray<vmdbonekey> AllVmdBones;  // file order; bonecapacity slots, 0 .. actualnumdat-1 in use
    std::int32_t maxalloc = 0;         // the keys it may hold
    std::int32_t bonecapacity = 0;     // the slots it has now (at most maxalloc)
    std::int32_t actualnumdat = 0;

    rawarray<vmdmorphkey> AllVmdMorphs;  // morphcapacity slots (none at first); 0 .. maxmorphframes-1 in use
    std::int32_t maxmorphframes = 0;
    std::int32_t morphcapacity = 0;
    rawarray<vmdshowikkey> AllVmdShowIKs;  // showikcapacity slots; 0 .. maxshowikdata-1 in use
    std::int32_t maxshowikdata = 0;
    std::int32_t showikcapacity = 0;

    // Indexes (ascending) of the AllVmdBones keys that a channel could not hold: the distribution notes
    // them and the converted-file writer writes them from AllVmdBones, unconverted, so none is lost.
    std::vector<std::int32_t> unheldbones;
    // How many of them each channel's bone has.
    std::int32_t unheldkeys[kChannelCount] = {};

    char vmdmodelname[22] = {};  // the header's model name, without a lead byte the 20 bytes cut off
    char vmdmodelread[22] = {};  // the same as read, such a lead byte kept (the learned files keep it)

    // The input file as the reader found it: the converted-file writer reads it again and must find the
    // same file, unchanged.
    platform::filestamp inputstamp;
    bool inputstamped = false;
    // The bytes the motion was read from when the reader took it from memory (tests and fuzzing), else
    // null: the converted-file writer reads the input again from them.
    const std::uint8_t* inputbytes = nullptr;
    std::size_t inputsize = 0;
    // The last byte the record readers took from an input, -1 before the first (write-error messages name
    // it). It stays from file to file.
    int lastinputbyte = -1;
    // How many times memory could not be had (each said by allocationfailed): a reader or writer that
    // gives -1 after one ran out of memory, and the file is no better opened by another road.
    std::int32_t allocationfailures = 0;

    MotionState();
    // A fresh program: every channel empty and unnamed, no aliases, flags 0, stores empty, no AllVmdBones.
    void reset();
};

extern MotionState mot;

// The number of morph keys AllVmdMorphs may hold (kMaxMorphKeys, or its room when the file held more
// keys): an edit that would bring maxmorphframes to it is over the limit.
std::int32_t morphstorecapacity();

// Makes room in AllVmdMorphs (AllVmdShowIKs, AllVmdBones) for one more key when it is full. False when
// the memory cannot be had (the store is then as it was). AllVmdBones raises its limit (maxalloc) when it
// is reached.
[[nodiscard]] bool growmorphstore();
// Slots in AllVmdMorphs for `count` keys, the keys kept; false when the memory cannot be had.
[[nodiscard]] bool reservemorphs(std::int64_t count);
[[nodiscard]] bool growshowikstore();
// Slots in AllVmdShowIKs for `count` keys, the keys kept; false when the memory cannot be had.
[[nodiscard]] bool reserveshowiks(std::int64_t count);
[[nodiscard]] bool growbonestore();

// No AllVmdBones: its memory let go, its limit, slots and key count 0.
void freebonestore(MotionState& m);
// A new, empty AllVmdBones that may hold `room` keys (1 .. 0x7FFFFFFF), with slots for `keys` of them.
// False when the memory cannot be had: there is then no AllVmdBones.
[[nodiscard]] bool newbonestore(std::int64_t room, std::int64_t keys);
// Slots in AllVmdBones for `count` keys (at most maxalloc), the keys kept. False when the memory cannot
// be had (the store is then as it was).
[[nodiscard]] bool reservebones(std::int64_t count);

inline vmdbonetrack& channel(int ch) { return mot.channels[ch]; }

// The reader's reset at the start of every file: counts, in-range counts and moving flags of every
// channel; names except the six leg channels; flag bytes except UpperBody and the four twist channels;
// the twist channels' moving frames and learnrec; the morph and show/IK stores and the model name.
void resetforfile();

// Writes the default aliases of the channel table into the channels' alias fields (the driver does it
// once at start, before the options may replace them).
void initbonenames();

}  // namespace motion
