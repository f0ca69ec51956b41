// Reading VMD files into memory: sections, header checks, cut files at every offset, limits.
#include "motion/vmdreader.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/vmdrecords.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using motion::mot;
using testsupport::vmddesc;

// A small motion with a record in every section.
vmddesc sample() {
    vmddesc d;
    d.modelname = SJ("初音ミク");
    testsupport::vmdbone b;
    b.name = SJ("左腕");
    b.frame = 10;
    b.pos[1] = 1.5f;
    b.rot[2] = 0.6f;
    b.rot[3] = 0.8f;
    d.bones.push_back(b);
    b.name = SJ("センター");
    b.frame = 0;
    d.bones.push_back(b);
    d.morphs.push_back({SJ("まばたき"), 5, 1.0f});
    d.morphs.push_back({"a", 2, 0.5f});
    testsupport::vmdcamera c;
    c.frame = 7;
    d.cameras = {c, c};
    d.cameras[1].frame = 3;
    d.lights.push_back({});
    d.shadows.push_back({});
    testsupport::vmdshowik ik;
    ik.frame = 4;
    ik.ik = {{SJ("左足ＩＫ"), 0}, {SJ("右足ＩＫ"), 1}};
    d.showiks.push_back(ik);
    return d;
}

class Reader : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
    int read(const std::string& bytes) { return motion::vmdreadtoMEMA(dir.write("in.vmd", bytes).c_str()); }
};

TEST_F(Reader, ReadsEverySection) {
    const vmddesc d = sample();
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(read(testsupport::buildvmd(d)), 0);
    EXPECT_STREQ(mot.vmdmodelname, SJ("初音ミク"));
    ASSERT_EQ(mot.actualnumdat, 2);
    EXPECT_EQ(mot.maxalloc, 2 * 2 + 262144);
    EXPECT_STREQ(mot.AllVmdBones[0].name, SJ("左腕"));
    EXPECT_EQ(mot.AllVmdBones[0].frame, 10);
    EXPECT_EQ(mot.AllVmdBones[0].pos[1], 1.5f);
    EXPECT_EQ(mot.AllVmdBones[0].rot.z, 0.6f);
    EXPECT_EQ(0, std::memcmp(mot.AllVmdBones[0].bz, d.bones[0].bz.data(), 64));
    EXPECT_STREQ(mot.AllVmdBones[1].name, SJ("センター"));
    ASSERT_EQ(mot.maxmorphframes, 2);
    EXPECT_STREQ(mot.AllVmdMorphs[0].name, SJ("まばたき"));
    EXPECT_EQ(mot.AllVmdMorphs[1].value, 0.5f);
    ASSERT_EQ(mot.maxshowikdata, 1);
    EXPECT_EQ(mot.AllVmdShowIKs[0].ikcount, 2);
    EXPECT_STREQ(mot.AllVmdShowIKs[0].ik[1].name, SJ("右足ＩＫ"));
    EXPECT_EQ(mot.AllVmdShowIKs[0].ik[1].on, 1);
    // The channels are filled later, by the distribution.
    EXPECT_EQ(motion::channel(motion::LeftArm).maxblock, 0);
    const std::string path = dir.file("in.vmd");
    EXPECT_EQ(cap.text(), "Reading from: " + path +
                              " \n 2 morphs ... OK. \n 2 cameras ... OK. \n 1 light data ... "
                              "Light 1: frametime=0  RGB(0.6,0.6,0.6) pos(-0.5,-1,0.5) \nOK. \n"
                              " 1 self-shadow data ... OK. \n 1 show-and-IK data ... OK. \ndone. \n\n");
}

TEST_F(Reader, IllegalHeaders) {
    const struct {
        std::size_t at;
        char byte;
        const char* message;
    } cases[] = {
        {3, 'b', "Illegal file format at 000004=(62) \n"},
        {24, '1', "Illegal file format at 000019=(31) \n"},
        {0, 'v', "Illegal file format at 000001=(76) \n"},
    };
    for (const auto& c : cases) {
        std::string bytes = testsupport::buildvmd(sample());
        bytes[c.at] = c.byte;
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(read(bytes), 2);
        EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
        EXPECT_EQ(cap.text().find("done."), std::string::npos);
    }
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(read("Voc"), 2);
    EXPECT_NE(cap.text().find("Illegal file format at 000003=(FFFFFFFF) \n"), std::string::npos);
}

TEST_F(Reader, HeaderBytesOutsideTheChecksAreFree) {
    vmddesc d = sample();
    d.header = "VocaXXXXXXXXXXXXXXXXX0002XXXXX";
    EXPECT_EQ(read(testsupport::buildvmd(d)), 0);
}

// A file may end only where a section would begin (older writers stop after any section): it reads with
// 0 and its information line there, every record of the sections before kept. Cut anywhere else it is
// bad (2).
TEST_F(Reader, CutAtEveryOffset) {
    const vmddesc d = sample();
    const std::string full = testsupport::buildvmd(d);
    const auto l = testsupport::layoutof(d);
    ASSERT_EQ(l.end, full.size());
    const std::map<std::size_t, std::string> boundaries = {
        {l.bonecount, "  info: VMD ended with only bone motion(s). \n"},
        {l.morphcount, "  info: VMD ended with only bone motion(s). \n"},
        {l.cameracount, "  info: VMD ended with morph data. \n"},
        {l.lightcount, "  info: VMD ended with camera data. \n"},
        {l.shadowcount, "  info: VMD ended with light data. \n"},
        {l.showikcount, "  info: VMD ended with self-shadow data. \n"},
        {l.end, "OK. \ndone. \n"}};
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        const auto b = boundaries.find(cut);
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(read(full.substr(0, cut)), b != boundaries.end() ? 0 : 2) << "cut at " << cut;
        if (b == boundaries.end()) {
            EXPECT_TRUE(cap.text().find("VMD ended inside ") != std::string::npos ||
                        cap.text().find("Illegal file format at ") != std::string::npos)
                << "cut at " << cut << cap.text();
            continue;
        }
        EXPECT_NE(cap.text().find(b->second), std::string::npos) << "cut at " << cut;
        EXPECT_EQ(mot.actualnumdat, cut > l.bonecount ? 2 : 0) << "cut at " << cut;
        EXPECT_EQ(mot.maxmorphframes, cut >= l.cameracount ? 2 : 0) << "cut at " << cut;
        EXPECT_EQ(mot.maxshowikdata, cut == l.end ? 1 : 0) << "cut at " << cut;
    }
}

// The line of a cut file names what it ended in and where; a count that promises more records than the
// file holds is a cut too, also when the file ends between records.
TEST_F(Reader, ACutNamesWhatItEndedInAndWhere) {
    const vmddesc d = sample();
    const std::string full = testsupport::buildvmd(d);
    const auto l = testsupport::layoutof(d);
    struct Case {
        std::size_t cut;
        std::string what;
    };
    std::vector<Case> cases = {{27, "the header"},
                               {40, "the model name"},
                               {52, "the number of bone keys"},
                               {l.bonecount + 4 + 60, "a bone record"},
                               {l.bonecount + 4 + 111, "a bone record"}};  // 1 of the 2 bone records
    const struct {
        std::size_t count;
        const char* countname;
        const char* section;
        std::size_t record;
    } sections[] = {{l.morphcount, "morph keys", "morph", 23},
                    {l.cameracount, "camera keys", "camera", 61},
                    {l.lightcount, "light keys", "light", 28},
                    {l.shadowcount, "self-shadow keys", "self-shadow", 9},
                    {l.showikcount, "show-and-IK keys", "show-and-IK", 9 + 2 * 21}};
    for (const auto& s : sections) {
        cases.push_back({s.count + 1, std::string("the number of ") + s.countname});
        cases.push_back({s.count + 3, std::string("the number of ") + s.countname});
        cases.push_back({s.count + 4, std::string("a ") + s.section + " record"});  // none of the records
        cases.push_back({s.count + 4 + s.record - 1, std::string("a ") + s.section + " record"});
    }
    for (const Case& c : cases) {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(read(full.substr(0, c.cut)), 2) << c.what << " " << c.cut;
        char line[96];
        std::snprintf(line, sizeof line, "VMD ended inside %s at %06X \n", c.what.c_str(), static_cast<unsigned>(c.cut));
        EXPECT_NE(cap.text().find(line), std::string::npos) << line << cap.text();
        EXPECT_EQ(cap.text().find("info: VMD ended with"), std::string::npos) << c.cut;
    }
    // A bone count that promises a third record to a file that ends after the second.
    vmddesc more = sample();
    more.bonecount = 3;
    more.sections = 0;
    const std::string bytes = testsupport::buildvmd(more);
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(read(bytes), 2);
    char line[96];
    std::snprintf(line, sizeof line, "VMD ended inside a bone record at %06X \n", static_cast<unsigned>(bytes.size()));
    EXPECT_NE(cap.text().find(line), std::string::npos) << cap.text();
}

// The name shown loses a lead byte the 20 bytes cut off; the name as read (for the learned files) keeps it.
TEST_F(Reader, ModelNames) {
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},  // 20 bytes without NUL, taken whole
        {std::string(19, 'a') + std::string(SJ("あ")).substr(0, 1), std::string(19, 'a')},  // lone lead byte cut
        {std::string(18, 'a') + SJ("あ"), std::string(18, 'a') + SJ("あ")},
    };
    for (const auto& c : cases) {
        vmddesc d = sample();
        d.modelname = c.name;
        ASSERT_EQ(read(testsupport::buildvmd(d)), 0);
        EXPECT_EQ(std::string(mot.vmdmodelname), c.kept);
        EXPECT_EQ(std::string(mot.vmdmodelread), c.name);
    }
}

// Room for twice the keys and 262144 more, at most 2,560,000 unless the file holds more; a count that
// promises more keys than the file holds costs no memory and makes the file bad. Slots are made for the
// keys the file holds.
TEST_F(Reader, BoneStoreCapacity) {
    const struct {
        std::int32_t bones;
        std::optional<std::int32_t> announced;
        int result;
        std::int32_t maxalloc;
    } cases[] = {{100, {}, 0, 262344}, {0, {}, 0, 262144}, {2, 2000000, 2, 262148}, {2, 2147483647, 2, 262148}};
    for (const auto& c : cases) {
        vmddesc d = sample();
        d.bones.resize(static_cast<std::size_t>(c.bones), d.bones[0]);
        d.bonecount = c.announced;
        d.sections = 0;
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(read(testsupport::buildvmd(d)), c.result) << c.bones;
        EXPECT_EQ(mot.maxalloc, c.maxalloc) << c.bones;
        EXPECT_EQ(mot.actualnumdat, c.bones) << c.bones;
        // Memory for the keys the file holds (and a few), not for all it may hold.
        EXPECT_LE(mot.bonecapacity, std::max(c.bones, 64)) << c.bones;
    }
}

TEST_F(Reader, BadCounts) {
    const struct {
        const char* what;
        void (*set)(vmddesc&);
        int result;
        const char* message;
    } cases[] = {
        {"negative bones", [](vmddesc& d) { d.bonecount = -1; }, 2, "Illegal number of bone keys (-1). \n"},
        {"negative morphs", [](vmddesc& d) { d.morphcount = -5; }, 2, "Illegal number of morph keys (-5). \n"},
        {"negative cameras", [](vmddesc& d) { d.cameracount = -2147483647 - 1; }, 2, "Illegal number of camera keys"},
        {"absurd lights", [](vmddesc& d) { d.lightcount = 2147483647; }, 2, ""},
        {"negative IK switches", [](vmddesc& d) { d.showiks[0].count = -3; }, 2, "Illegal number of IK switches (-3). \n"},
        {"127 IK switches", [](vmddesc& d) { d.showiks[0].ik.resize(127, {"x", 1}); }, 0, ""},
        {"128 IK switches", [](vmddesc& d) { d.showiks[0].ik.resize(128, {"x", 1}); }, 1,
         "Err: Simultaneous IK-on-off of more than 128. \n"},
    };
    for (const auto& c : cases) {
        vmddesc d = sample();
        c.set(d);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(read(testsupport::buildvmd(d)), c.result) << c.what;
        EXPECT_NE(cap.text().find(c.message), std::string::npos) << c.what << cap.text();
        EXPECT_NE(cap.text().find("done. \n"), std::string::npos) << c.what;
    }
}

// The morph and show/IK stores grow to hold every key of a file, and start the next file at their
// first size again.
TEST_F(Reader, StoresHoldEveryKey) {
    vmddesc d = sample();
    d.morphs.clear();
    for (int i = 0; i < 32770; ++i) d.morphs.push_back({"m", i, 0.5f});
    d.showiks.assign(8195, {});
    d.showiks.back().frame = 77;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(read(testsupport::buildvmd(d)), 0);
    ASSERT_EQ(mot.maxmorphframes, 32770);
    EXPECT_EQ(mot.AllVmdMorphs[32769].frame, 32769);
    EXPECT_GE(motion::morphstorecapacity(), 32770);
    ASSERT_EQ(mot.maxshowikdata, 8195);
    EXPECT_EQ(mot.AllVmdShowIKs[8194].frame, 77);
    EXPECT_EQ(cap.text().find("warning"), std::string::npos);

    ASSERT_EQ(read(testsupport::buildvmd(sample())), 0);
    EXPECT_EQ(mot.maxmorphframes, 2);
    EXPECT_EQ(motion::morphstorecapacity(), motion::kMaxMorphKeys);
}

TEST_F(Reader, DistinctBoneNamesBeyondTheTableAreReportedAndKept) {
    vmddesc d = sample();
    d.bones.clear();
    for (int i = 0; i < 513; ++i) {
        testsupport::vmdbone b;
        b.name = "b" + std::to_string(i);
        d.bones.push_back(b);
    }
    d.bones.push_back(d.bones[512]);
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(read(testsupport::buildvmd(d)), 0);
    EXPECT_EQ(mot.actualnumdat, 514);
    const std::string t = cap.text();
    EXPECT_NE(t.find("mem over in allsort(bone).: b511 \nmem over in allsort(bone).: b512 \n"
                     "mem over in allsort(bone).: b512 \n"),
              std::string::npos);
}

TEST_F(Reader, TrailingBytesAndRowMismatchesAreReported) {
    vmddesc d = sample();
    d.trailing = std::string("\x01\x02\x03\xAB\xCD\xEF\xFF\x00\x10\x11\x12\x13\x14\x15\x16\x17\x18\x9F", 18);
    d.bones[0].bz[17] = 0x40;
    foundation::opt.Info_displayLevel = 1;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(read(testsupport::buildvmd(d)), 0);
    // Sixteen bytes a line.
    EXPECT_NE(cap.text().find("Unrecognized data bytes found. \n01 02 03 AB CD EF FF 00 10 11 12 13 14 15 16 17 \n"
                              "18 9F Unrecognized block: Total 18 bytes.\n"),
              std::string::npos)
        << cap.text();
    EXPECT_NE(cap.text().find("  bz[17](=40)!=Zax(=14) \n"), std::string::npos);
    EXPECT_EQ(mot.AllVmdBones[0].bz[17], 0x40);  // the block stays as read
}

TEST_F(Reader, ResetsStoresButKeepsTheOldBonesOnABadHeader) {
    ASSERT_EQ(read(testsupport::buildvmd(sample())), 0);
    std::string bad = testsupport::buildvmd(sample());
    bad[1] = 'x';
    EXPECT_EQ(read(bad), 2);
    EXPECT_EQ(mot.maxmorphframes, 0);
    EXPECT_EQ(mot.maxshowikdata, 0);
    EXPECT_EQ(mot.actualnumdat, 2);
    motion::vmdfreeallbones();
    EXPECT_EQ(mot.maxalloc, 0);
    EXPECT_FALSE(mot.AllVmdBones);
}

TEST_F(Reader, MissingFile) {
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdreadtoMEMA(dir.file("none.vmd").c_str()), -1);
    EXPECT_NE(cap.text().find("Cannot open RD file"), std::string::npos);
}

TEST_F(Reader, RealMotions) {
    const struct {
        const char* file;
        int result;
        std::int32_t bones, morphs, showiks;
    } cases[] = {
        {"vmdgadgets_gunner.vmd", 0, 697, 88, 0},
        {"vmdgadgets_camera.vmd", 0, 0, 0, 0},
        {"physics_toggle_test_yyb10th.vmd", 0, 454, 100, 1},
        {"mcmmd_Drink.vmd", 0, 6006, 0, 1},
        {"joint_orient_test.vmd", 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string path = testsupport::testdata_vmd(c.file);
        SKIP_WITHOUT_TESTDATA(path, c.file);
        testsupport::resetallstate();
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(motion::vmdreadtoMEMA(path.c_str()), c.result) << c.file;
        if (c.result != 0) continue;
        EXPECT_EQ(mot.actualnumdat, c.bones) << c.file;
        EXPECT_EQ(mot.maxmorphframes, c.morphs) << c.file;
        EXPECT_EQ(mot.maxshowikdata, c.showiks) << c.file;
    }
}

// A key that holds a number that is not finite is refused with a line that names its bone or morph, or its
// section, and its frame; the reading stops there. The largest and smallest finite numbers are keys
// like any other.
TEST_F(Reader, KeysThatAreNotFiniteAreRefused) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        void (*spoil)(vmddesc&);
        std::string line;
    } cases[] = {
        {"bone position", [](vmddesc& d) { d.bones[1].pos[2] = nan; },
         std::string("Not a finite number in bone key \"") + SJ("センター") + "\" at frame 0. \n"},
        {"bone rotation", [](vmddesc& d) { d.bones[0].rot[3] = -inf; },
         std::string("Not a finite number in bone key \"") + SJ("左腕") + "\" at frame 10. \n"},
        {"morph value", [](vmddesc& d) { d.morphs[1].value = inf; }, "Not a finite number in morph key \"a\" at frame 2. \n"},
        {"camera distance", [](vmddesc& d) { d.cameras[1].distance = nan; }, "Not a finite number in camera key at frame 3. \n"},
        {"camera position", [](vmddesc& d) { d.cameras[0].pos[0] = inf; }, "Not a finite number in camera key at frame 7. \n"},
        {"camera rotation", [](vmddesc& d) { d.cameras[0].rot[2] = nan; }, "Not a finite number in camera key at frame 7. \n"},
        {"light colour", [](vmddesc& d) { d.lights[0].colour[0] = nan; }, "Not a finite number in light key at frame 0. \n"},
        {"light position", [](vmddesc& d) { d.lights[0].pos[2] = -inf; }, "Not a finite number in light key at frame 0. \n"},
        {"self-shadow distance", [](vmddesc& d) { d.shadows[0].distance = nan; },
         "Not a finite number in self-shadow key at frame 0. \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vmddesc d = sample();
        c.spoil(d);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(read(testsupport::buildvmd(d)), 2);
        EXPECT_NE(cap.text().find(c.line), std::string::npos) << cap.text();
        EXPECT_EQ(cap.text().find("info: VMD ended"), std::string::npos);
        EXPECT_EQ(cap.text().find("show-and-IK"), std::string::npos);  // the reading stopped before it
        EXPECT_EQ(mot.maxshowikdata, 0);
    }
    vmddesc d = sample();
    d.bones[0].pos[0] = std::numeric_limits<float>::max();
    d.bones[0].pos[1] = -std::numeric_limits<float>::denorm_min();
    d.morphs[0].value = -std::numeric_limits<float>::max();
    d.cameras[0].distance = -0.0f;
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(read(testsupport::buildvmd(d)), 0);
    EXPECT_EQ(mot.AllVmdBones[0].pos[0], std::numeric_limits<float>::max());
}

// Read from memory, a motion gives what its file gives: the result, every line after the first, and the
// stores, for a file cut at every offset and for the real motions.
TEST_F(Reader, FromMemoryAsFromItsFile) {
    struct reading {
        int result = 0;
        std::string console;
        std::string bones, morphs;
        std::int32_t showiks = 0;
    };
    const auto take = [](int result, const std::string& console) {
        reading r;
        r.result = result;
        r.console = console.substr(console.find('\n'));
        if (mot.AllVmdBones)
            r.bones.assign(reinterpret_cast<const char*>(mot.AllVmdBones.get()),
                           static_cast<std::size_t>(mot.actualnumdat) * sizeof(motion::vmdbonekey));
        r.morphs.assign(reinterpret_cast<const char*>(mot.AllVmdMorphs.get()),
                        static_cast<std::size_t>(mot.maxmorphframes) * sizeof(motion::vmdmorphkey));
        r.showiks = mot.maxshowikdata;
        return r;
    };
    const auto compare = [&](const std::string& bytes, const std::string& what) {
        testsupport::resetallstate();
        reading fromfile, frommemory;
        {
            testsupport::ConsoleCapture cap;
            const int r = read(bytes);
            fromfile = take(r, cap.text());
        }
        testsupport::resetallstate();
        {
            testsupport::ConsoleCapture cap;
            const int r = motion::vmdreadtoMEMmem(bytes.data(), bytes.size());
            frommemory = take(r, cap.text());
            EXPECT_EQ(cap.text().rfind("Reading from:  \n", 0), 0u) << what;
        }
        EXPECT_EQ(frommemory.result, fromfile.result) << what;
        EXPECT_EQ(frommemory.console, fromfile.console) << what;
        EXPECT_TRUE(frommemory.bones == fromfile.bones) << what;
        EXPECT_TRUE(frommemory.morphs == fromfile.morphs) << what;
        EXPECT_EQ(frommemory.showiks, fromfile.showiks) << what;
    };
    vmddesc d = sample();
    d.trailing = "\x01\x02";
    const std::string full = testsupport::buildvmd(d);
    for (std::size_t cut = 0; cut <= full.size(); ++cut) compare(full.substr(0, cut), "cut at " + std::to_string(cut));
    for (const char* file : {"vmdgadgets_gunner.vmd", "physics_toggle_test_yyb10th.vmd", "joint_orient_test.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        if (path.empty()) {
            testsupport::notetestdataabsent(file);
            continue;
        }
        compare(testsupport::readfile(path), file);
    }
}

}  // namespace

// Memory that ran out is said with the bytes asked for where they are known (the program's own arrays
// throw them), and without a made-up 0 where a container's growth failed; each failure is counted.
TEST(AllocationFailure, SaysTheBytesWhereTheyAreKnown) {
    testsupport::resetallstate();
    testsupport::ConsoleCapture cap;
    motion::allocationfailed(motion::allocfailure(4096));
    motion::allocationfailed(std::bad_alloc());
    EXPECT_EQ(cap.text(), "Failed allocating memory 4096 bytes. \nFailed allocating memory. \n");
    EXPECT_EQ(mot.allocationfailures, 2);
#if !defined(__SANITIZE_ADDRESS__)  // the address sanitizer stops the run at such a request instead
    try {
        // More than any address space holds: the program's raw arrays throw what they asked for.
        auto a = motion::makerawarray<motion::vmdbonekey>(std::size_t{1} << 56);
        ADD_FAILURE() << "an array of 2^56 keys was had";
    } catch (const motion::allocfailure& e) {
        EXPECT_EQ(e.bytes, static_cast<std::int64_t>((std::size_t{1} << 56) * sizeof(motion::vmdbonekey)));
    }
#endif
}
