// The arm twist split: the rotation of one arm key split into a twist about a twist axis and the rest
// (the swing).
//
// Two plain modes split exactly (with an optional share of the twist); two arm modes estimate the twist
// of an upper-arm or elbow key from the pose itself (how far the forearm is folded, in which direction it
// is bent and how far it is turned about the axis), unwrapped against the previous frame's estimates.
// Those estimates and their validities are the caller's tracking state (armtwiststate), passed to every
// split of that track, frame after frame in increasing frame order, and written back only when the update
// flag of the split's input is set. Angles are degrees.
//
// Everything the split reads of the conversion's settings comes in armtwistsettings, which also names the
// unsure list that the arm modes with a side add a line to when the forearm estimate jumps by more than
// half a turn; nothing here reads or writes run-wide state.
#pragma once

#include "foundation/unsurelist.h"
#include "mathematics/types.h"

#include <cstdint>

namespace mathematics {

// Modes.
inline constexpr std::int32_t kSplitPlain = 0;       // exact split, rot = swing * twist
inline constexpr std::int32_t kSplitPlainFWD = 3;    // exact split, rot = twist * swing
inline constexpr std::int32_t kSplitArm = 0xEC;      // arm estimate, rot = twist * swing
inline constexpr std::int32_t kSplitHand = 0xEF;     // arm estimate and the sleeve angle about a second axis
// Sides.
inline constexpr std::uint8_t kSideNone = 0;
inline constexpr std::uint8_t kSideLeft = 12;
inline constexpr std::uint8_t kSideRight = 3;

// The tracking state of one track: the arm estimate, the forearm angle and the sleeve angle (degrees),
// each with its validity; all 0 before a track's first split.
struct armtwiststate {
    float lastArm = 0.0f, valArm = 0.0f, lastHand = 0.0f, valHand = 0.0f, lastSleeve = 0.0f, valSleeve = 0.0f;
};

// Frames of a PoseEstimationReset list (at most the first 64 are read).
struct framelist {
    const std::int32_t* frames = nullptr;
    std::int32_t count = 0;
};

// What the split takes of the conversion's settings, and where it lists the frames it is unsure of.
struct armtwistsettings {
    bool neuralnet = false;       // NeuralNet: the networks' vote settles ambiguous frames
    bool diagnostics = false;     // Info.displayLevel not 0: the networks' cases are printed
    std::uint8_t sleevemode = 0;  // Sleeve mode: 1, and 2 or more, pick the sleeve blends of mode 0xEF
    float kSLV = 1.0f;            // the sleeve blend's factor
    framelist resetleft;          // PoseEstimationReset(L) and (R)
    framelist resetright;
    foundation::unsurelist* unsure = nullptr;  // the unsure list; none: no line is added (unsureoff)
    bool japanese = false;                     // the list's lines in Japanese
};

// A split's axes as it uses them, formed once for the splits of a track: the unit directions of axis and
// axis2 (x, y, z over their length; `ok` false for a zero or non-finite length) and the rotations that take
// each onto +X. It names the axes it was formed from: a split handed one formed from other axes than its
// own forms its own.
struct armtwistaim {
    quat axis, axis2;
    bool ok = false, ok2 = false;
    vec3 n, n2;
    quat q1, q2;
};
armtwistaim armtwistaimof(const quat& axis, const quat& axis2);

// What one split takes besides the rotation and the state. axis and axis2 give directions in x, y, z (any
// length; w is not read); axis2 is read in mode 0xEF only. ratio is the share of the twist that goes to
// the twist output (1.0 all of it); offset (arm modes) is subtracted from the arm estimate; ref is the
// frame's reference rotation (arm modes with a side); frame names the key in the unsure list and the
// network diagnostics; update (not 0) writes the state back after the split. aim (when given) holds the
// axes formed.
struct armtwistinput {
    quat axis, axis2;
    float ratio = 1.0f;
    float offset = 0.0f;
    quat ref;
    std::int32_t frame = 0;
    std::uint8_t update = 0;
    const armtwistaim* aim = nullptr;
};

// Which split: its mode and its side.
struct armtwistkind {
    std::int32_t mode = kSplitPlain;
    std::uint8_t side = kSideNone;
};

// A rotation's two parts: rot = swing * twist (mode 0) or twist * swing (every other mode).
struct twistparts {
    quat swing, twist;
};

// The split itself, of one kind.
//
// Bad input never reaches a key: an axis of zero or non-finite length gives the identity twist and rot
// (w >= 0 form) as the swing; a non-finite rot gives the identity twist and rot itself as the swing.
// Neither updates the state.
twistparts armtwistsplit(const quat& rot, armtwistkind kind, const armtwistinput& in, armtwiststate& st,
                         const armtwistsettings& s);

// The frame lies in the side's PoseEstimationReset list (side 12 the left list, any other the right).
bool inposeresetlist(const armtwistsettings& s, std::uint8_t side, std::int64_t frame);

// Adds the side's line naming the frame to both copies of the settings' unsure list (side 12 the left
// arm's line, any other the right arm's), unless there is none, it is full or it already holds that line.
// For spans that a conversion could not keep within its admittance, listed beside the estimate's jumps.
void addunsureframe(const armtwistsettings& s, std::uint8_t side, std::int32_t frame);

// The split's entries: each fixes the mode and side. The entries without a side split with the identity
// reference, offset 0 and frame 0; all but the two hand entries take axis as the second axis too and keep
// a private sleeve state (the caller's lastSleeve and valSleeve stay as they are). The key insertion
// splits with the whole twist (ratio 1.0), the twist separation with its own ratio.
enum class twistsepentry : std::uint8_t {
    twistsep,       // mode 0, no side
    twistsepFWD,    // mode 3, no side
    twistseparm,    // mode 0xEC, no side
    twistseparml,   // mode 0xEC, left
    twistseparmr,   // mode 0xEC, right
    twistsephandl,  // mode 0xEF, left
    twistsephandr,  // mode 0xEF, right
};
twistparts twistsep(twistsepentry entry, const quat& rot, const armtwistinput& in, armtwiststate& st,
                    const armtwistsettings& s);

}  // namespace mathematics
