// VMD bytes from a description, and a plain parser of VMD bytes, for tests. The builder writes every
// section the description asks for, with counts that may differ from the records given, and can cut
// the result at any byte offset.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using bzbytes = std::array<std::uint8_t, 64>;

// A consistent block from sixteen parameters in row-0 order (rows 1-3 shifted, tails zero).
bzbytes bzfrom(const std::array<int, 16>& p);
// All four curves (20, 20, 107, 107).
bzbytes linearbz();

struct vmdbone {
    std::string name;  // raw bytes; padded to 15 with `pad` (longer names are cut at 15)
    std::int32_t frame = 0;
    float pos[3] = {0, 0, 0};
    float rot[4] = {0, 0, 0, 1};
    bzbytes bz = linearbz();
    char pad = 0;
};

struct vmdmorph {
    std::string name;
    std::int32_t frame = 0;
    float value = 0;
    char pad = 0;
};

struct vmdcamera {
    std::int32_t frame = 0;
    float distance = -45;
    float pos[3] = {0, 10, 0};
    float rot[3] = {0, 0, 0};
    std::array<std::uint8_t, 24> bz{};
    std::int32_t viewangle = 30;
    std::uint8_t perspective = 0;
};

struct vmdlight {
    std::int32_t frame = 0;
    float colour[3] = {0.6f, 0.6f, 0.6f};
    float pos[3] = {-0.5f, -1, 0.5f};
};

struct vmdshadow {
    std::int32_t frame = 0;
    std::uint8_t mode = 1;
    float distance = 0.1f;
};

struct vmdshowik {
    std::int32_t frame = 0;
    std::uint8_t show = 1;
    std::vector<std::pair<std::string, std::uint8_t>> ik;  // names padded to 20 with zeros
    std::optional<std::int32_t> count;                      // written in place of ik.size()
};

// The records of every section, in file order.
struct vmdsectionrecords {
    std::vector<vmdbone> bones;
    std::vector<vmdmorph> morphs;
    std::vector<vmdcamera> cameras;
    std::vector<vmdlight> lights;
    std::vector<vmdshadow> shadows;
    std::vector<vmdshowik> showiks;
};

struct vmddesc : vmdsectionrecords {
    std::string header = std::string("Vocaloid Motion Data 0002") + std::string(5, '\0');  // padded/cut to 30
    std::string modelname = "model";                                                      // padded/cut to 20
    // Counts written in place of the number of records given.
    std::optional<std::int32_t> bonecount, morphcount, cameracount, lightcount, shadowcount, showikcount;
    // Sections after the bone section that are present: 0 (file ends after the bones) to 5 (all).
    int sections = 5;
    std::string trailing;         // bytes after the show/IK section
    std::optional<std::size_t> cut;  // keep only this many bytes
};

std::string buildvmd(const vmddesc& d);

// Byte offsets of the sections in a built file (offset of each count), for cutting tests.
struct vmdlayout {
    std::size_t bonecount = 50, morphcount = 0, cameracount = 0, lightcount = 0, shadowcount = 0, showikcount = 0,
                end = 0;
};
vmdlayout layoutof(const vmddesc& d);

// A plain parse of well-formed VMD bytes (for checking what the program wrote). Names keep their bytes
// up to the first NUL. Returns false when the bytes are not a complete file of the sections present.
struct parsedvmd : vmdsectionrecords {
    std::string header, modelname;
    int sections = 0;
    std::string trailing;
};
bool parsevmd(const std::string& bytes, parsedvmd& out);

}  // namespace testsupport
