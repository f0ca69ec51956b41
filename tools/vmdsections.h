// A VMD motion decoded section by section for the developer tools: every key as its fields, byte fields
// as they are and floats decoded (little-endian), so that two motions can be compared or listed without
// the program's own reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vmdsections {

// One decoded field of a key: bytes to compare as they are, or a float.
struct field {
    bool isfloat;
    std::string bytes;
    float value;
};

// The fields of a bone key: name, frame, position x y z, rotation x y z w, and the interpolation block.
inline constexpr std::size_t kBoneCurves = 9;

struct section {
    std::string name;
    std::vector<std::vector<field>> keys;
};

class reader {
public:
    explicit reader(std::string data) : data_(std::move(data)) {}
    bool atend() const { return pos_ >= data_.size(); }
    bool bytes(std::size_t n, std::vector<field>& key) {
        if (pos_ + n > data_.size()) return false;
        key.push_back({false, data_.substr(pos_, n), 0.0f});
        pos_ += n;
        return true;
    }
    bool floats(int n, std::vector<field>& key) {
        for (int i = 0; i < n; ++i) {
            if (pos_ + 4 > data_.size()) return false;
            std::uint32_t bits = 0;
            for (int b = 3; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(data_[pos_ + static_cast<std::size_t>(b)]);
            float f;
            std::memcpy(&f, &bits, 4);
            key.push_back({true, {}, f});
            pos_ += 4;
        }
        return true;
    }
    bool count(std::uint32_t& n) {
        std::vector<field> k;
        if (!bytes(4, k)) return false;
        n = 0;
        for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(k[0].bytes[static_cast<std::size_t>(b)]);
        return true;
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

// The sections in file order; a file may end after any whole section.
inline bool decode(const std::string& data, std::vector<section>& out) {
    reader r(data);
    section head{"header", {{}}};
    if (!r.bytes(30, head.keys[0]) || !r.bytes(20, head.keys[0])) return false;
    out.push_back(head);
    struct kind {
        const char* name;
        bool (*read)(reader&, std::vector<field>&);
    };
    static const kind kinds[] = {
        {"bone", [](reader& rd, std::vector<field>& k) { return rd.bytes(15, k) && rd.bytes(4, k) && rd.floats(7, k) && rd.bytes(64, k); }},
        {"morph", [](reader& rd, std::vector<field>& k) { return rd.bytes(15, k) && rd.bytes(4, k) && rd.floats(1, k); }},
        {"camera", [](reader& rd, std::vector<field>& k) { return rd.bytes(4, k) && rd.floats(7, k) && rd.bytes(24 + 4 + 1, k); }},
        {"light", [](reader& rd, std::vector<field>& k) { return rd.bytes(4, k) && rd.floats(6, k); }},
        {"shadow", [](reader& rd, std::vector<field>& k) { return rd.bytes(5, k) && rd.floats(1, k); }},
        {"show/IK", [](reader& rd, std::vector<field>& k) {
             std::uint32_t n = 0;
             if (!rd.bytes(5, k) || !rd.count(n) || n > 100000) return false;
             return rd.bytes(21 * static_cast<std::size_t>(n), k);
         }},
    };
    for (const kind& kd : kinds) {
        if (r.atend()) break;
        std::uint32_t n = 0;
        if (!r.count(n)) return false;
        section s{kd.name, {}};
        for (std::uint32_t i = 0; i < n; ++i) {
            s.keys.emplace_back();
            if (!kd.read(r, s.keys.back())) return false;
        }
        out.push_back(std::move(s));
    }
    return r.atend();
}

inline bool load(const char* path, std::vector<section>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(data, out);
}

}  // namespace vmdsections
