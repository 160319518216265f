/*
 * Exercises how a growing file is watched: a monitor compares the file's size at intervals
 * supplied by the host, and a status object owns such a monitor until the file is complete. The
 * fixture installs a fake host suite whose interval each test can set, and starts from a 1000-byte
 * file that tests append to or remove. Because growth is judged by elapsed time, several tests
 * sleep slightly longer than the one-second interval before asking again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/MxfBytes.h"
#include "file/GrowingFileMonitor.h"
#include "file/MediaFileStatus.h"
#include "host/services/SuiteCache.h"
#include "testhost/BasicSuiteHost.h"
#include "support/TestMedia.h"

namespace {

// A host whose file-manager suite answers a refresh interval the test chooses.
std::atomic<std::int32_t> sHostInterval{1};

std::int32_t GetRefreshInterval(std::int32_t* seconds)
{
    *seconds = sHostInterval;
    return 0;
}

// The suite is handed over as a bare address, so the position of the members matters: the interval
// function has to stay in the third slot.
struct FileManagerSuite {
    void* function0;
    void* function1;
    std::int32_t (*getRefreshInterval)(std::int32_t*);
};
const FileManagerSuite sFileManagerSuite{nullptr, nullptr, &GetRefreshInterval};

void Append(const std::filesystem::path& path, std::size_t count)
{
    VexiloTest::MxfBytes bytes;
    bytes.Resize(count);
    bytes.AppendTo(path, 0);
}

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

class GrowingFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& host = VexiloHost::BasicSuiteHost::Instance();
        host.Reset();
        // Offered before the cache receives the host's table, so that a lookup through the cache
        // can already find it.
        host.OfferSuite("Importer File Manager Suite", 4, &sFileManagerSuite);
        Vexilo::SuiteCache::Instance().SetBasicSuite(host.Table());
        // The interval is a global that outlives a test; without this, a 17 or 0 set by an earlier
        // one would carry over.
        sHostInterval = 1;
        mPath = mDir / "growing.mxf";
        VexiloTest::WriteFileBytes(mPath, std::vector<std::uint8_t>(1000, 0));
    }
    void TearDown() override { Vexilo::SuiteCache::Instance().ReleaseAll(); }

    VexiloTest::TempDir mDir;
    std::filesystem::path mPath;
};

// A plain TEST without the fixture, so no host suite is set up for it and the answer has to be the
// built-in default.
TEST(GrowingFileMonitorWithoutHost, UsesTheDefaultInterval)
{
    EXPECT_EQ(GrowingFileMonitor::GetRefreshIntervalSeconds(), 60);
}

TEST_F(GrowingFileTest, HostIntervalIsAsked)
{
    sHostInterval = 17;
    EXPECT_EQ(GrowingFileMonitor::GetRefreshIntervalSeconds(), 17);
    GrowingFileMonitor monitor(mPath.u16string());
    for (int i = 0; i < 5; ++i)
        monitor.CheckGrowth();
    // Acquired once, under the name every caller shares.
    EXPECT_EQ(VexiloHost::BasicSuiteHost::Instance().AcquireCount("Importer File Manager Suite"), 1u);
}

TEST_F(GrowingFileTest, NoPositiveIntervalKeepsANewMonitorGrowing)
{
    for (const std::int32_t interval : {0, -5}) {
        sHostInterval = interval;
        // Read anew on each pass, since the first pass leaves the file 10 bytes longer: 1000, then
        // 1010.
        const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(mPath));
        GrowingFileMonitor monitor(mPath.u16string());
        EXPECT_EQ(monitor.GetLastSize(), size);
        SleepSeconds(0.05);
        EXPECT_TRUE(monitor.CheckGrowth());
        Append(mPath, 10);
        EXPECT_TRUE(monitor.CheckGrowth());
        // The size is never re-read.
        EXPECT_EQ(monitor.GetLastSize(), size);
    }
}

TEST_F(GrowingFileTest, GrowingUntilOneIntervalPassesWithoutChange)
{
    // The constructor records the size, 1000, so the append has to come after it to count as
    // growth.
    GrowingFileMonitor monitor(mPath.u16string());
    Append(mPath, 500);
    // Within the interval the size is not looked at.
    EXPECT_TRUE(monitor.CheckGrowth());
    EXPECT_EQ(monitor.GetLastSize(), 1000);

    // Just over the one-second interval, so the next check does read the size: 1500 against 1000
    // means still growing.
    SleepSeconds(1.05);
    EXPECT_TRUE(monitor.CheckGrowth());
    EXPECT_EQ(monitor.GetLastSize(), 1500);

    SleepSeconds(1.05);
    // A further interval has passed with the size still at 1500, which is what ends the growth.
    EXPECT_FALSE(monitor.CheckGrowth());
    // Once stopped, every check looks at the size.
    Append(mPath, 1);
    EXPECT_TRUE(monitor.CheckGrowth());
    EXPECT_EQ(monitor.GetLastSize(), 1501);
}

// Once the interval is over, a failed size read counts as no growth, and the last size that could
// be read, 1000, is kept rather than replaced by zero.
TEST_F(GrowingFileTest, FileThatCannotBeReadStopsGrowing)
{
    GrowingFileMonitor monitor(mPath.u16string());
    std::filesystem::remove(mPath);
    SleepSeconds(1.05);
    EXPECT_FALSE(monitor.CheckGrowth());
    EXPECT_EQ(monitor.GetLastSize(), 1000);
}

TEST_F(GrowingFileTest, StatusWatchesUntilTheFileIsComplete)
{
    MediaFileStatus status(mPath.u16string());
    // A new status is neither complete nor growing; it takes a monitor to make it count as
    // growing.
    EXPECT_FALSE(status.IsComplete());
    EXPECT_FALSE(status.IsGrowing());

    status.CreateGrowingFileMonitor();
    EXPECT_TRUE(status.IsGrowing());
    auto monitor = status.GetGrowingFileMonitor();
    ASSERT_NE(monitor, nullptr);

    // A later opener that finds the footer settles it for every opener.
    status.MarkComplete();
    EXPECT_TRUE(status.IsComplete());
    EXPECT_FALSE(status.IsGrowing());
    EXPECT_EQ(status.GetGrowingFileMonitor(), nullptr);
    // Whoever still holds the old monitor can go on asking it.
    EXPECT_TRUE(monitor->CheckGrowth());

    status.CreateGrowingFileMonitor();
    status.DropGrowingFileMonitor();
    EXPECT_FALSE(status.IsGrowing());
}

TEST_F(GrowingFileTest, StatusSharedByThreads)
{
    // Without a positive interval a monitor keeps answering that it grows, so timing cannot turn
    // an answer false while the threads run.
    sHostInterval = 0;
    MediaFileStatus status(mPath.u16string());
    status.CreateGrowingFileMonitor();
    std::atomic<int> growingAnswers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &status, &growingAnswers] {
            for (int i = 0; i < 300; ++i) {
                // Adding t staggers the threads, so at the same i one creates while its neighbour
                // drops. Over 300 rounds each thread makes 60 creates, 60 drops and 180 queries.
                switch ((t + i) % 5) {
                case 0:
                    status.CreateGrowingFileMonitor();
                    break;
                case 1:
                    status.DropGrowingFileMonitor();
                    break;
                default:
                    if (status.IsGrowing())
                        ++growingAnswers;
                    break;
                }
            }
        });
    }
    // Joined before the total is read and before the status and counter that the threads hold by
    // reference go away.
    for (auto& thread : threads)
        thread.join();
    // How the threads interleave decides the exact count, so only a positive one is required.
    EXPECT_GT(growingAnswers.load(), 0);
    // Whether or not the last thread left a monitor behind, completion must end the growing state.
    status.MarkComplete();
    EXPECT_FALSE(status.IsGrowing());
}

}  // namespace
