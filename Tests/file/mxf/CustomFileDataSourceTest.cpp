#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Reader.h"
#include "support/MxfBytes.h"
#include "brellcore/debug/DebugDatabase.h"
#include "file/mxf/CustomFileDataSource.h"
#include "support/TestMedia.h"

using MXFUtils::CustomFileDataSource;
using MXF::SDK::Exceptions::IOError;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::u16string U16(const std::filesystem::path& path) { return path.u16string(); }

std::string ErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const IOError& error) {
        return error.what();
    }
    return "";
}

// The deadline clock as tests drive it: a settable time and a count of looks.
std::atomic<std::int64_t> sNow{1000};
std::atomic<int> sClockLooks{0};
std::int64_t TestClock()
{
    ++sClockLooks;
    return sNow.load();
}

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mContent = Pattern(300000, 7);
        mPath = mDir / "data.bin";
        VexiloTest::WriteFileBytes(mPath, mContent);
        sNow = 1000;
        sClockLooks = 0;
    }

    VexiloTest::TempDir mDir;
    std::filesystem::path mPath;
    std::vector<std::uint8_t> mContent;
};

TEST_F(DataSourceTest, RandomReadsMatchTheFileAcrossBufferBorders)
{
    CustomFileDataSource source(U16(mPath), 4096);
    std::mt19937 random(3);
    std::vector<std::uint8_t> got;
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t position = random() % (mContent.size() + 100);
        const std::uint64_t count = (i % 10 == 0) ? random() % 20000 : random() % 600;
        source.seek(position);
        got.assign(count, 0);
        const std::uint64_t n = source.read(got.data(), count);
        const std::uint64_t expected = position >= mContent.size() ? 0 : std::min<std::uint64_t>(count, mContent.size() - position);
        ASSERT_EQ(n, expected) << "read " << count << " at " << position;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n), mContent.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(position, mContent.size()))));
        ASSERT_EQ(source.absoluteOffset(), position + n);
    }
}

// A reader that goes from the start of the file to its end and back (header
// partition, footer, Random Index Pack and its length) reads each block once,
// and asks the file nothing at or past its end.
TEST_F(DataSourceTest, HeadAndTailAreEachReadOnce)
{
    CustomFileDataSource source(U16(mPath), 65536);
    const std::uint64_t size = mContent.size();
    struct Step {
        std::uint64_t at;
        std::uint64_t count;
        std::uint64_t reads;  // read calls on the file after the step
    };
    const Step steps[] = {
        {0, 200, 1},             // the header: one block from the start
        {size - 4, 4, 2},        // the length at the end: one block that ends there
        {size - 13000, 400, 2},  // what lies before it is in that block
        {size - 60000, 16, 2},   // so is a footer a little further back
        {3852, 100, 2},          // the header's block is still there
        {size - 10, 100, 2},     // past the end: the bytes up to it, no read there
        {size, 10, 2},
        {150000, 40000, 3},      // elsewhere a block of its own
        {200000, 40000, 4},      // a read beyond its end fills the next on the way
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        std::vector<std::uint8_t> out(step.count);
        source.seek(step.at);
        const std::uint64_t expected = std::min(step.count, size - std::min(size, step.at));
        ASSERT_EQ(source.read(out.data(), out.size()), expected);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected),
                               mContent.begin() + static_cast<std::ptrdiff_t>(std::min(size, step.at))));
        EXPECT_EQ(source.ReadCallsOnFile(), step.reads);
    }
}

// A reader that jumps from place to place (partition pack to partition pack)
// reads a small block at each; one that reads on gets what it still needs.
TEST_F(DataSourceTest, JumpsReadSmallBlocksAndReadingOnWhatItNeeds)
{
    const std::vector<std::uint8_t> content = Pattern(4u << 20, 9);
    const std::filesystem::path path = mDir / "large.bin";
    VexiloTest::WriteFileBytes(path, content);
    CustomFileDataSource source(U16(path), 1u << 20);
    std::vector<std::uint8_t> out(200000);
    for (const std::uint64_t at : {0u, 1000000u, 2000000u}) {
        source.seek(at);
        ASSERT_EQ(source.read(out.data(), 16), 16u);
    }
    EXPECT_EQ(source.ReadCallsOnFile(), 3u);
    EXPECT_EQ(source.BytesReadFromFile(), 3u * 65536u);
    source.seek(2000000);
    ASSERT_EQ(source.read(out.data(), out.size()), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), content.begin() + 2000000));
    EXPECT_EQ(source.ReadCallsOnFile(), 4u);
    EXPECT_EQ(source.BytesReadFromFile(), 3u * 65536u + (200000u - 65536u));
}

// A file that changes size is read afresh: a writer that finishes rewrites its
// header partition too.
TEST_F(DataSourceTest, BlocksOfAFileThatChangedSizeAreReadAgain)
{
    CustomFileDataSource source(U16(mPath), 65536);
    std::uint8_t first[16] = {};
    source.seek(0);
    ASSERT_EQ(source.read(first, sizeof first), sizeof first);
    std::uint8_t last[16] = {};
    source.seek(mContent.size() - sizeof last);
    ASSERT_EQ(source.read(last, sizeof last), sizeof last);
    std::vector<std::uint8_t> patched = mContent;
    for (int i = 0; i < 16; ++i)
        patched[static_cast<std::size_t>(i)] ^= 0xFF;
    patched.resize(patched.size() + 1000, 0x5A);
    VexiloTest::WriteFileBytes(mPath, patched);
    std::uint8_t tail[1000] = {};
    source.seek(mContent.size());
    ASSERT_EQ(source.read(tail, sizeof tail), sizeof tail);
    EXPECT_EQ(tail[999], 0x5A);
    std::uint8_t again[16] = {};
    source.seek(0);
    ASSERT_EQ(source.read(again, sizeof again), sizeof again);
    EXPECT_TRUE(std::equal(std::begin(again), std::end(again), patched.begin()));
}

TEST_F(DataSourceTest, ClosedSourceReopensWhereItStoppedAndReportsTheFileMeanwhile)
{
    CustomFileDataSource source(U16(mPath), 65536);
    std::uint8_t bytes[100];
    source.seek(5000);
    ASSERT_EQ(source.read(bytes, 100), 100u);
    source.CloseFile();
    source.CloseFile();
    EXPECT_FALSE(source.IsFileOpen());
    // A released handle must not look like the end of the file to a reader.
    EXPECT_EQ(source.absoluteOffset(), 5100u);
    EXPECT_EQ(source.remaining(), mContent.size() - 5100);
    EXPECT_FALSE(source.endOfStream());
    EXPECT_EQ(source.SizeOnDisk(), mContent.size());
    EXPECT_FALSE(source.IsFileOpen());

    ASSERT_EQ(source.read(bytes, 100), 100u);
    EXPECT_TRUE(source.IsFileOpen());
    EXPECT_TRUE(std::equal(bytes, bytes + 100, mContent.begin() + 5100));

    source.CloseFile();
    EXPECT_EQ(source.skip(0), 0u);
    EXPECT_FALSE(source.IsFileOpen());
    EXPECT_EQ(source.skip(50), 50u);
    EXPECT_EQ(source.absoluteOffset(), 5250u);
    source.CloseFile();
    source.EnsureOpen();
    EXPECT_TRUE(source.IsFileOpen());
    EXPECT_EQ(source.absoluteOffset(), 5250u);

    source.discard();
    EXPECT_EQ(source.absoluteOffset(), mContent.size());
    EXPECT_TRUE(source.endOfStream());
    EXPECT_EQ(source.read(bytes, 100), 0u);
}

TEST_F(DataSourceTest, GrowingFileShowsItsNewBytesAtOnce)
{
    CustomFileDataSource source(U16(mPath), 65536);
    source.seek(mContent.size() - 10);
    std::vector<std::uint8_t> got(64);
    // A short read at the end fills the buffer only partly.
    ASSERT_EQ(source.read(got.data(), 64), 10u);
    EXPECT_TRUE(source.endOfStream());

    VexiloTest::MxfBytes more;
    more.Put(0, Pattern(5000, 11));
    more.AppendTo(mPath, 0);
    const std::vector<std::uint8_t> grown = VexiloTest::ReadFileBytes(mPath);

    EXPECT_EQ(source.remaining(), 5000u);
    EXPECT_FALSE(source.endOfStream());
    ASSERT_EQ(source.read(got.data(), 64), 64u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), grown.begin() + static_cast<std::ptrdiff_t>(mContent.size())));
}

TEST_F(DataSourceTest, AHeldSizeIsTakenOnceAndReadsStillSeeTheFile)
{
    CustomFileDataSource source(U16(mPath), 65536);
    source.seek(mContent.size() - 10);
    VexiloTest::MxfBytes more;
    more.Put(0, Pattern(5000, 11));
    {
        MXFUtils::HeldSizeScope outer(&source);
        EXPECT_EQ(source.remaining(), 10u);
        more.AppendTo(mPath, 0);
        MXFUtils::HeldSizeScope inner(&source);
        EXPECT_EQ(source.remaining(), 10u);
        // The size on disk and the bytes read are the file's as it is now.
        EXPECT_EQ(source.SizeOnDisk(), mContent.size() + 5000);
        std::vector<std::uint8_t> got(64);
        EXPECT_EQ(source.read(got.data(), 64), 64u);
        EXPECT_TRUE(source.endOfStream());
    }
    EXPECT_EQ(source.remaining(), 5000u - 54u);
    EXPECT_FALSE(source.endOfStream());
}

TEST_F(DataSourceTest, ReadsSomewhereNewFetchLittleAndReadsThatCarryOnFetchMore)
{
    mContent = Pattern(8 << 20, 5);
    VexiloTest::WriteFileBytes(mPath, mContent);
    CustomFileDataSource source(U16(mPath), 1 << 20);
    const std::uint64_t first = CustomFileDataSource::kFirstFillSize;
    std::uint8_t bytes[16];
    const auto fetchedFor = [&](std::uint64_t position, std::uint64_t count) {
        const std::uint64_t before = source.BytesReadFromFile();
        source.seek(position);
        std::vector<std::uint8_t> got(count);
        EXPECT_EQ(source.read(got.data(), count), count);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), mContent.begin() + static_cast<std::ptrdiff_t>(position)));
        return source.BytesReadFromFile() - before;
    };
    std::uint64_t at = 100000;
    EXPECT_EQ(fetchedFor(at, 16), first);
    // Inside the buffer: nothing; just past it (a skipped element): as much again,
    // and twice as much after every few such fills, up to the whole buffer.
    EXPECT_EQ(fetchedFor(at + 100, 16), 0u);
    std::uint64_t fill = first;
    for (int i = 0; i < 16; ++i) {
        at += fill + 500;
        const std::uint64_t expected =
            std::min<std::uint64_t>(1 << 20, first << ((i + 1) / CustomFileDataSource::kFillsBeforeGrowing));
        ASSERT_EQ(fetchedFor(at, 16), expected) << i;
        fill = expected;
    }
    ASSERT_EQ(fill, std::uint64_t(1) << 20);
    // Somewhere else again: a small fetch, unless the read itself wants more.
    EXPECT_EQ(fetchedFor(100, sizeof bytes), first);
    EXPECT_EQ(fetchedFor(3000000, first + 1000), first + 1000);
}

TEST_F(DataSourceTest, MissingOrDeletedFileCannotBeAccessed)
{
    EXPECT_EQ(ErrorText([&] { CustomFileDataSource source(U16(mDir / "absent.mxf"), 65536); }), "Cannot access file");
    EXPECT_EQ(ErrorText([&] { CustomFileDataSource source(U16(mDir.path()), 65536); }), "Cannot access file");

    CustomFileDataSource source(U16(mPath), 65536);
    source.seek(1000);
    source.CloseFile();
    std::filesystem::remove(mPath);
    std::uint8_t byte;
    EXPECT_EQ(ErrorText([&] { source.read(&byte, 1); }), "Cannot access file");
    EXPECT_EQ(ErrorText([&] { source.seek(0); }), "Cannot access file");
    EXPECT_FALSE(source.IsFileOpen());
    EXPECT_EQ(source.SizeOnDisk(), 0u);
    // The next access tries again and succeeds once the file is back.
    VexiloTest::WriteFileBytes(mPath, mContent);
    ASSERT_EQ(source.read(&byte, 1), 1u);
    EXPECT_EQ(byte, mContent[1000]);
}

TEST_F(DataSourceTest, MovesThatNoFileAllowsFailAndKeepThePosition)
{
    CustomFileDataSource source(U16(mPath), 65536);
    source.seek(100);
    EXPECT_THROW(source.seek(UINT64_MAX), IOError);
    EXPECT_THROW(source.seek(std::uint64_t{1} << 63), IOError);
    EXPECT_EQ(source.absoluteOffset(), 100u);
    source.seek((std::uint64_t{1} << 63) - 10);
    EXPECT_THROW(source.skip(11), IOError);
    EXPECT_EQ(source.absoluteOffset(), (std::uint64_t{1} << 63) - 10);
    // Beyond the end of the file is a place a file can have: nothing is there yet.
    source.seek(mContent.size() + 1000);
    EXPECT_EQ(source.remaining(), 0u);
    EXPECT_TRUE(source.endOfStream());
}

TEST(DataSourceBufferSize, AbsurdSizesAreBounded)
{
    struct Case {
        std::uint32_t requested;
        std::uint32_t bounded;
    };
    const Case cases[] = {
        {0, CustomFileDataSource::kMinBufferSize},
        {1, CustomFileDataSource::kMinBufferSize},
        {65536, 65536},
        {1048576, 1048576},
        {CustomFileDataSource::kMaxBufferSize, CustomFileDataSource::kMaxBufferSize},
        {0xFFFFFC00u, CustomFileDataSource::kMaxBufferSize},  // a negative setting times 1024
        {0xFFFFFFFFu, CustomFileDataSource::kMaxBufferSize},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomFileDataSource::BoundedBufferSize(c.requested), c.bounded) << c.requested;

    VexiloTest::TempDir dir;
    VexiloTest::WriteFileBytes(dir / "f", Pattern(10, 1));
    CustomFileDataSource source((dir / "f").u16string(), 0xFFFFFFFFu);
    EXPECT_EQ(source.GetBufferSize(), CustomFileDataSource::kMaxBufferSize);
}

TEST_F(DataSourceTest, DeadlineIsCheckedOnEvery102ndReadOnly)
{
    CustomFileDataSource source(U16(mPath), 65536);
    source.SetWallClock(&TestClock);
    std::uint8_t byte;
    // Without a deadline the clock is never read.
    for (int i = 0; i < 300; ++i)
        source.read(&byte, 1);
    EXPECT_EQ(sClockLooks, 0);

    source.SetFailSafeDeadline(2000);
    source.seek(0);
    for (int read = 1; read <= 204; ++read) {
        source.read(&byte, 1);
        const int expectedLooks = read >= 204 ? 2 : read >= 102 ? 1 : 0;
        ASSERT_EQ(sClockLooks, expectedLooks) << "after read " << read;
    }
    // A deadline equal to the current second has not passed.
    sNow = 2000;
    for (int read = 205; read < 306; ++read)
        source.read(&byte, 1);
    EXPECT_EQ(ErrorText([&] { source.read(&byte, 1); }), "");
    EXPECT_EQ(sClockLooks, 3);

    sNow = 2001;
    for (int read = 307; read < 408; ++read)
        source.read(&byte, 1);
    const std::uint64_t before = source.absoluteOffset();
    EXPECT_EQ(ErrorText([&] { source.read(&byte, 1); }), "File parsing operation exceeded failsafe timeout");
    // The bytes of the failing read were read; the read reports failure.
    EXPECT_EQ(source.absoluteOffset(), before + 1);
    EXPECT_EQ(sClockLooks, 4);

    // The deadline is off after it fired, until it is set again.
    for (int i = 0; i < 300; ++i)
        source.read(&byte, 1);
    EXPECT_EQ(sClockLooks, 4);
    source.SetFailSafeDeadline(1500);
    source.seek(0);
    for (int i = 0; i < 101; ++i)
        source.read(&byte, 1);
    EXPECT_THROW(source.read(&byte, 1), IOError);
}

TEST(DataSourceDeadline, TimeoutComesFromTheSetting)
{
    auto& settings = brellcore::debug::DebugDatabase::Instance();
    settings.RemoveEntry("Vexilo.FailSafeTimeoutInSeconds");
    const std::int64_t before = CustomFileDataSource::SystemWallClock();
    const std::int64_t byDefault = CustomFileDataSource::FailSafeDeadlineFromNow();
    EXPECT_GE(byDefault, before + 12);
    EXPECT_LE(byDefault, CustomFileDataSource::SystemWallClock() + 12);
    settings.SetEntry("Vexilo.FailSafeTimeoutInSeconds", " 300s");
    EXPECT_GE(CustomFileDataSource::FailSafeDeadlineFromNow(), before + 300);
    settings.RemoveEntry("Vexilo.FailSafeTimeoutInSeconds");
}

TEST_F(DataSourceTest, HandleReleasedByAnotherThreadDoesNotEndAReadEarly)
{
    CustomFileDataSource source(U16(mPath), 4096);
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        while (!done)
            source.CloseFile();
    });
    std::vector<std::uint8_t> got;
    std::uint8_t chunk[333];
    source.seek(0);
    while (!source.endOfStream()) {
        const std::uint64_t n = source.read(chunk, sizeof(chunk));
        got.insert(got.end(), chunk, chunk + n);
        if (n == 0)
            break;
    }
    done = true;
    releaser.join();
    EXPECT_EQ(got, mContent);
}

// The library walks a file through this source as through its own, also when
// the handle is given back between every two packets.
TEST(DataSourceUnderTheLibrary, KLVWalkMatchesTheLibrarysOwnSource)
{
    VEXILO_NEEDS_MEDIA();
    for (const char* name : {"mpeg2/mpeg2_420_longgop_320x240.mxf", "variants/mpeg2_2s_open_header_cut_mid_klv.mxf"}) {
        SCOPED_TRACE(name);
        const std::u16string path = VexiloTest::MediaPath(name).u16string();
        auto walk = [](MXF::SDK::DataIO::RandomAccessDataSource& source, CustomFileDataSource* releasing) {
            std::vector<std::pair<std::uint64_t, std::uint64_t>> packets;
            MXF::SDK::KLV::Reader reader(source);
            reader.setTruncatedValuesAllowed(true);
            while (auto packet = reader.nextKLV()) {
                packets.emplace_back(packet->keyAbsoluteOffset(), packet->length());
                source.seek(packet->endAbsoluteOffset());
                if (releasing)
                    releasing->CloseFile();
            }
            return packets;
        };
        MXF::SDK::DataIO::File::FileDataSource library(path);
        CustomFileDataSource ours(path, 65536);
        const auto expected = walk(library, nullptr);
        EXPECT_GT(expected.size(), 50u);
        EXPECT_EQ(walk(ours, &ours), expected);
    }
}

}  // namespace
