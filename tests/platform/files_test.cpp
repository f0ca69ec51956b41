// Files on the emulated system: the error codes of failed opens, and which narrow paths open at all.
#include "platform/fileid.h"
#include "platform/files.h"
#include "platform/process.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::u16string wide(const std::string& utf8) { return platform::utf8_to_utf16(utf8); }

TEST(Files, FailedOpensGiveTheWindowsCodes) {
    testsupport::TempDir dir;
    const std::string file = dir.write("motion.vmd", "x");
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {dir.file("none.vmd"), platform::kErrorFileNotFound},
        {dir.file("nofolder/none.vmd"), platform::kErrorPathNotFound},
        {file + "/inner.vmd", platform::kErrorPathNotFound},  // a file on the way is no folder
        {dir.path().string(), platform::kErrorAccessDenied},  // a folder never opens as a file
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::createfile_read(wide(c.path).c_str()), platform::kInvalidHandle) << c.path;
        EXPECT_EQ(platform::getlasterror(), c.code) << c.path;
    }
    EXPECT_EQ(platform::createfile_write(wide(dir.path().string()).c_str()), platform::kInvalidHandle);
    EXPECT_EQ(platform::getlasterror(), platform::kErrorAccessDenied);
    EXPECT_EQ(platform::fopen_narrow(dir.path().string().c_str(), "rb"), nullptr);
}

// Only a regular file is read, and looking at a path never waits: a folder or a device (NUL, /dev/null)
// is told apart from a file and from nothing at all, and neither road opens it for reading.
TEST(Files, OnlyRegularFilesAreRead) {
    testsupport::TempDir dir;
    const std::string device = testsupport::kOnWindows ? "NUL" : "/dev/null";
    const struct {
        std::string path;
        platform::filekind kind;
        std::int64_t size;
    } cases[] = {
        {dir.write("motion.vmd", std::string(300, 'x')), platform::filekind::regular, 300},
        {dir.path().string(), platform::filekind::special, -1},
        {device, platform::filekind::special, -1},
        {dir.file("none.vmd"), platform::filekind::none, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const platform::readablefile a = platform::readablefileA(c.path.c_str());
        const platform::readablefile w = platform::readablefileW(wide(c.path).c_str());
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(w.kind, c.kind);
        EXPECT_EQ(a.size, c.size);
        EXPECT_EQ(w.size, c.size);
        const platform::handle h = platform::createfile_read(wide(c.path).c_str());
        EXPECT_EQ(h != platform::kInvalidHandle, c.kind == platform::filekind::regular);
        if (c.kind == platform::filekind::special) {
            EXPECT_EQ(platform::getlasterror(), platform::kErrorAccessDenied);
        }
        std::FILE* f = platform::fopen_narrow(c.path.c_str(), "rb");
        EXPECT_EQ(f != nullptr, c.kind == platform::filekind::regular);
        if (h != platform::kInvalidHandle) platform::closehandle(h);
        if (f != nullptr) std::fclose(f);
    }
}

// A file read through to learn how much it holds: to its end, and not at all when its size says more than
// the limit.
TEST(Files, ReadThroughGivesTheBytesReadWithinTheLimit) {
    testsupport::TempDir dir;
    const std::string path = dir.write("setup.ini", std::string(70000, 'x'));  // more than one read
    for (const platform::readablefile& r :
         {platform::readthroughA(path.c_str(), 70000), platform::readthroughW(wide(path).c_str(), 70000)}) {
        EXPECT_EQ(r.kind, platform::filekind::regular);
        EXPECT_EQ(r.size, 70000);
        EXPECT_EQ(r.readbytes, 70000);
    }
    const platform::readablefile over = platform::readthroughW(wide(path).c_str(), 69999);
    EXPECT_EQ(over.kind, platform::filekind::regular);
    EXPECT_EQ(over.readbytes, -1);
    EXPECT_EQ(platform::readablefileA(path.c_str()).readbytes, -1);
}

TEST(Files, SizeOfAnOpenFileByHandleAndByStream) {
    testsupport::TempDir dir;
    const std::string path = dir.write("sized.bin", std::string(5000, 'x'));
    const platform::handle h = platform::createfile_read(wide(path).c_str());
    ASSERT_NE(h, platform::kInvalidHandle);
    EXPECT_EQ(platform::filesize(h), 5000);
    platform::closehandle(h);
    std::FILE* f = platform::fopen_narrow(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(platform::filesize(f), 5000);
    std::fclose(f);
    EXPECT_EQ(platform::filesize(static_cast<std::FILE*>(nullptr)), -1);
}

// Two conversions of one motion side by side each open it for reading; while it is open for reading
// nobody opens it for writing on Windows (the emulated system has no share modes).
TEST(Files, ReadersShareAFile) {
    testsupport::TempDir dir;
    const std::string path = dir.write("motion.vmd", "x");
    const platform::handle first = platform::createfile_read(wide(path).c_str());
    ASSERT_NE(first, platform::kInvalidHandle);
    const platform::handle second = platform::createfile_read(wide(path).c_str());
    EXPECT_NE(second, platform::kInvalidHandle) << platform::getlasterror();
    if (testsupport::kOnWindows) {
        EXPECT_EQ(platform::createfile_write(wide(path).c_str()), platform::kInvalidHandle);
        EXPECT_EQ(testsupport::readfile(path), "x");
    }
    if (second != platform::kInvalidHandle) platform::closehandle(second);
    platform::closehandle(first);
}

// A run ended from outside deletes its temporary file while it is still open for writing, by either
// road: on Windows every write shares its deletion (the emulated system has no share modes).
TEST(Files, AFileOpenForWritingCanBeDeleted) {
    testsupport::TempDir dir;
    const std::string path = dir.file("a-ret.t00");
    const platform::handle h = platform::createfile_write(wide(path).c_str());
    ASSERT_NE(h, platform::kInvalidHandle);
    EXPECT_TRUE(platform::deletefileW(wide(path).c_str())) << platform::getlasterror();
    platform::closehandle(h);
    EXPECT_FALSE(platform::pathexistsW(wide(path).c_str()));
    std::FILE* f = platform::fopen_narrow(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(std::fputs("part", f), 0);
    EXPECT_TRUE(platform::deletefileA(path.c_str()));
    std::fclose(f);
    EXPECT_FALSE(platform::pathexistsA(path.c_str()));
}

TEST(Files, NarrowPathsOpenOnlyWhatTheyNameExactly) {
    testsupport::TempDir dir;
    // A name the narrow code page cannot hold: its narrow form carries '?', which fails, so that callers
    // fall back to the wide path, which opens.
    const std::string odd = dir.write("\xED\x95\x9C.vmd", "x");  // a Hangul syllable
    const std::string narrow = platform::utf8_to_sjis(odd);
    ASSERT_NE(narrow.find('?'), std::string::npos);
    EXPECT_EQ(platform::fopen_narrow(narrow.c_str(), "rb"), nullptr);
    EXPECT_FALSE(platform::pathexistsA(narrow.c_str()));
    const platform::handle h = platform::createfile_read(wide(odd).c_str());
    EXPECT_NE(h, platform::kInvalidHandle);
    if (h != platform::kInvalidHandle) platform::closehandle(h);

    // A byte without a mapping (0x80, 0xA0, 0xFD-0xFF, a lead byte cut off at the end) must not drop out
    // of the path and leave the name of another file.
    const std::string other = dir.write("ab.vmd", "other");
    dir.write("\xE3\x83\xA2.vmd", "mo");  // "モ.vmd"
    for (const std::string& bad : {dir.file("a\xA0" "b.vmd"), dir.file("a\x80" "b.vmd"), dir.file("ab.vmd\xFD"),
                                  dir.file("ab.vmd\x83")}) {
        std::FILE* f = platform::fopen_narrow(bad.c_str(), "rb");
        EXPECT_EQ(f, nullptr) << bad;
        if (f != nullptr) std::fclose(f);
        EXPECT_FALSE(platform::samefileA(bad.c_str(), other.c_str())) << bad;
    }
    // A yen sign or an overline in a name would come out as a backslash or a tilde: the narrow path would
    // then name the file b.vmd in the folder a. It carries '?' instead; the wide path opens the file.
    std::filesystem::create_directory(dir.path() / "a");
    dir.write("a/b.vmd", "b");
    for (const std::string name : {"a\xC2\xA5" "b.vmd", "a\xE2\x80\xBE" "b.vmd"}) {
        const std::string yen = dir.write(name, "yen");
        const char* argv[] = {"/bin/prog", yen.c_str()};
        platform::setargv(2, argv);
        const std::string narrowyen = platform::narrowargv()[1];
        EXPECT_NE(narrowyen.find('?'), std::string::npos) << name;
        EXPECT_EQ(platform::fopen_narrow(narrowyen.c_str(), "rb"), nullptr) << name;
        EXPECT_TRUE(platform::pathexistsW(wide(yen).c_str())) << name;
    }
    // Code page 932 writes U+301C (wave dash) as 0x8160, which reads back as U+FF5E (full-width tilde),
    // and so three more pairs: the narrow form of such a name would open its look-alike. It carries '?'.
    for (const auto& [name, lookalike] : {std::pair{"x\xE3\x80\x9C.vmd", "x\xEF\xBD\x9E.vmd"},  // U+301C, U+FF5E
                                          std::pair{"x\xE2\x88\x92.vmd", "x\xEF\xBC\x8D.vmd"},  // U+2212, U+FF0D
                                          std::pair{"x\xE2\x80\x96.vmd", "x\xE2\x88\xA5.vmd"},  // U+2016, U+2225
                                          std::pair{"x\xC2\xA2.vmd", "x\xEF\xBF\xA0.vmd"}}) {     // U+00A2, U+FFE0
        const std::string given = dir.write(name, "given");
        dir.write(lookalike, "look-alike");
        const char* argv[] = {"/bin/prog", given.c_str()};
        platform::setargv(2, argv);
        const std::string narrowgiven = platform::narrowargv()[1];
        EXPECT_NE(narrowgiven.find('?'), std::string::npos) << name;
        EXPECT_FALSE(platform::pathexistsA(narrowgiven.c_str())) << name;
        EXPECT_EQ(platform::fopen_narrow(narrowgiven.c_str(), "rb"), nullptr) << name;
    }
    platform::setargv(0, nullptr);

    // The wide road alike: a lone surrogate is no U+FFFD.
    dir.write("\xEF\xBF\xBD.vmd", "replacement");
    const std::u16string lone = wide(dir.path().string()) + u"/\xD800.vmd";
    EXPECT_EQ(platform::createfile_read(lone.c_str()), platform::kInvalidHandle);
    EXPECT_FALSE(platform::pathexistsW(lone.c_str()));

    // A mapped Shift-JIS name opens by its narrow path, backslashes included.
    std::string sjis = platform::utf8_to_sjis(dir.file("\xE3\x83\xA2.vmd"));
    const std::size_t cut = sjis.rfind('/');
    sjis[cut] = '\\';
    std::FILE* f = platform::fopen_narrow(sjis.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) std::fclose(f);
}

// A new file is made only where nothing of its name stands: made once, then taken, also by a folder; a
// missing folder on the way is no name taken.
TEST(Files, NewFilesOnlyWhereNothingStands) {
    testsupport::TempDir dir;
    const std::string a = dir.file("a.t00");
    EXPECT_EQ(platform::createnewA(a.c_str()), platform::newfile::created);
    EXPECT_EQ(testsupport::readfile(a), "");
    EXPECT_EQ(platform::createnewA(a.c_str()), platform::newfile::exists);
    EXPECT_EQ(platform::createnewW(wide(a).c_str()), platform::newfile::exists);
    EXPECT_EQ(platform::createnewW(wide(dir.file("b.t00")).c_str()), platform::newfile::created);
    std::filesystem::create_directory(testsupport::u8path(dir.file("folder.t00")));
    EXPECT_EQ(platform::createnewA(dir.file("folder.t00").c_str()), platform::newfile::exists);
    EXPECT_EQ(platform::createnewA(dir.file("none/a.t00").c_str()), platform::newfile::failed);
    EXPECT_EQ(platform::createnewW(u""), platform::newfile::failed);
}

// A new name is given only where nothing stands; a replacement never takes a read-only file's place.
TEST(Files, RenamingNeverReplacesWhatMustStay) {
    testsupport::TempDir dir;
    namespace fs = std::filesystem;
    const std::string a = dir.write("a.tmp", "new");
    const std::string b = dir.write("b.vmd", "old");
    std::filesystem::create_directory(testsupport::u8path(dir.file("folder.vmd")));
    EXPECT_FALSE(platform::renamenewW(wide(a).c_str(), wide(b).c_str()));
    EXPECT_FALSE(platform::renamenewA(a.c_str(), dir.file("folder.vmd").c_str()));
    EXPECT_EQ(testsupport::readfile(b), "old");
    ASSERT_TRUE(platform::renamenewA(a.c_str(), dir.file("c.vmd").c_str()));
    EXPECT_EQ(testsupport::readfile(dir.file("c.vmd")), "new");
    EXPECT_FALSE(platform::pathexistsA(a.c_str()));

    const std::string r = dir.write("r.ini", "kept");
    fs::permissions(testsupport::u8path(r), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string n = dir.write("n.tmp", "new");
    EXPECT_FALSE(platform::replacefileW(wide(n).c_str(), wide(r).c_str()));
    EXPECT_FALSE(platform::replacefileA(n.c_str(), r.c_str()));
    EXPECT_EQ(testsupport::readfile(r), "kept");
    EXPECT_TRUE(platform::replacefileA(n.c_str(), b.c_str()));
    EXPECT_EQ(testsupport::readfile(b), "new");
    fs::permissions(testsupport::u8path(r), fs::perms::owner_write, fs::perm_options::add);
}

// A file keeps its stamp while it is unchanged; another size, a later write or another file changes it.
TEST(Files, StampsTellAFileAndItsStateApart) {
    testsupport::TempDir dir;
    namespace fs = std::filesystem;
    const std::string p = dir.write("m.vmd", "12345");
    const std::string q = dir.write("q.vmd", "12345");
    auto stamp = [](const std::string& path, platform::filestamp& s) {
        std::FILE* f = platform::fopen_narrow(path.c_str(), "rb");
        if (f == nullptr) return false;
        const bool ok = platform::filestampof(f, s);
        std::fclose(f);
        return ok;
    };
    platform::filestamp first, again, other;
    ASSERT_TRUE(stamp(p, first));
    const platform::handle h = platform::createfile_read(wide(p).c_str());
    ASSERT_NE(h, platform::kInvalidHandle);
    EXPECT_TRUE(platform::filestampof(h, again));
    platform::closehandle(h);
    EXPECT_TRUE(first == again);
    EXPECT_EQ(first.size, 5);
    fs::last_write_time(testsupport::u8path(q), fs::last_write_time(testsupport::u8path(p)));
    ASSERT_TRUE(stamp(q, other));
    EXPECT_FALSE(first == other);
    fs::last_write_time(testsupport::u8path(p), fs::last_write_time(testsupport::u8path(p)) + std::chrono::seconds(3));
    ASSERT_TRUE(stamp(p, again));
    EXPECT_FALSE(first == again);
    platform::filestamp none;
    EXPECT_FALSE(platform::filestampof(static_cast<std::FILE*>(nullptr), none));
}

}  // namespace
