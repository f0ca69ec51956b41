// A bone track rebuilt front to back by a pass that walks its spans and inserts keys where a span fails
// (the key insertion and the arm bound). Internal to the editing library.
#pragma once

#include "mathematics/bezier.h"
#include "motion/trackeval.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace editing {

// The track as the pass rebuilds it: `done` holds the keys up to the start of the span under test,
// `pending` the keys inserted after it (the nearest last), then come the track's own keys from `next` on.
// An insertion costs no move of the keys behind it. The track's own keys stay where they are until
// finish(), so the pass may change the key that ends the span in place.
class rebuilt {
public:
    // Nothing done yet: the first accept() takes the track's first key, or the key inserted before it.
    // A split refits at the fitting level given, polling for its abort keys with the poll given.
    rebuilt(const motion::trackref& t, int fittinglevel, mathematics::keypoll poll)
        : track_(t), n0_(*t.count), total_(n0_), fittinglevel_(fittinglevel), poll_(poll) {
        const std::size_t n = n0_ > 0 ? static_cast<std::size_t>(n0_) : 0;
        done_.reserve(n + n / 4 + 8);
        doneflags_.reserve(done_.capacity());
    }

    // The span under test: from the last key done (one must be) to the next key, or none when every key
    // is done.
    motion::vmdbonekey& start() { return done_.back(); }
    motion::vmdbonekey* end() {
        if (!pending_.empty()) return &pending_.back();
        return next_ < n0_ ? &track_.keys[next_] : nullptr;
    }
    // The track's own key that comes next (the end of the span of the track as it came that the span
    // under test lies in), or none after the last.
    const motion::vmdbonekey* nextown() const { return next_ < n0_ ? &track_.keys[next_] : nullptr; }
    // A key more would pass the track's limit.
    bool full() const { return total_ >= motion::kTrackMaxKeys; }
    std::int64_t keys() const { return total_; }

    // A made key before the end of the span under test, which it ends at then.
    void insert(const motion::vmdbonekey& k) {
        pending_.push_back(k);
        ++total_;
    }
    // Splits the span under test at frame offset R with a key that keeps its motion, which it ends at
    // then; returns that key.
    motion::vmdbonekey& split(std::int64_t R) {
        motion::vmdbonekey& k0 = start();
        motion::vmdbonekey* k1 = end();
        const std::int64_t n = static_cast<std::int64_t>(k1->frame) - k0.frame;
        motion::vmdbonekey nk = k0;
        nk.frame = static_cast<std::int32_t>(k0.frame + R);
        motion::vmdsplitspan(&k0, &nk, k1, R, n, fittinglevel_, poll_);
        insert(nk);
        return pending_.back();
    }
    // The span under test holds: its end key is done.
    void accept() {
        if (!pending_.empty()) {
            done_.push_back(pending_.back());
            pending_.pop_back();
            doneflags_.push_back(0);
        } else {
            done_.push_back(track_.keys[next_]);
            doneflags_.push_back(track_.flags ? track_.flags[next_] : 0);
            ++next_;
        }
    }
    // Writes the keys back (the keys not reached yet follow as they are: the pending ones, nearest first,
    // then the track's own) and the count; returns the keys added.
    std::int32_t finish() {
        while (end() != nullptr) accept();
        const std::int32_t n1 = static_cast<std::int32_t>(done_.size());
        motion::makeroom(track_, n1);
        std::copy(done_.begin(), done_.end(), track_.keys.get());
        if (track_.flags) std::copy(doneflags_.begin(), doneflags_.end(), track_.flags.get());
        *track_.count = n1;
        return n1 - n0_;
    }

private:
    motion::trackref track_;
    std::int32_t n0_;
    std::int64_t total_;
    int fittinglevel_;
    mathematics::keypoll poll_;
    std::int32_t next_ = 0;
    std::vector<motion::vmdbonekey> done_;
    std::vector<std::uint8_t> doneflags_;
    std::vector<motion::vmdbonekey> pending_;
};

}  // namespace editing
