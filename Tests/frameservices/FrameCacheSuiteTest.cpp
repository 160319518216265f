/*
 * Drives the buffer, creator and cache suites through their function tables and follows who holds
 * a reference to each buffer. A creation or a successful lookup hands the caller one reference,
 * filing gives the cache one of its own, and dispose gives one back. The suite hosts are shared
 * instances, so the fixture resets them around every case and compares live buffer counts with
 * those taken at the start. The cases cover replacement, format matching, eviction order, raw and
 * keyed buffers, failing creation and use from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Lumvex/VrastBuffer.h"
#include "hostsdk/PixelFormats.h"
#include "testhost/VrastCacheSuiteHost.h"
#include "testhost/VrastCreatorSuiteHost.h"
#include "testhost/VrastSuiteHost.h"

using hostsdk::PixelFormat;
using hostsdk::VrastHandle;
using VexiloHost::VrastCacheSuiteHost;
using VexiloHost::VrastCreatorSuiteHost;

namespace {

constexpr std::uint32_t kImporter = 7;
// The code is stored low byte first: 0x40, 0x4D, 0x49, 0x58 are "@", "M", "I", "X".
constexpr std::uint32_t kMix = 0x58494D40u;  // "@MIX"

// The three suites through their tables, as the plug-in calls them; every
// case leaves no buffer behind.
class FrameServices : public ::testing::Test {
protected:
    // The hosts are reset before counting, so buffers left in the cache by earlier work do not
    // enter the baseline. Cases also start from the default capacity this way, though some of them
    // change it.
    void SetUp() override
    {
        VrastCacheSuiteHost::Instance().Reset();
        VrastCreatorSuiteHost::Instance().Reset();
        mBefore = LMX::Counts();
    }
    void TearDown() override
    {
        // The cache must let go of its references before the count, or frames that are still
        // cached would be reported as leaks.
        VrastCacheSuiteHost::Instance().Reset();
        VrastCreatorSuiteHost::Instance().Reset();
        const LMX::LiveCounts after = LMX::Counts();
        EXPECT_EQ(after.frameBuffers, mBefore.frameBuffers) << "frame buffers leaked";
        EXPECT_EQ(after.rawBuffers, mBefore.rawBuffers) << "raw buffers leaked";
        EXPECT_EQ(after.pictures, mBefore.pictures) << "pictures leaked";
    }

    // The returned handle carries one reference, which the caller must dispose. If creation fails,
    // the check is recorded and the result is null.
    VrastHandle Frame(std::uint32_t format = PixelFormat("yuy2"), std::int32_t width = 32, std::int32_t height = 16)
    {
        VrastHandle frame = nullptr;
        EXPECT_EQ(creator->createFrame(&frame, 2, format, width, height, false, 0, 1, 1), hostsdk::kVrastOK);
        return frame;
    }
    // Gives null on a miss, and otherwise a handle the caller must dispose. A null format accepts
    // a frame of any size and pixel format.
    VrastHandle Find(std::int32_t number, const hostsdk::VrastFrameFormat* format = nullptr)
    {
        VrastHandle found = nullptr;
        cache->findFrame(kImporter, 0, number, 1, format, &found, nullptr, 0);
        return found;
    }
    // Files a fresh frame under NUMBER and gives back the caller's reference.
    void FileFrame(std::int32_t number)
    {
        VrastHandle frame = Frame();
        // A failed ASSERT leaves only this helper, not the calling test, which carries on.
        ASSERT_EQ(cache->fileFrame(kImporter, 0, frame, number, 0, 0), hostsdk::kVrastOK);
        ASSERT_EQ(vrast->dispose(frame), hostsdk::kVrastOK);
    }
    // Asks the host directly, so no reference is taken and the order of use stays as it was.
    // BoundedCacheForgetsTheLeastRecentlyUsed relies on this: if Cached(6) refreshed frame 6, it
    // would push out 67 when the capacity drops to 3.
    bool Cached(std::int32_t number) { return VrastCacheSuiteHost::Instance().HoldsFrame(kImporter, number); }

    const hostsdk::VrastSuite* vrast = VexiloHost::VrastSuiteHost::Table();
    const hostsdk::VrastCreatorSuite* creator = VrastCreatorSuiteHost::Instance().Table();
    const hostsdk::VrastCacheSuite* cache = VrastCacheSuiteHost::Instance().Table();
    // Live counts at the start of the case; checks are made against these, not against zero.
    LMX::LiveCounts mBefore;
};

}  // namespace

TEST_F(FrameServices, TheCacheKeepsItsOwnReferenceAndLookupsHandOutOneEach)
{
    VrastHandle frame = Frame();
    ASSERT_EQ(cache->fileFrame(kImporter, 0, frame, 12, 0, 0), hostsdk::kVrastOK);
    ASSERT_EQ(vrast->dispose(frame), hostsdk::kVrastOK);
    EXPECT_EQ(LMX::Counts().frameBuffers, mBefore.frameBuffers + 1);  // the cache's reference

    VrastHandle first = Find(12);
    VrastHandle second = Find(12);
    ASSERT_EQ(first, frame);
    ASSERT_EQ(second, frame);
    // One reference belongs to the cache and one to each of the two lookups.
    EXPECT_EQ(LMX::LookUpBuffer(frame)->References(), 3u);
    EXPECT_EQ(vrast->dispose(first), hostsdk::kVrastOK);
    EXPECT_EQ(vrast->dispose(second), hostsdk::kVrastOK);
    EXPECT_EQ(LMX::LookUpBuffer(frame)->References(), 1u);

    // Filing again under the key replaces the frame and gives back the old one.
    VrastHandle other = Frame();
    // The cache held the last reference to the old frame, so replacing it destroys that frame and
    // its handle goes dead. The new frame was created while the old one was still alive, so the
    // two handles cannot be the same.
    ASSERT_EQ(cache->fileFrame(kImporter, 0, other, 12, 0, 0), hostsdk::kVrastOK);
    EXPECT_FALSE(LMX::LookUpBuffer(frame));
    EXPECT_EQ(vrast->dispose(other), hostsdk::kVrastOK);
    EXPECT_EQ(VrastCacheSuiteHost::Instance().Stats().entries, 1u);

    // A handle that is not a live buffer is refused.
    EXPECT_EQ(cache->fileFrame(kImporter, 0, frame, 13, 0, 0), hostsdk::kVrastFailed);
    EXPECT_EQ(vrast->dispose(frame), hostsdk::kVrastFailed);
    void* pixels = nullptr;
    EXPECT_EQ(vrast->getPixels(frame, hostsdk::kVrastAccessRead, &pixels), hostsdk::kVrastFailed);
}

TEST_F(FrameServices, LookupsMatchTheFormatFieldsTheyName)
{
    VrastHandle frame = Frame(PixelFormat("yv17"), 320, 240);
    ASSERT_EQ(cache->fileFrame(kImporter, 0, frame, 3, 0, 0), hostsdk::kVrastOK);
    vrast->dispose(frame);
    // A zero field in the requested format matches anything, while a nonzero one must be equal.
    // The cached frame is 320x240 yv17, so {640, 0, 0} misses on width alone and {320, 288, yv17}
    // on height.
    const struct {
        hostsdk::VrastFrameFormat format;
        bool found;
    } cases[] = {
        {{0, 0, PixelFormat("yv17")}, true}, {{320, 240, PixelFormat("yv17")}, true}, {{0, 0, 0}, true},
        {{320, 240, PixelFormat("yuy2")}, false}, {{320, 288, PixelFormat("yv17")}, false}, {{640, 0, 0}, false},
    };
    for (const auto& c : cases) {
        VrastHandle found = nullptr;
        const std::int32_t answer = cache->findFrame(kImporter, 0, 3, 1, &c.format, &found, nullptr, 0);
        EXPECT_EQ(answer == hostsdk::kVrastOK, c.found) << c.format.width << "x" << c.format.height;
        EXPECT_EQ(found != nullptr, c.found);
        VrastHandle otherStream = nullptr;
        // The stream number is part of the key, so even a matching format finds nothing under
        // stream 1.
        EXPECT_LT(cache->findFrame(kImporter, 1, 3, 1, &c.format, &otherStream, nullptr, 0), 0);
        if (found)
            vrast->dispose(found);
    }
    // Starts as a non-null handle to show that a miss overwrites the output with null.
    VrastHandle missing = frame;
    EXPECT_LT(cache->findFrame(kImporter + 1, 0, 3, 1, nullptr, &missing, nullptr, 0), 0);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(FrameServices, BoundedCacheForgetsTheLeastRecentlyUsed)
{
    EXPECT_EQ(VrastCacheSuiteHost::Instance().Capacity(), 64u);
    // Filing 0 to 69 into 64 places drops the six oldest, 0 to 5, and leaves 6 to 69.
    for (std::int32_t n = 0; n < 70; ++n)
        FileFrame(n);
    EXPECT_EQ(VrastCacheSuiteHost::Instance().Stats().entries, 64u);
    EXPECT_FALSE(Cached(5));
    EXPECT_TRUE(Cached(6));
    EXPECT_EQ(LMX::Counts().frameBuffers, mBefore.frameBuffers + 64);

    VrastCacheSuiteHost::Instance().SetCapacity(3);  // keeps the three newest
    EXPECT_TRUE(Cached(67) && Cached(68) && Cached(69));
    // The lookup moves 67 ahead of 68 and 69, so 68 is the oldest when frame 70 needs a place.
    VrastHandle used = Find(67);  // now the most recent
    vrast->dispose(used);
    FileFrame(70);
    EXPECT_TRUE(Cached(67));
    EXPECT_FALSE(Cached(68));
    EXPECT_TRUE(Cached(69) && Cached(70));
    EXPECT_EQ(LMX::Counts().frameBuffers, mBefore.frameBuffers + 3);
    // 6 evictions while filing 70 frames, 61 when the capacity fell from 64 to 3, and 1 for frame
    // 70 make 68.
    EXPECT_EQ(VrastCacheSuiteHost::Instance().Stats().evictions, 68u);
}

// Raw buffers by frame and buffers by text key live beside the frames, under
// keys of their own.
TEST_F(FrameServices, RawBuffersAndTextKeys)
{
    VrastHandle raw = nullptr;
    ASSERT_EQ(creator->createRawBuffer(&raw, 2, 100, 8), hostsdk::kVrastOK);
    void* bytes = nullptr;
    ASSERT_EQ(vrast->getPixels(raw, hostsdk::kVrastAccessReadWrite, &bytes), hostsdk::kVrastOK);
    // A known pattern lets the read after the lookup show that the same memory came back.
    std::memset(bytes, 0x42, 100);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 8, 0u);
    ASSERT_EQ(cache->fileRawBuffer(kImporter, raw, 5), hostsdk::kVrastOK);

    VrastHandle typed = nullptr;
    ASSERT_EQ(creator->createTypedRawBuffer(&typed, 2, kMix, 1, 1, 1, 1, 208), hostsdk::kVrastOK);
    std::uint32_t code = 0;
    EXPECT_EQ(vrast->getPixelFormat(typed, &code), hostsdk::kVrastOK);
    EXPECT_EQ(code, kMix);
    hostsdk::VrastRect bounds;
    // A typed raw buffer answers for its pixel format but has no bounds.
    EXPECT_EQ(vrast->getBounds(typed, &bounds), hostsdk::kVrastFailed);  // not a frame
    const char* key = "0f8fad5b-d9cb-469f-a165-70867728950e";
    ASSERT_EQ(cache->fileByKey(key, typed), hostsdk::kVrastOK);
    // A raw buffer is not a frame, even under the same importer and number.
    EXPECT_EQ(cache->fileFrame(kImporter, 0, raw, 5, 0, 0), hostsdk::kVrastFailed);
    // The cache's references keep both buffers alive from here on, so the handles can still be
    // compared with what the lookups return.
    vrast->dispose(raw);
    vrast->dispose(typed);

    VrastHandle found = nullptr;
    // Number 5 is filed as a raw buffer only, so the frame lookup misses.
    EXPECT_LT(cache->findFrame(kImporter, 0, 5, 1, nullptr, &found, nullptr, 0), 0);
    ASSERT_EQ(cache->findRawBuffer(kImporter, 5, &found), hostsdk::kVrastOK);
    EXPECT_EQ(found, raw);
    ASSERT_EQ(vrast->getPixels(found, hostsdk::kVrastAccessRead, &bytes), hostsdk::kVrastOK);
    EXPECT_EQ(static_cast<unsigned char*>(bytes)[99], 0x42);
    vrast->dispose(found);
    EXPECT_LT(cache->findRawBuffer(kImporter, 6, &found), 0);
    ASSERT_EQ(cache->findByKey(key, &found), hostsdk::kVrastOK);
    EXPECT_EQ(found, typed);
    vrast->dispose(found);
    // The key differs from the filed one in its last digit only, and the miss also clears the
    // handle left in found.
    EXPECT_LT(cache->findByKey("0f8fad5b-d9cb-469f-a165-70867728950f", &found), 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(FrameServices, CreatorMakesFramesOfTheHostFormatsAndCanBeMadeToFail)
{
    VrastHandle frame = nullptr;
    ASSERT_EQ(creator->createFrame(&frame, 2, PixelFormat("bgra"), 100, 50, false, 0, 10, 11), hostsdk::kVrastOK);
    hostsdk::VrastRect bounds;
    std::int32_t rowBytes = 0;
    std::uint32_t format = 0;
    void* pixels = nullptr;
    ASSERT_EQ(vrast->getBounds(frame, &bounds), hostsdk::kVrastOK);
    EXPECT_EQ(bounds.right, 100);
    EXPECT_EQ(bounds.bottom, 50);
    ASSERT_EQ(vrast->getRowBytes(frame, &rowBytes), hostsdk::kVrastOK);
    // 100 pixels of 4 bytes need 400 bytes; a row may be longer because of padding.
    EXPECT_GE(rowBytes, 400);
    ASSERT_EQ(vrast->getPixelFormat(frame, &format), hostsdk::kVrastOK);
    EXPECT_EQ(format, PixelFormat("bgra"));
    EXPECT_EQ(vrast->getPixels(frame, 3, &pixels), hostsdk::kVrastFailed);  // no such access
    ASSERT_EQ(vrast->getPixels(frame, hostsdk::kVrastAccessWrite, &pixels), hostsdk::kVrastOK);
    EXPECT_EQ(LMX::LookUpBuffer(frame)->Frame()->AspectRatio().denominator, 11);
    vrast->dispose(frame);

    // frame still holds the disposed handle here, so the null check that follows shows that a
    // failed creation clears the output.
    EXPECT_EQ(creator->createFrame(&frame, 2, 0x66646162u, 100, 50, false, 0, 1, 1), hostsdk::kVrastFailed);
    EXPECT_EQ(frame, nullptr);
    VrastHandle raw = nullptr;
    // The last argument is the alignment: 24, which is not a power of two, is refused, while 8 was
    // accepted above.
    EXPECT_EQ(creator->createRawBuffer(&raw, 2, 16, 24), hostsdk::kVrastFailed);
    // From here all three creation calls report out of memory, a different code from the one for
    // bad arguments. The switch stays on until TearDown resets the creator.
    VrastCreatorSuiteHost::Instance().FailCreations(true);
    EXPECT_EQ(creator->createRawBuffer(&raw, 2, 16, 1), hostsdk::kVrastOutOfMemory);
    EXPECT_EQ(creator->createTypedRawBuffer(&raw, 2, kMix, 1, 1, 1, 1, 16), hostsdk::kVrastOutOfMemory);
    EXPECT_EQ(creator->createFrame(&frame, 2, PixelFormat("bgra"), 8, 8, false, 0, 1, 1), hostsdk::kVrastOutOfMemory);
    EXPECT_EQ(raw, nullptr);
}

// Decoders of several threads file and look up frames of one importer at once,
// as a GOP decode and the synchronous readers do.
TEST_F(FrameServices, ConcurrentFilingAndLookups)
{
    VrastCacheSuiteHost::Instance().SetCapacity(32);
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::int32_t n = 0; n < 200; ++n) {
                const std::int32_t number = (n * 8 + t) % 96;
                if (n % 3 == 0) {
                    FileFrame(number);
                } else if (VrastHandle frame = Find(number)) {
                    ++found;
                    void* pixels = nullptr;
                    EXPECT_EQ(vrast->getPixels(frame, hostsdk::kVrastAccessRead, &pixels), hostsdk::kVrastOK);
                    vrast->dispose(frame);
                }
            }
        });
    // The threads must be joined before the checks below, which would otherwise read counts that
    // are still changing, and before the locals they refer to go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(VrastCacheSuiteHost::Instance().Stats().entries, 32u);
    // No thread may have passed a suite a handle whose buffer was already gone.
    EXPECT_EQ(LMX::Counts().deadHandleCalls, mBefore.deadHandleCalls);
}
