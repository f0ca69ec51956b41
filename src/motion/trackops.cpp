#include "motion/trackops.h"

#include "mathematics/quaternion.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

void vmdcopykey(vmdbonekey* dst, std::int32_t di, const vmdbonekey* src, std::int32_t si) {
    if (&dst[di] != &src[si]) std::memcpy(&dst[di], &src[si], sizeof(vmdbonekey));
}

void vmdcopykeydata(vmdbonekey* dst, std::int32_t di, const vmdbonekey* src, std::int32_t si) {
    vmdbonekey& d = dst[di];
    const vmdbonekey& s = src[si];
    d.frame = s.frame;
    std::memcpy(d.pos, s.pos, sizeof d.pos);
    d.rot = s.rot;
    std::memmove(d.bz, s.bz, sizeof d.bz);
}

void vmdsetkeyname(vmdbonekey* keys, std::int32_t index, const char* name) {
    char tmp[16];
    putname(tmp, name);  // the name may be this key's own
    std::memcpy(keys[index].name, tmp, 16);
}

void vmdinitbone(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const char* name) {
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

void vmdcopyall(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
                std::int32_t srccount, const std::uint8_t* srcflags) {
    if (srccount > 0 && dst != src) std::memmove(dst, src, static_cast<std::size_t>(srccount) * sizeof(vmdbonekey));
    if (srccount > 0 && dstflags && srcflags && dstflags != srcflags)
        std::memmove(dstflags, srcflags, static_cast<std::size_t>(srccount));
    *dstcount = srccount;
}

void vmdcopyrenamed(vmdbonekey* dst, std::int32_t* dstcount, std::uint8_t* dstflags, const vmdbonekey* src,
                    std::int32_t srccount, const std::uint8_t* srcflags, const char* name) {
    char tmp[16];
    putname(tmp, name);
    vmdcopyall(dst, dstcount, dstflags, src, srccount, srcflags);
    for (std::int32_t i = 0; i < srccount; ++i) std::memcpy(dst[i].name, tmp, 16);
}

void vmdgetbonename(const vmdbonekey* keys, std::int32_t count, char* out) {
    out[0] = '\0';
    for (std::int32_t i = 0; i < count; ++i) {
        if (keys[i].name[0] != '\0') {
            std::memcpy(out, keys[i].name, 16);
            out[16] = '\0';
            break;
        }
    }
}

void vmdsetbonename(vmdbonekey* keys, std::int32_t count, const char* name) {
    char tmp[16];
    putname(tmp, name);
    for (std::int32_t i = 0; i < count; ++i) std::memcpy(keys[i].name, tmp, 16);
}

std::int32_t vmdgivebonename(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const char* name) {
    const auto named = [name](const vmdbonekey& k) { return std::strncmp(k.name, name, sizeof k.name) == 0; };
    std::int32_t kept = 0;
    std::int32_t dropped = 0;
    for (std::int32_t i = 0; i < *count;) {
        std::int32_t end = i + 1;
        while (end < *count && keys[end].frame == keys[i].frame) ++end;
        const bool onename = std::any_of(keys + i, keys + end, named);
        for (std::int32_t k = i; k < end; ++k) {
            if (onename && !named(keys[k])) {
                ++dropped;
                continue;
            }
            if (kept != k) {
                keys[kept] = keys[k];
                if (flags) flags[kept] = flags[k];
            }
            ++kept;
        }
        i = end;
    }
    *count = kept;
    vmdsetbonename(keys, *count, name);
    return dropped;
}

void vmdforcealignkeyframes(vmdbonekey* keys, std::int32_t* count, std::uint8_t* flags, const vmdbonekey* refkeys,
                            std::int32_t refcount, int fittinglevel, mathematics::keypoll poll) {
    const std::int32_t n0 = *count;
    if (n0 <= 0 || refcount <= 0) return;  // a track without keys gains none

    // One merge of the two frame lists. The result is built in place from the front while the track's
    // keys wait in a copy. The frames that fall inside one span of the track cut it part by part, each
    // part from the span as it came (vmdcutspan): the curves of every part are rounded once, however many
    // frames cut the span, where cutting the second half again and again would add up the rounding.
    std::vector<std::int32_t> frames(static_cast<std::size_t>(refcount));
    for (std::int32_t j = 0; j < refcount; ++j) frames[static_cast<std::size_t>(j)] = refkeys[j].frame;
    if (!std::is_sorted(frames.begin(), frames.end())) std::sort(frames.begin(), frames.end());

    rawarray<vmdbonekey> wait = makerawarraynothrow<vmdbonekey>(static_cast<std::size_t>(n0));
    std::unique_ptr<std::uint8_t[]> waitflags(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n0)]);
    if (!wait || !waitflags)
        throw allocfailure(static_cast<std::int64_t>(n0) * static_cast<std::int64_t>(sizeof(vmdbonekey) + 1));
    std::memcpy(wait.get(), keys, static_cast<std::size_t>(n0) * sizeof(vmdbonekey));
    if (flags) std::memcpy(waitflags.get(), flags, static_cast<std::size_t>(n0));
    else std::memset(waitflags.get(), 0, static_cast<std::size_t>(n0));

    std::int32_t o = 0;        // keys of the result so far
    std::int32_t p = 0;        // next waiting key, as it came
    std::int32_t refused = 0;  // frames the full track could not take
    std::int32_t start = 0;    // the key of the result that begins the span of the waiting key
    vmdbonekey next{};         // the waiting key with the curves of the last part, once its span is cut
    bool cut = false;
    // The last part of a cut span runs from the last frame that cut it to the waiting key: its curves
    // depend on nothing but the span as it came and where that part starts, so they are cut once, when
    // the waiting key goes out, from the last cut (lastcut frames into a span of spanlength frames).
    bool lastpart = false;
    std::int64_t lastcut = 0, spanlength = 0;
    auto emit = [&](const vmdbonekey& k, std::uint8_t f) {
        keys[o] = k;
        if (flags) flags[o] = f;
        ++o;
    };
    auto emitwaiting = [&] {
        if (lastpart) vmdcutspan(&keys[start], &wait[p], &next, lastcut, spanlength, spanlength, fittinglevel, poll);
        lastpart = false;
        emit(cut ? next : wait[p], waitflags[p]);
        start = o - 1;
        cut = false;
        ++p;
    };

    for (const std::int32_t t : frames) {
        while (p < n0 && wait[p].frame <= t) emitwaiting();
        if (o > 0 && keys[o - 1].frame == t) continue;
        const std::int32_t n = o + (n0 - p);  // the track's count as it stands
        if (p == n0) {
            // After the last key.
            if (n == 1) {
                // A track of one key: the insertion appends it with all four curves linear.
                vmdbonekey w[2];
                std::uint8_t wf[2];
                w[0] = keys[0];
                wf[0] = flags ? flags[0] : 0;
                std::int32_t wc = 1;
                int h = 0;
                vmdforceinsertkeyframe(&h, w, &wc, wf, t, fittinglevel, poll);
                emit(w[1], wf[1]);
                continue;
            }
            if (n >= kTrackMaxKeys) {
                ++refused;
                continue;
            }
            emit(keys[o - 1], 0);
            keys[o - 1].frame = t;
            vmdsetbezierR(keys, o - 1, 20, 20, 107, 107);
            continue;
        }
        if (o == 0) {
            // Before the first key: the insertion puts a rest key at frame 0 first, then (from frame 1 on)
            // the key at t, which cuts the span from the rest key to the first key.
            const std::int32_t need = t > 0 ? 2 : 1;
            if (static_cast<std::int64_t>(n) + need > kTrackMaxKeys) {
                ++refused;
                continue;
            }
            vmdbonekey w[3];
            std::uint8_t wf[3];
            w[0] = wait[p];
            wf[0] = waitflags[p];
            std::int32_t wc = 1;
            int h = 0;
            vmdforceinsertkeyframe(&h, w, &wc, wf, t, fittinglevel, poll);
            emit(w[0], wf[0]);
            start = o - 1;
            for (std::int32_t k = 1; k + 1 < wc; ++k) emit(w[k], wf[k]);
            next = w[wc - 1];
            cut = true;
            continue;
        }
        // Inside the span from key start to the waiting key: the part from the last key made to t.
        if (n >= kTrackMaxKeys) {
            ++refused;
            continue;
        }
        const vmdbonekey& k0 = keys[start];
        const std::int64_t L = static_cast<std::int64_t>(wait[p].frame) - k0.frame;
        const std::int64_t a = static_cast<std::int64_t>(keys[o - 1].frame) - k0.frame;
        const std::int64_t b = static_cast<std::int64_t>(t) - k0.frame;
        vmdbonekey nk = keys[o - 1];  // a key made takes the key before it as its pattern
        nk.frame = t;
        vmdcutspan(&k0, &wait[p], &nk, a, b, L, fittinglevel, poll);
        if (!cut) next = wait[p];
        lastpart = true;
        lastcut = b;
        spanlength = L;
        cut = true;
        emit(nk, 0);
    }
    while (p < n0) emitwaiting();
    *count = o;
    // One line for all the frames a full track refused.
    if (refused > 0)
        conprintf("  block memory over capacity. (%ld+%ld > %ld) \n", static_cast<long>(o), static_cast<long>(refused),
                  static_cast<long>(kTrackMaxKeys));
}

void vmdaddposition(vmdbonekey* keys, std::int32_t count, float dx, float dy, float dz) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].pos[0] += dx;
        keys[i].pos[1] += dy;
        keys[i].pos[2] += dz;
    }
}

void vmdsetposition(vmdbonekey* keys, std::int32_t count, float x, float y, float z) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].pos[0] = x;
        keys[i].pos[1] = y;
        keys[i].pos[2] = z;
    }
}

void vmdscaleposition(vmdbonekey* keys, std::int32_t count, float sx, float sy, float sz) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].pos[0] *= sx;
        keys[i].pos[1] *= sy;
        keys[i].pos[2] *= sz;
    }
}

void vmdsetrotation(vmdbonekey* keys, std::int32_t count, float x, float y, float z, float w) {
    for (std::int32_t i = 0; i < count; ++i) keys[i].rot = quat{x, y, z, w};
}

void vmdscalerotangle(vmdbonekey* keys, std::int32_t count, float factor) {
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
}

void vmdinverserotation(vmdbonekey* keys, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const quat q = mathematics::quatwpos(keys[i].rot);
        keys[i].rot = quat{-q.x, -q.y, -q.z, q.w};
    }
}

void vmdnegaterotationaxis(vmdbonekey* keys, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        keys[i].rot.x = -keys[i].rot.x;
        keys[i].rot.y = -keys[i].rot.y;
        keys[i].rot.z = -keys[i].rot.z;
    }
}

}  // namespace motion
