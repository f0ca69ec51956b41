// The emulated system's directory search: the order of the entries and names told apart by case.
#include "platform/dirsearch.h"

#include "platform/textconv.h"
#include "findlist.h"
#include "support/support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(EmulatedDirSearch, ListsDotsFirstThenTheExactNameThenTheRestSorted) {
    testsupport::TempDir dir;
    for (const char* n : {"b.vmd", "A.vmd", "a.VMD", "c.txt"}) dir.write(n, "x");
    std::filesystem::create_directory(dir.path() / "sub.vmd");
    const auto list = testsupport::findall;
    using V = std::vector<std::string>;
    EXPECT_EQ(list(dir.file("*.vmd")), (V{"A.vmd", "a.VMD", "b.vmd", "sub.vmd/"}));
    EXPECT_EQ(list(dir.file("a.VMD")), (V{"a.VMD", "A.vmd"}));  // the name as typed comes first
    EXPECT_EQ(list(dir.file("*")).front(), "./");
    EXPECT_EQ(list(dir.file("none*")), V{});
    EXPECT_EQ(list(dir.file("missing/*")), V{});
    // The narrow form takes a Shift-JIS pattern and answers in Shift-JIS.
    dir.write("踊り.vmd", "x");
    platform::finddataA fa;
    const platform::findhandle h = platform::findfirstfileA(platform::utf8_to_sjis(dir.file("踊*")).c_str(), &fa);
    ASSERT_NE(h, platform::kInvalidFind);
    EXPECT_EQ(fa.name, platform::utf8_to_sjis("踊り.vmd"));
    EXPECT_FALSE(platform::findnextfileA(h, &fa));
    platform::findclose(h);
}

}  // namespace
