// The professional edition with the two model pose files beside it: the arm key of the written motion
// carries the correction from the source model's arm onto the target model's, and the target model's
// twist axes are used.
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(PoseCorrectionRun, TheWrittenArmKeyIsCorrected) {
    const fs::path built = fs::path(VMDCONV_BINARY_DIR) / "apps" / testsupport::programfile("Tandelio");
    if (!fs::exists(built)) GTEST_SKIP() << "Tandelio is not built";
    testsupport::TempDir dir;
    const fs::path prog = dir.path() / "prog";
    fs::create_directories(prog);
    fs::copy_file(built, prog / testsupport::programfile("Tandelio"));
    // The source model's left arm hangs 30 degrees lower than the target model's.
    std::FILE* f = testsupport::openfile(dir.file("prog/srcpose.ini"), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Type=PMX\r\nLUA= 1 10 0\r\nLLA= 3.598076 8.5 0\r\n", f);
    std::fclose(f);
    f = testsupport::openfile(dir.file("prog/trgpose.ini"), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Type=PMX\r\nLUA= 1 10 0\r\nLLA= 4 10 0\r\nLAT= -0.9 0.1 0.5\r\nRWT= 0.8 0 0.1\r\n", f);
    std::fclose(f);

    testsupport::vmddesc d;
    testsupport::vmdbone arm;
    arm.name = "\x8D\xB6\x98\x72";  // left arm (Shift-JIS)
    arm.frame = 0;
    arm.rot[0] = 0.6f;  // a turn about x
    arm.rot[3] = 0.8f;
    d.bones.push_back(arm);
    dir.write("in.vmd", testsupport::buildvmd(d));

    const testsupport::processresult r =
        testsupport::runprogram(dir.file("prog/" + testsupport::programfile("Tandelio")), {"-PC", "in.vmd"},
                                dir.file("."), {{"VMDCONV_LANGID", "1033"}, {"VMDCONV_NONINTERACTIVE", "1"}});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string& out = r.out;
    EXPECT_NE(out.find("trgpose.ini -- correctly read-in. OK. \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Corrected Left Arm bone angles. \n"), std::string::npos) << out;
    // Without vmdsetup.ini the target model's twist axes replace the built-in ones it gives.
    EXPECT_NE(out.find("LAT (0.9 -0.1 -0.5 0) \n"), std::string::npos) << out;
    EXPECT_NE(out.find("RHT (0.8 0 0.1 0) \n"), std::string::npos) << out;

    testsupport::parsedvmd written;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(dir.file("in-ret.vmd")), written));
    const testsupport::vmdbone* key = nullptr;
    for (const auto& b : written.bones)
        if (b.name == arm.name) key = &b;
    ASSERT_NE(key, nullptr);
    // R conj(Q) with Q the 30-degree turn about z that lifts the source arm onto the target's:
    // (0.6, 0, 0, 0.8) (0, 0, -sin 15, cos 15).
    const double s = std::sin(3.14159265358979 / 12), c = std::cos(3.14159265358979 / 12);
    EXPECT_NEAR(key->rot[0], 0.6 * c, 1e-5);
    EXPECT_NEAR(key->rot[1], 0.6 * s, 1e-5);
    EXPECT_NEAR(key->rot[2], -0.8 * s, 1e-5);
    EXPECT_NEAR(key->rot[3], 0.8 * c, 1e-5);
}

}  // namespace
