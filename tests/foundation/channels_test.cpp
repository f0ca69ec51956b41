// The RD and WR channels: byte order, block boundaries, end of file, open/close rules and write errors,
// over both the wide (handle) and the narrow (stream) road.
#include "foundation/channels.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

namespace {

using foundation::rfclose;
using foundation::rfcount;
using foundation::rfgetc;
using foundation::rfgetlong;
using foundation::rfisclosed;
using foundation::wfclose;
using foundation::wfcount;
using foundation::wfisclosed;
using foundation::wfputc;
using foundation::wfputfloat;
using foundation::wfputlong;
using foundation::wfputs;

enum class Road { Narrow, Wide };

int openrd(Road r, const std::string& utf8path) {
    if (r == Road::Wide) return foundation::rfopenW(platform::utf8_to_utf16(utf8path).c_str());
    return foundation::rfopenA(platform::utf8_to_sjis(utf8path).c_str());
}

int openwr(Road r, const std::string& utf8path) {
    if (r == Road::Wide) return foundation::wfopenW(platform::utf8_to_utf16(utf8path).c_str());
    return foundation::wfopenA(platform::utf8_to_sjis(utf8path).c_str());
}

std::string roadname(const ::testing::TestParamInfo<Road>& info) {
    return info.param == Road::Wide ? "Wide" : "Narrow";
}

class Channels : public testsupport::CleanState, public ::testing::WithParamInterface<Road> {
protected:
    testsupport::TempDir dir;
};

// Whatever is written on one road reads back the same on both, across several block boundaries, in a
// folder with a Japanese name (the narrow road goes through Shift-JIS).
TEST_P(Channels, RoundTripOverBothRoadsAcrossBlocks) {
    std::filesystem::create_directory(testsupport::u8path(dir.file("モーション")));
    const std::string path = dir.file("モーション/out.bin");
    ASSERT_EQ(openwr(GetParam(), path), 0);
    const float floats[] = {0.0f, -0.0f, 1.5f, -123.456f, 3.4028235e38f, 1e-45f};
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(wfputlong(i * 65537 - 100000), 0);
        ASSERT_EQ(wfputfloat(floats[i % 6]), 0);
    }
    ASSERT_EQ(wfputc(0x1FF), 0);  // only the low 8 bits
    ASSERT_EQ(wfputs("tail"), 0);
    EXPECT_EQ(wfcount(), 3000 * 8 + 1 + 4);
    ASSERT_EQ(wfclose(), 0);
    EXPECT_EQ(wfisclosed(), -1);
    EXPECT_EQ(std::filesystem::file_size(testsupport::u8path(path)), 3000u * 8 + 5);

    for (Road rd : {Road::Narrow, Road::Wide}) {
        ASSERT_EQ(openrd(rd, path), 0);
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(rfgetlong(), i * 65537 - 100000);
            const float f = std::bit_cast<float>(rfgetlong());
            ASSERT_EQ(std::memcmp(&f, &floats[i % 6], 4), 0) << i;
        }
        EXPECT_EQ(rfgetc(), 0xFF);
        EXPECT_EQ(rfgetc(), 't');
        EXPECT_EQ(rfgetlong() & 0xFFFFFF, 'a' | ('i' << 8) | ('l' << 16));
        EXPECT_EQ(rfisclosed(), -1);  // the fourth byte was past the end
        EXPECT_EQ(rfcount(), 3000 * 8 + 5);  // kept after the close
    }
}

TEST_P(Channels, EndOfFileIsSeenByTheReadThatFindsNoByte) {
    const std::string empty = dir.write("empty.bin", "");
    ASSERT_EQ(openrd(GetParam(), empty), 0);
    EXPECT_EQ(rfisclosed(), 0);
    EXPECT_EQ(rfgetc(), -1);
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfgetc(), -1);

    const std::string six = dir.write("six.bin", std::string("\x01\x02\x03\x04\xAB\xCD", 6));
    ASSERT_EQ(openrd(GetParam(), six), 0);
    EXPECT_EQ(rfgetlong(), 0x04030201);
    EXPECT_EQ(static_cast<std::uint32_t>(rfgetlong()), 0xFFFFCDABu);  // two bytes left, the rest 0xFF
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfcount(), 6);

    ASSERT_EQ(openrd(GetParam(), six), 0);
    for (int i = 0; i < 6; ++i) ASSERT_GE(rfgetc(), 0);
    EXPECT_EQ(rfisclosed(), 0);  // the last byte leaves the channel open
    EXPECT_EQ(rfgetc(), -1);
    EXPECT_EQ(rfisclosed(), -1);
}

TEST_P(Channels, OpenOnAnOpenChannelClosesTheFirstFileAndAFailedOpenLeavesItClosed) {
    const std::string a = dir.write("a.bin", "A");
    const std::string b = dir.write("b.bin", "B");
    ASSERT_EQ(openrd(GetParam(), a), 0);
    ASSERT_EQ(openrd(GetParam(), b), 0);
    EXPECT_EQ(rfgetc(), 'B');
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(openrd(GetParam(), dir.file("missing.bin")), -1);
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfgetc(), -1);
    EXPECT_EQ(openrd(GetParam(), dir.path().string()), -1);  // a folder never opens as a file
    EXPECT_FALSE(cap.text().empty());
}

TEST_P(Channels, WfputsStopsAfter513Bytes) {
    const struct {
        std::size_t len;
        int result;
        std::uintmax_t written;
    } cases[] = {{600, 1, 513}, {513, 1, 513}, {512, 0, 512}, {0, 0, 0}};
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string("s").append(std::to_string(c.len)));
        ASSERT_EQ(openwr(GetParam(), path), 0);
        EXPECT_EQ(wfputs(std::string(c.len, 'x').c_str()), c.result) << c.len;
        ASSERT_EQ(wfclose(), 0);
        EXPECT_EQ(std::filesystem::file_size(path), c.written) << c.len;
    }
    EXPECT_EQ(wfputs("abc"), -1);  // closed channel
    EXPECT_EQ(wfputs(""), 0);      // an empty string does not look at the channel
}

// A failed write closes the channel at once, prints the write-error text once and makes the close
// answer -1, also when the failure only shows at the final flush: a truncated file is never reported
// as written.
TEST_P(Channels, WriteErrorsOnAFullDiskAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is absent";
    {
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(openwr(GetParam(), "/dev/full"), 0);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(wfputc('x'), 0);  // still in the buffer
        EXPECT_EQ(wfclose(), -1);
        EXPECT_EQ(cap.text(), "File writing error.(or Disk full)\n");
        EXPECT_EQ(wfclose(), -1);  // asked again, the answer stays
    }
    {
        testsupport::ConsoleCapture cap;
        ASSERT_EQ(openwr(GetParam(), "/dev/full"), 0);
        int failedat = -1;
        for (int i = 0; i < 10000 && failedat < 0; ++i)
            if (wfputc('x') != 0) failedat = i;
        EXPECT_GE(failedat, 4095);
        EXPECT_LE(failedat, 4096);
        EXPECT_EQ(wfisclosed(), -1);
        EXPECT_EQ(wfputlong(7), -1);
        EXPECT_EQ(wfputfloat(1.0f), -1);
        EXPECT_EQ(wfclose(), -1);
        EXPECT_EQ(cap.text(), "File writing error.(or Disk full)\n");
    }
    // The next open starts clean.
    const std::string ok = dir.file("ok.bin");
    ASSERT_EQ(openwr(GetParam(), ok), 0);
    EXPECT_EQ(wfputlong(1), 0);
    EXPECT_EQ(wfclose(), 0);
}

// A real motion copied byte by byte through RD and WR (crossing the roads) comes out identical, and the
// input file is left as it was.
TEST_P(Channels, RealMotionCopiesByteForByte) {
    const std::string in = testsupport::testdata_vmd("mcmmd_Drink.vmd");
    SKIP_WITHOUT_TESTDATA(in, "mcmmd_Drink.vmd");
    const std::string original = testsupport::readfile(in);
    const Road other = GetParam() == Road::Wide ? Road::Narrow : Road::Wide;
    ASSERT_EQ(openrd(GetParam(), in), 0);
    ASSERT_EQ(openwr(other, dir.file("copy.vmd")), 0);
    for (int c = rfgetc(); c >= 0; c = rfgetc()) ASSERT_EQ(wfputc(c), 0);
    EXPECT_EQ(rfcount(), static_cast<std::int32_t>(original.size()));
    EXPECT_EQ(wfcount(), rfcount());
    ASSERT_EQ(wfclose(), 0);
    EXPECT_TRUE(testsupport::readfile(dir.file("copy.vmd")) == original);
    EXPECT_TRUE(testsupport::readfile(in) == original);
}

// Spans and skips across the 64 KB block boundary read exactly what single bytes would: the bytes, the
// count, and the end of the file seen only by the read that finds no byte.
TEST_P(Channels, SpansAcrossTheBlockBoundary) {
    constexpr int kBlock = foundation::kChannelBlock;
    std::string bytes(2 * kBlock + 100, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    const std::string path = dir.write("spans.bin", bytes);
    ASSERT_EQ(openrd(GetParam(), path), 0);
    std::string got;
    unsigned char rec[111];
    while (got.size() + 111 <= bytes.size()) {  // records of 111 bytes: some are split between two blocks
        ASSERT_EQ(foundation::rfgetbytes(rec, 111), 111);
        got.append(reinterpret_cast<const char*>(rec), 111);
        ASSERT_EQ(rfcount(), static_cast<std::int32_t>(got.size()));
    }
    EXPECT_EQ(got, bytes.substr(0, got.size()));
    const std::size_t left = bytes.size() - got.size();
    EXPECT_EQ(rfisclosed(), 0);
    std::memset(rec, 0, sizeof rec);
    EXPECT_EQ(foundation::rfgetbytes(rec, 111), static_cast<int>(left));  // cut by the end of the file
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), left), bytes.substr(got.size()));
    EXPECT_EQ(rec[left], 0xFF);  // what single reads give past the end
    EXPECT_EQ(rec[110], 0xFF);
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfcount(), static_cast<std::int32_t>(bytes.size()));

    // A skip that crosses the boundary lands where single reads would, with the last byte it passed.
    ASSERT_EQ(openrd(GetParam(), path), 0);
    ASSERT_EQ(rfgetlong(), static_cast<std::int32_t>(foundation::getle32(reinterpret_cast<const std::uint8_t*>(bytes.data()))));
    int last = -1;
    EXPECT_EQ(foundation::rfskip(kBlock, &last), kBlock);
    EXPECT_EQ(last, static_cast<unsigned char>(bytes[kBlock + 3]));
    EXPECT_EQ(rfgetc(), static_cast<unsigned char>(bytes[kBlock + 4]));
    EXPECT_EQ(foundation::rfskip(1000000, &last), static_cast<std::int64_t>(bytes.size()) - kBlock - 5);
    EXPECT_EQ(last, static_cast<unsigned char>(bytes.back()));
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfcount(), static_cast<std::int32_t>(bytes.size()));
}

TEST_P(Channels, AFileOfExactlyOneBlock) {
    constexpr int kBlock = foundation::kChannelBlock;
    const std::string bytes(kBlock, 'b');
    const std::string path = dir.write("block.bin", bytes);
    std::string got(kBlock, '\0');
    ASSERT_EQ(openrd(GetParam(), path), 0);
    ASSERT_EQ(foundation::rfgetbytes(got.data(), kBlock), kBlock);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(rfisclosed(), 0);  // the last byte leaves the channel open
    EXPECT_EQ(rfgetlong(), -1);  // four bytes past the end
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfcount(), kBlock);

    ASSERT_EQ(openrd(GetParam(), path), 0);
    EXPECT_EQ(foundation::rfskip(kBlock), kBlock);
    EXPECT_EQ(rfisclosed(), 0);
    EXPECT_EQ(rfgetc(), -1);
    EXPECT_EQ(rfisclosed(), -1);

    // Written as one span, it reaches the file whole.
    const std::string out = dir.file("out.bin");
    ASSERT_EQ(openwr(GetParam(), out), 0);
    EXPECT_EQ(foundation::wfputbytes(bytes.data(), kBlock), 0);
    EXPECT_EQ(wfcount(), kBlock);
    EXPECT_EQ(wfclose(), 0);
    EXPECT_EQ(testsupport::readfile(out), bytes);
}

// A record whose write fails part-way: the bytes before the failing one count, the rest is not written,
// and the error text is printed once.
TEST_P(Channels, ARecordSplitByAWriteError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is absent";
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(openwr(GetParam(), "/dev/full"), 0);
    const std::string rec(111, 'r');
    int failed = -1;
    for (int i = 0; i < 100 && failed < 0; ++i)
        if (foundation::wfputbytes(rec.data(), 111) != 0) failed = i;
    EXPECT_EQ(failed, foundation::kFirstWriteBlock / 111);  // the record that holds byte 4096
    EXPECT_EQ(wfcount(), foundation::kFirstWriteBlock - 1);
    EXPECT_EQ(wfisclosed(), -1);
    EXPECT_EQ(foundation::wfputbytes(rec.data(), 111), -1);
    EXPECT_EQ(wfclose(), -1);
    EXPECT_EQ(cap.text(), "File writing error.(or Disk full)\n");
}

// A write that fails in the middle of a 64 KB block (the file may grow no further): seen at the byte
// that filled the block, with the bytes before it counted, as on a disk that fills up.
TEST_P(Channels, AWriteErrorInTheMiddleOfABlock) {
    const std::uint64_t cap = 10000;
    std::optional<testsupport::FileSizeLimit> limit(std::in_place, cap);
    if (!limit->active()) GTEST_SKIP() << "no file size limit of " << cap << " bytes on this system";
    const std::string path = dir.file("limited.bin");
    testsupport::ConsoleCapture con;
    int failedat = -1;
    if (openwr(GetParam(), path) == 0)
        for (int i = 0; i < 200000 && failedat < 0; ++i)
            if (wfputc('x') != 0) failedat = i;
    const int closed = wfclose();
    limit.reset();
    EXPECT_EQ(failedat, foundation::kFirstWriteBlock + foundation::kChannelBlock - 1);
    EXPECT_EQ(wfcount(), foundation::kFirstWriteBlock + foundation::kChannelBlock - 1);
    EXPECT_EQ(closed, -1);
    EXPECT_EQ(con.text(), "File writing error.(or Disk full)\n");
    EXPECT_EQ(std::filesystem::file_size(path), cap);  // the part of the block the file took
}

INSTANTIATE_TEST_SUITE_P(Roads, Channels, ::testing::Values(Road::Narrow, Road::Wide), roadname);

using ChannelMessages = testsupport::CleanState;

std::string line(const char* head, const std::string& path) { return std::string(head).append(path).append("\n"); }

TEST_F(ChannelMessages, OpenFailuresPrintTheirLines) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("none.vmd");
    const struct {
        int (*open)(const std::string&);
        std::string path;
        std::string text;
    } cases[] = {
        {[](const std::string& p) { return openrd(Road::Narrow, p); }, missing, line("Cannot open RD file : ", missing)},
        {[](const std::string& p) { return openrd(Road::Wide, p); }, missing, "Could not open (RD)(code=2).\n"},
        {[](const std::string& p) { return openrd(Road::Wide, p); }, dir.file("no/x.vmd"),
         "Could not open (RD)(PATH_NOT_FOUND). \n"},
        {[](const std::string& p) { return openwr(Road::Narrow, p); }, dir.file("no/x.vmd"),
         line("Cannot open WR file : ", dir.file("no/x.vmd"))},
        {[](const std::string& p) { return openwr(Road::Wide, p); }, dir.path().string(), "Could not open (WR)(code=5).\n"},
    };
    for (const auto& c : cases) {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(c.open(c.path), -1) << c.text;
        EXPECT_EQ(cap.text(), c.text);
    }
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(foundation::rfopenquietA(missing.c_str()), -1);
    EXPECT_EQ(foundation::rfopenquietW(platform::utf8_to_utf16(missing).c_str()), -1);
    EXPECT_EQ(cap.text(), "");
}

TEST_F(ChannelMessages, HandleRoadWritesOneBlockAtThe4096thByte) {
    testsupport::TempDir dir;
    const std::string path = dir.file("block.bin");
    ASSERT_EQ(openwr(Road::Wide, path), 0);
    for (int i = 0; i < 4095; ++i) ASSERT_EQ(wfputc(i), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ASSERT_EQ(wfputc(0), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
    EXPECT_EQ(foundation::chan.wr.fill, 0);
    EXPECT_EQ(wfclose(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
}

TEST_F(ChannelMessages, AnOpenOnAnOpenWriteChannelFinishesTheFirstFile) {
    testsupport::TempDir dir;
    ASSERT_EQ(openwr(Road::Wide, dir.file("first.bin")), 0);
    wfputs("first");
    ASSERT_EQ(openwr(Road::Narrow, dir.file("second.bin")), 0);
    wfputs("second");
    EXPECT_EQ(wfclose(), 0);
    EXPECT_EQ(testsupport::readfile(dir.file("first.bin")), "first");
    EXPECT_EQ(testsupport::readfile(dir.file("second.bin")), "second");
}

TEST_F(ChannelMessages, WideOpenTruncatesAnExistingFileAndClosedChannelsTouchNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.write("old.bin", std::string(10000, 'o'));
    EXPECT_EQ(wfputlong(5), -1);
    EXPECT_EQ(wfputc(1), -1);
    EXPECT_EQ(wfclose(), 0);
    ASSERT_EQ(openwr(Road::Wide, path), 0);
    EXPECT_EQ(wfputs("new"), 0);
    EXPECT_EQ(wfclose(), 0);
    EXPECT_EQ(testsupport::readfile(path), "new");
}

// ---- The RD channel on bytes in memory ----

using ChannelsFromMemory = testsupport::CleanState;

// What one read gave, and how the channel stood after it.
struct readstep {
    std::int64_t value;
    std::int32_t count;
    int closed;
    std::int64_t remaining;
    bool operator==(const readstep&) const = default;
};

// A mixed run of bytes, numbers, records and skips over the RD channel, as a list of what each gave.
std::vector<readstep> readmixed(std::uint32_t seed) {
    std::vector<readstep> out;
    unsigned char rec[300];
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        std::int64_t v = 0;
        switch ((seed >> 24) % 5) {
            case 0: v = rfgetc(); break;
            case 1: v = rfgetlong(); break;
            case 2: {
                const int n = static_cast<int>((seed >> 8) % sizeof rec);
                std::uint64_t h = static_cast<std::uint64_t>(foundation::rfgetbytes(rec, n));
                for (int k = 0; k < n; ++k) h = h * 31 + rec[k];
                v = static_cast<std::int64_t>(h >> 1);
                break;
            }
            case 3: {
                int last = -1;
                v = foundation::rfskip(static_cast<std::int64_t>((seed >> 8) % 5000), &last) * 1000 + last;
                break;
            }
            default: v = static_cast<std::uint32_t>(rfgetlong()); break;
        }
        out.push_back({v, rfcount(), rfisclosed(), foundation::rfremaining()});
        if (rfisclosed() != 0) break;
    }
    return out;
}

// Bytes in memory read exactly as a file of those bytes: every value, the count, where the end is seen,
// the 0xFF past it and what is left, across the block boundaries.
TEST_F(ChannelsFromMemory, ReadsAsAFileOfTheSameBytes) {
    testsupport::TempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{4096},
                                   static_cast<std::size_t>(foundation::kChannelBlock),
                                   static_cast<std::size_t>(2 * foundation::kChannelBlock + 77)}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 500) & 0xFF);
        const std::string path = dir.write("m.bin", bytes);
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            ASSERT_EQ(openrd(Road::Narrow, path), 0);
            const std::vector<readstep> fromfile = readmixed(seed);
            ASSERT_EQ(foundation::rfopenmem(bytes.data(), bytes.size()), 0);
            EXPECT_EQ(rfisclosed(), 0);
            const std::vector<readstep> frommemory = readmixed(seed);
            EXPECT_TRUE(frommemory == fromfile) << size << " bytes, seed " << seed;
            EXPECT_EQ(rfisclosed(), -1);
        }
    }
}

// An open on memory closes a file open on the channel, a path open closes the memory, and the memory is
// never written: closing, reopening and reading again gives the same bytes.
TEST_F(ChannelsFromMemory, OpensAndClosesLikeTheFileRoads) {
    testsupport::TempDir dir;
    const std::string path = dir.write("f.bin", "FILE");
    const std::string bytes = "memory";
    ASSERT_EQ(openrd(Road::Wide, path), 0);
    ASSERT_EQ(foundation::rfopenmem(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(rfgetc(), 'm');
    std::filesystem::remove(testsupport::u8path(path));  // the file was closed by the memory open
    EXPECT_FALSE(std::filesystem::exists(testsupport::u8path(path)));
    EXPECT_EQ(foundation::rfremaining(), 5);
    rfclose();
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(rfgetc(), -1);
    EXPECT_EQ(rfcount(), 1);  // kept after the close
    ASSERT_EQ(foundation::rfopenmem(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(rfcount(), 0);
    char got[6];
    EXPECT_EQ(foundation::rfgetbytes(got, 6), 6);
    EXPECT_EQ(std::string(got, 6), bytes);
    const std::string other = dir.write("g.bin", "G");
    ASSERT_EQ(openrd(Road::Narrow, other), 0);
    EXPECT_EQ(rfgetc(), 'G');

    testsupport::ConsoleCapture cap;
    EXPECT_EQ(foundation::rfopenmem(nullptr, 4), -1);
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(foundation::rfopenmem(nullptr, 0), 0);  // no bytes: an empty file
    EXPECT_EQ(rfgetc(), -1);
    EXPECT_EQ(rfisclosed(), -1);
    EXPECT_EQ(cap.text(), "");
}

}  // namespace
