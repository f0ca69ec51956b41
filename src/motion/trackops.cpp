#include "motion/trackops.h"

#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/vmdsort.h"
#include "platform/console.h"

#include <cmath>
#include <cstring>

namespace motion {

using mathematics::quat;
using platform::conprintf;

namespace {

// The name bytes up to the terminator, at most 16, the rest of the 16 bytes zero.
void putname(char (&dst)[16], const char* name) {
    std::memset(dst, 0, sizeof dst);
    if (!name) return;
    for (int i = 0; i < 16 && name[i] != '\0'; ++i) dst[i] = name[i];
}

// The 16 rotation-curve bytes of a block (curve R in every row).
constexpr int kRotationCurveBytes[16] = {3, 7, 11, 15, 18, 22, 26, 30, 33, 37, 41, 45, 48, 52, 56, 60};

void copypositionbytes(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint8_t keep[16];
    for (int i = 0; i < 16; ++i) keep[i] = dst[kRotationCurveBytes[i]];
    std::memcpy(dst, src, 64);
    for (int i = 0; i < 16; ++i) dst[kRotationCurveBytes[i]] = keep[i];
}

}  // namespace

int vmdsorttrack(vmdbonekey* keys, std::int32_t first, std::int32_t last, std::uint8_t* flags) {
    if (last <= first || first < 0 || last >= kTrackSlots) return 0;
    return vmdsortbone(keys, first, last, flags);
}

int vmdfirstkeyat(const vmdbonekey* keys, std::int32_t frame, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        if (keys[i].frame >= frame) return i;
    return -1;
}

int vmddelkeys(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, std::int32_t index, std::int32_t n) {
    const std::int32_t c = *count;
    if (index < 0 || index >= c || n < 0) return -1;
    if (static_cast<std::int64_t>(index) + n > c) {
        conprintf("  del block range overrun. (%ld+%ld > %ld) \n", static_cast<long>(index), static_cast<long>(n),
                  static_cast<long>(c));
        return -1;
    }
    if (n == 0) return 0;
    for (std::int32_t i = index; i + n <= c - 1; ++i) {
        keys[i] = keys[i + n];
        if (flags) flags[i] = flags[i + n];
    }
    *count = c - n;
    return 0;
}

int vmdinskeys(vmdbonekey* keys, std::int32_t index, std::int32_t n, std::int32_t* count) {
    const std::int32_t c = *count;
    if (static_cast<std::int64_t>(c) + n > kTrackMaxKeys) {
        conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(c), static_cast<long>(n),
                  static_cast<long>(kTrackMaxKeys));
        return -1;
    }
    if (index < 0 || index > c || n < 0 || c < 0) return -1;
    for (std::int32_t i = c - 1; i >= index; --i) keys[i + n] = keys[i];
    *count = c + n;
    return 0;
}

int vmdcopykey(vmdbonekey* dst, std::int32_t di, const vmdbonekey* src, std::int32_t si) {
    if (&dst[di] != &src[si]) std::memcpy(&dst[di], &src[si], sizeof(vmdbonekey));
    return 0;
}

int vmdcopykeydata(vmdbonekey* dst, std::int32_t di, const vmdbonekey* src, std::int32_t si) {
    vmdbonekey& d = dst[di];
    const vmdbonekey& s = src[si];
    d.frame = s.frame;
    std::memcpy(d.pos, s.pos, sizeof d.pos);
    d.rot = s.rot;
    std::memmove(d.bz, s.bz, sizeof d.bz);
    return 0;
}

int vmdsetkeyname(vmdbonekey* keys, std::int32_t index, const char* name) {
    char tmp[16];
    putname(tmp, name);  // the name may be this key's own
    std::memcpy(keys[index].name, tmp, 16);
    return 0;
}

int vmdinitbone(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const char* name) {
    vmdbonekey& k = keys[0];
    // The six tail bytes the setter leaves alone keep what slot 0 held when it held a key; a slot that
    // held none is cleared so that the block is never written out with stale bytes.
    if (*count <= 0) std::memset(k.bz, 0, sizeof k.bz);
    char tmp[16];
    putname(tmp, name);
    std::memcpy(k.name, tmp, 16);
    k.frame = 0;
    k.pos[0] = k.pos[1] = k.pos[2] = 0.0f;
    k.rot = quat{0.0f, 0.0f, 0.0f, 1.0f};
    vmdsetbezierall(k.bz, 20, 20, 20, 20, 20, 20, 20, 20, 107, 107, 107, 107, 107, 107, 107, 107);
    if (flags) flags[0] = 0;
    *count = 1;
    return 0;
}

int vmdcopyposition(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
                    std::int32_t srccount, const std::uint8_t* srcflags) {
    if (*dstcount != srccount) {
        conprintf("vmdcopyposition: key counts differ (%ld != %ld). \n", static_cast<long>(*dstcount),
                  static_cast<long>(srccount));
        return -1;
    }
    for (std::int32_t i = 0; i < srccount; ++i) {
        vmdbonekey& d = dst[i];
        const vmdbonekey& s = src[i];
        std::memcpy(d.name, s.name, 16);
        d.frame = s.frame;
        std::memcpy(d.pos, s.pos, sizeof d.pos);
        copypositionbytes(d.bz, s.bz);
        if (dstflags && srcflags) dstflags[i] = srcflags[i];
    }
    *dstcount = srccount;
    return 0;
}

int vmdcopyall(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
               std::int32_t srccount, const std::uint8_t* srcflags) {
    if (srccount > 0 && dst != src) std::memmove(dst, src, static_cast<std::size_t>(srccount) * sizeof(vmdbonekey));
    if (srccount > 0 && dstflags && srcflags && dstflags != srcflags)
        std::memmove(dstflags, srcflags, static_cast<std::size_t>(srccount));
    *dstcount = srccount;
    return 0;
}

int vmdcopyrenamed(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
                   std::int32_t srccount, const std::uint8_t* srcflags, const char* name) {
    char tmp[16];
    putname(tmp, name);
    vmdcopyall(dst, dstcount, dstflags, src, srccount, srcflags);
    for (std::int32_t i = 0; i < srccount; ++i) std::memcpy(dst[i].name, tmp, 16);
    return 0;
}

int vmdgetbonename(const vmdbonekey* keys, std::int32_t count, char* out) {
    out[0] = '\0';
    for (std::int32_t i = 0; i < count; ++i) {
        if (keys[i].name[0] != '\0') {
            std::memcpy(out, keys[i].name, 16);
            out[16] = '\0';
            break;
        }
    }
    return 0;
}

int vmdsetbonename(vmdbonekey* keys, std::int32_t count, const char* name) {
    char tmp[16];
    putname(tmp, name);
    for (std::int32_t i = 0; i < count; ++i) std::memcpy(keys[i].name, tmp, 16);
    return 0;
}

int vmdforcealignkeyframes(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const vmdbonekey* refkeys,
                           std::int32_t refcount) {
    std::int32_t n = *count;
    if (n <= 0) return 0;  // a track without keys gains none
    int h = 0;
    for (std::int32_t j = 0; j < refcount; ++j) {
        const std::int32_t t = refkeys[j].frame;
        const int r = vmdsearchframetimeblk(h, keys, n, t);
        if (r < 0) {
            // At or after the last key (two keys or more).
            h = n - 1;
            if (t == keys[n - 1].frame) continue;
            if (n >= kTrackMaxKeys) {
                conprintf("Err: Max Block %d Over. \n", static_cast<int>(kTrackMaxKeys));
                continue;
            }
            vmdcopykey(keys, n, keys, n - 1);
            keys[n].frame = t;
            vmdsetbezierR(keys, n, 20, 20, 107, 107);
            if (flags) flags[n] = 0;
            ++n;
            *count = n;
            continue;
        }
        h = r;
        if (t == keys[r].frame) continue;
        const int res = vmdforceinsertkeyframe(&h, keys, &n, flags, t);
        *count = n;
        if (res < 0) conprintf("err(%d) in vmdforceinsertkeyframe(). \n", res);
    }
    *count = n;
    return 0;
}

int vmdaddposition(vmdbonekey* keys, std::int32_t count, float dx, float dy, float dz) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].pos[0] += dx;
        keys[i].pos[1] += dy;
        keys[i].pos[2] += dz;
    }
    return 0;
}

int vmdsetposition(vmdbonekey* keys, std::int32_t count, float x, float y, float z) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].pos[0] = x;
        keys[i].pos[1] = y;
        keys[i].pos[2] = z;
    }
    return 0;
}

int vmdscaleposition(vmdbonekey* keys, std::int32_t count, float sx, float sy, float sz) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].pos[0] *= sx;
        keys[i].pos[1] *= sy;
        keys[i].pos[2] *= sz;
    }
    return 0;
}

int vmdsetrotation(vmdbonekey* keys, std::int32_t count, float x, float y, float z, float w) {
    for (std::int32_t i = 0; i < count; ++i) keys[i].rot = quat{x, y, z, w};
    return 0;
}

int vmdsetrotationfrom(vmdbonekey* keys, std::int32_t count, const quat& q) {
    const quat v = q;  // q may be one of the keys' own rotations
    for (std::int32_t i = 0; i < count; ++i) keys[i].rot = v;
    return 0;
}

int vmdscalerotangle(vmdbonekey* keys, std::int32_t count, float factor) {
    for (std::int32_t i = 0; i < count; ++i) {
        const quat q = mathematics::quatwpos(keys[i].rot);
        const double x = q.x, y = q.y, z = q.z;
        const float s = static_cast<float>(std::sqrt(x * x + y * y + z * z));
        if (s < 1e-7f) {
            keys[i].rot = q;
            continue;
        }
        const float ax = q.x / s, ay = q.y / s, az = q.z / s;
        const float h = mathematics::atan2xy(q.w, s);
        const float h2 = static_cast<float>(static_cast<double>(h) * factor);
        const double sn = std::sin(static_cast<double>(h2));
        const double cs = std::cos(static_cast<double>(h2));
        keys[i].rot = quat{static_cast<float>(ax * sn), static_cast<float>(ay * sn), static_cast<float>(az * sn),
                           static_cast<float>(cs)};
    }
    return 0;
}

int vmdinverserotation(vmdbonekey* keys, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const quat q = mathematics::quatwpos(keys[i].rot);
        keys[i].rot = quat{-q.x, -q.y, -q.z, q.w};
    }
    return 0;
}

int vmdnegaterotationaxis(vmdbonekey* keys, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].rot.x = -keys[i].rot.x;
        keys[i].rot.y = -keys[i].rot.y;
        keys[i].rot.z = -keys[i].rot.z;
    }
    return 0;
}

}  // namespace motion
