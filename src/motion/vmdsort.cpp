#include "motion/vmdsort.h"

#include "motion/motionstate.h"

#include <utility>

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

template <typename T>
int sortrecords(T* keys, std::int32_t first, std::int32_t last) {
    if (!keys || last <= first) return 0;
    quicksort(
        first, last, [keys](std::int32_t k) { return keys[k].frame; },
        [keys](std::int32_t a, std::int32_t b) { std::swap(keys[a], keys[b]); });
    return 0;
}

}  // namespace

int vmdsortbone(vmdbonekey* keys, std::int32_t first, std::int32_t last, std::uint8_t* flags) {
    if (!keys || last <= first) return 0;
    if (!flags) return sortrecords(keys, first, last);
    quicksort(
        first, last, [keys](std::int32_t k) { return keys[k].frame; },
        [keys, flags](std::int32_t a, std::int32_t b) {
            std::swap(keys[a], keys[b]);
            std::swap(flags[a], flags[b]);
        });
    return 0;
}

int vmdsortmorph(vmdmorphkey* keys, std::int32_t first, std::int32_t last) { return sortrecords(keys, first, last); }
int vmdsortcamera(vmdcamerakey* keys, std::int32_t first, std::int32_t last) { return sortrecords(keys, first, last); }
int vmdsortlight(vmdlightkey* keys, std::int32_t first, std::int32_t last) { return sortrecords(keys, first, last); }
int vmdsortshadow(vmdshadowkey* keys, std::int32_t first, std::int32_t last) { return sortrecords(keys, first, last); }
int vmdsortshowik(vmdshowikkey* keys, std::int32_t first, std::int32_t last) { return sortrecords(keys, first, last); }

void sortchannels() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        vmdbonetrack& t = channel(ch);
        if (t.maxblock > 1) vmdsortbone(t.block.get(), 0, t.maxblock - 1, t.blockflag.get());
    }
    if (mot.maxmorphframes > 1) vmdsortmorph(mot.AllVmdMorphs.get(), 0, mot.maxmorphframes - 1);
}

}  // namespace motion
