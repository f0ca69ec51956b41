// Twist separation: the twist of a rotation track (upper arm, elbow, wrist or lower body) moves into a
// twist track.
//
// Every key rotation of the input track is split into a twist about the twist axis (times the ratio),
// which becomes the rotation of a key of the same frame in the twist track, and the rest (the swing),
// which stays in the input track. Because the twist and the swing of an interpolated rotation are not
// the interpolations of the keys' twists and swings, the rotation curve of every span is refitted twice,
// once for each part, from samples of the exact split of the input's interpolated rotation. The twist
// track is emptied and rebuilt (its old first key's rotation, when that key lies at or after
// conv from Frame, is folded into the new first key); position curves are not touched, twist keys carry
// the positions and position curves of the input keys they were copied from.
//
// Tracks are (keys, count, flags); the twist track's count is passed by address. Every entry returns the
// twist track's count minus its count on entry. The arm entries with a side take the hinge angle as
// offset and the upper arm's rotation per frame (entries 0 .. last index; later frames use the last).
// Composition: mode 0 keeps rotation = swing * twist (the twist bone is the child), the other modes
// rotation = twist * swing (the twist bone is the parent).
//
// The arm entries with a side (whose twist is an estimate) play each refitted span at every frame against
// the input, and list a span whose parts stray from it by more than ErrorAdmittance (half the angle, in
// degrees) among the unsure frames (foundation::run.unsureframes, unless unsureoff is set), naming its
// worst frame: a span the key insertion could not split until it held, or any such span without it. They
// take the tracks to measure against when the track came from a mix (`handed`, see sepspan.h).
#pragma once

#include "mathematics/types.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace editing {

using mathematics::quat;
using motion::vmdbonekey;
struct sepreference;

// The core: mode 0xFF (twist about the vertical axis, no ratio), 0, 3, 0xEC or 0xEF; side 12 (left),
// 3 (right) or 0.
int vmdaxistunecore(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                    const quat& axis2, const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags, std::int32_t mode, std::uint8_t side, float offset, const quat* table,
                    std::int32_t lastindex, const sepreference* handed = nullptr);

// The lower body: the twist about the vertical axis, all of it.
int vmdaxistune(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const char* name,
                vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags);
// The exact split about the axis: swing-first (mode 0) and twist-first (mode 3).
int vmdaxistune00(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                  const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags);
int vmdaxistuneFWD(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags);
// Elbow tracks into the arm-twist track, the twist estimated about the upper arm's axis: without a side;
// with a side and the upper arm's table; in the sleeve mode with the forearm's axis as second axis; the
// unlimited arm with a side but no table.
int vmdaxistuneEC(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                  const char* name, float ratio, vmdbonekey* twkeys, std::int32_t* twcount, std::uint8_t* twflags);
int vmdaxistuneECL(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                   std::uint8_t* twflags, const quat* table, std::int32_t lastindex,
                   const sepreference* handed = nullptr);
int vmdaxistuneECR(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                   std::uint8_t* twflags, const quat* table, std::int32_t lastindex,
                   const sepreference* handed = nullptr);
int vmdaxistuneEFL(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const quat& axis2, const char* name, float ratio, float offset, vmdbonekey* twkeys,
                   std::int32_t* twcount, std::uint8_t* twflags, const quat* table, std::int32_t lastindex,
                   const sepreference* handed = nullptr);
int vmdaxistuneEFR(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                   const quat& axis2, const char* name, float ratio, float offset, vmdbonekey* twkeys,
                   std::int32_t* twcount, std::uint8_t* twflags, const quat* table, std::int32_t lastindex,
                   const sepreference* handed = nullptr);
int vmdaxistuneECNL(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                    const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags, const sepreference* handed = nullptr);
int vmdaxistuneECNR(vmdbonekey* keys, std::int32_t count, const std::uint8_t* flags, const quat& axis,
                    const char* name, float ratio, float offset, vmdbonekey* twkeys, std::int32_t* twcount,
                    std::uint8_t* twflags, const sepreference* handed = nullptr);

}  // namespace editing
