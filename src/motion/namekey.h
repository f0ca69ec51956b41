// Bone and morph names as fixed 16-byte keys, and a small open-addressing table over them: the readers
// and the distribution look a name up for every key of a motion, so a lookup is two 64-bit compares.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace motion {

// A name's bytes up to its first NUL, at most kSignificant of them, zeros after.
struct namekey {
    static constexpr int kSignificant = 15;
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    bool operator==(const namekey&) const = default;

    // The key of a name of at most max bytes (fewer when a NUL ends it); false when the name holds more
    // than kSignificant bytes, so that it can equal no key name.
    static bool of(const char* name, std::size_t max, namekey& out) {
        char b[16] = {};
        std::size_t n = 0;
        while (n < max && name[n] != '\0') {
            if (n == kSignificant) return false;
            b[n] = name[n];
            ++n;
        }
        std::memcpy(&out.lo, b, 8);
        std::memcpy(&out.hi, b + 8, 8);
        return true;
    }
    // The key of a key record's 16-byte name field (its bytes up to a NUL, at most 15).
    static namekey offield(const char* field) {
        namekey k;
        unsigned char b[16];
        std::memcpy(b, field, 16);
        b[15] = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&k.lo, b, 8);
            std::memcpy(&k.hi, b + 8, 8);
            // The lowest marked byte is the first zero byte (a mark above a zero byte may be false).
            constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            const std::uint64_t zlo = (k.lo - ones) & ~k.lo & highs;
            if (zlo != 0) {
                const int keep = std::countr_zero(zlo) / 8;  // bytes before the zero
                k.lo &= keep == 0 ? 0 : (~0ull >> (64 - 8 * keep));
                k.hi = 0;
            } else {
                const std::uint64_t zhi = (k.hi - ones) & ~k.hi & highs;  // byte 15 is zero
                const int keep = std::countr_zero(zhi) / 8;
                k.hi &= keep == 0 ? 0 : (~0ull >> (64 - 8 * keep));
            }
        } else {
            const void* z = std::memchr(b, 0, 16);
            const auto n = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - b);
            std::memset(b + n, 0, 16 - n);
            std::memcpy(&k.lo, b, 8);
            std::memcpy(&k.hi, b + 8, 8);
        }
        return k;
    }
    std::size_t hash() const {
        const std::uint64_t h = (lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// A map from names to values, open addressing with linear probing; it never shrinks.
template <typename V>
class namekeymap {
public:
    // The value of a name, or nullptr.
    const V* find(const namekey& k) const {
        if (used_.empty()) return nullptr;
        for (std::size_t i = k.hash() & mask_;; i = (i + 1) & mask_) {
            if (!used_[i]) return nullptr;
            if (keys_[i] == k) return &values_[i];
        }
    }
    V* find(const namekey& k) { return const_cast<V*>(static_cast<const namekeymap&>(*this).find(k)); }
    // The value of a name, made (default) when the name is new; *added tells which.
    V& insert(const namekey& k, bool* added = nullptr) {
        if ((size_ + 1) * 2 > used_.size()) grow();
        std::size_t i = k.hash() & mask_;
        for (; used_[i]; i = (i + 1) & mask_)
            if (keys_[i] == k) {
                if (added) *added = false;
                return values_[i];
            }
        used_[i] = 1;
        keys_[i] = k;
        values_[i] = V{};
        ++size_;
        if (added) *added = true;
        return values_[i];
    }
    std::size_t size() const { return size_; }

private:
    void grow() {
        const std::size_t cap = used_.empty() ? 64 : used_.size() * 2;
        std::vector<std::uint8_t> used(cap);
        std::vector<namekey> keys(cap);
        std::vector<V> values(cap);
        const std::size_t mask = cap - 1;
        for (std::size_t j = 0; j < used_.size(); ++j) {
            if (!used_[j]) continue;
            std::size_t i = keys_[j].hash() & mask;
            while (used[i]) i = (i + 1) & mask;
            used[i] = 1;
            keys[i] = keys_[j];
            values[i] = std::move(values_[j]);
        }
        used_.swap(used);
        keys_.swap(keys);
        values_.swap(values);
        mask_ = mask;
    }
    std::vector<std::uint8_t> used_;
    std::vector<namekey> keys_;
    std::vector<V> values_;
    std::size_t size_ = 0;
    std::size_t mask_ = 0;
};

}  // namespace motion
