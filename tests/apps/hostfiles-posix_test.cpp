// Both programs among files the host holds otherwise than Windows does: a pipe or a device where a setup
// file or a motion is looked for, a setup file of many megabytes, and file names kept in Shift-JIS bytes
// (what unpacking a Japanese archive leaves).
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Result = testsupport::processresult;

// Long enough for a run of the small motions here on a busy machine; a run that waits on a pipe or
// reads a device for good is ended there.
constexpr int kBoundSeconds = 60;

class HostFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::map<std::string, std::string> exes;  // program name -> its copy in its own folder

    // Copies the program into the folder prog/ (its setup files go beside it); false when it is not built.
    bool install(const std::string& name) {
        const fs::path built = fs::path(VMDCONV_BINARY_DIR) / "apps" / name;
        if (!fs::exists(built)) return false;
        fs::create_directories(dir.path() / "prog");
        fs::copy_file(built, dir.path() / "prog" / name, fs::copy_options::overwrite_existing);
        exes[name] = dir.file("prog/" + name);
        return true;
    }

    // Runs a program in the test's folder, in English with the console on code page 932, within the bound
    // (and held to the files' permissions).
    Result run(const std::string& program, const std::vector<std::string>& args) {
        testsupport::childlimits limits;
        limits.seconds = kBoundSeconds;
        limits.heldtopermissions = true;
        return testsupport::runprogram(exes.at(program), args, dir.file("."),
                                       {{"VMDCONV_LANGID", "1033"}, {"VMDCONV_CONSOLE_CP", "932"}, {"LANG", "C.UTF-8"}},
                                       limits);
    }

    // What the runs leave beside the motion, taken away before the next run.
    void removeoutputs() {
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n.find("-ret") != std::string::npos || n.find("-sort") != std::string::npos) fs::remove(e.path());
        }
    }

    std::string outputbytes() {
        return fs::exists(dir.file("dance-ret.vmd")) ? testsupport::readfile(dir.file("dance-ret.vmd")) : "";
    }
};

// A motion with two bones keyed on frames of their own, a morph and a camera key.
std::string dancebytes() {
    testsupport::vmddesc d;
    for (int f : {30, 0, 15}) {
        testsupport::vmdbone b;
        b.name = "\x8D\xB6\x98\x72";  // 左腕 in Shift-JIS
        b.frame = f;
        b.rot[2] = 0.1f * static_cast<float>(f) / 30.0f;
        b.rot[3] = 1.0f;
        d.bones.push_back(b);
    }
    testsupport::vmdbone c;
    c.name = "center";
    c.frame = 10;
    c.pos[1] = 2.5f;
    d.bones.push_back(c);
    d.morphs.push_back({"a", 5, 0.5f});
    d.cameras.push_back({});
    return testsupport::buildvmd(d);
}

// What stands under a setup file's name in place of the file.
enum class kind { pipe, device, oversize };

void makespecial(kind k, const fs::path& p) {
    switch (k) {
        case kind::pipe: ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); break;
        case kind::device: fs::create_symlink("/dev/zero", p); break;
        case kind::oversize:  // 65 MB of zeros, sparse
            std::ofstream(p).close();
            fs::resize_file(p, 65u * 1024 * 1024);
            break;
    }
}

class SpecialSetupFiles : public HostFiles, public ::testing::WithParamInterface<kind> {};

// Every file read beside the program, a pipe, a link to /dev/zero or a file past 64 MB in its place: the
// run ends within the bound, names the file in one line, and is otherwise the run without that file (the
// same console text, exit code and written file).
TEST_P(SpecialSetupFiles, AreNamedAndTakenAsMissing) {
    if (!install("Tandelio") || !install("Corvisk")) GTEST_SKIP() << "the programs are not built";
    const std::string in = dir.write("dance.vmd", dancebytes());
    const struct {
        const char* program;
        std::vector<std::string> options;
        std::vector<const char*> files;
    } table[] = {
        {"Tandelio", {"-Y"}, {"angsetup.ini", "modsetup.ini", "timsetup.ini", "vmdsetup.ini", "macro.ini"}},
        {"Tandelio", {"-PC", "-Y"}, {"srcpose.ini", "trgpose.ini"}},
        {"Tandelio", {"-R"}, {"vmdsetup.ini", "timsetup.ini"}},
        {"Corvisk", {"-ND2"}, {"angsetup.ini", "modsetup.ini", "timsetup.ini", "vmdsetup.ini"}},
    };
    for (const auto& row : table) {
        std::vector<std::string> args = row.options;
        args.push_back(in);
        const Result missing = run(row.program, args);
        ASSERT_FALSE(missing.timedout);
        const std::string written = outputbytes();
        removeoutputs();
        for (const char* file : row.files) {
            SCOPED_TRACE(std::string(row.program) + " " + row.options[0] + " " + file);
            const fs::path p = dir.path() / "prog" / file;
            makespecial(GetParam(), p);
            Result r = run(row.program, args);
            fs::remove(p);
            ASSERT_FALSE(r.timedout) << r.out.substr(0, 2000);
            const std::string line =
                GetParam() == kind::oversize
                    ? p.string() + " is larger than 64 MB (68157440 bytes): not read. \n"
                    : p.string() + " is not a regular file (a folder, a pipe or a device): not read. \n";
            const std::size_t at = r.out.find(line);
            ASSERT_NE(at, std::string::npos) << r.out.substr(0, 2000);
            r.out.erase(at, line.size());
            EXPECT_EQ(r.out.find(file + std::string(" is ")), std::string::npos) << "named twice";
            // A pose file is tried by both paths before it is found missing; one named is not tried.
            std::string expected = missing.out;
            for (const std::string& tried :
                 {"Reading : " + p.string() + " \n", "Re-opening in UTF-16: " + std::string(file) + " \n"})
                for (std::size_t t; (t = expected.find(tried)) != std::string::npos;) expected.erase(t, tried.size());
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.code, missing.code);
            EXPECT_EQ(outputbytes(), written);
            removeoutputs();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialSetupFiles, ::testing::Values(kind::pipe, kind::device, kind::oversize),
                         [](const ::testing::TestParamInfo<kind>& k) {
                             switch (k.param) {
                                 case kind::pipe: return std::string("Pipe");
                                 case kind::device: return std::string("LinkToDevZero");
                                 case kind::oversize: return std::string("Over64MB");
                             }
                             return std::string();
                         });

// What stands under a file's name beside the program in place of a file that reads: a file without read
// permission, links that lead round, a file of the system's that reads on for good, one that has nothing
// to give yet, and 60 MB of zero bytes (each a byte that starts no option).
enum class trouble { unreadable, linkloop, neverending, waiting, zeros };

void maketrouble(trouble t, const fs::path& p) {
    switch (t) {
        case trouble::unreadable:
            std::ofstream(p) << "-LA3 -LH3 -RA3 -RH3\r\n";
            fs::permissions(p, fs::perms::none);
            break;
        case trouble::linkloop: fs::create_symlink(p.filename(), p); break;
        case trouble::neverending: fs::create_symlink("/proc/self/pagemap", p); break;
        case trouble::waiting: fs::create_symlink("/proc/kmsg", p); break;
        case trouble::zeros:
            std::ofstream(p).close();
            fs::resize_file(p, 60u * 1024 * 1024);
            break;
    }
}

// Every such file ends the run within the bound and with a screenful of console text at most, and is named:
// a setup file or macro.ini that is there but cannot be read stops the run with -1 before a file is
// written without it (a pose file's run goes on without the pose correction, as for a missing one); one
// that reads on past 64 MB is taken as missing; the lines about bytes that start no option stop after 24,
// and one line tells how many more there were. (A read of /proc/kmsg takes the kernel's messages not yet
// read, as any reader of it does; without the right to read it, it cannot be read either.)
TEST_F(HostFiles, FilesThatCannotBeReadWholeEndTheRunPromptly) {
    if (!install("Tandelio") || !install("Corvisk")) GTEST_SKIP() << "the programs are not built";
    const std::string in = dir.write("dance.vmd", dancebytes());
    constexpr int kAsMissing = 1000;  // the code of the run without the file
    const std::string zeroline = std::string("Error reading setup file at ('") + '\0' + "') (00) at line 1. \n";
    const std::string zerolines = [&] {
        std::string z;
        for (int i = 0; i < 24; ++i) z += zeroline;
        return z + "  (62914536 more lines like these were not shown.) \n";
    }();
    const std::string deniedatfile = "cannot be read (error 5): the run stops here. \n";
    const std::string deniedatstart = "cannot be read (error 5): no file is converted. \n";
    const std::string readson = "is larger than 64 MB (it reads on past 67108864 bytes): not read. \n";
    const std::string loopatstart = "cannot be read (error 1921): no file is converted. \n";
    const std::string loopatfile = "cannot be read (error 1921): the run stops here. \n";
    const std::string nopose = "trgpose.ini cannot be read: the pose is not corrected. \n";
    const std::string zerosread = " -- (UTF-8 setup reading ...) \n" + zerolines + " -- timsetup.ini read-in. \n";
    const struct {
        trouble t;
        const char* program;
        std::vector<std::string> options;
        const char* file;
        bool bypath;       // the line begins with the file's path and a blank
        std::string line;  // printed
        int code;
        bool written;
    } table[] = {
        {trouble::unreadable, "Tandelio", {"-Y"}, "timsetup.ini", true, deniedatstart, -1, false},
        {trouble::unreadable, "Tandelio", {"-Y"}, "vmdsetup.ini", true, deniedatstart, -1, false},
        {trouble::unreadable, "Corvisk", {"-ND2"}, "modsetup.ini", true, deniedatstart, -1, false},
        {trouble::unreadable, "Tandelio", {"-Y"}, "macro.ini", true, deniedatfile, -1, false},
        {trouble::unreadable, "Tandelio", {"-PC", "-Y"}, "trgpose.ini", false, nopose, 3, true},
        {trouble::linkloop, "Tandelio", {"-Y"}, "angsetup.ini", true, loopatstart, -1, false},
        {trouble::linkloop, "Tandelio", {"-Y"}, "macro.ini", true, loopatfile, -1, false},
        {trouble::neverending, "Tandelio", {"-Y"}, "timsetup.ini", true, readson, kAsMissing, true},
        {trouble::neverending, "Tandelio", {"-Y"}, "vmdsetup.ini", true, readson, kAsMissing, true},
        {trouble::neverending, "Tandelio", {"-Y"}, "macro.ini", true, readson, kAsMissing, true},
        {trouble::neverending, "Tandelio", {"-PC", "-Y"}, "srcpose.ini", true, readson, kAsMissing, true},
        {trouble::waiting, "Tandelio", {"-Y"}, "timsetup.ini", true, "cannot be read (error ", -1, false},
        {trouble::waiting, "Tandelio", {"-Y"}, "macro.ini", true, "cannot be read (error ", -1, false},
        {trouble::zeros, "Tandelio", {"-Y"}, "timsetup.ini", false, zerosread, kAsMissing, true},
        {trouble::zeros, "Tandelio", {"-Y"}, "vmdsetup.ini", false, " \n" + zerolines, kAsMissing, true},
    };
    std::map<std::string, int> missingcode;  // by program and options
    for (const auto& row : table) {
        std::vector<std::string> args = row.options;
        args.push_back(in);
        std::string key = row.program;
        for (const std::string& o : row.options) key += " " + o;
        SCOPED_TRACE(key + " " + row.file + " " + std::to_string(static_cast<int>(row.t)));
        if (row.t == trouble::waiting && !fs::exists("/proc/kmsg")) {
            std::cout << "[ NOTE ] /proc/kmsg is not there: " << key << " " << row.file << " not run\n";
            continue;
        }
        if (missingcode.count(key) == 0) {
            const Result r = run(row.program, args);
            ASSERT_FALSE(r.timedout);
            missingcode[key] = r.code;
            removeoutputs();
        }
        const fs::path p = dir.path() / "prog" / row.file;
        maketrouble(row.t, p);
        const Result r = run(row.program, args);
        fs::remove(p);
        ASSERT_FALSE(r.timedout) << r.out.substr(0, 2000);
        EXPECT_LT(r.out.size(), 16384u) << r.out.substr(0, 2000);
        const std::string line = row.bypath ? p.string() + " " + row.line : row.line;
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out.substr(0, 4000);
        EXPECT_EQ(r.code, row.code == kAsMissing ? missingcode[key] : testsupport::exitcode(row.code)) << r.out;
        EXPECT_EQ(fs::exists(dir.file("dance-ret.vmd")), row.written) << r.out;
        removeoutputs();
    }
}

// A motion that is no regular file, a pipe, a device or a name led through the process's own handles (its
// console text goes to a regular file here): the run ends within the bound with -1 and a line naming it,
// and nothing is written beside it.
TEST_F(HostFiles, AMotionThatIsNoRegularFileIsRefused) {
    if (!install("Tandelio") || !install("Corvisk")) GTEST_SKIP() << "the programs are not built";
    ASSERT_EQ(::mkfifo(dir.file("pipe.vmd").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.vmd");
    const std::vector<std::vector<std::string>> optionsets = {
        {"Tandelio", "-Y"}, {"Tandelio", "-SORT"}, {"Corvisk", "-ND2"}};
    for (const std::string& motion :
         {dir.file("pipe.vmd"), dir.file("zero.vmd"), std::string("/dev/zero"), std::string("/dev/stdout")}) {
        for (const auto& set : optionsets) {
            SCOPED_TRACE(motion + " " + set[0] + " " + set[1]);
            const Result r = run(set[0], {set[1], motion});
            ASSERT_FALSE(r.timedout);
            EXPECT_EQ(r.code, testsupport::exitcode(-1)) << r.out;
            EXPECT_NE(r.out.find("Not a regular file (a folder, a pipe or a device): " + motion + " \n"),
                      std::string::npos)
                << r.out;
            const std::string base =
                motion.substr(0, motion.rfind('.') < motion.size() ? motion.rfind('.') : motion.size());
            for (const char* made : {"-ret.vmd", "-sort.vmd", "-cnv.vmd", "-mix.vmd", "-ret.t00", "-sort.t00"})
                EXPECT_FALSE(fs::exists(fs::symlink_status(base + made))) << base + made;
        }
    }
}

// The bone keys of a motion by bone and frame, with what they hold.
std::multiset<std::tuple<std::string, int, std::vector<float>>> keys(const std::string& bytes) {
    testsupport::parsedvmd p;
    EXPECT_TRUE(testsupport::parsevmd(bytes, p));
    std::multiset<std::tuple<std::string, int, std::vector<float>>> k;
    for (const auto& b : p.bones)
        k.emplace(b.name, b.frame,
                  std::vector<float>{b.pos[0], b.pos[1], b.pos[2], b.rot[0], b.rot[1], b.rot[2], b.rot[3]});
    return k;
}

// A motion whose name (or folder name) is Shift-JIS bytes, as unpacking a Japanese archive on Linux leaves
// it: it is read by those bytes, and its converted file and sorted copy are written beside it under names
// made from the same bytes, holding what they hold under a plain name (another motion under the same
// name in UTF-8 is neither read nor written over). The console shows the names as Japanese text.
TEST_F(HostFiles, ShiftJisNamesAreReadAndWrittenByTheirBytes) {
    if (!install("Tandelio")) GTEST_SKIP() << "Tandelio is not built";
    const std::string bytes = testsupport::readfile(std::string(VMDCONV_SOURCE_DIR) + "/samples/sample.vmd");
    const std::vector<std::string> convert = {"-LA3", "-LH3", "-RA3", "-RH3", "-ND"};
    dir.write("plain.vmd", bytes);
    std::vector<std::string> args = convert;
    args.push_back(dir.file("plain.vmd"));
    ASSERT_EQ(run("Tandelio", args).code, 0);
    const std::string plain = testsupport::readfile(dir.file("plain-ret.vmd"));
    ASSERT_FALSE(plain.empty());
    const struct {
        std::string name;   // the bytes on disk, beside the test's folder
        std::string shown;  // as the console shows it (UTF-8)
    } table[] = {
        {"x\x83\x7E\x83\x4E", "x\xE3\x83\x9F\xE3\x82\xAF"},            // xミク
        {"\x83\x5C\x83\x8B", "\xE3\x82\xBD\xE3\x83\xAB"},              // ソル: a trail byte 0x5C
        {"\x95\x91\x93\xA5/dance", "\xE8\x88\x9E\xE8\xB8\x8F/dance"},  // 舞踏/dance: the folder's name
    };
    fs::create_directory(dir.path() / "\x95\x91\x93\xA5");
    fs::create_directory(dir.path() / "\xE8\x88\x9E\xE8\xB8\x8F");
    for (const auto& c : table) {
        SCOPED_TRACE(c.shown);
        const std::string in = dir.write(c.name + ".vmd", bytes);
        dir.write(c.shown + ".vmd", dancebytes());  // another motion under the name in UTF-8
        args = convert;
        args.push_back(in);
        Result r = run("Tandelio", args);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out.find("Re-opening in UTF-16"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("=> " + dir.file(c.shown + "-ret.vmd") + " \n"), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::readfile(dir.file(c.name + "-ret.vmd")), plain);
        EXPECT_FALSE(fs::exists(dir.file(c.shown + "-ret.vmd")));

        r = run("Tandelio", {"-SORT", in});
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(keys(testsupport::readfile(dir.file(c.name + "-sort.vmd"))), keys(bytes));
        EXPECT_FALSE(fs::exists(dir.file(c.shown + "-sort.vmd")));
        EXPECT_EQ(testsupport::readfile(in), bytes);
        EXPECT_EQ(testsupport::readfile(dir.file(c.shown + ".vmd")), dancebytes());
    }
}

}  // namespace
