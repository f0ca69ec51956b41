// The folder of real motions the tests read: VMDCONV_TESTDATA names it (absolute, or from the project's
// root), else ../shared/testdata/vmd; a test always gets a copy of its own, from the folder named now.
#include "support/support.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using testsupport::kTestdataVariable;

class RealMotionFolder : public ::testing::Test {
protected:
    // The folder CI or a person named stays named for the tests after this one.
    void SetUp() override {
        if (const char* v = std::getenv(kTestdataVariable); v != nullptr) saved_ = v;
    }
    void TearDown() override {
        if (saved_)
            testsupport::setenv(kTestdataVariable, saved_->c_str());
        else
            testsupport::unsetenv(kTestdataVariable);
    }

private:
    std::optional<std::string> saved_;
};

std::string pathtext(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

TEST_F(RealMotionFolder, TheVariableNamesTheFolderAndEachFolderGivesItsOwnCopies) {
    const testsupport::TempDir first, second;
    const std::string a = "bytes of the first folder", b = "other bytes, same name";
    first.write("dance.vmd", a);
    second.write("dance.vmd", b);

    testsupport::setenv(kTestdataVariable, pathtext(first.path()).c_str());
    const std::string fromfirst = testsupport::testdata_vmd("dance.vmd");
    ASSERT_FALSE(fromfirst.empty());
    EXPECT_EQ(testsupport::readfile(fromfirst), a);
    EXPECT_NE(fromfirst, first.file("dance.vmd")) << "a copy, never the motion itself";
    EXPECT_EQ(testsupport::testdata_vmd("absent.vmd"), "");
    const std::string said = testsupport::testdata_absent("absent.vmd");
    EXPECT_NE(said.find(pathtext(first.path().lexically_normal())), std::string::npos) << said;
    EXPECT_NE(said.find(kTestdataVariable), std::string::npos) << said;

    // Another folder holding a motion of the same name gives that one, not the copy made before.
    testsupport::setenv(kTestdataVariable, pathtext(second.path()).c_str());
    const std::string fromsecond = testsupport::testdata_vmd("dance.vmd");
    ASSERT_FALSE(fromsecond.empty());
    EXPECT_EQ(testsupport::readfile(fromsecond), b);
    EXPECT_EQ(testsupport::readfile(fromfirst), a);
}

TEST_F(RealMotionFolder, ARelativeFolderIsTakenFromTheProjectsRoot) {
    testsupport::setenv(kTestdataVariable, "samples");
    const std::string copy = testsupport::testdata_vmd("sample.vmd");
    ASSERT_FALSE(copy.empty());
    const std::string shipped = testsupport::readfile(std::string(VMDCONV_SOURCE_DIR) + "/samples/sample.vmd");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(testsupport::readfile(copy), shipped);
}

TEST_F(RealMotionFolder, UnsetOrEmptyTheSharedFolderIsLookedIn) {
    for (const bool empty : {false, true}) {
        if (empty)
            testsupport::setenv(kTestdataVariable, "");
        else
            testsupport::unsetenv(kTestdataVariable);
        const std::string said = testsupport::testdata_absent("absent.vmd");
        EXPECT_NE(said.find(pathtext(std::filesystem::path("shared") / "testdata" / "vmd")), std::string::npos) << said;
    }
}

}  // namespace
