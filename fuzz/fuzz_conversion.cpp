// The whole per-file pipeline in-process on arbitrary bytes read from memory, as Tandelio or Corvisk runs
// it: the first two bytes pick the edition, the language and an option set (twist modes, key insertion,
// the arm corrections, the mixes, pose correction with the built-in model poses below, leg rescaling,
// learning, ...); the rest is the motion. Every box takes its default button, and a refining pass stops
// after fewer measured frames than in a run (kMeasureBudget below). Whatever the bytes: no
// crash, no sanitizer report, and a converted file that was written reads back as a valid motion (every
// section whole, every number finite).
#include "driver/cmdline.h"
#include "driver/driverstate.h"
#include "driver/pipeline.h"
#include "driver/resetprogram.h"
#include "driver/startup.h"
#include "editing/editingstate.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "mathematics/neuralnet.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/terminal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two model poses that differ (the source model's arms hang lower, its legs are shorter), so that the pose
// correction and the leg rescaling have work; the target names every point the mixes take.
const char* const kSourcePose =
    "Type=PMX\r\nLSL= 0.5 13 0\r\nLUA= 1 12.5 0\r\nLLA= 3.6 11 0\r\nLW= 5.5 9.5 0.3\r\nLAK= 5.5 9.5 0.3\r\n"
    "RSL= -0.5 13 0\r\nRUA= -1 12.5 0\r\nRLA= -3.6 11 0\r\nRW= -5.5 9.5 0.3\r\nRAK= -5.5 9.5 0.3\r\n"
    "LTP= 5.8 9.3 0.5\r\nLTI= 6.1 9.1 0.6\r\nLTD= 6.3 8.9 0.7\r\nLIP= 6.2 9.4 0.2\r\nLII= 6.6 9.3 0.2\r\n"
    "LID= 6.9 9.2 0.2\r\nLIT= 7.1 9.1 0.2\r\nRTP= -5.8 9.3 0.5\r\nRIP= -6.2 9.4 0.2\r\nRII= -6.6 9.3 0.2\r\n"
    "LUL= 1 7.5 0\r\nLLL= 1 4 0.1\r\nLF= 1 0.8 0\r\nRUL= -1 7.5 0\r\nRLL= -1 4 0.1\r\nRF= -1 0.8 0\r\n"
    "LTY= 7.5\r\n";
const char* const kTargetPose =
    "Type=PMX\r\nVer= 1.2\r\nLSL= 0.5 13 0\r\nLUA= 1 12.5 0\r\nLLA= 4 12.5 0\r\nLW= 7 12.5 0\r\n"
    "RSL= -0.5 13 0\r\nRUA= -1 12.5 0\r\nRLA= -4 12.5 0\r\nRW= -7 12.5 0\r\nLAT= 0.9 -0.1 0\r\n"
    "LWT= 1 0 0.05\r\nRAT= -0.9 -0.1 0\r\nRWT= -1 0 0.05\r\nLTP= 7.3 12.3 0.5\r\nLTI= 7.6 12.1 0.6\r\n"
    "LTD= 7.8 11.9 0.7\r\nLIP= 7.7 12.4 0.2\r\nLII= 8.1 12.3 0.2\r\nLID= 8.4 12.2 0.2\r\nLIT= 8.6 12.1 0.2\r\n"
    "MTH= 0 0 0\r\nCTR= 0 8 0.3\r\nGRV= 0.3 9.5 0.2\r\nWST= 0 10.5 0.6\r\nLB1= 0 11 0.5\r\n"
    "UB1= 0 11 0.5\r\nUB2= 0 12.2 0.45\r\nUB3= 0 14 0.4\r\nNEK= 0 15.5 0.2\r\nHED= 0 16.3 0.1\r\n"
    "LLKP= 1 0.1 0.2\r\nLLK= 1.05 1.5 0.1\r\nRLKP= -1 0.1 0.2\r\nRLK= -1.05 1.5 0.1\r\nLAK= 7 12.5 1\r\n"
    "LSP= 0.5 13 0\r\nLUL= 1 8.2 0\r\nLLL= 1 4.4 0.1\r\nLF= 1 0.8 0\r\nRUL= -1 8.2 0\r\nRLL= -1 4.4 0.1\r\n"
    "RF= -1 0.8 0\r\nLTY= 8.2\r\n";

// The option sets the first byte picks from; the second byte adds the switches below.
const std::vector<std::vector<const char*>> kOptionSets = {
    {"-LA3", "-LH3", "-RA3", "-RH3"},
    {"-LA3", "-LH3", "-RA3", "-RH3", "-AI"},
    {"-LA3", "-LH3", "-RA3", "-RH3", "-AI", "-ATE", "-WTE"},
    {"-LA2", "-kLA0.4", "-LH2", "-kLH0.7", "-RA1", "-RH3", "-LW3", "-RW2", "-kRW0.5"},
    {"-LA3", "-LH3", "-RA3", "-RH3", "-SLV", "-kSLV0.6", "-UL", "-EHA30"},
    {"-MXUB2", "-MXUB3", "-MXNEK", "-MXSP", "-MXTZ", "-MXLIKP"},
    {"-MXGTC", "-MXGTM", "-MXMTC", "-MXWSTC", "-MXLBTC", "-RMX"},
    {"-MXPLBTC0.5", "-MXGTCY2", "-LBCTRDH1", "-WAISTDH-2", "-MXUB2", "-RENUB2"},
    {"-PC", "-LA3", "-LH3", "-RA3", "-RH3"},
    {"-PC", "-FCAP", "-LA3", "-LH3", "-RA3", "-RH3", "-AI"},
    {"-PC", "-KA", "-AS", "-LA3", "-RA3"},
    {"-PC", "-AS", "-FPCTZ", "-MXUB2", "-MXLBTC"},
    {"-R"},
    {"-F10", "-T60", "-LA3", "-RH3", "-ALLK1.5", "-ADDCY2", "-MNREP"},
    {"-CHK", "-CA", "-LA3", "-LH3", "-NN", "-RESETL5,40", "-RESETR12"},
    {"-M5", "-LA3", "-RH3", "-FL1", "-A0.3", "-EAP0.01", "-TA30", "-SA20"},
};
const char* const kExtras[] = {"-AI", "-ATE", "-NN", "-RETRY360", "-ND2", "-IKFZL", "-D1", "-RMX2"};

// Frames a refining pass measures before it stops, a twentieth of a run's: a motion no curve can follow
// (keys a billion frames apart) reaches the same stop in a few hundred milliseconds under the sanitizers
// rather than in seconds. A refinement that would go on to fill a track to its 32767 keys may stop first
// here; that limit is the mixing's and the key insertion's tests' to cover.
constexpr std::int64_t kMeasureBudget = 100000;

// The program's folders (one per edition: the standard edition writes srcpose.ini where it runs), with
// the model poses beside the professional program.
struct scratch {
    fs::path root;
    std::string program[2], input[2];
    scratch() {
        root = fs::temp_directory_path() / ("vmdconv-fuzz-" + std::to_string(::getpid()) + "-conversion");
        for (int e = 0; e < 2; ++e) {
            const fs::path dir = root / (e == 0 ? "pro" : "std");
            fs::create_directories(dir);
            program[e] = (dir / (e == 0 ? "Tandelio" : "Corvisk")).string();
            input[e] = (dir / "motion.vmd").string();
            // The file the command line names (empty: the motion comes from memory). An absolute path that
            // names nothing would be read as options first.
            write(input[e], "");
        }
        write(root / "pro" / "srcpose.ini", kSourcePose);
        write(root / "pro" / "trgpose.ini", kTargetPose);
    }
    ~scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void write(const fs::path& p, const char* text) {
        if (std::FILE* f = std::fopen(p.string().c_str(), "wb")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    // What a run leaves beside the program: the outputs and the learned files.
    void clean(int e) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / (e == 0 ? "pro" : "std"), ec)) {
            const std::string n = entry.path().filename().string();
            if (n != "srcpose.ini" && n != "trgpose.ini" && n != "motion.vmd") fs::remove(entry.path(), ec);
            if (e == 1 && n == "srcpose.ini") fs::remove(entry.path(), ec);
        }
    }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The written file, walked section by section on its own (no reader of the program): every section the
// file holds is whole, every number finite, nothing follows the show/IK section but what trails the input.
class outputwalk {
public:
    explicit outputwalk(std::string bytes) : b_(std::move(bytes)) {}
    bool valid() {
        if (b_.size() < 50 || b_.compare(0, 4, "Voca") != 0) return false;
        at_ = 50;
        static const struct {
            std::size_t bytes;
            int floats[8];  // offsets of the record's floats, -1 ends
        } kSections[] = {
            {111, {19, 23, 27, 31, 35, 39, 43, -1}}, {23, {19, -1}}, {61, {4, 8, 12, 16, 20, 24, 28, -1}},
            {28, {4, 8, 12, 16, 20, 24, -1}},        {9, {5, -1}},
        };
        for (const auto& sec : kSections) {
            if (at_ == b_.size()) return true;  // a file may end after any section
            std::uint32_t n = 0;
            if (!u32(n) || n > (b_.size() - at_) / sec.bytes) return false;
            for (std::uint32_t i = 0; i < n; ++i, at_ += sec.bytes)
                for (const int* f = sec.floats; *f >= 0; ++f)
                    if (!std::isfinite(flt(at_ + static_cast<std::size_t>(*f)))) return false;
        }
        if (at_ == b_.size()) return true;
        std::uint32_t n = 0;
        if (!u32(n)) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t k = 0;
            if (b_.size() - at_ < 5) return false;
            at_ += 5;
            if (!u32(k) || k >= 128 || b_.size() - at_ < k * 21u) return false;
            at_ += k * 21u;
        }
        return true;  // trailing bytes are copied from the input as they are
    }

private:
    bool u32(std::uint32_t& v) {
        if (b_.size() - at_ < 4) return false;
        std::memcpy(&v, b_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    float flt(std::size_t at) const {
        float f;
        std::memcpy(&f, b_.data() + at, 4);
        return f;
    }
    std::string b_;
    std::size_t at_ = 0;
};

std::string slurp(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The heap arrays of the work tracks and tables, kept from one input to the next.
struct keptarrays {
    struct track {
        motion::rawarray<motion::vmdbonekey> block;
        std::unique_ptr<std::uint8_t[]> flags;
    };
    std::vector<track> tracks;
    motion::rawarray<mathematics::quat> tables[2];

    template <typename F>
    static void eachtrack(F f) {
        for (auto& t : driver::drv.scratch.worktracks) f(t);
        for (auto& side : driver::drv.scratch.armbackups)
            for (auto& t : side) f(t);
        for (auto& t : driver::drv.scratch.remixtracks) f(t);
        f(editing::edit.mixcopy1);
        f(editing::edit.mixcopy2);
        f(editing::edit.mixtrack);
    }
    void take() {
        tracks.clear();
        eachtrack([this](motion::vmdbonetrack& t) { tracks.push_back({std::move(t.block), std::move(t.blockflag)}); });
        tables[0] = std::move(driver::drv.scratch.leftarmqattab);
        tables[1] = std::move(driver::drv.scratch.rightarmqattab);
    }
    void giveback() {
        std::size_t i = 0;
        eachtrack([this, &i](motion::vmdbonetrack& t) {
            t.block = std::move(tracks[i].block);
            t.blockflag = std::move(tracks[i].flags);
            ++i;
        });
        driver::drv.scratch.leftarmqattab = std::move(tables[0]);
        driver::drv.scratch.rightarmqattab = std::move(tables[1]);
    }
};

// A fresh program, as driver::resetprogram() makes it, except that the work tracks keep their arrays
// (some 70 MB, which a fresh allocation for every input would cost more than the conversion): a track is
// read only below its key count, which the reset clears, as the channels keep theirs from file to file.
void freshprogram() {
    static keptarrays kept;
    kept.take();
    driver::resetprogram();
    kept.giveback();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const scratch s;
    if (size < 2) return 0;
    const std::uint8_t pick = data[0], extra = data[1];
    const int e = (pick & 0x80) != 0 ? 1 : 0;
    const bool japanese = (pick & 0x40) != 0;

    freshprogram();
    driver::drv.start.measurebudget = kMeasureBudget;
    platform::setinteractive(false);
    foundation::run.edition = e == 0 ? foundation::Edition::Professional : foundation::Edition::Standard;
    ::setenv("VMDCONV_LANGID", japanese ? "1041" : "1033", 1);

    std::vector<std::string> args = {s.program[e]};
    for (const char* o : kOptionSets[(pick & 0x3F) % kOptionSets.size()]) args.emplace_back(o);
    for (int b = 0; b < 8; ++b)
        if ((extra >> b) & 1) args.emplace_back(kExtras[b]);
    args.emplace_back("-Y");
    args.push_back(s.input[e]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());

    platform::clearboxes();
    for (int i = 0; i < 64; ++i) platform::scriptboxanswer(platform::kScriptedDefault);
    // The console text goes into the capture, which keeps its buffer from one input to the next (it is
    // never taken out: nothing reads it).
    platform::capture_begin();
    // The start of a run without its pause, banner and option files, then the per-file pipeline.
    driver::getconsolelang();
    motion::initbonenames();
    driver::makearglists(static_cast<int>(argv.size()), argv.data());
    driver::setdefaults();
    driver::loadsetupfiles();
    driver::parseoptions();
    mathematics::nninit();
    driver::drv.start.inputbytes = data + 2;
    driver::drv.start.inputsize = size - 2;
    int code = 0;
    for (int i = 1; i < foundation::arglistA.count; ++i) {
        if (driver::convertfile(i) == driver::step::endloop) break;
    }
    code = driver::drv.totals.runresult;
    const std::string written = driver::drv.last.outname;
    // A converted file is whole, with every number finite.
    if (code == 0 && driver::drv.totals.filesdone > 0 && !written.empty()) check(outputwalk(slurp(written)).valid());
    platform::clearboxes();
    s.clean(e);
    return 0;
}
