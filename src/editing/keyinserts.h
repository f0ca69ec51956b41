// Keys inserted one after another into a list of keys (the macro language's inskey), each right after the
// last key of its name in the list with an earlier frame, or first when there is none, as if the list
// moved up for every one of them, without moving it: the list stays as it is while the insertions come,
// and takes them all in one pass at the end. A line of a script costs the logarithm of the keys of its
// name, not the length of the list.
//
// The list's keys are its elements 0 .. n-1, the inserted keys the elements n on. Every element keeps the
// elements inserted right after it, the latest first (it goes right after the element, before those that
// came earlier); the list's order is the elements in that nesting. Per name, the elements of the name in
// list order are a balanced tree that knows the smallest frame under each node, which finds the last one
// with an earlier frame; per name and frame, the elements of the name on that frame.
#pragma once

#include "motion/namekey.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace editing {

template <typename K>
class keyinserts {
public:
    // Starts over the n keys of a list, nothing inserted.
    void begin(const K* keys, std::int32_t n) {
        *this = keyinserts{};
        active_ = true;
        base_ = n;
        after_.assign(static_cast<std::size_t>(n), kNone);
        sameframe_.assign(static_cast<std::size_t>(n), kNone);
        for (std::int32_t i = 0; i < n; ++i) names_.insert(motion::namekey::offield(keys[i].name)).listed.push_back(i);
    }
    bool active() const { return active_; }
    // The keys of the list with those inserted.
    std::int32_t count() const { return base_ + static_cast<std::int32_t>(added_.size()); }

    // Calls f on every key of that name on that frame, the list's own (in keys) and the inserted ones;
    // returns their number.
    template <typename F>
    int onframe(K* keys, const motion::namekey& name, std::int32_t frame, F f) {
        const nameindex& ni = indexof(keys, name);
        const auto at = ni.byframe.find(frame);
        int n = 0;
        for (std::int32_t e = at == ni.byframe.end() ? kNone : at->second; e != kNone; e = sameframe_[static_cast<std::size_t>(e)]) {
            f(element(keys, e));
            ++n;
        }
        return n;
    }

    // Where a key of that name and frame goes: right after `after` (kNone: first in the list), at place
    // `rank` among the keys of its name. `neighbour` is the key it follows, or the key first in the list
    // until now when it goes first (nullptr for an empty list).
    struct place {
        std::int32_t after = kNone;
        std::int32_t rank = 0;
        const K* neighbour = nullptr;
    };
    place placeof(K* keys, const motion::namekey& name, std::int32_t frame) {
        nameindex& ni = indexof(keys, name);
        place p;
        std::int32_t r = kNone, e = kNone;
        lastbefore(ni.root, frame, r, e);
        if (e != kNone) {
            p.after = e;
            p.rank = r + 1;
            p.neighbour = &element(keys, e);
        } else {
            const std::int32_t first = headfirst_ != kNone ? headfirst_ : base_ > 0 ? 0 : kNone;
            if (first != kNone) p.neighbour = &element(keys, first);
        }
        return p;
    }
    // Inserts k (a key of that name and frame, which holds none yet) at the place placeof() gave.
    void insert(const motion::namekey& name, const place& p, const K& k) {
        const auto e = static_cast<std::int32_t>(base_ + added_.size());
        added_.push_back(k);
        after_.push_back(kNone);
        sameframe_.push_back(kNone);
        next_.push_back(p.after != kNone ? after_[static_cast<std::size_t>(p.after)] : headfirst_);
        (p.after != kNone ? after_[static_cast<std::size_t>(p.after)] : headfirst_) = e;
        nameindex& ni = *names_.find(name);
        ni.root = insertat(ni.root, p.rank, newnode(e, k.frame));
        ni.byframe[k.frame] = e;
    }

    // Puts the list in its new order into keys (room for count() keys) and ends the insertions.
    void end(K* keys) {
        std::vector<std::int32_t> order;
        order.reserve(static_cast<std::size_t>(count()));
        std::vector<std::int32_t> pending;
        // An element, then what was inserted after it, each with what was inserted after that.
        const auto walk = [&](std::int32_t e) {
            for (;;) {
                for (; e != kNone; e = after_[static_cast<std::size_t>(e)]) {
                    order.push_back(e);
                    pending.push_back(next_[static_cast<std::size_t>(e - base_)]);
                }
                if (pending.empty()) return;
                e = pending.back();
                pending.pop_back();
            }
        };
        walk(headfirst_);
        for (std::int32_t i = 0; i < base_; ++i) {
            order.push_back(i);
            walk(after_[static_cast<std::size_t>(i)]);
        }
        // From the end: a key of the list only moves up, so it is read before its place is written over.
        for (std::size_t p = order.size(); p-- > 0;) {
            const std::int32_t e = order[p];
            keys[p] = e < base_ ? keys[e] : added_[static_cast<std::size_t>(e - base_)];
        }
        *this = keyinserts{};
    }

private:
    static constexpr std::int32_t kNone = -1;

    struct nameindex {
        std::vector<std::int32_t> listed;  // the list's keys of the name, until the index is made
        bool made = false;
        std::int32_t root = kNone;
        std::unordered_map<std::int32_t, std::int32_t> byframe;  // the latest element of each frame
    };
    struct node {
        std::int32_t element, frame, minframe, size, left, right;
        std::uint32_t priority;
    };

    K& element(K* keys, std::int32_t e) { return e < base_ ? keys[e] : added_[static_cast<std::size_t>(e - base_)]; }

    nameindex& indexof(const K* keys, const motion::namekey& name) {
        nameindex& ni = names_.insert(name);
        if (ni.made) return ni;
        ni.made = true;
        for (const std::int32_t e : ni.listed) {
            ni.root = insertat(ni.root, size(ni.root), newnode(e, keys[e].frame));
            std::int32_t& latest = ni.byframe.try_emplace(keys[e].frame, kNone).first->second;
            sameframe_[static_cast<std::size_t>(e)] = latest;
            latest = e;
        }
        std::vector<std::int32_t>().swap(ni.listed);
        return ni;
    }

    std::int32_t newnode(std::int32_t e, std::int32_t frame) {
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        nodes_.push_back(node{e, frame, frame, 1, kNone, kNone, static_cast<std::uint32_t>(seed_ >> 33)});
        return static_cast<std::int32_t>(nodes_.size() - 1);
    }
    node& at(std::int32_t n) { return nodes_[static_cast<std::size_t>(n)]; }
    std::int32_t size(std::int32_t n) { return n == kNone ? 0 : at(n).size; }
    std::int32_t minframe(std::int32_t n) { return n == kNone ? std::numeric_limits<std::int32_t>::max() : at(n).minframe; }
    void update(std::int32_t n) {
        node& x = at(n);
        x.size = 1 + size(x.left) + size(x.right);
        x.minframe = std::min({x.frame, minframe(x.left), minframe(x.right)});
    }
    // The first `count` nodes of t in order into a, the rest into b.
    void split(std::int32_t t, std::int32_t count, std::int32_t& a, std::int32_t& b) {
        if (t == kNone) {
            a = b = kNone;
            return;
        }
        if (size(at(t).left) < count) {
            split(at(t).right, count - size(at(t).left) - 1, at(t).right, b);
            a = t;
        } else {
            split(at(t).left, count, a, at(t).left);
            b = t;
        }
        update(t);
    }
    std::int32_t merge(std::int32_t a, std::int32_t b) {
        if (a == kNone) return b;
        if (b == kNone) return a;
        if (at(a).priority > at(b).priority) {
            at(a).right = merge(at(a).right, b);
            update(a);
            return a;
        }
        at(b).left = merge(a, at(b).left);
        update(b);
        return b;
    }
    std::int32_t insertat(std::int32_t root, std::int32_t rank, std::int32_t n) {
        std::int32_t a, b;
        split(root, rank, a, b);
        return merge(merge(a, n), b);
    }
    // The last node in order with a frame below `frame`: its place and its element (kNone when none).
    void lastbefore(std::int32_t n, std::int32_t frame, std::int32_t& rank, std::int32_t& e) {
        std::int32_t skipped = 0;
        while (n != kNone && minframe(n) < frame) {
            const node& x = at(n);
            if (minframe(x.right) < frame) {
                skipped += size(x.left) + 1;
                n = x.right;
            } else if (x.frame < frame) {
                rank = skipped + size(x.left);
                e = x.element;
                return;
            } else {
                n = x.left;
            }
        }
    }

    bool active_ = false;
    std::int32_t base_ = 0;
    std::vector<K> added_;
    std::vector<std::int32_t> after_;      // per element: the latest element inserted right after it
    std::vector<std::int32_t> next_;       // per inserted element: the one inserted before it at its place
    std::vector<std::int32_t> sameframe_;  // per element: the one before it of its name and frame
    std::int32_t headfirst_ = kNone;       // the latest element inserted first in the list
    motion::namekeymap<nameindex> names_;
    std::vector<node> nodes_;
    std::uint64_t seed_ = 36;
};

}  // namespace editing
