// Numbers that are not finite never reach a converted file: a key of the input that holds one is refused
// (result 2), a file that would hold one after scaling, moving or mixing is not written (result 3), scales
// and offsets that could carry a position out of the float range are refused where they come in (command
// line, option files, macro script), and the sorted copy copies such numbers as they are and says so.
// Each case: the exit code, the console line, and what is on disk afterwards.
#include "foundation/runstate.h"
#include "support/driverrun.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using drivertest::key;
using drivertest::u8s;
using testsupport::vmddesc;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A motion with work to do (the left arm is separated) and a record in every section.
vmddesc basemotion() {
    vmddesc d;
    d.bones = {key(SJ("センター"), 0, {0, 1, 0}),
               key(SJ("センター"), 10, {2, 3, 4}),
               key(SJ("下半身"), 0),
               key(SJ("下半身"), 10, {}, {0.2f, 0, 0}),
               key(SJ("上半身2"), 5, {}, {0, 0.1f, 0}),
               key(SJ("上半身"), 0),
               key(SJ("上半身"), 10, {}, {0.1f, 0, 0}),
               key(SJ("左腕"), 0, {}, {0.3f, 0, 0}),
               key(SJ("左腕"), 20, {}, {0, 0.3f, 0.2f}),
               key(SJ("髪"), 4, {0.5f, 0.5f, 0.5f})};
    d.morphs = {{SJ("まばたき"), 3, 1.0f}};
    d.cameras.resize(1);
    d.cameras[0].frame = 7;
    d.lights.resize(1);
    d.lights[0].frame = 8;
    d.shadows.resize(1);
    d.shadows[0].frame = 9;
    return d;
}

bool allfinite(const testsupport::parsedvmd& p) {
    auto fin = [](const float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(v[i])) return false;
        return true;
    };
    for (const auto& b : p.bones)
        if (!fin(b.pos, 3) || !fin(b.rot, 4)) return false;
    for (const auto& m : p.morphs)
        if (!std::isfinite(m.value)) return false;
    for (const auto& c : p.cameras)
        if (!std::isfinite(c.distance) || !fin(c.pos, 3) || !fin(c.rot, 3)) return false;
    for (const auto& l : p.lights)
        if (!fin(l.colour, 3) || !fin(l.pos, 3)) return false;
    for (const auto& s : p.shadows)
        if (!std::isfinite(s.distance)) return false;
    return true;
}

// The files of the test's folder whose names begin with "a-" (outputs and their temporary names).
std::vector<std::string> outputs(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("a-", 0) == 0) names.push_back(n);
    }
    return names;
}

const testsupport::vmdbone* findbone(const testsupport::parsedvmd& p, const std::string& name, int frame) {
    for (const auto& b : p.bones)
        if (b.name == name && b.frame == frame) return &b;
    return nullptr;
}

struct nfcase {
    const char* what;
    std::function<void(vmddesc&)> edit;
    std::vector<std::string> options;
    std::string setup;  // angsetup.ini, or nothing
    std::string macro;  // macro.ini (UTF-8), or nothing
    int code;
    std::string line;    // on the console (UTF-8)
    const char* output;  // the one file written, or none
    // What the written file holds: the centre key at frame 10 has this position.
    float centre[3];
};

class NonFinite : public drivertest::DriverRun {
protected:
    // Converts the base motion, changed as the case says, with the left arm separated.
    void check(const std::vector<nfcase>& cases) {
        for (const nfcase& c : cases) {
            SCOPED_TRACE(c.what);
            for (const std::string& n : outputs(dir.path())) fs::remove(dir.path() / n);
            fs::remove(dir.file("angsetup.ini"));
            fs::remove(dir.file("macro.ini"));
            if (!c.setup.empty()) dir.write("angsetup.ini", c.setup);
            if (!c.macro.empty()) dir.write("macro.ini", c.macro);
            vmddesc d = basemotion();
            if (c.edit) c.edit(d);
            const std::string bytes = testsupport::buildvmd(d);
            const std::string in = dir.write("a.vmd", bytes);
            testsupport::resetallstate();
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {"-LA3", "-Y", in});
            const drivertest::runresult r = convert(args);
            EXPECT_EQ(r.code, c.code) << r.out;
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
            EXPECT_EQ(testsupport::readfile(in), bytes);
            const std::vector<std::string> written = outputs(dir.path());
            // A file the writer refused is not counted as converted.
            EXPECT_EQ(foundation::run.nconverted, c.output == nullptr ? 0 : 1);
            if (c.output == nullptr) {
                EXPECT_TRUE(written.empty()) << written.front();
                EXPECT_EQ(r.out.find("Conversion OK."), std::string::npos);
                continue;
            }
            ASSERT_EQ(written, std::vector<std::string>{c.output});
            testsupport::parsedvmd p;
            ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file(c.output)), p));
            EXPECT_TRUE(allfinite(p));
            const testsupport::vmdbone* centre = findbone(p, SJ("センター"), 10);
            ASSERT_NE(centre, nullptr);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(centre->pos[i], c.centre[i]) << i;
        }
    }
};

// Keys of the input that hold such a number are refused by the reading; finite keys that scaling or
// mixing would carry out of the float range are refused by the writer. Nothing is written either way.
TEST_F(NonFinite, KeysAreRefusedAndNothingIsWritten) {
    check({
        // Input keys: refused by the reading, nothing written.
        {"NaN in the only upper body 2 key, with its mix",
         [](vmddesc& d) { d.bones[4].rot[0] = kNaN; },
         {"-MXUB2"}, "", "", 2, u8s(u8"Not a finite number in bone key \"上半身2\" at frame 5. \n"), nullptr, {}},
        {"infinite position of a bone that is no channel",
         [](vmddesc& d) { d.bones[9].pos[2] = -kInf; },
         {}, "", "", 2, u8s(u8"Not a finite number in bone key \"髪\" at frame 4. \n"), nullptr, {}},
        {"morph value", [](vmddesc& d) { d.morphs[0].value = kNaN; },
         {}, "", "", 2, u8s(u8"Not a finite number in morph key \"まばたき\" at frame 3. \n"), nullptr, {}},
        {"camera distance", [](vmddesc& d) { d.cameras[0].distance = kInf; },
         {}, "", "", 2, "Not a finite number in camera key at frame 7. \n", nullptr, {}},
        {"camera rotation", [](vmddesc& d) { d.cameras[0].rot[1] = kNaN; },
         {}, "", "", 2, "Not a finite number in camera key at frame 7. \n", nullptr, {}},
        {"light colour", [](vmddesc& d) { d.lights[0].colour[2] = kNaN; },
         {}, "", "", 2, "Not a finite number in light key at frame 8. \n", nullptr, {}},
        {"self-shadow distance", [](vmddesc& d) { d.shadows[0].distance = kInf; },
         {}, "", "", 2, "Not a finite number in self-shadow key at frame 9. \n", nullptr, {}},
        // Finite keys that scaling or mixing carries out of the float range: the file is not written.
        {"a position the scale carries beyond the float range",
         [](vmddesc& d) { d.bones[9].pos[0] = 3e37f; },
         {"-ALLK20"}, "", "", 3,
         u8s(u8"Not a finite number to write for \"髪\" at frame 4: the file is not written. \n"), nullptr, {}},
        {"a rotation component of 1e30 mixed into the centre",
         [](vmddesc& d) { d.bones[3].rot[0] = 1e30f; },
         {"-MXLBTC"}, "", "", 3, "Error code 3. \n: a number that is not finite would be written. \n", nullptr, {}},
    });
}

// Scales and offsets that could carry a position out of the float range are refused where they come in,
// with the option's own message, and the run goes on without them; so are macro positions beyond what
// any scale can carry.
TEST_F(NonFinite, ScalesOffsetsAndMacroPositionsAreRefusedWhereTheyComeIn) {
    check({
        {"-ALLK 1e38 on the command line", nullptr, {"-ALLK1e38"}, "", "", 0, "-ALLK: illegal value 1e+38. \n",
         "a-ret.vmd", {2, 3, 4}},
        {"-ALLKY beyond the bound", nullptr, {"-ALLKY=10001"}, "", "", 0, "-ALLKY: illegal value 10001. \n",
         "a-ret.vmd", {2, 3, 4}},
        {"-ALLK within the bound", nullptr, {"-ALLK-10000"}, "", "", 0, "AllK = -10000 \n", "a-ret.vmd",
         {-20000, -30000, -40000}},
        {"-ADDCY 1e7 on the command line", nullptr, {"-ADDCY1e7"}, "", "", 0, "-ADDCY: illegal value 1e+07. \n",
         "a-ret.vmd", {2, 3, 4}},
        {"-ADDCX within the bound", nullptr, {"-ADDCX-1000000"}, "", "", 0, "AddCenterX = -1e+06 \n", "a-ret.vmd",
         {-999998, 3, 4}},
        {"-ALLKX 1e38 in an option file", nullptr, {}, "-ALLKX=1e38\n", "", 0, "-ALLKX: illegal value 1e+38. \n",
         "a-ret.vmd", {2, 3, 4}},
        {"-ADDCZ 3e38 in an option file", nullptr, {}, "-ADDCZ=3e38\n", "", 0, "-ADDCZ: illegal value 3e+38. \n",
         "a-ret.vmd", {2, 3, 4}},
        {"a macro position of 3e38 with -ALLK20", nullptr, {"-ALLK20"}, "",
         u8s(u8"inskey b センター = <3e38 0 0> to 10\n"), 0, "\nReal number too Large. \n", "a-ret.vmd", {40, 60, 80}},
        {"a macro position of 1e30 with -ALLK20", nullptr, {"-ALLK20"}, "",
         u8s(u8"inskey b センター = <1e30 0 0> to 10\n"), 0, u8s(u8"bone \"センター\" already found for frame=10"),
         "a-ret.vmd", {2e31f, 0, 0}},
    });
}

// The sorted copy keeps every record as it was, numbers that are not finite too, and counts them.
TEST_F(NonFinite, TheSortedCopyCopiesThemAsTheyAreAndCountsThem) {
    vmddesc d = basemotion();
    d.bones[1].pos[0] = kNaN;
    d.bones[1].rot[3] = kInf;
    d.morphs[0].value = -kInf;
    d.cameras[0].pos[1] = kNaN;
    d.lights[0].pos[0] = kInf;
    d.shadows[0].distance = kNaN;
    const std::string in = dir.write("a.vmd", testsupport::buildvmd(d));
    const drivertest::runresult r = convert({"-SORT", in});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("  warning: 6 numbers that are not finite copied as they are. \n"), std::string::npos)
        << r.out;
    ASSERT_EQ(outputs(dir.path()), std::vector<std::string>{"a-sort.vmd"});
    testsupport::parsedvmd p;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("a-sort.vmd")), p));
    const testsupport::vmdbone* centre = findbone(p, SJ("センター"), 10);
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(std::isnan(centre->pos[0]));
    EXPECT_EQ(centre->rot[3], kInf);
    EXPECT_EQ(p.morphs.at(0).value, -kInf);
    EXPECT_TRUE(std::isnan(p.cameras.at(0).pos[1]));
    EXPECT_EQ(p.lights.at(0).pos[0], kInf);
    EXPECT_TRUE(std::isnan(p.shadows.at(0).distance));

    // A motion without them gets no such line.
    const std::string clean = dir.write("b.vmd", testsupport::buildvmd(basemotion()));
    testsupport::resetallstate();
    const drivertest::runresult r2 = convert({"-SORT", clean});
    EXPECT_EQ(r2.code, 0);
    EXPECT_EQ(r2.out.find("not finite"), std::string::npos) << r2.out;
}

}  // namespace
