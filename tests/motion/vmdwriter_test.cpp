// The converted-file writer: a read-distribute-sort-write round trip keeps every key; range, scales,
// centre offset, model name, rebuilt rows, missing sections, write errors.
#include "foundation/channels.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "motion/vmdsortcopy.h"
#include "motion/vmdwriter.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

namespace {

using motion::mot;
using testsupport::vmdbone;
using testsupport::vmddesc;

vmdbone bone(const std::string& name, int frame, float px = 0, float rz = 0) {
    vmdbone b;
    b.name = name;
    b.frame = frame;
    b.pos[0] = px;
    b.pos[1] = 2.0f * px;
    b.rot[2] = rz;
    b.rot[3] = 1.0f;
    b.bz = testsupport::bzfrom({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 5, 15, 25, 35});
    return b;
}

vmddesc sample() {
    vmddesc d;
    d.modelname = "model";
    d.bones = {bone(SJ("左腕"), 30, 0, 0.5f), bone(SJ("左腕"), 0), bone("hair", 12, 1.0f),
               bone(SJ("センター"), 5, 2.0f), bone(SJ("左腕捩"), 7, 0, 0.3f), bone("hair", 3, -1.0f)};
    d.morphs = {{"a", 9, 1.0f}, {"b", 1, 0.25f}};
    testsupport::vmdcamera c;
    c.frame = 9;
    d.cameras = {c};
    c.frame = 2;
    d.cameras.push_back(c);
    d.lights = {{}};
    d.shadows = {{}};
    testsupport::vmdshowik s;
    s.frame = 8;
    s.ik = {{SJ("左足ＩＫ"), 0}};
    d.showiks = {s};
    s.frame = 1;
    s.ik.push_back({"abcdefghijklmnopqrst", 1});  // a name of 20 bytes fills its field: no zero byte
    d.showiks.push_back(s);
    return d;
}

// A bone key as the motion sees it: name, frame, position, rotation and the 16 curve parameters.
using keyview = std::tuple<std::string, int, float, float, float, float, float, float, float, std::array<int, 16>>;

std::vector<keyview> keysof(const std::vector<vmdbone>& bones) {
    std::vector<keyview> v;
    for (const auto& b : bones) {
        std::array<int, 16> p;
        for (int k = 0; k < 16; ++k) p[static_cast<std::size_t>(k)] = motion::bzparam(b.bz.data(), k);
        std::string name = b.name.substr(0, b.name.find('\0'));
        if (name.size() > 15) name.resize(15);
        v.emplace_back(name, b.frame, b.pos[0], b.pos[1], b.pos[2], b.rot[0], b.rot[1], b.rot[2], b.rot[3], p);
    }
    std::sort(v.begin(), v.end());
    return v;
}

class Writer : public testsupport::CleanState {
protected:
    testsupport::TempDir dir;
    motion::writesetup ws;  // the keys are distributed with its frame range too
    void SetUp() override {
        CleanState::SetUp();
        motion::initbonenames();
    }
    // Reads, distributes, sorts the channels and writes; returns the writer's result.
    int convert(const std::string& inpath, const std::string& outpath) {
        if (motion::vmdreadtoMEMA(inpath.c_str()) != 0) return 100;
        if (motion::vmdreadfromMEM(motion::distributesetup{ws.range, false}) != 0) return 101;
        for (int ch = 0; ch < motion::kChannelCount; ++ch) {
            auto& c = motion::channel(ch);
            motion::vmdsortbone(c.block.get(), 0, c.maxblock - 1, c.blockflag.get());
        }
        return motion::vmdmixcopyA(outpath.c_str(), inpath.c_str(), ws);
    }
    int convertbytes(const std::string& bytes, testsupport::parsedvmd& out) {
        const std::string in = dir.write("in.vmd", bytes);
        const int r = convert(in, dir.file("out.vmd"));
        EXPECT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("out.vmd")), out));
        return r;
    }
};

TEST_F(Writer, RoundTripKeepsEveryKey) {
    const vmddesc d = sample();
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    EXPECT_EQ(keysof(out.bones), keysof(d.bones));
    EXPECT_EQ(out.header, d.header);
    EXPECT_EQ(out.modelname, "model");
    ASSERT_EQ(out.sections, 5);
    ASSERT_EQ(out.morphs.size(), 2u);
    EXPECT_EQ(out.morphs[0].name, "a");  // the store's order (the driver sorts it)
    ASSERT_EQ(out.cameras.size(), 2u);
    EXPECT_EQ(out.cameras[0].frame, 2);  // copied sections come out sorted
    ASSERT_EQ(out.showiks.size(), 2u);
    EXPECT_EQ(out.showiks[0].frame, 1);
    EXPECT_EQ(out.showiks[1].ik[0].first, SJ("左足ＩＫ"));
    ASSERT_EQ(out.showiks[0].ik.size(), 2u);
    EXPECT_EQ(out.showiks[0].ik[1].first, "abcdefghijklmnopqrst");  // every byte as read
    // Keys of other bones come first, in file order; then the channels in their write order.
    EXPECT_EQ(out.bones[0].name, "hair");
    EXPECT_EQ(out.bones[0].frame, 12);
    EXPECT_EQ(out.bones[2].name, SJ("センター"));
    EXPECT_EQ(out.bones[3].name, SJ("左腕"));
    EXPECT_EQ(out.bones[3].frame, 0);
    EXPECT_EQ(out.bones[5].name, SJ("左腕捩"));
}

TEST_F(Writer, RealMotionsRoundTrip) {
    for (const char* file : {"vmdgadgets_gunner.vmd", "physics_toggle_test_yyb10th.vmd", "mcmmd_Drink.vmd",
                             "vmdgadgets_camera.vmd"}) {
        const std::string path = testsupport::testdata_vmd(file);
        SKIP_WITHOUT_TESTDATA(path, file);
        testsupport::resetallstate();
        motion::initbonenames();
        testsupport::parsedvmd in, out;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(path), in)) << file;
        testsupport::ConsoleCapture cap;
        const std::string outpath = dir.file("out.vmd");
        ASSERT_EQ(convert(path, outpath), 0) << file;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(outpath), out)) << file;
        EXPECT_EQ(keysof(out.bones), keysof(in.bones)) << file;
        EXPECT_EQ(out.morphs.size(), in.morphs.size()) << file;
        EXPECT_EQ(out.cameras.size(), in.cameras.size()) << file;
        EXPECT_EQ(out.showiks.size(), in.showiks.size()) << file;
        EXPECT_EQ(out.sections, in.sections) << file;
    }
}

TEST_F(Writer, PhysicsSwitchesInInterpolationBytesSurvive) {
    const std::string path = testsupport::testdata_vmd("physics_toggle_test_yyb10th.vmd");
    SKIP_WITHOUT_TESTDATA(path, "physics_toggle_test_yyb10th.vmd");
    motion::initbonenames();
    testsupport::parsedvmd in, out;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(path), in));
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convert(path, dir.file("out.vmd")), 0);
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("out.vmd")), out));
    auto switched = [](const testsupport::parsedvmd& v) {
        std::multiset<std::pair<std::string, std::int32_t>> keys;
        for (const auto& b : v.bones)
            if (b.bz[2] == 0x63 && b.bz[3] == 0x0F) keys.insert({b.name, b.frame});
        return keys;
    };
    EXPECT_EQ(switched(in).size(), 9u);
    EXPECT_EQ(switched(out), switched(in));
}

TEST_F(Writer, CommittedSampleRoundTrips) {
    const std::string path = std::string(VMDCONV_SOURCE_DIR) + "/samples/sample.vmd";
    testsupport::parsedvmd in, out;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(path), in));
    EXPECT_EQ(in.sections, 5);
    EXPECT_FALSE(in.cameras.empty());
    EXPECT_FALSE(in.showiks.empty());
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convert(path, dir.file("out.vmd")), 0);
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("out.vmd")), out));
    EXPECT_EQ(keysof(out.bones), keysof(in.bones));
    EXPECT_EQ(cap.text().find("!="), std::string::npos);  // its interpolation rows agree
    EXPECT_GT(motion::channel(motion::LeftWrist).maxblock, 1);
    EXPECT_EQ(motion::channel(motion::LeftWrist).moving, 255);
}

TEST_F(Writer, KeysOutsideTheRangeAreWrittenTwice) {
    ws.range = motion::framerange{10, 20};
    const vmddesc d = sample();
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    // 左腕 at 0 and 30 and センター at 5 are out of range: copied from memory and written by their
    // channel; 左腕捩 at 7 as well. The two hair keys once.
    EXPECT_EQ(out.bones.size(), 2u + 2u * 4u);
    EXPECT_EQ(out.morphs.size(), 2u);  // the count written matched the records
}

TEST_F(Writer, AKeyOfTwoChannelsIsCountedTwice) {
    std::strcpy(motion::channel(motion::LeftWrist).alias[0], SJ("左腕"));
    const vmddesc d = sample();
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    EXPECT_EQ(out.bones.size(), d.bones.size() + 2);
    EXPECT_EQ(out.sections, 5);
}

TEST_F(Writer, AChannelAnsweringTwiceToANameCountsItsDroppedKeysOnce) {
    std::strcpy(motion::channel(motion::LeftArm).alias[0], SJ("左腕"));
    foundation::opt.Info_displayLevel = 1;
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(sample()), out), 0);
    EXPECT_NE(cap.text().find("  leftarmreccnt (2) : cleftarmreccnt (2)  OK \n"), std::string::npos) << cap.text();
    EXPECT_EQ(out.bones.size(), sample().bones.size());
}

TEST_F(Writer, ScalesAndCentreOffsetApplyToWhatIsWritten) {
    ws.scale[0] = 2.0f;
    ws.centeroffset[1] = 1.5f;
    const vmddesc d = sample();
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    for (const auto& b : out.bones) {
        if (b.name == "hair" && b.frame == 12) {
            EXPECT_EQ(b.pos[0], 2.0f);
            EXPECT_EQ(b.pos[1], 2.0f);
        }
        if (b.name == SJ("センター")) {
            EXPECT_EQ(b.pos[0], 4.0f);
            EXPECT_EQ(b.pos[1], 4.0f + 1.5f);
        }
    }
    // The channel is not changed, so a second write gives the same file.
    EXPECT_EQ(motion::channel(motion::CenterBone).block[0].pos[1], 4.0f);
    const std::string first = testsupport::readfile(dir.file("out.vmd"));
    ASSERT_EQ(motion::vmdmixcopyA(dir.file("out2.vmd").c_str(), dir.file("in.vmd").c_str(), ws), 0);
    EXPECT_EQ(testsupport::readfile(dir.file("out2.vmd")), first);
}

TEST_F(Writer, ModelNameReplacementAndNamePadding) {
    char target[21] = "target";  // the 20 bytes of the field
    ws.modelname = target;
    vmddesc d = sample();
    for (auto& b : d.bones) b.pad = static_cast<char>(0xFD);
    d.morphs[0].pad = static_cast<char>(0xFD);
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    EXPECT_EQ(out.modelname, "target");
    const std::string bytes = testsupport::readfile(dir.file("out.vmd"));
    EXPECT_EQ(bytes.find('\xFD'), std::string::npos);  // zeros after every terminator
}

TEST_F(Writer, CopiedKeysGetConsistentRowsAndChannelKeysStayRaw) {
    vmddesc d = sample();
    d.bones[2].bz[17] = 0x44;  // hair: row 1 disagrees
    d.bones[2].bz[2] = 0x63;   // bytes 2 and 3: per-key switches of other editors, kept as read
    d.bones[0].bz[17] = 0x44;  // 左腕, a channel key
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    for (const auto& b : out.bones) {
        if (b.name == "hair" && b.frame == 12) {
            EXPECT_EQ(b.bz[17], 30);
            EXPECT_EQ(b.bz[2], 0x63);
            EXPECT_EQ(b.bz[3], d.bones[2].bz[3]);
        }
        if (b.name == SJ("左腕") && b.frame == 30) {
            EXPECT_EQ(b.bz[17], 0x44);
        }
    }
}

TEST_F(Writer, MissingSectionsOfTheInput) {
    const struct {
        const char* what;
        int morphs, showiks, sections;
    } cases[] = {
        {"nothing after the bones", 0, 0, 0},
        {"a show/IK entry made by the driver", 0, 1, 5},
        {"morph keys added to the store", 2, 0, 1},
    };
    for (const auto& c : cases) {
        vmddesc d = sample();
        d.sections = 0;
        const std::string in = dir.write("in.vmd", testsupport::buildvmd(d));
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
        ASSERT_EQ(motion::vmdreadfromMEM(), 0);
        mot.maxmorphframes = c.morphs;
        ASSERT_TRUE(motion::reservemorphs(c.morphs));
        for (int i = 0; i < c.morphs; ++i) mot.AllVmdMorphs[i] = {"m", i, 0.5f};
        mot.maxshowikdata = c.showiks;
        if (c.showiks) {
            ASSERT_TRUE(mot.showikcapacity > 0 || motion::growshowikstore());
            mot.AllVmdShowIKs[0] = {};
            mot.AllVmdShowIKs[0].ikcount = 0;
        }
        ASSERT_EQ(motion::vmdmixcopyA(dir.file("out.vmd").c_str(), in.c_str()), 0) << c.what;
        testsupport::parsedvmd out;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("out.vmd")), out)) << c.what;
        EXPECT_EQ(out.sections, c.sections) << c.what;
        EXPECT_EQ(out.morphs.size(), static_cast<std::size_t>(c.morphs)) << c.what;
        EXPECT_EQ(out.showiks.size(), static_cast<std::size_t>(c.showiks)) << c.what;
        EXPECT_EQ(out.bones.size(), d.bones.size()) << c.what;
    }
}

// Past every store limit: a full channel's keys go out unconverted from memory, and the morph and
// show/IK stores hold all their keys; every key reaches the written file.
TEST_F(Writer, NoKeyIsLostToAStoreLimit) {
    vmddesc d = sample();
    d.bones.clear();
    for (int f = 0; f < 32770; ++f) d.bones.push_back(bone(SJ("左腕"), f, 0, 0.001f * static_cast<float>(f % 500)));
    d.bones.push_back(bone("hair", 12, 1.0f));
    d.morphs.clear();
    for (int f = 0; f < 32770; ++f) d.morphs.push_back({f % 2 ? "a" : "b", f, static_cast<float>(f % 7)});
    d.showiks.assign(8195, {});
    for (int i = 0; i < 8195; ++i) d.showiks[static_cast<std::size_t>(i)].frame = i;
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    EXPECT_NE(cap.text().find("  warning: 3 keys of LeftArm beyond 32767 written unconverted. \n"), std::string::npos);
    EXPECT_EQ(keysof(out.bones), keysof(d.bones));
    auto morphs = [](const std::vector<testsupport::vmdmorph>& v) {
        std::multiset<std::tuple<std::string, int, float>> m;
        for (const auto& k : v) m.emplace(k.name.substr(0, k.name.find('\0')), k.frame, k.value);
        return m;
    };
    EXPECT_EQ(morphs(out.morphs), morphs(d.morphs));
    ASSERT_EQ(out.showiks.size(), 8195u);
    EXPECT_EQ(out.showiks.back().frame, 8194);
}

TEST_F(Writer, TrailingBytesAreCopied) {
    vmddesc d = sample();
    d.trailing = "\x01\x02\x03";
    testsupport::parsedvmd out;
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(convertbytes(testsupport::buildvmd(d), out), 0);
    EXPECT_EQ(out.trailing, "\x01\x02\x03");
}

TEST_F(Writer, Failures) {
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdmixcopyA(dir.file("o.vmd").c_str(), dir.file("i.vmd").c_str()), -1);
    EXPECT_EQ(cap.text(), "Fail: vmdmixcopy_org(): data already lost. \n");
    const std::string in = dir.write("in.vmd", testsupport::buildvmd(sample()));
    ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
    ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    EXPECT_EQ(motion::vmdmixcopyA(dir.file("o.vmd").c_str(), dir.file("none.vmd").c_str()), -1);
    EXPECT_EQ(motion::vmdmixcopyA("/dev/full", in.c_str()), 4);  // the write fails at the final flush
}

}  // namespace

namespace {

std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(Writer, ChannelWriteErrorNamesTheChannel) {
    vmddesc d;
    for (int f = 0; f < 60; ++f) d.bones.push_back(bone(SJ("センター"), f, 1.0f));
    const std::string in = dir.write("in.vmd", testsupport::buildvmd(d));
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
    ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    EXPECT_EQ(motion::vmdmixcopyA("/dev/full", in.c_str()), 4);
    EXPECT_NE(cap.text().find("Cannot write to file at CenterBone["), std::string::npos) << cap.text();
}

TEST_F(Writer, WidePathsReadWriteAndCopy) {
    const std::string in = dir.write("in.vmd", testsupport::buildvmd(sample()));
    const std::u16string win = widen(in);
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(motion::vmdreadtoMEMW(win.c_str()), 0);
    EXPECT_EQ(cap.text().rfind("Reading from:  \n", 0), 0u);  // the narrow path is empty on this road
    ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    ASSERT_EQ(motion::vmdmixcopyW(widen(dir.file("w.vmd")).c_str(), win.c_str()), 0);
    ASSERT_EQ(motion::vmdsortcopyW(widen(dir.file("s.vmd")).c_str(), win.c_str()), 0);
    testsupport::parsedvmd w, s;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("w.vmd")), w));
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("s.vmd")), s));
    EXPECT_EQ(keysof(w.bones), keysof(sample().bones));
    EXPECT_EQ(keysof(s.bones), keysof(sample().bones));
}

// A motion read from memory converts to the same file as from its path: the writer takes the camera,
// light and self-shadow sections again from those bytes, whatever input path it is given.
TEST_F(Writer, AMotionReadFromMemoryIsWrittenAsFromItsFile) {
    for (const int sections : {5, 2, 0}) {
        vmddesc d = sample();
        d.sections = sections;
        d.trailing = sections == 5 ? "\x07\x08" : "";
        const std::string bytes = testsupport::buildvmd(d);
        const std::string in = dir.write("in.vmd", bytes);
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(convert(in, dir.file("fromfile.vmd")), 0);
        ASSERT_EQ(motion::vmdreadtoMEMmem(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(mot.inputbytes, reinterpret_cast<const std::uint8_t*>(bytes.data()));
        ASSERT_EQ(motion::vmdreadfromMEM(), 0);
        for (int ch = 0; ch < motion::kChannelCount; ++ch) {
            auto& c = motion::channel(ch);
            motion::vmdsortbone(c.block.get(), 0, c.maxblock - 1, c.blockflag.get());
        }
        ASSERT_EQ(motion::vmdmixcopyA(dir.file("frommemory.vmd").c_str(), dir.file("none.vmd").c_str()), 0);
        EXPECT_EQ(testsupport::readfile(dir.file("frommemory.vmd")), testsupport::readfile(dir.file("fromfile.vmd")))
            << sections;
        // A read from a file forgets the bytes: the writer opens the path it is given again.
        ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
        EXPECT_EQ(mot.inputbytes, nullptr);
        EXPECT_EQ(motion::vmdmixcopyA(dir.file("again.vmd").c_str(), dir.file("none.vmd").c_str()), -1);
    }
}

// The writer checks every number it writes. Keys in memory whose written form would not be finite (a
// position scaled or moved beyond the float range, a key a caller left broken) stop it before it opens
// anything; a copied section that holds one (an input changed after it was read) stops it there.
TEST_F(Writer, ANumberThatIsNotFiniteIsNeverWritten) {
    const std::string in = dir.write("in.vmd", testsupport::buildvmd(sample()));
    const std::string out = dir.file("out.vmd");
    const auto readit = [&] {
        ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
        ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    };
    struct memcase {
        const char* what;
        std::function<void(motion::writesetup&)> spoil;
        std::string line;
    };
    const std::vector<memcase> cases = {
        {"a copied key scaled beyond the range", [](motion::writesetup& w) { w.scale[1] = 3e38f; },
         "Not a finite number to write for \"hair\" at frame 12: the file is not written. \n"},
        {"a channel key scaled beyond the range", [](motion::writesetup& w) { w.scale[0] = 2e38f; },
         std::string("Not a finite number to write for \"") + SJ("センター") +
             "\" at frame 5: the file is not written. \n"},
        {"the centre moved beyond the range",
         [](motion::writesetup& w) {
             w.scale[0] = 1e38f;
             w.centeroffset[0] = 3e38f;
         },
         std::string("Not a finite number to write for \"") + SJ("センター") +
             "\" at frame 5: the file is not written. \n"},
        {"a channel key's rotation",
         [](motion::writesetup&) { motion::channel(motion::LeftArmTwist).block[0].rot.w = NAN; },
         std::string("Not a finite number to write for \"") + SJ("左腕捩") +
             "\" at frame 7: the file is not written. \n"},
        {"a morph value", [](motion::writesetup&) { mot.AllVmdMorphs[1].value = -INFINITY; },
         "Not a finite number to write for \"b\" at frame 1: the file is not written. \n"},
    };
    for (const memcase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetallstate();
        motion::initbonenames();
        readit();
        motion::writesetup spoilt;
        c.spoil(spoilt);
        std::filesystem::remove(out);
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(motion::vmdmixcopyA(out.c_str(), in.c_str(), spoilt), 3);
        EXPECT_EQ(cap.text(), c.line);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(foundation::rfisclosed(), -1);
    }

    // Bytes that changed after they were read (read from memory, no file to compare): a light that now
    // holds a NaN stops the copy there.
    testsupport::resetallstate();
    motion::initbonenames();
    std::string bytes = testsupport::buildvmd(sample());
    ASSERT_EQ(motion::vmdreadtoMEMmem(bytes.data(), bytes.size()), 0);
    ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    vmddesc changed = sample();
    changed.lights[0].pos[1] = NAN;
    const std::string spoilt = testsupport::buildvmd(changed);
    ASSERT_EQ(spoilt.size(), bytes.size());
    std::memcpy(bytes.data(), spoilt.data(), bytes.size());  // the same storage, other bytes
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::vmdmixcopyA(out.c_str(), in.c_str()), 3);
    EXPECT_NE(cap.text().find("Not a finite number to write in the light key at frame 0: the file is not written. \n"),
              std::string::npos)
        << cap.text();
    EXPECT_EQ(cap.text().find(" 1 light data ... OK."), std::string::npos) << cap.text();
    EXPECT_EQ(foundation::rfisclosed(), -1);
    EXPECT_EQ(foundation::wfisclosed(), -1);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The sections the writer copies come from the input read again: another file, another size or a later
// write there fails the file (2) before the output is made.
TEST_F(Writer, AnInputChangedSinceItWasReadIsNotWritten) {
    const std::string bytes = testsupport::buildvmd(sample());
    const struct {
        const char* what;
        void (*change)(const std::string& path, const std::string& bytes, const std::string& other);
        int result;
    } cases[] = {
        {"unchanged", [](const std::string&, const std::string&, const std::string&) {}, 0},
        {"written again, same size",
         [](const std::string& p, const std::string& b, const std::string&) {
             const auto t = fs::last_write_time(testsupport::u8path(p));
             std::string c = b;
             c[c.size() - 1] = 'x';
             std::FILE* f = testsupport::openfile(p, "r+b");
             std::fwrite(c.data(), 1, c.size(), f);
             std::fclose(f);
             fs::last_write_time(testsupport::u8path(p), t + std::chrono::seconds(2));
         },
         2},
        {"grown, same time",
         [](const std::string& p, const std::string&, const std::string&) {
             const auto t = fs::last_write_time(testsupport::u8path(p));
             std::FILE* f = testsupport::openfile(p, "ab");
             std::fputc(0, f);
             std::fclose(f);
             fs::last_write_time(testsupport::u8path(p), t);
         },
         2},
        {"another file, same size and time",
         [](const std::string& p, const std::string&, const std::string& other) {
             fs::last_write_time(testsupport::u8path(other), fs::last_write_time(testsupport::u8path(p)));
             fs::remove(testsupport::u8path(p));
             fs::rename(testsupport::u8path(other), testsupport::u8path(p));
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetallstate();
        motion::initbonenames();
        const std::string in = dir.write("in.vmd", bytes);
        const std::string other = dir.write("other.vmd", bytes);
        const std::string out = dir.file("out.vmd");
        fs::remove(testsupport::u8path(out));
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
        ASSERT_EQ(motion::vmdreadfromMEM(), 0);
        c.change(in, bytes, other);
        EXPECT_EQ(motion::vmdmixcopyA(out.c_str(), in.c_str()), c.result);
        EXPECT_EQ(fs::exists(testsupport::u8path(out)), c.result == 0);
        EXPECT_EQ(cap.text().find("Input file changed after it was read: " + in + " \n") != std::string::npos,
                  c.result != 0)
            << cap.text();
    }
}

}  // namespace
