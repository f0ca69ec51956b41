// Directory search on Windows: the system matches (case-insensitively) and orders the entries; the
// narrow form speaks the ANSI code page.
#include "platform/dirsearch.h"

#include "platform/textconv.h"
#include "findlist.h"
#include "support/support.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The entries in name order (the system's own order is not fixed).
std::vector<std::string> listW(const std::string& pattern) {
    std::vector<std::string> names = testsupport::findall(pattern);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowsDirSearch, FindsWhatTheSystemMatches) {
    testsupport::TempDir dir;
    for (const char* n : {"b.vmd", "A.vmd", "c.txt"}) dir.write(n, "x");
    std::filesystem::create_directory(dir.path() / "sub.vmd");
    using V = std::vector<std::string>;
    EXPECT_EQ(listW(dir.file("*.vmd")), (V{"A.vmd", "b.vmd", "sub.vmd/"}));
    EXPECT_EQ(listW(dir.file("a.VMD")), V{"A.vmd"});  // names differ in case only for the eye
    EXPECT_EQ(listW(dir.file("none*")), V{});
    EXPECT_EQ(listW(dir.file("missing\\*")), V{});
}

TEST(WindowsDirSearch, NarrowPatternsAndNamesAreInTheAnsiCodePage) {
    if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is not 932";
    testsupport::TempDir dir;
    dir.write("踊り.vmd", "x");
    dir.write("한.vmd", "x");  // a name code page 932 cannot hold
    platform::finddataA fa;
    platform::findhandle h = platform::findfirstfileA(platform::utf8_to_sjis(dir.file("踊*")).c_str(), &fa);
    ASSERT_NE(h, platform::kInvalidFind);
    EXPECT_EQ(fa.name, platform::utf8_to_sjis("踊り.vmd"));
    EXPECT_FALSE(platform::findnextfileA(h, &fa));
    platform::findclose(h);
    // The name found is given with '?' for what the code page cannot hold, never a best-fit guess.
    h = platform::findfirstfileA((platform::utf8_to_sjis(dir.file("")) + "*.vmd").c_str(), &fa);
    ASSERT_NE(h, platform::kInvalidFind);
    std::vector<std::string> names;
    do names.push_back(fa.name);
    while (platform::findnextfileA(h, &fa));
    platform::findclose(h);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"?.vmd", platform::utf8_to_sjis("踊り.vmd")}));
}

}  // namespace
