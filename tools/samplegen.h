// A synthetic motion written through the WR channel: upper arms lifting and turning about their own axes
// (swing and twist), forearms and wrists turning about their own axes (twist), fingers curling, centre
// and groove moving, morphs, a camera and IK switches; on request also keys on the arm-twist bones and
// upper body 2 keyed under both spellings of its name. Used by tools/makesample and the benchmarks.
#pragma once

#include "foundation/channels.h"
#include "foundation/sjlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace samplegen {

struct options {
    std::int32_t frames = 4;     // keys per bone
    std::int32_t step = 10;      // frames between keys
    std::int32_t extrabones = 0;  // bones outside the 67 channels ("髪N"), for larger motions
    bool camera = true;
    bool twistkeys = false;  // the arm-twist bones turning too
    bool ub2both = false;    // upper body 2 keyed as "上半身2" at every key and as "上半身２" at every other
};

namespace detail {

inline void putname(const char* name, int n) {
    const std::size_t len = std::strlen(name);
    for (int i = 0; i < n; ++i) foundation::wfputc(i < static_cast<int>(len) ? static_cast<unsigned char>(name[i]) : 0);
}

// One bone key whose curves are p, row 0's sixteen parameters (x1 of X, Y, Z and R, then y1, x2, y2);
// consistent rows: row r is row 0 shifted left by r places.
inline void putbonekey(const char* name, std::int32_t frame, const float pos[3], const float rot[4], const int p[16]) {
    putname(name, 15);
    foundation::wfputlong(frame);
    for (int a = 0; a < 3; ++a) foundation::wfputfloat(pos[a]);
    for (int a = 0; a < 4; ++a) foundation::wfputfloat(rot[a]);
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 16; ++j) foundation::wfputc(j + r <= 15 ? p[j + r] : 0);
}

inline void putbone(const char* name, std::int32_t frame, const float pos[3], const float rot[4], int ease) {
    int p[16];
    for (int c = 0; c < 4; ++c) {
        p[c] = 20 + ease;
        p[c + 4] = 20;
        p[c + 8] = 107 - ease;
        p[c + 12] = 107;
    }
    putbonekey(name, frame, pos, rot, p);
}

// A rotation of angle a (radians) about the unit axis (x, y, z).
inline void axisangle(float out[4], float x, float y, float z, double a) {
    const double s = std::sin(a / 2);
    out[0] = static_cast<float>(x * s);
    out[1] = static_cast<float>(y * s);
    out[2] = static_cast<float>(z * s);
    out[3] = static_cast<float>(std::cos(a / 2));
}

}  // namespace detail

// Writes the motion to path (narrow). Returns the number of bone keys written, or -1 on a write error.
inline std::int64_t write(const char* path, const options& o) {
    using namespace detail;
    if (foundation::wfopenA(path) != 0) return -1;
    const char header[30] = "Vocaloid Motion Data 0002";
    for (char c : header) foundation::wfputc(static_cast<unsigned char>(c));
    putname(SJ("サンプル"), 20);

    struct bone {
        const char* name;
        float ax, ay, az;  // turning axis
        double amp;        // radians
        bool moves;        // position keys
        std::int32_t every = 1;  // keyed at every this many keys
    };
    const float s = 0.70710678f;
    std::vector<bone> bones = {
        {SJ("センター"), 0, 1, 0, 0.3, true},       {SJ("グルーブ"), 0, 1, 0, 0.0, true},
        {SJ("上半身"), 1, 0, 0, 0.2, false},        {SJ("首"), 0, 1, 0, 0.3, false},
        {SJ("頭"), 1, 0, 0, 0.2, false},            {SJ("左腕"), 0.6f, -0.4f, 0.6928203f, 0.8, false},
        {SJ("右腕"), 0.6f, 0.4f, 0.6928203f, -0.8, false}, {SJ("左ひじ"), s, -s, 0, 1.2, false},
        {SJ("右ひじ"), s, s, 0, 1.2, false},        {SJ("左手首"), s, -s, 0, 0.6, false},
        {SJ("右手首"), s, s, 0, 0.6, false},        {SJ("左人指１"), 0, 0, 1, 0.5, false},
        {SJ("左中指１"), 0, 0, 1, 0.5, false},      {SJ("右人指１"), 0, 0, 1, -0.5, false},
        {SJ("右親指１"), 0, 1, 0, 0.4, false},      {SJ("左足ＩＫ"), 0, 1, 0, 0.1, true},
    };
    if (o.twistkeys) {
        bones.push_back({SJ("左腕捩"), 0.8f, -0.6f, 0, 0.4, false});
        bones.push_back({SJ("右腕捩"), 0.8f, 0.6f, 0, -0.4, false});
    }
    if (o.ub2both) {
        bones.push_back({SJ("上半身2"), 1, 0, 0, 0.15, false});
        bones.push_back({SJ("上半身２"), 0, 0, 1, 0.25, false, 2});
    }
    std::vector<std::string> extra;
    for (std::int32_t i = 0; i < o.extrabones; ++i) extra.push_back(std::string(SJ("髪")) + std::to_string(i));

    std::int64_t total = static_cast<std::int64_t>(extra.size()) * o.frames;
    for (const bone& b : bones) total += (o.frames + b.every - 1) / b.every;
    foundation::wfputlong(static_cast<std::int32_t>(total));
    // Keys in frame-major order, later frames first for half of them, as files often are unsorted.
    for (std::int32_t k = 0; k < o.frames; ++k) {
        const std::int32_t key = (k % 2 == 0) ? k / 2 : o.frames - 1 - k / 2;
        const std::int32_t frame = key * o.step;
        const double phase = std::sin(0.5 * key);
        for (std::size_t b = 0; b < bones.size(); ++b) {
            if (key % bones[b].every != 0) continue;
            float rot[4];
            axisangle(rot, bones[b].ax, bones[b].ay, bones[b].az, bones[b].amp * phase);
            float pos[3] = {0, 0, 0};
            if (bones[b].moves) {
                pos[0] = static_cast<float>(2.0 * phase);
                pos[1] = static_cast<float>(0.5 * std::cos(0.5 * key));
            }
            putbone(bones[b].name, frame, pos, rot, static_cast<int>((key + b) % 3) * 10);
        }
        for (std::size_t e = 0; e < extra.size(); ++e) {
            float rot[4];
            axisangle(rot, 1, 0, 0, 0.1 * phase * static_cast<double>(e % 5));
            const float pos[3] = {0, 0, 0};
            putbone(extra[e].c_str(), frame, pos, rot, 0);
        }
    }

    // Morphs: a blink and a mouth shape.
    foundation::wfputlong(2 * o.frames);
    for (std::int32_t k = 0; k < o.frames; ++k) {
        for (const char* m : {SJ("まばたき"), SJ("あ")}) {
            putname(m, 15);
            foundation::wfputlong(k * o.step);
            foundation::wfputfloat(static_cast<float>(k % 2));
        }
    }

    // Camera.
    const std::int32_t cams = o.camera ? 2 : 0;
    foundation::wfputlong(cams);
    for (std::int32_t c = 0; c < cams; ++c) {
        foundation::wfputlong(c * o.step * o.frames);
        foundation::wfputfloat(-35.0f);
        for (float v : {0.0f, 10.0f, 0.0f}) foundation::wfputfloat(v);
        for (float v : {0.1f * static_cast<float>(c), 0.0f, 0.0f}) foundation::wfputfloat(v);
        for (int i = 0; i < 24; ++i) foundation::wfputc(i % 4 < 2 ? 20 : 107);
        foundation::wfputlong(30);
        foundation::wfputc(0);
    }
    foundation::wfputlong(0);  // light
    foundation::wfputlong(0);  // self-shadow

    // IK switches: the leg IKs off and on again.
    foundation::wfputlong(2);
    for (std::int32_t i = 0; i < 2; ++i) {
        foundation::wfputlong(i * o.step);
        foundation::wfputc(1);
        foundation::wfputlong(2);
        for (const char* n : {SJ("左足ＩＫ"), SJ("右足ＩＫ")}) {
            putname(n, 20);
            foundation::wfputc(i);
        }
    }
    const bool failed = foundation::wfisclosed() != 0;
    if (foundation::wfclose() != 0 || failed) return -1;
    return total;
}

// Writes a reference-pose motion, as a person makes one for a model to learn its twist axes from: one key
// at frame 0 on each of the four twist bones (arm twist and hand twist, left and right), each turned 60
// degrees about its arm, the arms lowered by armdown degrees from the horizontal (0 for a model standing
// in a T pose, 30 or so for one in an A pose). The left arm points along +x, the right arm along -x.
// Returns the number of bone keys written (4), or -1 on a write error.
inline std::int64_t writereferencepose(const char* path, double armdown) {
    using namespace detail;
    if (foundation::wfopenA(path) != 0) return -1;
    const char header[30] = "Vocaloid Motion Data 0002";
    for (char c : header) foundation::wfputc(static_cast<unsigned char>(c));
    putname(SJ("基準ポーズ"), 20);
    const double down = armdown * 3.14159265358979 / 180.0;
    const auto c = static_cast<float>(std::cos(down)), s = static_cast<float>(std::sin(down));
    struct bone {
        const char* name;
        float side;  // +1 left, -1 right
    };
    const bone bones[4] = {{SJ("左腕捩"), 1}, {SJ("左手捩"), 1}, {SJ("右腕捩"), -1}, {SJ("右手捩"), -1}};
    foundation::wfputlong(4);
    for (const bone& b : bones) {
        float rot[4];
        axisangle(rot, b.side * c, -s, 0, 60.0 * 3.14159265358979 / 180.0);
        const float pos[3] = {0, 0, 0};
        putbone(b.name, 0, pos, rot, 0);
    }
    for (int section = 0; section < 5; ++section) foundation::wfputlong(0);  // morphs .. IK switches
    const bool failed = foundation::wfisclosed() != 0;
    if (foundation::wfclose() != 0 || failed) return -1;
    return 4;
}

// ---- Made dances for the trunk and the feet ----

// The kinds of trunk dance writetrunk makes.
enum class trunkkind {
    groove,  // a keyed groove travelling up and down, leg-IK parents keyed, a mother that stays
    turn39,  // the same, the mother turning 39 degrees about the vertical and travelling 6 units
    turn90,  // the mother turning 90 degrees in 30 frames, the leg IK bones keyed from after the turn on,
             // no leg-IK parents
    walk,    // a walk: the center walks on and bobs, each foot planted, then swung; no groove, no leg-IK
             // parents
};

// A trunk dance of `frames` frames shaped like a real one: the trunk, the legs with their IK bones, the
// arms with twist bones keyed on frames of their own, each bone at irregular gaps, and 200 hair and skirt
// bones outside the channels with sparse keys. Returns the bone keys written, or -1 on a write error.
inline std::int64_t writetrunk(const char* path, trunkkind kind, std::int32_t frames) {
    using namespace detail;
    struct key {
        std::string name;
        std::int32_t frame;
        float pos[3], rot[4];
        int ease;
    };
    std::vector<key> keys;
    std::uint32_t seed = 12345;
    const auto gap = [&](int from, int to) {
        seed = seed * 1103515245u + 12345u;
        return from + static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(to - from + 1));
    };
    // A key's place and its turn about an axis.
    struct place {
        double x, y, z;
    };
    struct turn {
        float ax, ay, az;
        double degrees;
    };
    const auto put = [&](const char* name, std::int32_t f, place p, turn r, int ease) {
        key k{name, f, {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}, {}, ease};
        const float l = std::sqrt(r.ax * r.ax + r.ay * r.ay + r.az * r.az);
        axisangle(k.rot, r.ax / l, r.ay / l, r.az / l, r.degrees * 3.141592653589793 / 180.0);
        keys.push_back(k);
    };
    // A bone that dances: keyed at gaps of from..to frames, turning by up to amp degrees, travelling by up
    // to travel units.
    struct dancer {
        const char* name;
        int from, to;
        double amp, travel = 0.0;
    };
    // One bone at irregular gaps from frame first on, turning about a wandering axis (index sets it apart).
    const auto dance = [&](const dancer& b, int index, int first) {
        const char* name = b.name;
        const int from = b.from, to = b.to;
        const double amp = b.amp, travel = b.travel;
        for (int f = first, i = 0; f < frames; f += gap(from, to), ++i) {
            const double t = 0.043 * f + 0.9 * index;
            put(name, f,
                {travel * std::sin(0.7 * t), 0.6 * travel * std::cos(1.1 * t), 0.5 * travel * std::sin(0.4 * t)},
                {static_cast<float>(std::sin(1.3 * index + 0.01 * f)), 1.0f,
                 static_cast<float>(0.5 * std::cos(0.8 * index + t)), amp * std::sin(t + i)},
                (i % 3) * 15);
        }
    };
    const bool walk = kind == trunkkind::walk;
    if (kind == trunkkind::turn39) {
        for (int f = 0, i = 0; f < frames; f += gap(15, 45), ++i) {
            const double s = std::min(1.0, f / (0.6 * frames)), e = s * s * (3 - 2 * s);
            put(SJ("全ての親"), f, {1.8 * std::sin(3 * s), 0, -6 * e},
                {0.05f * static_cast<float>(std::sin(f * 0.1)), 1, 0.04f, 39 * e}, (i % 2) * 30);
        }
    } else if (kind == trunkkind::turn90) {
        put(SJ("全ての親"), 0, {0, 0, 0}, {0, 1, 0, 0}, 0);
        put(SJ("全ての親"), 100, {0, 0, 0}, {0, 1, 0, 0}, 0);
        put(SJ("全ての親"), 130, {3, 0, -4}, {0, 1, 0, 90}, 30);
    }
    if (walk) {
        for (int f = 0; f < frames; f += 4)
            put(SJ("センター"), f, {0.2 * std::sin(f * 0.2), 0.3 * std::fabs(std::sin(f * 0.1)), -0.06 * f},
                {0, 1, 0, 6 * std::sin(f * 0.1)}, 0);
        for (int side = 0; side < 2; ++side)
            for (int f = 15 * side; f < frames; f += 30) {
                const char* ik = side == 0 ? SJ("左足ＩＫ") : SJ("右足ＩＫ");
                const double z = -0.06 * (f + 15);
                put(ik, f, {0, 0, z + 1.8}, {1, 0, 0, 0}, 0);
                put(ik, f + 6, {0, 0.8, z}, {1, 0, 0, -20}, 30);
                put(ik, f + 12, {0, 0, z - 1.8}, {1, 0, 0, 0}, 30);
            }
    } else {
        dance({SJ("センター"), 3, 12, 10, 1.5}, 1, 0);
        const int first = kind == trunkkind::turn90 ? 150 : 0;
        dance({SJ("左足ＩＫ"), 5, 14, 20, 0.6}, 11, first);
        dance({SJ("右足ＩＫ"), 4, 16, 20, 0.6}, 12, first + 3);
        dance({SJ("グルーブ"), 5, 15, 8, 1.5}, 2, 0);
    }
    if (kind == trunkkind::groove || kind == trunkkind::turn39) {
        dance({SJ("左足IK親"), 10, 30, 10, 0.3}, 14, 0);
        dance({SJ("右足IK親"), 12, 28, 10, 0.3}, 15, 0);
    }
    const dancer trunk[] = {
        {SJ("腰"), 6, 15, 12},
        {SJ("下半身"), 4, 12, 20},
        {SJ("上半身"), 4, 10, 20},
        {SJ("上半身2"), 5, 12, 15},
        {SJ("上半身3"), 6, 14, 10},
        {SJ("首"), 3, 9, 25},
        {SJ("頭"), 3, 8, 25},
        {SJ("左足"), 4, 10, 25},
        {SJ("右足"), 4, 11, 25},
        {SJ("左ひざ"), 4, 10, 40},
        {SJ("右ひざ"), 4, 10, 40},
        {SJ("左足首"), 5, 12, 20},
        {SJ("右足首"), 5, 12, 20},
        {SJ("左肩P"), 8, 16, 10},
        {SJ("右肩P"), 8, 16, 10},
        {SJ("左肩"), 6, 14, 10},
        {SJ("右肩"), 6, 14, 10},
        {SJ("左腕"), 3, 11, 40},
        {SJ("右腕"), 3, 11, 40},
        {SJ("左腕捩"), 5, 17, 30},
        {SJ("右腕捩"), 6, 15, 30},
        {SJ("左ひじ"), 3, 12, 50},
        {SJ("右ひじ"), 3, 12, 50},
        {SJ("左手捩"), 7, 16, 30},
        {SJ("右手捩"), 6, 18, 30},
        {SJ("左手首"), 4, 12, 30},
        {SJ("右手首"), 4, 12, 30},
        {SJ("左親指０"), 10, 30, 15},
        {SJ("右親指０"), 10, 30, 15},
        {SJ("左つま先ＩＫ"), 20, 40, 5},
        {SJ("右つま先ＩＫ"), 20, 40, 5},
    };
    int index = 20;
    for (const auto& b : trunk) {
        dance(b, index, index % 5);
        ++index;
    }
    std::vector<std::string> extra;
    for (int i = 0; i < 200; ++i)
        extra.push_back((i % 2 ? std::string(SJ("スカート")) : std::string(SJ("髪"))) + std::to_string(i));
    for (std::size_t i = 0; i < extra.size(); ++i)
        for (int f = static_cast<int>(i % 9); f < frames; f += gap(20, 90))
            put(extra[i].c_str(), f, {0, 0, 0}, {1, 0, 0, 5.0 * std::sin(f + static_cast<double>(i))}, 0);

    if (foundation::wfopenA(path) != 0) return -1;
    const char header[30] = "Vocaloid Motion Data 0002";
    for (char c : header) foundation::wfputc(static_cast<unsigned char>(c));
    putname(SJ("サンプル"), 20);
    foundation::wfputlong(static_cast<std::int32_t>(keys.size()));
    for (const key& k : keys) putbone(k.name.c_str(), k.frame, k.pos, k.rot, k.ease);
    for (int i = 0; i < 5; ++i) foundation::wfputlong(0);  // morphs, camera, light, self-shadow, IK switches
    const bool failed = foundation::wfisclosed() != 0;
    if (foundation::wfclose() != 0 || failed) return -1;
    return static_cast<std::int64_t>(keys.size());
}

}  // namespace samplegen
