// The sorted copy: every section in frame order, everything else as it was, at every cut of the input.
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/vmdsortcopy.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

using testsupport::vmddesc;

vmddesc sample() {
    vmddesc d;
    d.header = std::string("Vocaloid Motion Data 0002") + std::string("\x01\x02\x03\x04\x05", 5);
    d.modelname = SJ("ミク");
    for (int f : {10, 0, 5}) {
        testsupport::vmdbone b;
        b.name = SJ("左腕");
        b.frame = f;
        b.rot[0] = static_cast<float>(f) / 100.0f;
        b.pad = static_cast<char>(0xFD);
        d.bones.push_back(b);
    }
    d.morphs = {{"b", 9, 1.0f}, {"a", 1, 0.5f}, {"c", -1, 0.25f}};
    testsupport::vmdcamera c;
    for (int f : {8, 3}) {
        c.frame = f;
        d.cameras.push_back(c);
    }
    testsupport::vmdlight l;
    for (int f : {4, 2}) {
        l.frame = f;
        d.lights.push_back(l);
    }
    testsupport::vmdshadow s;
    for (int f : {6, 1}) {
        s.frame = f;
        d.shadows.push_back(s);
    }
    testsupport::vmdshowik k;
    for (int f : {7, 0}) {
        k.frame = f;
        k.ik = {{SJ("左足ＩＫ"), static_cast<std::uint8_t>(f & 1)}, {"abcdefghijklmnopqrst", 1}};
        d.showiks.push_back(k);
    }
    d.trailing = "tail";
    return d;
}

template <typename T>
bool sortedbyframe(const std::vector<T>& v) {
    return std::is_sorted(v.begin(), v.end(), [](const T& a, const T& b) { return a.frame < b.frame; });
}

class SortCopy : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
    int copy(const std::string& bytes) {
        const std::string in = dir.write("in.vmd", bytes);
        return motion::vmdsortcopyA(dir.file("out.vmd").c_str(), in.c_str());
    }
    std::string out() { return testsupport::readfile(dir.file("out.vmd")); }
};

TEST_F(SortCopy, SortsEverySectionAndKeepsTheRest) {
    const vmddesc d = sample();
    const std::string in = testsupport::buildvmd(d);
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(copy(in), 0);
    const std::string o = out();
    ASSERT_EQ(o.size(), in.size());
    EXPECT_EQ(o.substr(0, 50), in.substr(0, 50));  // header and model name byte for byte
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(o, p));
    ASSERT_EQ(p.bones.size(), 3u);
    EXPECT_EQ(p.bones[0].frame, 0);
    EXPECT_EQ(p.bones[1].frame, 5);
    EXPECT_EQ(p.bones[2].frame, 10);
    EXPECT_EQ(p.bones[2].rot[0], 0.1f);
    EXPECT_NE(o.find('\xFD'), std::string::npos);  // name padding kept as it was
    EXPECT_EQ(p.morphs[0].name, "c");
    EXPECT_TRUE(sortedbyframe(p.morphs));
    EXPECT_TRUE(sortedbyframe(p.cameras));
    EXPECT_TRUE(sortedbyframe(p.lights));
    EXPECT_TRUE(sortedbyframe(p.shadows));
    EXPECT_TRUE(sortedbyframe(p.showiks));
    EXPECT_EQ(p.showiks[1].ik[0].second, 1);
    EXPECT_EQ(p.showiks[1].ik[1].first, "abcdefghijklmnopqrst");  // a name that fills its 20 bytes, whole
    EXPECT_EQ(p.trailing, "tail");
    EXPECT_NE(cap.text().find(" 3 bone key frames.\n"), std::string::npos);
    EXPECT_NE(cap.text().find("74 61 69 6C "), std::string::npos);  // "tail", at any level
    EXPECT_FALSE(motion::mot.AllVmdBones);  // left empty
}

// As the reader: an input that ends where a section would begin gives a well-formed copy of the sections
// before it; one cut anywhere else fails with 2 (the copy is left to the caller to drop).
TEST_F(SortCopy, ACopyOnlyOfAnInputThatEndsWhereASectionWouldBegin) {
    const vmddesc d = sample();
    const std::string full = testsupport::buildvmd(d);
    const auto l = testsupport::layoutof(d);
    // Where the input ends, and the sections after the bones that the copy then holds.
    const std::map<std::size_t, int> boundaries = {{l.bonecount, 0},  {l.morphcount, 0},  {l.cameracount, 1},
                                                   {l.lightcount, 2}, {l.shadowcount, 3}, {l.showikcount, 4}};
    for (std::size_t cut = 0; cut < full.size() - d.trailing.size(); ++cut) {
        const auto b = boundaries.find(cut);
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(copy(full.substr(0, cut)), b != boundaries.end() ? 0 : 2) << "cut at " << cut;
        if (b == boundaries.end()) {
            if (cut >= 25) {
                char line[40];
                std::snprintf(line, sizeof line, " at %06X \n", static_cast<unsigned>(cut));
                EXPECT_NE(cap.text().find("VMD ended inside "), std::string::npos) << "cut at " << cut;
                EXPECT_NE(cap.text().find(line), std::string::npos) << "cut at " << cut << cap.text();
            }
            continue;
        }
        testsupport::parsedvmd p;
        ASSERT_TRUE(testsupport::parsevmd(out(), p)) << "cut at " << cut;
        EXPECT_EQ(p.bones.size(), cut > l.bonecount ? 3u : 0u) << "cut at " << cut;
        EXPECT_EQ(p.sections, b->second) << "cut at " << cut;
        EXPECT_EQ(out().substr(0, 50), full.substr(0, 50));
    }
}

TEST_F(SortCopy, ManyMorphNames) {
    vmddesc d = sample();
    d.morphs.clear();
    for (int i = 0; i < 600; ++i) d.morphs.push_back({"m" + std::to_string(i), 600 - i, 0.0f});
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(copy(testsupport::buildvmd(d)), 0);
    const std::string t = cap.text();
    std::size_t named = 0, over = 0;
    for (std::size_t at = 0; (at = t.find("morph[", at)) != std::string::npos; ++at) ++named;
    for (std::size_t at = 0; (at = t.find("mem over in allsort(morph).: ", at)) != std::string::npos; ++at) ++over;
    EXPECT_EQ(named, 511u);
    EXPECT_EQ(over, 89u);
    EXPECT_NE(t.find("morph[m510]=510 \n"), std::string::npos);
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(out(), p));
    EXPECT_EQ(p.morphs.size(), 600u);
}

TEST_F(SortCopy, Failures) {
    const struct {
        const char* what;
        void (*set)(vmddesc&);
        int result;
    } cases[] = {
        {"127 IK switches", [](vmddesc& d) { d.showiks[0].ik.resize(127, {"x", 1}); }, 0},
        {"128 IK switches", [](vmddesc& d) { d.showiks[0].ik.resize(128, {"x", 1}); }, 1},
        {"negative bone count", [](vmddesc& d) { d.bonecount = -1; }, 2},
        {"negative light count", [](vmddesc& d) { d.lightcount = -7; }, 2},
        {"negative IK switch count", [](vmddesc& d) { d.showiks[1].count = -1; }, 2},
        {"illegal header", [](vmddesc& d) { d.header[22] = 'x'; }, 2},
    };
    for (const auto& c : cases) {
        vmddesc d = sample();
        c.set(d);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(copy(testsupport::buildvmd(d)), c.result) << c.what;
    }
    // After an illegal header both files are closed: the output holds the bytes copied before it.
    EXPECT_EQ(out(), std::string("Vocaloid Motion Data 0"));
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdsortcopyA(dir.file("o.vmd").c_str(), dir.file("none.vmd").c_str()), -1);
    const std::string in = dir.write("in.vmd", testsupport::buildvmd(sample()));
    EXPECT_EQ(motion::vmdsortcopyA("/dev/full", in.c_str()), 4);
}

TEST_F(SortCopy, RealMotions) {
    for (const char* file : {"vmdgadgets_gunner.vmd", "vmdgadgets_camera.vmd", "physics_toggle_test_yyb10th.vmd",
                             "mcmmd_Drink.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(motion::vmdsortcopyA(dir.file("out.vmd").c_str(), path.c_str()), 0) << file;
        testsupport::parsedvmd in, o;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(path), in));
        ASSERT_TRUE(testsupport::parsevmd(out(), o)) << file;
        EXPECT_EQ(testsupport::readfile(path).size(), out().size()) << file;
        EXPECT_TRUE(sortedbyframe(o.bones)) << file;
        EXPECT_TRUE(sortedbyframe(o.cameras)) << file;
        EXPECT_EQ(o.bones.size(), in.bones.size()) << file;
        EXPECT_EQ(o.sections, in.sections) << file;
    }
    const std::string bad = testsupport::testdata_vmd("joint_orient_test.vmd");
    SKIP_WITHOUT_TESTDATA(bad, "joint_orient_test.vmd");
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdsortcopyA(dir.file("out.vmd").c_str(), bad.c_str()), 2);
}

}  // namespace
