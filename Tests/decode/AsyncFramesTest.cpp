// The asynchronous importer through the test host with the real plug-in: its
// selectors, the frames it files against the synchronous ones, and what a run
// of cancelled requests, a flush or a quiet leaves behind.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FrameSession.h"
#include "Lumvex/VrastBuffer.h"
#include "Tevlon/DecodeRequest.h"
#include "Tolvar/AsyncFileReader.h"
#include "brellcore/debug/DebugDatabase.h"
#include "commands/AsyncFrames.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "support/Command.h"
#include "support/TestMedia.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"

namespace {

using DecodeTest::FrameSession;
using DecodeTest::StreamCode;
using VexiloHost::AsyncSession;

constexpr char kLongGOP[] = "mpeg2/mpeg2_420_longgop_320x240.mxf";
constexpr char kIntra[] = "d10/d10_imx30_625.mxf";

// The count includes the "." and ".." entries and the descriptor that opendir itself holds, so
// only the difference between two calls means anything. It is 0 when the folder cannot be opened.
std::size_t OpenDescriptorCount()
{
    std::size_t n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

// Gives each test a freshly initialized host. The tests open a FrameSession on it, create an
// AsyncSession from that session's importer, and pick up finished frames from the host's frame
// cache.
class AsyncImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        VexiloHost::BasicSuiteHost::Instance().Reset();
        mHost = std::make_unique<VexiloHost::TestHost>();
        ASSERT_EQ(mHost->Init(), hostsdk::kResultInitSucceeded);
        // Finished frames are looked up in this cache, so one dropped early would look like a
        // frame that was never decoded.
        mHost->FrameCache().SetCapacity(4096);
    }
    void TearDown() override
    {
        // The faults are static state of the reader and outlast the host, so they are cleared here
        // even when a test ended early on a failed assertion.
        Tolvar::AsyncFileReader::ClearFaultsForTesting();
        // There is no host to shut down if SetUp stopped before creating it.
        if (mHost) {
            mHost->Shutdown();
            mHost.reset();
        }
    }
    // The tests pass an equal Format to Initiate, Cached and Cancel for the same request, so
    // width, height and code have to be built the same way each time.
    AsyncSession::Format Format(const FrameSession& session, std::uint32_t code = StreamCode("badf")) const
    {
        return {session.Width(), session.Height(), code};
    }
    // Every frame asked for asynchronously, hashed as the synchronous ones are.
    std::vector<std::string> AsyncMD5s(FrameSession& session, AsyncSession& async, const std::string& pixFmt,
                                       int threads, double cancelRate, std::int64_t frames)
    {
        VexiloHost::AsyncFramesPlan plan;
        plan.threads = threads;
        plan.cancelRate = cancelRate;
        plan.ticksPerFrame = session.TicksPerFrame();
        plan.format = Format(session);
        std::vector<std::int64_t> wanted;
        for (std::int64_t f = 0; f < frames; ++f)
            wanted.push_back(f);
        // The list has its full size before the requests start, and the callback writes only slot
        // i, so frames may arrive in any order. A frame that came back null leaves an empty
        // string, which cannot equal a real hash.
        std::vector<std::string> md5s(wanted.size());
        VexiloHost::RequestFramesAsynchronously(async, plan, wanted, [&](std::size_t i, hostsdk::VrastHandle frame) {
            md5s[i] = frame ? DecodeTest::HashFrame(frame, pixFmt) : std::string();
        });
        return md5s;
    }

    std::unique_ptr<VexiloHost::TestHost> mHost;
};

struct SameFramesCase {
    const char* file;
    const char* pixFmt;
    std::int64_t frames;
    int threads;
    double cancelRate;
    const char* readAhead;  // the read-ahead setting; null for the default
};

class AsyncImporterFrames : public AsyncImporterTest, public ::testing::WithParamInterface<SameFramesCase> {};

TEST_P(AsyncImporterFrames, EqualTheSynchronousFrames)
{
    FrameSession session(*mHost, VexiloTest::MediaPath(GetParam().file));
    ASSERT_TRUE(session.Described());
    // The synchronous hashes are taken first and must not be empty, otherwise a frame failing both
    // ways would pass as equal.
    std::vector<std::string> expected;
    for (std::int64_t f = 0; f < GetParam().frames; ++f) {
        expected.push_back(session.FrameMD5(f, GetParam().pixFmt));
        ASSERT_FALSE(expected.back().empty());
    }
    // Empties the cache so that the asynchronous run cannot be answered with frames left by the
    // synchronous one.
    mHost->FrameCache().Reset();
    mHost->FrameCache().SetCapacity(4096);
    // The setting is in place before the AsyncSession is created, an order that
    // SequentialPlayReadsAhead keeps too.
    if (GetParam().readAhead)
        brellcore::debug::DebugDatabase::Instance().SetEntry("Vexilo.AsyncReadAheadFrames", GetParam().readAhead);
    AsyncSession async(*mHost, session.Importer());
    ASSERT_TRUE(async.Ok()) << async.CreateAnswer();
    EXPECT_EQ(AsyncMD5s(session, async, GetParam().pixFmt, GetParam().threads, GetParam().cancelRate, GetParam().frames),
              expected);
    // The database is one shared instance, so an entry left in it would carry over into later
    // tests.
    brellcore::debug::DebugDatabase::Instance().RemoveEntry("Vexilo.AsyncReadAheadFrames");
}

// A read-ahead of 4 frames within the 25-frame file makes the read ahead of
// the second GOP take the third as well, in one buffer.
const SameFramesCase kSameFrames[] = {
    {kLongGOP, "yuv420p", 25, 1, 0.0, nullptr},
    {kLongGOP, "yuv420p", 25, 16, 0.4, nullptr},
    {kLongGOP, "yuv420p", 25, 1, 0.0, "4"},
    {kIntra, "yuv422p", 12, 1, 0.0, nullptr},
    {kIntra, "yuv422p", 12, 16, 0.4, nullptr},
};

// Test names must be unique within the suite. The third case becomes "LongGOPInOrderReadingAhead";
// a new case that differs only in its frame count, or in 8 threads instead of 16, would clash with
// an existing name.
INSTANTIATE_TEST_SUITE_P(Media, AsyncImporterFrames, ::testing::ValuesIn(kSameFrames), [](const auto& info) {
    // One side is made a std::string so that the characters are compared and not two pointers.
    return std::string(info.param.file == std::string(kLongGOP) ? "LongGOP" : "Intra") +
           (info.param.threads > 1 ? "SixteenThreadsWithCancels" : "InOrder") +
           (info.param.readAhead ? "ReadingAhead" : "");
});

TEST_F(AsyncImporterTest, SelectorsAnswerAsTheProtocolSays)
{
    FrameSession session(*mHost, VexiloTest::MediaPath(kLongGOP));
    ASSERT_TRUE(session.Described());
    AsyncSession async(*mHost, session.Importer());
    ASSERT_TRUE(async.Ok());
    EXPECT_EQ(async.Call(7, async.Object()), 0);
    // All bytes are zero except the first pointer-sized ones, which receive the session's object.
    std::uint8_t record[112] = {};
    *reinterpret_cast<void**>(record) = async.Object();
    EXPECT_EQ(async.Call(hostsdk::kAsyncSelector5, record), 1);
    // Not cached before it was asked for.
    EXPECT_EQ(async.Cached(3 * session.TicksPerFrame(), Format(session)), nullptr);

    // Alias requests: denied at normal speed, the nearest I-frame when scrubbing.
    std::int64_t time = 5 * session.TicksPerFrame();
    EXPECT_EQ(async.Alias(time, 2, 1.0), 1);
    // Alias changes the time it is given: the result must lie on a whole frame, and at a forward
    // rate not before frame 5.
    EXPECT_EQ(async.Alias(time, 4, 8.0), 0);
    EXPECT_EQ(time % session.TicksPerFrame(), 0);
    EXPECT_GE(time / session.TicksPerFrame(), 5);
    // The previous call may have moved the time, so it is set back to frame 5. At a negative rate
    // the alias must not lie after it.
    time = 5 * session.TicksPerFrame();
    EXPECT_EQ(async.Alias(time, 2, -1.5), 0);
    EXPECT_LE(time / session.TicksPerFrame(), 5);

    // A stream record is filed under the request's identifier.
    const AsyncSession::Format info = Format(session, StreamCode("@NFO"));
    ASSERT_EQ(async.Initiate(0, info), 0);
    hostsdk::VrastHandle found = nullptr;
    // Initiate only starts the request, so the cache is polled about once a millisecond, for some
    // two seconds at least. A handle that Cached returns is the test's to dispose of.
    for (int i = 0; i < 2000 && !(found = async.Cached(0, info)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(found, nullptr);
    DecodeTest::Dispose(found);
    // A time past the end is the clip's last frame.
    const AsyncSession::Format picture = Format(session);
    ASSERT_EQ(async.Initiate(1000000 * session.TicksPerFrame(), picture), 0);
    found = nullptr;
    // The lookup uses the time that was asked for, far past the end, and not the time of the last
    // frame.
    for (int i = 0; i < 5000 && !(found = async.Cached(1000000 * session.TicksPerFrame(), picture)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(found, nullptr);
    DecodeTest::Dispose(found);
}

// Forward play one frame after the other also decodes the GOP some frames
// further on before the host asks for it; other requests, or a read-ahead of
// 0, decode only what was asked for.
TEST_F(AsyncImporterTest, SequentialPlayReadsAhead)
{
    struct Case {
        const char* readAhead;
        std::int64_t second;  // the frame asked for after frame 0
        double rate;
        bool decodedAhead;
    };
    // The first case is the only one that reads ahead. Each of the others changes one thing in it:
    // a read-ahead of 0, a jump from frame 0 to frame 5, or a negative rate.
    const Case cases[] = {{"12", 1, 1.0, true}, {"0", 1, 1.0, false}, {"12", 5, 1.0, false}, {"12", 1, -1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.readAhead) + " frames ahead, then frame " + std::to_string(c.second) +
                     " at rate " + std::to_string(c.rate));
        brellcore::debug::DebugDatabase::Instance().SetEntry("Vexilo.AsyncReadAheadFrames", c.readAhead);
        // Each round starts with an empty cache and new sessions, so a frame 20 decoded in an
        // earlier round cannot be found in this one.
        mHost->FrameCache().Reset();
        mHost->FrameCache().SetCapacity(4096);
        FrameSession session(*mHost, VexiloTest::MediaPath(kLongGOP));
        ASSERT_TRUE(session.Described());
        AsyncSession async(*mHost, session.Importer());
        ASSERT_TRUE(async.Ok());
        const AsyncSession::Format picture = Format(session);
        const std::int64_t ticks = session.TicksPerFrame();
        ASSERT_EQ(async.Initiate(0, picture, 0, c.rate), 0);
        ASSERT_EQ(async.Initiate(c.second * ticks, picture, 0, c.rate), 0);
        hostsdk::VrastHandle found = nullptr;
        // Waiting for the requested frame first means that the short wait for frame 20 below
        // begins only when this decode is done.
        for (int i = 0; i < 5000 && !(found = async.Cached(c.second * ticks, picture)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(found, nullptr);
        DecodeTest::Dispose(found);
        // Frame 20 lies in the GOP after the one of frames 0 to 12.
        found = nullptr;
        // An expected frame gets up to 5000 polls. That a frame stays away can only be watched for
        // a while, so those cases poll 50 times, and a frame turning up in that time fails the
        // check below.
        for (int i = 0; i < (c.decodedAhead ? 5000 : 50) && !(found = async.Cached(20 * ticks, picture)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(found != nullptr, c.decodedAhead);
        if (found)
            DecodeTest::Dispose(found);
        EXPECT_EQ(async.Flush(), 0);
    }
    brellcore::debug::DebugDatabase::Instance().RemoveEntry("Vexilo.AsyncReadAheadFrames");
}

// A thousand requests cancelled while they run leave no request, no buffer
// beyond the cache's and no file descriptor behind.
TEST_F(AsyncImporterTest, ConcurrentCancelsLeaveNothingBehind)
{
    for (const char* file : {kLongGOP, kIntra}) {
        SCOPED_TRACE(file);
        FrameSession session(*mHost, VexiloTest::MediaPath(file));
        ASSERT_TRUE(session.Described());
        // Delaying 30 percent of the reads by 200 microseconds gives the cancels a chance to meet
        // reads that are still running.
        Tolvar::AsyncFileReader::Faults late;
        late.latePercent = 30;
        late.lateBy = std::chrono::microseconds(200);
        Tolvar::AsyncFileReader::SetFaultsForTesting(late);
        // Both baselines are taken with the session already open, so whatever it holds itself is
        // part of the count before and after.
        const std::size_t requestsBefore = TVL::LiveDecodeRequestCount();
        const std::size_t descriptorsBefore = OpenDescriptorCount();
        {
            AsyncSession async(*mHost, session.Importer());
            ASSERT_TRUE(async.Ok());
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                // The thread number is copied because the loop goes on changing it. The rest is
                // taken by reference, which holds because the threads are joined before those
                // objects go away.
                threads.emplace_back([&, t] {
                    // Seeding with the thread number makes each thread draw the same frames on
                    // every run, though the interleaving still varies.
                    std::mt19937 random(static_cast<unsigned>(t));
                    for (int i = 0; i < 125; ++i) {
                        // Eight threads draw from only 25 frames, so several of them often ask
                        // for, and cancel, the same frame.
                        const std::int64_t time = static_cast<std::int64_t>(random() % 25) * session.TicksPerFrame();
                        async.Initiate(time, Format(session));
                        // Yielding about every other time lets some cancels follow at once and
                        // others later, when the request may have got further. The answers are not
                        // checked, since either side may win.
                        if (random() % 2)
                            std::this_thread::yield();
                        async.Cancel(time, Format(session));
                    }
                });
            }
            for (auto& thread : threads)
                thread.join();
            // Flushed only after the joins, when no thread can start another request. The count
            // must be back already here, with the session still alive, and again after the block
            // has destroyed it.
            EXPECT_EQ(async.Flush(), 0);
            EXPECT_EQ(TVL::LiveDecodeRequestCount(), requestsBefore);
        }
        Tolvar::AsyncFileReader::ClearFaultsForTesting();
        EXPECT_EQ(TVL::LiveDecodeRequestCount(), requestsBefore);
        EXPECT_EQ(Tolvar::AsyncFileReader::LiveReadCount(), 0u);
        // The number may fall, if the host closed a file meanwhile, but it must not rise.
        EXPECT_LE(OpenDescriptorCount(), descriptorsBefore);
        // Every buffer still alive is one the cache holds.
        const LMX::LiveCounts live = LMX::Counts();
        // This has to come before the cache is reset below, because its entries are what the live
        // buffers are measured against.
        EXPECT_LE(live.frameBuffers + live.rawBuffers, mHost->FrameCache().Stats().entries);
        EXPECT_EQ(live.deadHandleCalls, 0u);
        mHost->FrameCache().Reset();
        mHost->FrameCache().SetCapacity(4096);
    }
}

// Quieting the file while requests run: they end or fail cleanly, and the
// asynchronous importer serves frames again afterwards.
TEST_F(AsyncImporterTest, ConcurrentQuietWhileRequestsRun)
{
    for (const char* file : {kLongGOP, kIntra}) {
        SCOPED_TRACE(file);
        FrameSession session(*mHost, VexiloTest::MediaPath(file));
        ASSERT_TRUE(session.Described());
        AsyncSession async(*mHost, session.Importer());
        ASSERT_TRUE(async.Ok());
        std::atomic<bool> stop{false};
        // The answers are ignored on purpose: a request hit by a quiet may fail, and a frame may
        // not be there yet. Handles that are found are disposed of at once, so the thread keeps
        // none.
        std::thread asker([&] {
            std::mt19937 random(3);
            while (!stop.load()) {
                const std::int64_t time = static_cast<std::int64_t>(random() % 12) * session.TicksPerFrame();
                async.Initiate(time, Format(session));
                if (hostsdk::VrastHandle found = async.Cached(time, Format(session)))
                    DecodeTest::Dispose(found);
            }
        });
        // Twenty quiets at least 2 milliseconds apart keep interrupting the asking thread for 40
        // milliseconds or more.
        for (int i = 0; i < 20; ++i) {
            mHost->Call(hostsdk::kSelectorQuietFile, 0, reinterpret_cast<std::intptr_t>(session.Importer()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The flag must be set before the join, as the thread has no other way out of its loop.
        stop = true;
        asker.join();
        EXPECT_EQ(async.Flush(), 0);
        // Without this, the frames hashed below could be ones cached during the loop, which would
        // prove nothing about decoding after the last quiet.
        mHost->FrameCache().Reset();
        mHost->FrameCache().SetCapacity(4096);
        // Frames 0 to 2 are asked for with one thread and no cancels, so an empty hash means a
        // frame was not delivered. The hashes are not compared with the synchronous ones here.
        const std::vector<std::string> md5s =
            AsyncMD5s(session, async, file == std::string(kLongGOP) ? "yuv420p" : "yuv422p", 1, 0.0, 3);
        for (const std::string& md5 : md5s)
            EXPECT_FALSE(md5.empty());
    }
}

}  // namespace
