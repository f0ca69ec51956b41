#include "motion/vmdsort.h"

#include "motion/motionstate.h"

#include <new>
#include <utility>
#include <vector>

namespace motion {

namespace {

// The quicksort shared by every record kind. Pivot: the upper middle of the range; when no frame lies
// below the pivot value, the next index (wrapping) is tried, and a range whose candidates all fail is
// left as it is. The smaller part is sorted by recursion and the larger by the loop, so the depth stays
// logarithmic; the order of the two sub-sorts does not change the result (their ranges are disjoint).
template <typename FrameOf, typename Swap>
void quicksort(std::int32_t lo, std::int32_t hi, const FrameOf& frame, const Swap& swap) {
    while (lo < hi) {
        std::int32_t p = static_cast<std::int32_t>((static_cast<std::int64_t>(lo) + hi + 1) / 2);
        const std::int32_t p0 = p;
        std::int32_t v = frame(p);
        std::int32_t i = lo;
        std::int32_t j = hi;
        bool done = false;
        for (;;) {
            while (i < hi && frame(i) < v) ++i;
            while (j > lo && frame(j) >= v) --j;
            if (i == j) {
                if (frame(i) < v)
                    ++i;
                else
                    --j;
            }
            if (j < i) {
                if (i > lo) break;
                // No frame below v: v is the minimum of the range and nothing was moved. Every candidate
                // that holds the same frame fails the same way, so pass over those at once.
                const std::int32_t failed = v;
                for (;;) {
                    p = (p == hi) ? lo : p + 1;
                    if (p == p0) {
                        done = true;
                        break;
                    }
                    if (frame(p) != failed) break;
                }
                if (done) break;
                v = frame(p);
                i = lo;
                j = hi;
                continue;
            }
            swap(i, j);
        }
        if (done) return;
        // lo..i-1 holds frames below v, i..hi the rest.
        const std::int32_t leftlen = i - lo;
        const std::int32_t rightlen = hi - i + 1;
        if (leftlen < rightlen) {
            if (lo < i - 1) quicksort(lo, i - 1, frame, swap);
            lo = i;
        } else {
            if (i < hi) quicksort(i, hi, frame, swap);
            hi = i - 1;
        }
    }
}

// Sorts records as the quicksort does, but moves each record once: the quicksort runs over (frame,
// place) pairs, where it takes exactly the steps it takes over the records themselves (it looks at
// nothing but frames and places), and the records then follow the pairs to their places, cycle by cycle.
// move(to, from) moves one record (and what goes with it); keep(at) and put(to) hold one aside.
// False when the pairs cannot be had (the caller then sorts the records in place).
struct frameref {
    std::int32_t frame;
    std::int32_t from;
};

template <typename T, typename Extra>
bool sortbyrefs(T* keys, std::int32_t first, std::int32_t last, Extra* extra) {
    std::vector<frameref> refs;
    try {
        refs.resize(static_cast<std::size_t>(last - first) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    frameref* r = refs.data() - first;  // indexed by place
    for (std::int32_t i = first; i <= last; ++i) r[i] = {keys[i].frame, i};
    quicksort(
        first, last, [r](std::int32_t k) { return r[k].frame; },
        [r](std::int32_t a, std::int32_t b) { std::swap(r[a], r[b]); });
    for (std::int32_t p = first; p <= last; ++p) {
        if (r[p].from == p || r[p].from < 0) continue;
        const T held = keys[p];
        Extra heldextra{};
        if (extra) heldextra = extra[p];
        std::int32_t q = p;
        for (;;) {
            const std::int32_t from = r[q].from;
            r[q].from = -1;
            if (from == p) {
                keys[q] = held;
                if (extra) extra[q] = heldextra;
                break;
            }
            keys[q] = keys[from];
            if (extra) extra[q] = extra[from];
            q = from;
        }
    }
    return true;
}

template <typename T>
void sortrecords(T* keys, std::int32_t first, std::int32_t last) {
    if (!keys || last <= first) return;
    if (sortbyrefs(keys, first, last, static_cast<std::uint8_t*>(nullptr))) return;
    quicksort(
        first, last, [keys](std::int32_t k) { return keys[k].frame; },
        [keys](std::int32_t a, std::int32_t b) { std::swap(keys[a], keys[b]); });
}

}  // namespace

void vmdsortbone(vmdbonekey* keys, std::int32_t first, std::int32_t last, std::uint8_t* flags) {
    if (!keys || last <= first) return;
    if (!flags) {
        sortrecords(keys, first, last);
        return;
    }
    if (sortbyrefs(keys, first, last, flags)) return;
    quicksort(
        first, last, [keys](std::int32_t k) { return keys[k].frame; },
        [keys, flags](std::int32_t a, std::int32_t b) {
            std::swap(keys[a], keys[b]);
            std::swap(flags[a], flags[b]);
        });
}

void vmdsortmorph(vmdmorphkey* keys, std::int32_t first, std::int32_t last) { sortrecords(keys, first, last); }
void vmdsortcamera(vmdcamerakey* keys, std::int32_t first, std::int32_t last) { sortrecords(keys, first, last); }
void vmdsortlight(vmdlightkey* keys, std::int32_t first, std::int32_t last) { sortrecords(keys, first, last); }
void vmdsortshadow(vmdshadowkey* keys, std::int32_t first, std::int32_t last) { sortrecords(keys, first, last); }
void vmdsortshowik(vmdshowikkey* keys, std::int32_t first, std::int32_t last) { sortrecords(keys, first, last); }

void sortchannels() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        vmdbonetrack& t = channel(ch);
        if (t.maxblock > 1) vmdsortbone(t.block.get(), 0, t.maxblock - 1, t.blockflag.get());
    }
    if (mot.maxmorphframes > 1) vmdsortmorph(mot.AllVmdMorphs.get(), 0, mot.maxmorphframes - 1);
}

}  // namespace motion
