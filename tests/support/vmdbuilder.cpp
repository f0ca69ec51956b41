#include "support/vmdbuilder.h"

#include <cstring>

namespace testsupport {

namespace {

void put32(std::string& s, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void putf(std::string& s, float f) {
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    put32(s, v);
}

void putfixed(std::string& s, const std::string& text, std::size_t n, char pad) {
    for (std::size_t i = 0; i < n; ++i) s.push_back(i < text.size() ? text[i] : (i == text.size() ? '\0' : pad));
}

struct cursor {
    const std::string& b;
    std::size_t at = 0;
    bool ok = true;
    bool has(std::size_t n) const { return at + n <= b.size(); }
    std::int32_t i32() {
        if (!has(4)) {
            ok = false;
            return 0;
        }
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        at += 4;
        return static_cast<std::int32_t>(u);
    }
    float f32() {
        const std::int32_t v = i32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::uint8_t u8() {
        if (!has(1)) {
            ok = false;
            return 0;
        }
        return static_cast<std::uint8_t>(b[at++]);
    }
    std::string text(std::size_t n) {
        if (!has(n)) {
            ok = false;
            return {};
        }
        std::string s = b.substr(at, n);
        at += n;
        const auto z = s.find('\0');
        return z == std::string::npos ? s : s.substr(0, z);
    }
};

}  // namespace

bzbytes bzfrom(const std::array<int, 16>& p) {
    bzbytes bz{};
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j + r <= 15; ++j) bz[static_cast<std::size_t>(16 * r + j)] = static_cast<std::uint8_t>(p[static_cast<std::size_t>(j + r)]);
    return bz;
}

bzbytes linearbz() { return bzfrom({20, 20, 20, 20, 20, 20, 20, 20, 107, 107, 107, 107, 107, 107, 107, 107}); }

vmdlayout layoutof(const vmddesc& d) {
    vmdlayout l;
    l.bonecount = 50;
    l.morphcount = l.bonecount + 4 + 111 * d.bones.size();
    l.cameracount = l.morphcount + 4 + 23 * d.morphs.size();
    l.lightcount = l.cameracount + 4 + 61 * d.cameras.size();
    l.shadowcount = l.lightcount + 4 + 28 * d.lights.size();
    l.showikcount = l.shadowcount + 4 + 9 * d.shadows.size();
    std::size_t ik = 0;
    for (const auto& s : d.showiks) ik += 9 + 21 * s.ik.size();
    l.end = l.showikcount + 4 + ik;
    return l;
}

std::string buildvmd(const vmddesc& d) {
    std::string s;
    putfixed(s, d.header, 30, '\0');
    s.resize(30);
    std::string model = d.modelname;
    if (model.size() > 20) model.resize(20);
    putfixed(s, model, 20, '\0');

    put32(s, d.bonecount.value_or(static_cast<std::int32_t>(d.bones.size())));
    for (const auto& b : d.bones) {
        putfixed(s, b.name.substr(0, 15), 15, b.pad);
        put32(s, b.frame);
        for (float p : b.pos) putf(s, p);
        for (float r : b.rot) putf(s, r);
        s.append(reinterpret_cast<const char*>(b.bz.data()), 64);
    }
    if (d.sections >= 1) {
        put32(s, d.morphcount.value_or(static_cast<std::int32_t>(d.morphs.size())));
        for (const auto& m : d.morphs) {
            putfixed(s, m.name.substr(0, 15), 15, m.pad);
            put32(s, m.frame);
            putf(s, m.value);
        }
    }
    if (d.sections >= 2) {
        put32(s, d.cameracount.value_or(static_cast<std::int32_t>(d.cameras.size())));
        for (const auto& c : d.cameras) {
            put32(s, c.frame);
            putf(s, c.distance);
            for (float p : c.pos) putf(s, p);
            for (float r : c.rot) putf(s, r);
            s.append(reinterpret_cast<const char*>(c.bz.data()), 24);
            put32(s, c.viewangle);
            s.push_back(static_cast<char>(c.perspective));
        }
    }
    if (d.sections >= 3) {
        put32(s, d.lightcount.value_or(static_cast<std::int32_t>(d.lights.size())));
        for (const auto& l : d.lights) {
            put32(s, l.frame);
            for (float c : l.colour) putf(s, c);
            for (float p : l.pos) putf(s, p);
        }
    }
    if (d.sections >= 4) {
        put32(s, d.shadowcount.value_or(static_cast<std::int32_t>(d.shadows.size())));
        for (const auto& h : d.shadows) {
            put32(s, h.frame);
            s.push_back(static_cast<char>(h.mode));
            putf(s, h.distance);
        }
    }
    if (d.sections >= 5) {
        put32(s, d.showikcount.value_or(static_cast<std::int32_t>(d.showiks.size())));
        for (const auto& k : d.showiks) {
            put32(s, k.frame);
            s.push_back(static_cast<char>(k.show));
            put32(s, k.count.value_or(static_cast<std::int32_t>(k.ik.size())));
            for (const auto& e : k.ik) {
                putfixed(s, e.first.substr(0, 20), 20, '\0');
                s.push_back(static_cast<char>(e.second));
            }
        }
        s += d.trailing;
    }
    if (d.cut && *d.cut < s.size()) s.resize(*d.cut);
    return s;
}

bool parsevmd(const std::string& bytes, parsedvmd& out) {
    out = parsedvmd{};
    cursor c{bytes};
    if (!c.has(50)) return false;
    out.header = bytes.substr(0, 30);
    c.at = 30;
    out.modelname = c.text(20);
    std::int32_t n = c.i32();
    if (!c.ok || n < 0) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        vmdbone b;
        b.name = c.text(15);
        b.frame = c.i32();
        for (float& p : b.pos) p = c.f32();
        for (float& r : b.rot) r = c.f32();
        for (auto& x : b.bz) x = c.u8();
        if (!c.ok) return false;
        out.bones.push_back(b);
    }
    auto section = [&](auto&& readone) {
        if (c.at == bytes.size()) return false;
        const std::int32_t cnt = c.i32();
        if (!c.ok || cnt < 0) {
            c.ok = false;
            return false;
        }
        for (std::int32_t i = 0; i < cnt && c.ok; ++i) readone();
        if (c.ok) ++out.sections;
        return c.ok;
    };
    if (!section([&] {
            vmdmorph m;
            m.name = c.text(15);
            m.frame = c.i32();
            m.value = c.f32();
            out.morphs.push_back(m);
        }))
        return c.ok;
    if (!section([&] {
            vmdcamera k;
            k.frame = c.i32();
            k.distance = c.f32();
            for (float& p : k.pos) p = c.f32();
            for (float& r : k.rot) r = c.f32();
            for (auto& x : k.bz) x = c.u8();
            k.viewangle = c.i32();
            k.perspective = c.u8();
            out.cameras.push_back(k);
        }))
        return c.ok;
    if (!section([&] {
            vmdlight k;
            k.frame = c.i32();
            for (float& x : k.colour) x = c.f32();
            for (float& p : k.pos) p = c.f32();
            out.lights.push_back(k);
        }))
        return c.ok;
    if (!section([&] {
            vmdshadow k;
            k.frame = c.i32();
            k.mode = c.u8();
            k.distance = c.f32();
            out.shadows.push_back(k);
        }))
        return c.ok;
    if (!section([&] {
            vmdshowik k;
            k.frame = c.i32();
            k.show = c.u8();
            const std::int32_t m = c.i32();
            if (m < 0 || m > 1000) {
                c.ok = false;
                return;
            }
            for (std::int32_t i = 0; i < m && c.ok; ++i) {
                std::string nm = c.text(20);
                const std::uint8_t on = c.u8();
                k.ik.emplace_back(nm, on);
            }
            out.showiks.push_back(k);
        }))
        return c.ok;
    out.trailing = bytes.substr(c.at);
    return true;
}

}  // namespace testsupport
