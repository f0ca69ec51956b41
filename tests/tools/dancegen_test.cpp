// The made dance shaped like a real one: the shape the benchmarks and tools/identical.sh rely on (its
// counts, bones keyed on frames of their own at irregular gaps, the bones a real dance keys), read back by
// the tests' own parser, and the same bytes from the same seed.
#include "dancegen.h"
#include "foundation/sjlit.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct dance {
    testsupport::parsedvmd p;
    std::map<std::string, std::vector<testsupport::vmdbone>> bones;  // by name, in frame order
    std::string bytes;
};

dance made(testsupport::TempDir& dir, const dancegen::options& o, const std::string& file = "dance.vmd") {
    dance d;
    const std::string path = dir.file(file);
    EXPECT_EQ(dancegen::write(path.c_str(), o), dancegen::kBoneKeys * o.length);
    d.bytes = testsupport::readfile(path);
    EXPECT_TRUE(testsupport::parsevmd(d.bytes, d.p));
    for (const testsupport::vmdbone& b : d.p.bones) d.bones[b.name].push_back(b);
    for (auto& [name, keys] : d.bones)
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    return d;
}

std::string sj(const char8_t* s) { return foundation::sjlit(s); }

class DanceShape : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(DanceShape, CountsGapsAndTheBonesARealDanceKeys) {
    const dance d = made(dir, {});
    EXPECT_EQ(d.p.bones.size(), static_cast<std::size_t>(dancegen::kBoneKeys));
    EXPECT_EQ(d.bones.size(), static_cast<std::size_t>(dancegen::kBones));
    EXPECT_EQ(d.p.morphs.size(), static_cast<std::size_t>(dancegen::kMorphKeys));
    std::int32_t last = 0, longest = 0;
    for (const auto& [name, keys] : d.bones) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_TRUE(i == 0 || keys[i].frame > keys[i - 1].frame) << "two keys of a bone on one frame";
            if (i > 0) longest = std::max(longest, keys[i].frame - keys[i - 1].frame);
        }
        last = std::max(last, keys.back().frame);
    }
    EXPECT_EQ(last, dancegen::kFrames - 1);
    EXPECT_EQ(longest, dancegen::kLongestGap);

    // The arm and twist bones: 600 to 900 keys each, at gaps of their own (a twist bone shares few of its
    // arm bone's frames), short and long ones mixed.
    const char8_t* arms[][2] = {{u8"左腕", u8"左腕捩"},
                                {u8"左ひじ", u8"左手捩"},
                                {u8"右腕", u8"右腕捩"},
                                {u8"右ひじ", u8"右手捩"},
                                {u8"左手首", u8"右手首"}};
    for (const auto& pair : arms) {
        std::set<std::int32_t> frames[2];
        for (int i = 0; i < 2; ++i) {
            const std::vector<testsupport::vmdbone>& keys = d.bones.at(sj(pair[i]));
            EXPECT_GE(keys.size(), 600u);
            EXPECT_LE(keys.size(), 900u);
            std::set<std::int32_t> gaps;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                frames[i].insert(keys[k].frame);
                if (k > 0) gaps.insert(keys[k].frame - keys[k - 1].frame);
            }
            EXPECT_GE(gaps.size(), 20u) << "irregular gaps";
            EXPECT_EQ(*gaps.rbegin(), dancegen::kLongestGap);
        }
        std::size_t shared = 0;
        for (const std::int32_t f : frames[0]) shared += frames[1].count(f);
        EXPECT_LT(shared * 4, frames[0].size()) << "frames of their own";
    }
    // The groove moves at every one of its keys; shoulder P, upper body 2 and thumb 0 are keyed.
    const std::vector<testsupport::vmdbone>& groove = d.bones.at(sj(u8"グルーブ"));
    EXPECT_EQ(groove.size(), static_cast<std::size_t>(dancegen::kGrooveKeys));
    for (const testsupport::vmdbone& k : groove) EXPECT_NE(k.pos[1], 0.0f);
    for (const char8_t* n : {u8"左肩P", u8"右肩P", u8"上半身2", u8"左親指０", u8"右親指０"})
        EXPECT_GT(d.bones.count(sj(n)) ? d.bones.at(sj(n)).size() : 0u, 50u) << reinterpret_cast<const char*>(n);
}

TEST_F(DanceShape, TheSeedDecidesEveryByteAndTheLengthScalesTheDance) {
    EXPECT_EQ(made(dir, {}, "a.vmd").bytes, made(dir, {}, "b.vmd").bytes);
    dancegen::options other;
    other.seed = 2;
    const dance d2 = made(dir, other, "c.vmd");
    EXPECT_EQ(d2.p.bones.size(), static_cast<std::size_t>(dancegen::kBoneKeys));
    EXPECT_NE(d2.bytes, made(dir, {}, "d.vmd").bytes);
    dancegen::options twice;
    twice.length = 2;
    const dance d = made(dir, twice, "e.vmd");
    std::int32_t last = 0;
    for (const testsupport::vmdbone& b : d.p.bones) last = std::max(last, b.frame);
    EXPECT_EQ(last, 2 * dancegen::kFrames - 1);
    EXPECT_EQ(d.p.morphs.size(), static_cast<std::size_t>(2 * dancegen::kMorphKeys));
}
