/*
 * Checks the path-keyed tables through which several openers of one media file come to share one
 * object: first the map template alone, then the process-wide tables, used from many threads and
 * with a file that finishes. The status tests work on a singleton, so an entry outlives its test
 * unless removed, and each uses a path prefix of its own. A status is settled by a callback's
 * answer about completeness, and its growing-file monitor is there while the file is incomplete.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file/LookupTableMap.h"
#include "file/SharedTables.h"

namespace {

TEST(LookupTableMap, FirstEntryForAPathWinsAndEveryCallerGetsIt)
{
    LookupTableMap<std::shared_ptr<int>> table;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    EXPECT_EQ(table.Add(u"/media/a.mxf", first), first);
    // The losing value is not kept; the caller is handed the winner.
    EXPECT_EQ(table.Add(u"/media/a.mxf", second), first);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(table.Find(u"/media/a.mxf"), first);
    EXPECT_EQ(table.Find(u"/media/b.mxf"), nullptr);
    table.Remove(u"/media/b.mxf");
    table.Remove(u"/media/a.mxf");
    EXPECT_EQ(table.Find(u"/media/a.mxf"), nullptr);
    // Back to the one local reference: Remove dropped the table's copy, and the pointers that Add
    // and Find returned were temporaries.
    EXPECT_EQ(first.use_count(), 1);
}

TEST(LookupTableMap, PathsAreKeysAsTheyStand)
{
    // Each spelling is its own key: no case folding, no separator or dot handling.
    const std::u16string spellings[] = {u"/media/Clip.mxf", u"/media/clip.mxf", u"/media//clip.mxf",
                                        u"/media/./clip.mxf", u"\\media\\clip.mxf", u"/media/clip.mxf/",
                                        u"/media/clip.MXF", u"/media/clip.mxf\u00e9", u"/media/clip.mxf\uffff"};
    LookupTableMap<std::shared_ptr<std::u16string>> table;
    for (const auto& path : spellings)
        table.Add(path, std::make_shared<std::u16string>(path));
    // Folding two of the nine spellings into one key would leave fewer than nine entries.
    EXPECT_EQ(table.Size(), std::size(spellings));
    for (const auto& path : spellings)
        EXPECT_EQ(*table.Find(path), path);
}

TEST(SharedTables, ConcurrentOpenersOfOnePathShareOneSettledStatus)
{
    constexpr int kThreads = 12;
    constexpr int kPaths = 40;
    // Each thread writes just its own row, and the rows are sized before any thread starts, so no
    // lock is needed. The kept pointers also hold every status alive until the addresses are
    // compared.
    std::vector<std::vector<std::shared_ptr<MediaFileStatus>>> seen(kThreads, std::vector<std::shared_ptr<MediaFileStatus>>(kPaths));
    std::atomic<int> halfMade{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen, &halfMade] {
            for (int p = 0; p < kPaths; ++p) {
                // The last character runs from 97 ('a') to 136, past 'z'; it only has to differ
                // from path to path.
                const std::u16string path = u"/concurrent/" + std::u16string(1, static_cast<char16_t>(u'a' + p));
                // Odd paths are complete files; asking the reader takes a while.
                auto status = MediaFileStatusTable::Instance().FindOrAddStatus(path, [p] {
                    // The wait widens the window in which other threads ask for a path whose
                    // status is still being made.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    return p % 2 == 1;
                });
                // Completeness and monitor must agree as soon as a status is handed out: path 3 is
                // complete without a monitor, path 4 incomplete with one.
                if (status->IsComplete() != (p % 2 == 1) || (p % 2 == 0) != (status->GetGrowingFileMonitor() != nullptr))
                    ++halfMade;
                seen[t][p] = status;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(halfMade.load(), 0);
    for (int p = 0; p < kPaths; ++p) {
        std::set<MediaFileStatus*> distinct;
        for (int t = 0; t < kThreads; ++t)
            distinct.insert(seen[t][p].get());
        EXPECT_EQ(distinct.size(), 1u) << "path " << p;
        EXPECT_EQ(MediaFileStatusTable::Instance().Find(seen[0][p]->GetPath()).get(), seen[0][p].get());
    }
}

// The table asks whether the file is complete only while it makes the path's
// status. A later opener that finds the footer the first one missed marks the
// shared status complete, and every holder of it then sees a finished file.
TEST(SharedTables, CompletenessIsAskedOnceAndAFoundFooterFinishesTheFileForAll)
{
    auto& table = MediaFileStatusTable::Instance();
    const std::u16string path = u"/once/recording.mxf";
    // A status left in the table by an earlier run in this process would keep the first callback
    // from being asked.
    table.Remove(path);
    auto first = table.FindOrAddStatus(path, [] { return false; });
    ASSERT_FALSE(first->IsComplete());
    ASSERT_NE(first->GetGrowingFileMonitor(), nullptr);

    bool asked = false;
    auto second = table.FindOrAddStatus(path, [&asked] {
        asked = true;
        return true;
    });
    EXPECT_EQ(first, second);
    EXPECT_FALSE(asked);

    second->MarkComplete();
    EXPECT_TRUE(first->IsComplete());
    EXPECT_EQ(first->GetGrowingFileMonitor(), nullptr);
    EXPECT_FALSE(first->IsGrowing());
    table.Remove(path);
}

TEST(SharedTables, EachTableIsOneObjectForTheProcess)
{
    std::vector<const void*> addresses(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &addresses] { addresses[t] = &Vexilo::PartitionScannerTable::Instance(); });
    for (auto& thread : threads)
        thread.join();
    for (const void* address : addresses)
        EXPECT_EQ(address, &Vexilo::PartitionScannerTable::Instance());
    // The two tables differ in type, so their addresses are compared as untyped pointers.
    EXPECT_NE(static_cast<const void*>(&Vexilo::MetaIndexTable::Instance()),
              static_cast<const void*>(&Vexilo::PartitionMetadataTable::Instance()));
}

}  // namespace
