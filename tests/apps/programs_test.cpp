// Both programs run as processes, each from a folder of its own (its setup files are its own): files
// written, exit codes, console text and message boxes (on stderr; stdin is not a terminal here).
#include "support/armplay.h"
#include "support/support.h"
#include "support/vmdbuilder.h"
#include "foundation/sjlit.h"
#include "motion/bzblock.h"
#include "motion/trackeval.h"
#include "motion/vmdtypes.h"
#include "platform/textconv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::buildvmd;
using testsupport::vmddesc;

using Result = testsupport::processresult;

class Programs : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path prog;  // the program's own folder

    // Copies the program into its own folder; false when the build has not made it.
    bool install(const std::string& name) {
        const fs::path built = fs::path(VMDCONV_BINARY_DIR) / "apps" / testsupport::programfile(name);
        if (!fs::exists(built)) return false;
        prog = dir.path() / "prog";
        fs::create_directories(prog);
        fs::copy_file(built, prog / testsupport::programfile(name), fs::copy_options::overwrite_existing);
        exe = dir.file("prog/" + testsupport::programfile(name));
        return true;
    }

    // Runs the program in the test's folder, in English with the console on code page 932.
    Result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        std::map<std::string, std::string> all = {
            {"VMDCONV_LANGID", "1033"}, {"VMDCONV_CONSOLE_CP", "932"}, {"LANG", "C.UTF-8"}};
        for (const auto& [k, v] : env) all[k] = v;
        return testsupport::runprogram(exe, args, dir.file("."), all);
    }

    std::string exe;
};

#define INSTALL_OR_SKIP(name) \
    if (!install(name)) GTEST_SKIP() << name " is not built"

// A small motion with keys out of frame order, two bones, a morph and a camera key.
vmddesc sampledesc() {
    vmddesc d;
    d.modelname = "sample";
    const char* arm = SJ("左腕");
    for (int f : {30, 0, 15}) {
        testsupport::vmdbone b;
        b.name = arm;
        b.frame = f;
        b.rot[2] = 0.1f * static_cast<float>(f) / 30.0f;
        b.rot[3] = 1.0f;
        d.bones.push_back(b);
    }
    testsupport::vmdbone c;
    c.name = SJ("センター");
    c.frame = 10;
    c.pos[1] = 2.5f;
    d.bones.push_back(c);
    d.morphs.push_back({SJ("あ"), 5, 0.5f});
    d.cameras.push_back({});
    return d;
}

// The sixteen curve parameters of an interpolation block (what the motion plays; the other bytes of
// the block are copies or free bytes that the writer may rebuild).
std::string curveparams(const std::uint8_t* bz) {
    std::string p;
    for (int k = 0; k < 16; ++k) p.push_back(static_cast<char>(motion::bzparam(bz, k)));
    return p;
}

// Every key of every bone, frame-sorted: equal lists mean the same motion at every frame.
std::map<std::string, std::vector<std::tuple<int, std::vector<float>, std::string>>> keysof(const std::string& bytes) {
    testsupport::parsedvmd p;
    EXPECT_TRUE(testsupport::parsevmd(bytes, p));
    std::map<std::string, std::vector<std::tuple<int, std::vector<float>, std::string>>> m;
    for (const auto& b : p.bones)
        m[b.name].emplace_back(b.frame,
                               std::vector<float>{b.pos[0], b.pos[1], b.pos[2], b.rot[0], b.rot[1], b.rot[2], b.rot[3]},
                               curveparams(b.bz.data()));
    for (auto& [name, keys] : m) std::sort(keys.begin(), keys.end());
    return m;
}

// The rotation every bone plays at every frame, from the keys of a parsed file (bones whose keys share a
// frame are left out: which of them plays there is not fixed by the file).
std::map<std::string, std::vector<mathematics::quat>> sampled(const std::string& bytes) {
    testsupport::parsedvmd p;
    EXPECT_TRUE(testsupport::parsevmd(bytes, p));
    std::map<std::string, std::vector<motion::vmdbonekey>> tracks;
    for (const auto& b : p.bones) {
        motion::vmdbonekey k{};
        std::memcpy(k.name, b.name.data(), std::min<std::size_t>(b.name.size(), 15));
        k.frame = b.frame;
        std::memcpy(k.pos, b.pos, sizeof k.pos);
        k.rot = {b.rot[0], b.rot[1], b.rot[2], b.rot[3]};
        std::memcpy(k.bz, b.bz.data(), 64);
        tracks[b.name].push_back(k);
    }
    std::map<std::string, std::vector<mathematics::quat>> out;
    for (auto& [name, keys] : tracks) {
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
        if (std::adjacent_find(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
                return a.frame == b.frame;
            }) != keys.end())
            continue;
        const auto n = static_cast<std::int32_t>(keys.size());
        std::vector<mathematics::quat> frames;
        for (std::int32_t t = 0; t <= keys.back().frame && t < 20000; ++t) {
            mathematics::quat q{};
            motion::calqatframe(&q, 0, keys.data(), n, t);
            frames.push_back(q);
        }
        out[name] = frames;
    }
    return out;
}

TEST_F(Programs, RealMotionsKeepEveryKeyAndTheirMotionAtEveryFrame) {
    INSTALL_OR_SKIP("Tandelio");
    for (const char* name : {"vmdgadgets_gunner.vmd", "physics_toggle_test_yyb10th.vmd", "mcmmd_Drink.vmd"}) {
        SCOPED_TRACE(name);
        const std::string src = testsupport::testdata_vmd(name);
        SKIP_WITHOUT_TESTDATA(src, name);
        const std::string bytes = testsupport::readfile(src);
        const std::string in = dir.write(name, bytes);
        const Result r = run({in, "-ND2"});
        ASSERT_EQ(r.code, 0) << r.out;
        const std::string out = dir.file(std::string(name).substr(0, std::strlen(name) - 4) + "-ret.vmd");
        const std::string written = testsupport::readfile(out);
        EXPECT_EQ(keysof(written), keysof(bytes));
        const auto before = sampled(bytes), after = sampled(written);
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [bone, frames] : before) {
            const auto& other = after.at(bone);
            ASSERT_EQ(frames.size(), other.size()) << bone;
            for (std::size_t f = 0; f < frames.size(); ++f)
                ASSERT_TRUE(frames[f].x == other[f].x && frames[f].y == other[f].y && frames[f].z == other[f].z &&
                            frames[f].w == other[f].w)
                    << bone << " frame " << f;
        }
    }
}

// The README's run: the shipped sample's upper arms and forearms give their twist to the twist bones, and
// both arms play as before (the upper arm and the elbow by the direction of their twist axis, the rest
// whole; each fitted bone within twice the error admittance, its children within the sum).
TEST_F(Programs, TheShippedSampleIsConvertedAsTheReadmeSays) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = testsupport::readfile(std::string(VMDCONV_SOURCE_DIR) + "/samples/sample.vmd");
    const std::string in = dir.write("sample.vmd", bytes);
    const Result r = run({"-LA3", "-LH3", "-RA3", "-RH3", in});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Processing all arm and elbow key frames. \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" \nProcessing twist motion ... \n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("sample-ret.vmd  was output. "), std::string::npos) << r.err;
    testsupport::parsedvmd before, after;
    ASSERT_TRUE(testsupport::parsevmd(bytes, before));
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("sample-ret.vmd")), after));
    for (const bool left : {true, false}) {
        const armplay::armchain c = armplay::standardchain(left);
        for (const int twistbone : {3, 5}) {
            double most = 0;
            for (const auto& b : after.bones)
                if (b.name == c.names[twistbone])
                    most = std::max(most, armplay::angle(armplay::rot{b.rot[0], b.rot[1], b.rot[2], b.rot[3]}, {}));
            EXPECT_GT(most, 20.0) << armplay::kChainLabels[twistbone];
        }
        const armplay::chaindeviation d =
            armplay::comparechain(armplay::motionplay(before), armplay::motionplay(after), c);
        for (int b = 0; b < armplay::kChainBones; ++b)
            EXPECT_LE(d.worst[b], b < 2 ? 1e-3 : b < 4 ? 3.0 : 6.0) << armplay::kChainLabels[b];
    }
}

TEST_F(Programs, WithoutArgumentsTheUsageTextAndExitZero) {
    INSTALL_OR_SKIP("Tandelio");
    Result r = run({});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("Tandelio  V1.21f4  ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("(English mode) \n"), std::string::npos);
    EXPECT_NE(r.out.find("Converting setup: Model [Belrow-type Miku V.2] \n"), std::string::npos);
    EXPECT_NE(r.out.find("\nUsage \n   Tandelio [Options] <vmdFileName> (<vmdFileName> ...) \n"), std::string::npos);
    EXPECT_NE(r.out.find("   -LAxx   Left-arm    conversion mode (default 0) \n"), std::string::npos);

    INSTALL_OR_SKIP("Corvisk");
    r = run({});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("Corvisk V1.21f4  ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nUsage \n   Corvisk [Options] <vmdFileName> (<vmdFileName> ...) \n"), std::string::npos);
    EXPECT_NE(r.out.find("   -LAxx   Left-arm    conversion mode (default 2) \n"), std::string::npos);
}

TEST_F(Programs, ConvertsBesideTheInputAndKeepsTheMotion) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string in = dir.write("dance.vmd", bytes);
    // -Y: the sample plans no conversion step, and the file is to be written all the same.
    Result r = run({in, "-Y"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string out = dir.file("dance-ret.vmd");
    ASSERT_TRUE(fs::exists(out)) << r.out;
    EXPECT_EQ(keysof(testsupport::readfile(out)), keysof(bytes));
    EXPECT_EQ(testsupport::readfile(in), bytes);  // the input is never touched
    EXPECT_NE(r.out.find("=> " + out + " \n\nConversion OK. \n\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 1 file converted. \n"), std::string::npos);
    EXPECT_NE(r.err.find("[Tandelio]"), std::string::npos);
    EXPECT_NE(r.err.find("dance-ret.vmd  was output. "), std::string::npos) << r.err;

    // A second run finds the name taken and numbers the next one.
    r = run({in, "-ND"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(fs::exists(dir.file("dance-ret(1).vmd")));
    EXPECT_EQ(r.err, "");  // -ND: no box
    EXPECT_EQ(r.out.find("file converted"), std::string::npos);
}

TEST_F(Programs, AFailingFileEndsTheRunWithItsCode) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    const std::string c = dir.write("c.vmd", bytes);
    Result r = run({a, dir.file("missing.vmd"), c, "-Y"});
    EXPECT_EQ(r.code, testsupport::exitcode(-1));
    EXPECT_NE(r.out.find("Re-opening in UTF-16. \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed in re-opening in UTF-16. \nCould not open VMD file: \n  missing.vmd \n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("Could not open VMD file: \n  missing.vmd \n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Error code -1. \n: cannot open file. \n 1 file converted. \n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("c-ret.vmd")));

    vmddesc bad = sampledesc();
    bad.header = "not a motion file";
    const std::string b = dir.write("bad.vmd", buildvmd(bad));
    r = run({b, "-ND2"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Error code 2. \n: file format. \n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("bad-ret.vmd")));

    fs::create_directories(dir.path() / "folder.vmd");
    r = run({dir.file("folder.vmd"), "-ND2"});
    EXPECT_EQ(r.code, testsupport::exitcode(-1));
}

TEST_F(Programs, OutputsThatCannotBeWrittenEndTheRun) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    const std::string b = dir.write("b.vmd", bytes);
    // Every name the first output could have is taken (a folder among them): nothing is written, the run
    // ends there with 4.
    fs::create_directories(dir.path() / "a-ret.vmd");
    for (int i = 1; i <= 99; ++i) dir.write("a-ret(" + std::to_string(i) + ").vmd", "x");
    Result r = run({a, b, "-Y"});
    EXPECT_EQ(r.code, 4) << r.out;
    EXPECT_NE(r.out.find("No free output name: " + dir.file("a-ret.vmd") +
                         " and the names numbered (1) to (99) are all taken. \n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Error code 4. \n No file was output. \n"), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::readfile(a), bytes);
    EXPECT_EQ(testsupport::readfile(dir.file("a-ret(99).vmd")), "x");
    EXPECT_FALSE(fs::exists(dir.file("b-ret.vmd")));

    // A sorted copy of a file that is no motion: the sort box tells of the failure.
    vmddesc bad = sampledesc();
    bad.header = "not a motion file";
    const std::string c = dir.write("c.vmd", buildvmd(bad));
    r = run({"-SORT", c});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(fs::exists(dir.file("c-sort.vmd")));
    EXPECT_NE(r.err.find(" Failed in converting \n c.vmd \n in the frame-time order. \n"), std::string::npos)
        << r.err;
}

TEST_F(Programs, FixedOutputNameHoldsForTheFilesAfterIt) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    const std::string b = dir.write("b.vmd", bytes);
    Result r = run({a, "-FNFIX=out", b, "-ND2"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("b-ret.vmd")));
    EXPECT_TRUE(fs::exists(prog / "out.vmd"));
    EXPECT_NE(r.out.find(" FixedOutputFileName = \"out.vmd\" \n"), std::string::npos);

    // One file: the box names the file written under the fixed name.
    r = run({"-FNFIX=fixed", b, "-Y"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.err.find("\nfixed.vmd  was output. "), std::string::npos) << r.err;

    // The fixed name is the input itself: the input is never an output, the next number is written.
    const std::string same = (prog / "same.vmd").string();
    {
        std::FILE* f = testsupport::openfile(same, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    r = run({"-FNFIX=same", same, "-ND2"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(testsupport::readfile(same), bytes);
    EXPECT_EQ(keysof(testsupport::readfile((prog / "same(1).vmd").string())), keysof(bytes));
}

// A write past a file-size limit fails as on a full disk, whether the limit would end the program (as
// under a shell's "ulimit -f") or not: the write-error line, result 4, and nothing of the output left,
// neither under its name nor under its temporary name.
TEST_F(Programs, AWritePastAFileSizeLimitFailsAsOnAFullDisk) {
    INSTALL_OR_SKIP("Tandelio");
    if (!testsupport::kChildLimits) GTEST_SKIP() << "no file-size limit for a child on this system";
    vmddesc d = sampledesc();
    for (int f = 0; f < 20000; ++f) {
        d.bones.push_back(d.bones[static_cast<std::size_t>(f % 3)]);
        d.bones.back().frame = 40 + f;
    }
    const std::string bytes = buildvmd(d);  // about 2.2 MB
    const std::string a = dir.write("a.vmd", bytes);
    const std::vector<std::string> cases[] = {{a, "-Y"}, {"-SORT", a}};
    for (const auto& args : cases) {
        for (const bool kills : {true, false}) {
            SCOPED_TRACE(args[0] + (kills ? " (the limit kills)" : ""));
            testsupport::childlimits limits;
            limits.filebytes = 1 << 20;
            limits.fileskills = kills;
            const Result r = testsupport::runprogram(exe, args, dir.file("."), {{"VMDCONV_LANGID", "1033"}}, limits);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.code, 4) << r.out;
            EXPECT_NE(r.out.find("File writing error.(or Disk full)\n"), std::string::npos) << r.out;
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // a.vmd, prog
            EXPECT_EQ(testsupport::readfile(a), bytes);
        }
    }
}

TEST_F(Programs, OptionsAreEchoedAndErrorsReported) {
    INSTALL_OR_SKIP("Tandelio");
    std::vector<std::string> many(600, "-D1");
    Result r = run(many);
    // The 90 arguments past the 511-entry limit are left out, and the run says so and fails.
    EXPECT_EQ(r.code, testsupport::exitcode(-1));
    EXPECT_NE(r.out.find("Too many command line parameters.\n"), std::string::npos);
    EXPECT_NE(r.out.find("90 command line parameters were left out.\n"), std::string::npos);
    // 510 option arguments after the program: each echoed once.
    std::size_t n = 0;
    for (std::size_t p = r.out.find("Info.displayLevel = 1. \n"); p != std::string::npos;
         p = r.out.find("Info.displayLevel = 1. \n", p + 1))
        ++n;
    EXPECT_EQ(n, 510u);
    EXPECT_NE(r.out.find(" No file was output. \n"), std::string::npos);

    r = run({"-ADX", "-LA3"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("-AD: syntax error. \n\nOption error: <X> 58LeftArm mode = 3 \n"), std::string::npos) << r.out;
}

TEST_F(Programs, SortedCopies) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    Result r = run({"-SORT", "-FNFIX=x", a});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(dir.file("a-sort.vmd")));
    EXPECT_FALSE(fs::exists(prog / "x.vmd"));
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("a-sort.vmd")), p));
    EXPECT_TRUE(std::is_sorted(p.bones.begin(), p.bones.end(),
                               [](const auto& x, const auto& y) { return x.frame < y.frame; }));
    EXPECT_EQ(keysof(testsupport::readfile(dir.file("a-sort.vmd"))), keysof(bytes));
    EXPECT_NE(r.out.find("done. \n"), std::string::npos);
    EXPECT_NE(r.err.find(" File: \n a.vmd \n was converted \n in the frame-time order. \n"), std::string::npos) << r.err;

    // With -R too the run only sorts, and its box says so.
    r = run({"-R", "-SORT", a});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir.file("a-sort(1).vmd")));
    EXPECT_NE(r.err.find(" File: \n a.vmd \n was converted \n in the frame-time order. \n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Learned"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Learned"), std::string::npos) << r.out;

    INSTALL_OR_SKIP("Corvisk");
    r = run({"-SORT", a, "-ND2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(fs::exists(dir.file("a-sort(2).vmd")));
}

// A motion of 20,000 more keys (about 2.2 MB): long enough to write that runs side by side overlap.
vmddesc longdesc() {
    vmddesc d = sampledesc();
    for (int f = 0; f < 20000; ++f) {
        d.bones.push_back(d.bones[static_cast<std::size_t>(f % 3)]);
        d.bones.back().frame = 40 + f;
    }
    return d;
}

// The name a run's "=> " line gives the file it wrote ("" when there is none).
std::string writtenname(const std::string& out) {
    const std::size_t at = out.find("\n=> ");
    if (at == std::string::npos) return "";
    const std::size_t end = out.find(" \n", at + 4);
    return out.substr(at + 4, end - at - 4);
}

// Conversions of one input started side by side in one folder: each writes a file of its own, under a
// name that no other run gives, and the file it names holds its own conversion (each run scales the
// center's height by its own factor); no temporary file stays behind.
TEST_F(Programs, ConversionsSideBySideEachNameTheirOwnFile) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string a = dir.write("a.vmd", buildvmd(longdesc()));
    constexpr int kRuns = 8;
    std::set<std::string> named;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::vector<std::string>> sets;
        for (int i = 0; i < kRuns; ++i) sets.push_back({"-ND", "-ALLKY=" + std::to_string(i + 1), a});
        const std::vector<Result> results = testsupport::runprograms(
            exe, sets, dir.file("."), {{"VMDCONV_LANGID", "1033"}, {"VMDCONV_CONSOLE_CP", "932"}});
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(i));
            ASSERT_EQ(results[static_cast<std::size_t>(i)].code, 0) << results[static_cast<std::size_t>(i)].out;
            const std::string name = writtenname(results[static_cast<std::size_t>(i)].out);
            ASSERT_FALSE(name.empty());
            EXPECT_TRUE(named.insert(name).second) << "two runs named " << name;
            testsupport::parsedvmd p;
            ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(name), p));
            const auto center = std::find_if(p.bones.begin(), p.bones.end(), [](const auto& b) {
                return b.name == SJ("センター") && b.frame == 10;
            });
            ASSERT_NE(center, p.bones.end());
            EXPECT_EQ(center->pos[1], 2.5f * static_cast<float>(i + 1));
        }
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string f = e.path().filename().string();
        if (f == "a.vmd" || f == "prog") continue;
        ++files;
        EXPECT_EQ(e.path().extension(), ".vmd") << f;  // no temporary left
    }
    EXPECT_EQ(files, named.size());
}

// The name a -SORT run's console gives the file it wrote: the "Written as  :" line when the name its
// "Writing to  :" line gave was taken meanwhile, else that one ("" when there is none).
std::string sortedname(const std::string& out) {
    const std::string written = "\nWritten as  : ", writing = "\nWriting to  : ";
    std::size_t at = out.rfind(written);
    const bool moved = at != std::string::npos;
    if (!moved) at = out.rfind(writing);
    if (at == std::string::npos) return "";
    const std::size_t from = at + (moved ? written : writing).size();
    return out.substr(from, out.find(moved ? " (the name above" : " \n", from) - from);
}

// Different motions sorted side by side in one folder under names that give one output name (x.e0 to
// x.e7 all give x-sort.vmd): each copy takes the next number when another run took its name first, and
// the name each run prints last is the file that holds its own copy (each motion has its center's height
// of its own); no two runs name one file, and no temporary file stays.
TEST_F(Programs, SortsSideBySideNameTheFileEachWrote) {
    INSTALL_OR_SKIP("Tandelio");
    constexpr int kRuns = 8;
    std::vector<std::vector<std::string>> sets;
    for (int i = 0; i < kRuns; ++i) {
        vmddesc d = longdesc();
        d.bones[3].pos[1] = 2.5f * static_cast<float>(i + 1);
        sets.push_back({"-SORT", "-ND", dir.write("x.e" + std::to_string(i), buildvmd(d))});
    }
    std::set<std::string> named;
    for (int round = 0; round < 3; ++round) {
        const std::vector<Result> results = testsupport::runprograms(
            exe, sets, dir.file("."), {{"VMDCONV_LANGID", "1033"}, {"VMDCONV_CONSOLE_CP", "932"}});
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(i));
            const Result& r = results[static_cast<std::size_t>(i)];
            ASSERT_EQ(r.code, 0) << r.out;
            const std::string name = sortedname(r.out);
            ASSERT_FALSE(name.empty()) << r.out;
            EXPECT_TRUE(named.insert(name).second) << "two runs named " << name;
            testsupport::parsedvmd p;
            ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(name), p)) << name;
            const auto center = std::find_if(p.bones.begin(), p.bones.end(),
                                             [](const auto& b) { return b.name == SJ("センター") && b.frame == 10; });
            ASSERT_NE(center, p.bones.end());
            EXPECT_EQ(center->pos[1], 2.5f * static_cast<float>(i + 1)) << name;
        }
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string f = e.path().filename().string();
        if (f.rfind("x.e", 0) == 0 || f == "prog") continue;
        ++files;
        EXPECT_EQ(e.path().extension(), ".vmd") << f;  // no temporary left
    }
    EXPECT_EQ(files, named.size());
}

// Names that hold other characters than they seem to: code page 932 writes U+301C (wave dash) and U+FF5E
// (full-width tilde) with one byte pair, and so U+2212 and U+FF0D, U+2016 and U+2225, U+00A2 and U+FFE0.
// A file named with one of them is read, sorted and converted as itself, never as its look-alike.
TEST_F(Programs, LookAlikeNamesNameTheirOwnFiles) {
    INSTALL_OR_SKIP("Tandelio");
    const auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    const std::pair<std::string, std::string> pairs[] = {{u8(u8"x\u301C"), u8(u8"x\uFF5E")},
                                                         {u8(u8"x\u2212"), u8(u8"x\uFF0D")},
                                                         {u8(u8"x\u2016"), u8(u8"x\u2225")},
                                                         {u8(u8"x\u00A2"), u8(u8"x\uFFE0")}};
    vmddesc other = sampledesc();
    other.bones.resize(1);
    const std::string otherbytes = buildvmd(other);
    const std::string bytes = buildvmd(sampledesc());
    for (const auto& [g, lookalike] : pairs) {
        SCOPED_TRACE(g);
        const std::string in = dir.write(g + ".vmd", bytes);
        dir.write(lookalike + ".vmd", otherbytes);
        Result r = run({"-SORT", in});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(keysof(testsupport::readfile(dir.file(g + "-sort.vmd"))), keysof(bytes));
        EXPECT_FALSE(fs::exists(testsupport::u8path(dir.file(lookalike + "-sort.vmd"))));
        r = run({in, "-ND"});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("Re-opening in UTF-16. \n"), std::string::npos) << r.out;
        testsupport::parsedvmd p;
        ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file(g + "-ret.vmd")), p));
        EXPECT_EQ(p.bones.size(), sampledesc().bones.size());
        EXPECT_FALSE(fs::exists(testsupport::u8path(dir.file(lookalike + "-ret.vmd"))));
    }
}

// A run holds memory in proportion to its motion: under a 250 MB address-space limit a sorted copy and a
// conversion are made; under one too small for a conversion the run says so, ends with -1 and leaves
// nothing behind: 36 MB, in which the program reads a motion of 90,000 arm keys (10 MB; reading takes
// about 28) but cannot convert it (about 90).
TEST_F(Programs, MemoryInProportionToTheMotion) {
    INSTALL_OR_SKIP("Tandelio");
    if (!testsupport::kChildLimits) GTEST_SKIP() << "no address-space limit for a child on this system";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow needs more address space than any limit leaves";
#endif
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    const std::map<std::string, std::string> env = {{"VMDCONV_LANGID", "1033"}};
    testsupport::childlimits limits;
    limits.addressbytes = 250ull << 20;
    Result r = testsupport::runprogram(exe, {"-SORT", a, "-ND"}, dir.file("."), env, limits);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(keysof(testsupport::readfile(dir.file("a-sort.vmd"))), keysof(bytes));
    r = testsupport::runprogram(exe, {a, "-ND", "-LA3", "-RA3"}, dir.file("."), env, limits);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
    fs::remove(dir.file("a-sort.vmd"));
    fs::remove(dir.file("a-ret.vmd"));

    vmddesc arms = sampledesc();
    for (const char* bone : {SJ("左腕"), SJ("左腕捩"), SJ("左ひじ")}) {
        for (int i = 0; i < 30000; ++i) {
            testsupport::vmdbone b;
            b.name = bone;
            b.frame = 40 + 3 * i;
            b.rot[2] = 0.3f * std::sin(0.37f * static_cast<float>(i));
            b.rot[3] = 1.0f;
            arms.bones.push_back(b);
        }
    }
    fs::remove(dir.file("a.vmd"));
    const std::string big = dir.write("b.vmd", buildvmd(arms));
    limits.addressbytes = 36ull << 20;
    r = testsupport::runprogram(exe, {big, "-ND"}, dir.file("."), env, limits);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, testsupport::exitcode(-1)) << r.out << r.err;
    EXPECT_NE(r.out.find("Checking data structure"), std::string::npos) << r.out;  // read, then the conversion
    EXPECT_NE(r.out.find("Failed allocating memory"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Error code -1. \n"), std::string::npos) << r.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // b.vmd, prog
}

// Memory that runs out while a motion is read or copied is said as such, whatever the run: the allocation
// line and "out of memory" with -1, never a file that could not be opened (no second try by the UTF-16
// path, no advice to rename the file, no "Writing to" line without a name), and nothing left behind. The
// motion (200,000 keys, 22 MB) needs more memory than the limit leaves; the program's start needs less.
TEST_F(Programs, MemoryThatRunsOutIsSaidSo) {
    if (!testsupport::kChildLimits) GTEST_SKIP() << "no address-space limit for a child on this system";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow needs more address space than any limit leaves";
#endif
    vmddesc d = sampledesc();
    for (int f = 0; f < 200000; ++f) {
        d.bones.push_back(d.bones[static_cast<std::size_t>(f % 3)]);
        d.bones.back().frame = 40 + f;
    }
    const std::string bytes = buildvmd(d);
    const std::string a = dir.write("a.vmd", bytes);
    testsupport::childlimits limits;
    limits.addressbytes = 16ull << 20;
    const std::pair<const char*, std::vector<std::string>> cases[] = {{"Tandelio", {"-R", a, "-ND"}},
                                                                      {"Corvisk", {a, "-ND"}},
                                                                      {"Tandelio", {"-SORT", a, "-ND"}},
                                                                      {"Tandelio", {"-ALLKY=2", a, "-ND"}}};
    for (const auto& [program, args] : cases) {
        SCOPED_TRACE(std::string(program) + " " + args[0]);
        if (!install(program)) GTEST_SKIP() << program << " is not built";
        const Result r = testsupport::runprogram(exe, args, dir.file("."), {{"VMDCONV_LANGID", "1033"}}, limits);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.code, testsupport::exitcode(-1)) << r.out << r.err;
        EXPECT_NE(r.out.find("Failed allocating memory"), std::string::npos) << r.out;
        // The bytes asked for where they are known, never a 0 for a size that got lost on the way.
        EXPECT_EQ(r.out.find("Failed allocating memory 0 bytes"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Error code -1. \n: out of memory. \n"), std::string::npos) << r.out;
        for (const char* wrong : {"Could not open VMD file", "rename the VMD file", "Re-opening in UTF-16",
                                  "Writing to  :  \n", "cannot open file"})
            EXPECT_EQ(r.out.find(wrong), std::string::npos) << wrong << "\n" << r.out;
        EXPECT_EQ(r.err.find("rename the VMD file"), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::readfile(a), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // a.vmd, prog
        EXPECT_FALSE(fs::exists(prog / "vmdsetup.ini"));
        EXPECT_FALSE(fs::exists(prog / "srcpose.ini"));
    }
}

// A motion whose four twist bones turn (what learning needs).
vmddesc twistdesc() {
    vmddesc d = sampledesc();
    const char* bones[4] = {SJ("左腕捩"), SJ("左手捩"), SJ("右腕捩"), SJ("右手捩")};
    for (int i = 0; i < 4; ++i) {
        testsupport::vmdbone b;
        b.name = bones[i];
        b.frame = 20;
        b.rot[0] = 0.3f;
        b.rot[1] = 0.05f * static_cast<float>(i + 1);
        b.rot[3] = 0.95f;
        d.bones.push_back(b);
    }
    return d;
}

TEST_F(Programs, StandardEditionWritesTheSourcePoseForEveryFile) {
    INSTALL_OR_SKIP("Corvisk");
    const std::string bytes = buildvmd(twistdesc());
    const std::string a = dir.write("a.vmd", bytes);
    Result r = run({a});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(prog / "srcpose.ini"));
    EXPECT_NE(testsupport::readfile((prog / "srcpose.ini").string()).find("Ver= 1.21640"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("a-cnv.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("a-mix.vmd")));
    EXPECT_EQ(testsupport::readfile(a), bytes);
    EXPECT_NE(r.out.find(" Learned left arm, left elbow, right arm, and right elbow bone angles. \n"), std::string::npos);
    EXPECT_EQ(r.out.find("converted"), std::string::npos);  // no totals in this edition
    EXPECT_NE(r.err.find("[VMD motion converter]"), std::string::npos) << r.err;

    // A motion without twist keys: nothing learned, result 3.
    const std::string b = dir.write("b.vmd", buildvmd(sampledesc()));
    r = run({b});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find(" Failed in learning left/right bone angles. \n"), std::string::npos) << r.out;
}

TEST_F(Programs, LearningModeThenConversionWithTheLearnedAxes) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string a = dir.write("a.vmd", buildvmd(twistdesc()));
    Result r = run({"-R", a, "-ND2"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(prog / "vmdsetup.ini"));
    EXPECT_FALSE(fs::exists(dir.file("a-ret.vmd")));
    r = run({a, "-ND2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Converting setup: Model read from vmdsetup.ini \n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("a-ret.vmd")));
}

// The README's walk-through: Corvisk learns the twist axes of two models from their reference poses (made
// by makesample: the target's arms 30 degrees lower), the target's file becomes trgpose.ini, and Tandelio
// -PC converts the shipped dance for the target: at every frame each upper arm and forearm of the target
// points, along the target's learned axis, where the dance pointed the source's along the source's, within
// the arm bound (twice the admittance, 1.5 degrees by default).
TEST_F(Programs, TheWalkThroughConvertsADanceForAModelWithLowerArms) {
    const fs::path maker = fs::path(VMDCONV_BINARY_DIR) / "tools" / testsupport::programfile("makesample");
    if (!fs::exists(maker)) GTEST_SKIP() << "makesample is not built";
    INSTALL_OR_SKIP("Corvisk");
    const std::string corvisk = exe;
    INSTALL_OR_SKIP("Tandelio");
    const std::string tandelio = exe;
    auto learn = [&](const char* name, const char* armdown) {
        const Result made = testsupport::runprogram(maker.string(), {"-refpose", name, armdown}, dir.file("."), {});
        ASSERT_EQ(made.code, 0) << made.out;
        exe = corvisk;
        const Result r = run({name});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(" Learned left arm, left elbow, right arm, and right elbow bone angles. \n"),
                  std::string::npos)
            << r.out;
    };
    learn("target.vmd", "30");
    fs::rename(prog / "srcpose.ini", prog / "trgpose.ini");
    EXPECT_NE(testsupport::readfile((prog / "trgpose.ini").string()).find("  LAT= 0.866025 -0.5 0 \r\n"),
              std::string::npos);
    learn("source.vmd", "0");

    const std::string bytes = testsupport::readfile(std::string(VMDCONV_SOURCE_DIR) + "/samples/sample.vmd");
    dir.write("dance.vmd", bytes);
    exe = tandelio;
    const Result r = run({"-PC", "-LA3", "-LH3", "-RA3", "-RH3", "-AI", "dance.vmd"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const char* line :
         {"srcpose.ini -- correctly read-in. OK. \n", "trgpose.ini -- correctly read-in. OK. \n",
          "Corrected Left Arm bone angles. \n", "Corrected Right Elbow bone angles. \n", "LAT (0.866025 -0.5 0 0) \n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    testsupport::parsedvmd before, after;
    ASSERT_TRUE(testsupport::parsevmd(bytes, before));
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("dance-ret.vmd")), after));
    const armplay::motionplay src(before), trg(after);
    const double c = std::cos(30 / armplay::kDeg), s = std::sin(30 / armplay::kDeg);
    for (const bool left : {true, false}) {
        const armplay::armchain chain = armplay::standardchain(left);
        const double x = left ? 1.0 : -1.0;
        double worst[2] = {};
        for (std::int32_t f = 0; f <= src.lastframe(); ++f) {
            armplay::rot w0, w1;
            for (int b = 0; b <= 4; ++b) {  // shoulder P, shoulder, upper arm, arm twist, elbow
                w0 = armplay::mul(w0, src.at(chain.names[b], f));
                w1 = armplay::mul(w1, trg.at(chain.names[b], f));
                if (b != 2 && b != 4) continue;
                const double e = armplay::directionangle(armplay::turn(w0, x, 0, 0), armplay::turn(w1, x * c, -s, 0));
                worst[b / 2 - 1] = std::max(worst[b / 2 - 1], e);
            }
        }
        EXPECT_LT(worst[0], 3.0) << (left ? "left" : "right") << " upper arm";
        EXPECT_LT(worst[1], 3.0) << (left ? "left" : "right") << " forearm";
    }
}

TEST_F(Programs, NamesShiftJisCannotHoldGoThroughTheWidePath) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string in = dir.write("\xF0\x9F\x8E\xB5" "dance.vmd", bytes);  // a musical-note emoji
    Result r = run({"-Y", in});  // (an option argument after the file would start the boxes' paths anew)
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" -- could not open in ANSI or UTF-8. (***) \n -- correctly opened in UTF-16. \n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Re-opening in UTF-16. \n"), std::string::npos);
    EXPECT_EQ(keysof(testsupport::readfile(dir.file("\xF0\x9F\x8E\xB5" "dance-ret.vmd"))), keysof(bytes));
    // The summary names the file as the wide box holds it.
    EXPECT_NE(r.err.find("\xF0\x9F\x8E\xB5" "dance-ret.vmd  was output. "), std::string::npos) << r.err;
}

TEST_F(Programs, TheMacroScriptEditsTheKeysBeforeTheyAreConverted) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string center = "\x83\x5A\x83\x93\x83\x5E\x81\x5B";  // Shift-JIS
    const std::string dummy = SJ("ダミー");
    {
        std::FILE* f = std::fopen((prog / "macro.ini").string().c_str(), "wb");
        std::fputs(reinterpret_cast<const char*>(u8"// UTF-8\nren b センター b ダミー\nm あ *= 0.5\n"), f);
        std::fclose(f);
    }
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    Result r = run({a});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Macro script found. \nExecuting macro script: \nChecking : "), std::string::npos) << r.out;
    // (The console shows its Shift-JIS as UTF-8.)
    const char8_t* renamed = u8"    => 1 bone keys \"センター\" renamed to \"ダミー\". (=> 4) \n";
    EXPECT_NE(r.out.find(reinterpret_cast<const char*>(renamed)), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("macro done OK. \n"), std::string::npos);
    EXPECT_NE(r.err.find("Macro script processing was done."), std::string::npos) << r.err;

    auto want = keysof(bytes);
    want[dummy] = want.at(center);
    want.erase(center);
    const std::string written = testsupport::readfile(dir.file("a-ret.vmd"));
    EXPECT_EQ(keysof(written), want);
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(written, p));
    ASSERT_EQ(p.morphs.size(), 1u);
    EXPECT_EQ(p.morphs[0].value, 0.25f);

    // A script that cannot be parsed leaves the motion as it is.
    {
        std::FILE* f = std::fopen((prog / "macro.ini").string().c_str(), "wb");
        std::fputs("this is no macro\ndel b\n", f);
        std::fclose(f);
    }
    r = run({a, "-ND2"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("74(t) Syntax: this is no macro \n"), std::string::npos) << r.out;
    EXPECT_EQ(keysof(testsupport::readfile(dir.file("a-ret(1).vmd"))), keysof(bytes));

    // The standard edition neither looks for the script nor runs it.
    INSTALL_OR_SKIP("Corvisk");
    r = run({a});
    EXPECT_EQ(r.out.find("Macro script"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Checking : "), std::string::npos);
}

// A range mistyped in the script is a syntax error: the line changes nothing and the motion is written as
// it was read.
TEST_F(Programs, MistypedMacroRangesLeaveTheMotionAsItWas) {
    INSTALL_OR_SKIP("Tandelio");
    vmddesc d = sampledesc();
    for (const char* name : {SJ("右腕"), SJ("右ひじ")}) {
        for (int f : {0, 8, 20}) {
            testsupport::vmdbone b;
            b.name = name;
            b.frame = f;
            b.rot[0] = 0.01f * static_cast<float>(f);
            b.rot[3] = 1.0f;
            d.bones.push_back(b);
        }
    }
    d.morphs.push_back({SJ("あ"), 9, 0.75f});
    const std::string bytes = buildvmd(d);
    const std::string a = dir.write("a.vmd", bytes);
    struct row {
        const char8_t* line;
        const char* syntax;
    } rows[] = {
        {u8"del b 左腕 form 0 to 10", "Syntax: form 0 to 10 \n"},
        {u8"ren b 右腕 b RA 0 to 10", "Syntax: 0 to 10 \n"},
        {u8"m あ = 0 between 0 and 10", "Syntax: between 0 and 10 \n"},
        {u8"del b 右ひじ from 0 - 10", "Syntax: - 10 \n"},
    };
    std::string script;
    for (const row& r : rows) script += std::string(reinterpret_cast<const char*>(r.line)) + "\n";
    dir.write("prog/macro.ini", script);
    const Result r = run({a});
    ASSERT_EQ(r.code, 0) << r.out;
    for (const row& w : rows) EXPECT_NE(r.out.find(w.syntax), std::string::npos) << w.syntax << r.out;
    EXPECT_EQ(r.out.find("    => "), std::string::npos) << r.out;
    const std::string written = testsupport::readfile(dir.file("a-ret.vmd"));
    EXPECT_EQ(keysof(written), keysof(bytes));
    testsupport::parsedvmd in, out;
    ASSERT_TRUE(testsupport::parsevmd(bytes, in));
    ASSERT_TRUE(testsupport::parsevmd(written, out));
    ASSERT_EQ(out.morphs.size(), in.morphs.size());
    for (std::size_t i = 0; i < in.morphs.size(); ++i) EXPECT_EQ(out.morphs[i].value, in.morphs[i].value) << i;
}

// A file whose plan holds nothing ends the run with 16 after its notice; the standard edition never plans.
TEST_F(Programs, NothingToConvertEndsTheRunWith16) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string a = dir.write("a.vmd", bytes);
    const std::string b = dir.write("b.vmd", bytes);
    Result r = run({a, b});
    EXPECT_EQ(r.code, 16);
    const std::string tail = "The conversion for this file was skipped (or aborted). \n\nError code 16. \n"
                             ": twist bone data already exist. \n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(r.err, "[Tandelio]\nSetting of conversion: \n mixing    :  (none) \n separating:  (none) \n"
                     "No bone left for conversion. \n \nThe conversion for this file was skipped (or aborted). \n\n");
    EXPECT_FALSE(fs::exists(dir.file("a-ret.vmd")));
    EXPECT_FALSE(fs::exists(dir.file("b-ret.vmd")));

    r = run({a}, {{"VMDCONV_LANGID", "1041"}});
    EXPECT_EQ(r.code, 16);
    EXPECT_NE(r.out.find("この VMD ファイルの変換処理をスキップ(中断)します. \n \n更新(変更)されたデータはありません. \n\n"
                         "Error code 16. \n"),
              std::string::npos)
        << r.out;

    // Anything planned, even only a switch of the IK, a scale or a center offset, and the file is written.
    for (const char* opt : {"-IKFZL", "-ALLK2", "-ADDCX1"}) {
        r = run({opt, a});
        EXPECT_EQ(r.code, 0) << opt << r.out;
    }
    EXPECT_TRUE(fs::exists(dir.file("a-ret(2).vmd")));

    INSTALL_OR_SKIP("Corvisk");
    const std::string t = dir.write("t.vmd", buildvmd(twistdesc()));
    r = run({"-AS", "-KA", "-MNREP", t});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("Setting of conversion"), std::string::npos);
    EXPECT_EQ(r.out.find("Show-and-IKs"), std::string::npos);
}

// Nobody can answer the upper body 2 question here: the set that carries the motion stays, at once.
TEST_F(Programs, UpperBody2QuestionThatNobodyAnswers) {
    INSTALL_OR_SKIP("Tandelio");
    vmddesc d = sampledesc();
    for (int f : {0, 10}) {
        testsupport::vmdbone n;
        n.name = SJ("上半身2");
        n.frame = f;
        d.bones.push_back(n);
        testsupport::vmdbone e;
        e.name = SJ("上半身２");
        e.frame = f;
        e.rot[0] = 0.1f * static_cast<float>(f) / 10.0f;
        e.rot[3] = 1.0f;
        d.bones.push_back(e);
    }
    const std::string a = dir.write("a.vmd", buildvmd(d));
    const Result r = run({a, "-Y"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Do you like to delete Upper body 2 (ext.code) data? (Y/N/Cancel) \n => NO \n\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" => YES \nUpper body 2 (normal) data deleted. \n\n"), std::string::npos) << r.out;
    const auto keys = keysof(testsupport::readfile(dir.file("a-ret.vmd")));
    EXPECT_EQ(keys.count(SJ("上半身2")), 0u);
    EXPECT_EQ(keys.at(SJ("上半身２")).size(), 2u);
}

TEST_F(Programs, JapaneseConsole) {
    INSTALL_OR_SKIP("Tandelio");
    Result r = run({"-ND2"}, {{"VMDCONV_LANGID", "1041"}});
    EXPECT_NE(r.out.find("(日本語環境) \n"), std::string::npos) << r.out;
}

// A Japanese name neither code page 932 nor its emulation can hold (𠮷 lies beyond the basic plane): the
// narrow path fails and the motion is read and written through the wide path.
TEST_F(Programs, JapaneseNameBeyondTheNarrowCodePageConvertsThroughTheWidePath) {
    INSTALL_OR_SKIP("Tandelio");
    const std::string bytes = buildvmd(sampledesc());
    const std::string name = "\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE3\x81\xAE\xE8\xB8\x8A\xE3\x82\x8A";  // 𠮷野の踊り
    const std::string in = dir.write(name + ".vmd", bytes);
    const Result r = run({in, "-Y"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Re-opening in UTF-16. \n"), std::string::npos) << r.out;
    const std::string out = testsupport::readfile(dir.file(name + "-ret.vmd"));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(keysof(out), keysof(bytes));
    const auto before = sampled(bytes), after = sampled(out);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [bone, frames] : before) {
        ASSERT_EQ(frames.size(), after.at(bone).size());
        for (std::size_t f = 0; f < frames.size(); ++f)
            EXPECT_TRUE(std::memcmp(&frames[f], &after.at(bone)[f], sizeof frames[f]) == 0) << bone << " frame " << f;
    }
    EXPECT_EQ(testsupport::readfile(in), bytes);
}

}  // namespace
