// A run whose input comes from memory (tests and fuzzing) converts it as the file of those bytes: the
// same console after the reading line, the same converted file under the name the input path gives.
#include "driver/driverstate.h"
#include "support/driverrun.h"

#include <filesystem>
#include <string>

namespace {

class MemoryInput : public drivertest::DriverRun {};

TEST_F(MemoryInput, ConvertsAsTheFileOfTheSameBytes) {
    testsupport::vmddesc d;
    d.bones = {drivertest::key(SJ("左腕"), 0, {}, {0.3f, 0, 0}), drivertest::key(SJ("左腕"), 20, {}, {0, 0.4f, 0}),
               drivertest::key(SJ("センター"), 5, {1, 2, 3})};
    d.cameras.resize(2);
    d.cameras[0].frame = 9;
    d.lights.resize(1);
    d.shadows.resize(1);
    const std::string bytes = testsupport::buildvmd(d);

    const std::string file = dir.write("file.vmd", bytes);
    const drivertest::runresult fromfile = convert({"-LA3", file});
    ASSERT_EQ(fromfile.code, 0) << fromfile.out;

    // The path names an empty file: only the bytes in memory hold the motion.
    const std::string named = dir.write("mem.vmd", "");
    testsupport::resetallstate();
    driver::drv.start.inputbytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
    driver::drv.start.inputsize = bytes.size();
    const drivertest::runresult frommemory = convert({"-LA3", named});
    ASSERT_EQ(frommemory.code, 0) << frommemory.out;
    EXPECT_EQ(testsupport::readfile(dir.file("mem-ret.vmd")), testsupport::readfile(dir.file("file-ret.vmd")));
    EXPECT_EQ(testsupport::readfile(named), "");
    // After the reading line, the runs differ only in the output's name.
    const auto after = [](std::string out) {
        out = out.substr(out.find('\n', out.find("Reading from:")));
        for (std::size_t at; (at = out.find("file-ret")) != std::string::npos;) out.replace(at, 4, "mem");
        return out;
    };
    EXPECT_EQ(after(frommemory.out), after(fromfile.out));
}

}  // namespace
