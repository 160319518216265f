/*
 * Runs the asynchronous reader against a temporary file of known bytes and checks what its
 * completions report. Requests are queued from the test's threads and completed elsewhere, so
 * results travel back through atomics or under a mutex, and buffers must live until their
 * completions have run. Injected faults are shared by all readers, so the fixture clears them
 * after each test. Closing a reader, or dropping it even inside a completion, is checked as well.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Tolvar/AsyncFileReader.h"
#include "support/Files.h"
#include "support/TestMedia.h"

namespace {

using Tolvar::AsyncFileReader;

class AsyncFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three whole blocks and a tail of 100 bytes, so that a block read at 3 * 4096 comes back
        // short.
        mBytes.resize(3 * 4096 + 100);
        for (std::size_t i = 0; i < mBytes.size(); ++i)
            mBytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        mPath = mDir / "data.bin";
        VexiloTest::WriteFileBytes(mPath, mBytes);
    }
    // The faults are static state; left set, they would also strike the readers of later tests.
    void TearDown() override { AsyncFileReader::ClearFaultsForTesting(); }

    // An aligned buffer of n bytes.
    static std::unique_ptr<std::uint8_t, void (*)(void*)> Aligned(std::size_t n)
    {
        // aligned_alloc wants n to be a multiple of 4096, and its memory must go back through
        // free, hence the deleter.
        return {static_cast<std::uint8_t*>(std::aligned_alloc(4096, n)), std::free};
    }

    VexiloTest::TempDir mDir;
    std::filesystem::path mPath;
    std::vector<std::uint8_t> mBytes;
};

TEST_F(AsyncFileReaderTest, ReadsOnItsOwnThreadInOrderAndKeepsItsAlignment)
{
    AsyncFileReader reader(4096);
    EXPECT_EQ(reader.GetAlignment(), 4096);
    ASSERT_EQ(reader.Open(mPath.u16string()), 0);
    auto buffer = Aligned(4 * 4096);
    std::mutex mutex;
    std::vector<std::int64_t> results;
    std::thread::id readerThread;
    // Runs on the reader's thread, so the lock guards both the results and the thread id. It
    // refers to locals, which have to outlast the queued reads.
    auto record = [&](std::int64_t result) {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(result);
        readerThread = std::this_thread::get_id();
    };
    ASSERT_EQ(reader.QueueReadRequest(4096, 4096, buffer.get(), record), 0);
    // The last block reaches past the end: the bytes there come back.
    ASSERT_EQ(reader.QueueReadRequest(3 * 4096, 4096, buffer.get() + 4096, record), 0);
    // Misaligned offsets, lengths and buffers are refused without a completion.
    EXPECT_LT(reader.QueueReadRequest(5000, 4096, buffer.get(), record), 0);
    EXPECT_LT(reader.QueueReadRequest(4096, 3000, buffer.get(), record), 0);
    EXPECT_LT(reader.QueueReadRequest(4096, 4096, buffer.get() + 8, record), 0);
    EXPECT_LT(reader.QueueReadRequest(0, 4096, nullptr, record), 0);
    reader.WaitForQueuedReads();
    // Exactly two results, in queueing order, also prove that none of the four refused requests
    // called record.
    ASSERT_EQ(results, (std::vector<std::int64_t>{4096, 100}));
    EXPECT_NE(readerThread, std::this_thread::get_id());
    EXPECT_TRUE(std::equal(buffer.get(), buffer.get() + 4096, mBytes.begin() + 4096));
    EXPECT_TRUE(std::equal(buffer.get() + 4096, buffer.get() + 4096 + 100, mBytes.begin() + 3 * 4096));

    AsyncFileReader unopened;
    EXPECT_LT(unopened.QueueReadRequest(0, 16, buffer.get(), record), 0);
    EXPECT_LT(unopened.Open(u"/no/such/file"), 0);
}

struct FaultCase {
    const char* name;
    AsyncFileReader::Faults faults;
    std::int64_t expected;  // of a 4096-byte read
};

// Joins the fixture's file and fault clean-up to a parameter, so each fault kind runs as a test of
// its own.
class AsyncFileReaderFaults : public AsyncFileReaderTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AsyncFileReaderFaults, AreInjected)
{
    AsyncFileReader::SetFaultsForTesting(GetParam().faults);
    AsyncFileReader reader;
    ASSERT_EQ(reader.Open(mPath.u16string()), 0);
    std::vector<std::uint8_t> buffer(4096);
    std::atomic<std::int64_t> result{0};
    // Taken before the request is queued, so the measured time includes the whole injected delay.
    // Where lateBy is 0 the check below holds trivially.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(reader.QueueReadRequest(0, 4096, buffer.data(), [&](std::int64_t r) { result = r; }), 0);
    reader.WaitForQueuedReads();
    EXPECT_EQ(result.load(), GetParam().expected);
    EXPECT_GE(std::chrono::steady_clock::now() - start, GetParam().faults.lateBy);
}

// Percentages of 100 or 0 take chance out of the outcome, which lets the table state one exact
// result for each case.
AsyncFileReader::Faults Faults(std::uint32_t fail, std::uint32_t shortened, std::uint32_t late, int lateMs)
{
    AsyncFileReader::Faults f;
    f.failPercent = fail;
    f.shortPercent = shortened;
    f.latePercent = late;
    f.lateBy = std::chrono::milliseconds(lateMs);
    return f;
}

const FaultCase kFaults[] = {
    {"Failed", Faults(100, 0, 0, 0), AsyncFileReader::kFailedRead},
    {"Short", Faults(0, 100, 0, 0), 2048},
    {"Late", Faults(0, 0, 100, 30), 4096},
    {"None", Faults(0, 0, 0, 0), 4096},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AsyncFileReaderFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncFileReaderTest, ClosingOrDroppingTheReaderCompletesWhatWasQueued)
{
    // Making every read late by 1 ms keeps requests waiting in the queue when Close is called.
    AsyncFileReader::SetFaultsForTesting(Faults(0, 0, 100, 1));
    std::atomic<int> completions{0};
    std::vector<std::uint8_t> buffer(64 * 16);
    {
        AsyncFileReader reader;
        ASSERT_EQ(reader.Open(mPath.u16string()), 0);
        // The 64 reads of 16 bytes join up to the file's first 1024 bytes, so the buffer can be
        // compared in one go. A wrong result adds 1000 instead of 1, which keeps the sum from
        // ending at 64.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(reader.QueueReadRequest(static_cast<std::uint64_t>(i) * 16, 16, buffer.data() + i * 16,
                                              [&](std::int64_t r) { completions += r == 16 ? 1 : 1000; }),
                      0);
        reader.Close();
        EXPECT_LT(reader.QueueReadRequest(0, 16, buffer.data(), [](std::int64_t) {}), 0);
    }
    EXPECT_EQ(completions.load(), 64);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), mBytes.begin()));

    // The last owner may let go inside a completion.
    auto reader = std::make_shared<AsyncFileReader>();
    ASSERT_EQ(reader->Open(mPath.u16string()), 0);
    std::atomic<bool> done{false};
    auto* raw = reader.get();
    // The owner sits on the heap so that the completion can delete it, and the request goes
    // through raw because reader has been moved from. The reader's destructor thus runs inside its
    // own completion and must not wait for that completion to end.
    std::shared_ptr<AsyncFileReader>* holder = new std::shared_ptr<AsyncFileReader>(std::move(reader));
    ASSERT_EQ(raw->QueueReadRequest(0, 16, buffer.data(), [&, holder](std::int64_t) {
        delete holder;
        done = true;
    }), 0);
    // No reader is left to wait on, so this polls for about five seconds at most.
    for (int i = 0; i < 5000 && !done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
}

TEST_F(AsyncFileReaderTest, ConcurrentRequestsFromManyThreadsAllComplete)
{
    AsyncFileReader reader;
    ASSERT_EQ(reader.Open(mPath.u16string()), 0);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> buffer(100 * 32);
            std::atomic<int> mine{0};
            for (int i = 0; i < 100; ++i) {
                // Offsets stay below 12000 and the file has 12388 bytes, so each read of 32 bytes
                // is complete.
                const std::uint64_t offset = static_cast<std::uint64_t>((t * 100 + i) * 13 % 12000);
                std::uint8_t* out = buffer.data() + i * 32;
                reader.QueueReadRequest(offset, 32, out, [&, out, offset](std::int64_t r) {
                    if (r == 32 && std::equal(out, out + 32, mBytes.begin() + static_cast<std::ptrdiff_t>(offset)))
                        ++good;
                    ++mine;
                });
            }
            // The completions write to this thread's buffer and counter, so the thread may not
            // leave before all 100 have run. For the same reason mine is raised last in the
            // completion.
            while (mine.load() < 100)
                std::this_thread::yield();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 800);
    EXPECT_EQ(reader.ReadsInFlight(), 0u);
}

}  // namespace
