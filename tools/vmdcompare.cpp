// Compares two VMD motions key by key: vmdcompare <a.vmd> <b.vmd> [tolerance]
// Every section is decoded; names, frames and byte fields must be equal, floats within the tolerance
// (1e-5 by default, relative to the larger magnitude when that is above 1). Exit 0 when the motions
// match, 1 when they differ (the first difference is printed), 2 when a file cannot be read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One decoded field of a key: bytes to compare as they are, or a float.
struct field {
    bool isfloat;
    std::string bytes;
    float value;
};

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
bool decode(const std::string& data, std::vector<section>& out) {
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

bool load(const char* path, std::vector<section>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(data, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: vmdcompare <a.vmd> <b.vmd> [tolerance]\n", stderr);
        return 2;
    }
    const double tol = argc > 3 ? std::strtod(argv[3], nullptr) : 1e-5;
    std::vector<section> a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) {
        std::fprintf(stderr, "vmdcompare: cannot read %s\n", !load(argv[1], a) ? argv[1] : argv[2]);
        return 2;
    }
    if (a.size() != b.size()) {
        std::printf("vmdcompare: %zu sections against %zu\n", a.size(), b.size());
        return 1;
    }
    std::size_t keys = 0;
    for (std::size_t s = 0; s < a.size(); ++s) {
        if (a[s].keys.size() != b[s].keys.size()) {
            std::printf("vmdcompare: %s: %zu keys against %zu\n", a[s].name.c_str(), a[s].keys.size(), b[s].keys.size());
            return 1;
        }
        for (std::size_t k = 0; k < a[s].keys.size(); ++k, ++keys) {
            const auto& fa = a[s].keys[k];
            const auto& fb = b[s].keys[k];
            for (std::size_t f = 0; f < fa.size(); ++f) {
                bool same;
                if (fa[f].isfloat) {
                    const double x = fa[f].value, y = fb[f].value;
                    const double scale = std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
                    same = (x == y) || (std::isnan(x) && std::isnan(y)) || std::fabs(x - y) <= tol * scale;
                } else {
                    same = fa[f].bytes == fb[f].bytes;
                }
                if (!same) {
                    std::printf("vmdcompare: %s key %zu differs in field %zu", a[s].name.c_str(), k, f);
                    if (fa[f].isfloat) std::printf(" (%.9g against %.9g)", static_cast<double>(fa[f].value), static_cast<double>(fb[f].value));
                    std::printf("\n");
                    return 1;
                }
            }
        }
    }
    std::printf("vmdcompare: %zu keys match (tolerance %g)\n", keys, tol);
    return 0;
}
