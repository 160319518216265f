// The decoding layer linked directly: decoder states and their decompressor
// pool over a decompressor of the test's own, the GOP decoder's bookkeeping of
// outstanding frames and waiting callers, and the frame handler's own ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "FrameSession.h"
#include "Lumvex/VideoFrame.h"
#include "Lumvex/VrastBuffer.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/DecompressorBase.h"
#include "Vexilo.h"
#include "cards/ParentMediaContainer.h"
#include "decode/GOPDecoder.h"
#include "decode/QuenzaDecoderState.h"
#include "essence/EssenceDescriptor.h"
#include "essence/FourCharCode.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/MXFHostSuites.h"
#include "host/GetSourceVideo.h"
#include "host/services/SuiteCache.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/PixelFormats.h"
#include "support/Files.h"
#include "support/TestMedia.h"
#include "support/core/Dictionaries.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/RecordBuilders.h"
#include "testhost/VrastCacheSuiteHost.h"
#include "testhost/VrastCreatorSuiteHost.h"
#include "testhost/VrastSuiteHost.h"

namespace {

using hostsdk::PixelFormat;
using Vexilo::CodecTag;
using VexiloHost::VrastCacheSuiteHost;

constexpr std::uint32_t kImporterID = 7;
constexpr char kLongGOP[] = "mpeg2/mpeg2_420_longgop_320x240.mxf";

// A decompressor that writes the first input byte into the first pixel, and
// whose decodes can be held up or finished later, as a test needs.
class TestDecompressor : public Quenza::DecompressorBase {
public:
    struct Pending {
        Quenza::DecodeCompletion completion;
    };
    struct Control {
        std::mutex mutex;
        std::condition_variable changed;
        int made = 0;
        int failMakes = 0;        // the next makes that fail
        int holdDecodes = 0;      // synchronous decodes wait until this many have begun
        int begun = 0;
        std::deque<Pending> pending;  // asynchronous decodes not yet finished
    };

    explicit TestDecompressor(Control& control) : mControl(control) {}
    bool WantsSharedResource() const override { return false; }
    std::int32_t Initialize(std::uint32_t, std::uint32_t, std::uint32_t, const Quenza::CodecParams&,
                            const brellcore::proplist::PropList&) override
    {
        return 0;
    }
    void SetSharedResource(std::shared_ptr<brellcore::utility::RecycledMemory>) override {}
    std::int32_t Decompress(const std::uint8_t* data, std::size_t size,
                            const Quenza::PictureBuffer& destination) override
    {
        std::unique_lock<std::mutex> lock(mControl.mutex);
        ++mControl.begun;
        mControl.changed.notify_all();
        mControl.changed.wait(lock, [&] { return mControl.begun >= mControl.holdDecodes; });
        if (size == 0 || !destination.planes[0])
            return Quenza::kStatusInvalidArgument;
        destination.planes[0][0] = data[0];
        return 0;
    }
    std::int32_t DecompressSynchronous(const std::uint8_t* data, std::size_t size,
                                       const Quenza::PictureBuffer& destination) override
    {
        return Decompress(data, size, destination);
    }
    std::int32_t DecompressAsync(const std::uint8_t*, std::size_t, const Quenza::PictureBuffer&,
                                 Quenza::DecodeCompletion completion) override
    {
        std::lock_guard<std::mutex> lock(mControl.mutex);
        mControl.pending.push_back({std::move(completion)});
        return 0;
    }
    void Release() override {}

private:
    Control& mControl;
};

class DecoderCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexiloTest::RegisterBuildDictionaries();
        VexiloHost::BasicSuiteHost::Instance().Reset();
        VexiloHost::VrastSuiteHost::Offer();
        VexiloHost::VrastCreatorSuiteHost::Instance().Reset();
        VexiloHost::VrastCreatorSuiteHost::Instance().Offer();
        Cache().Reset();
        Cache().Offer();
        sEvents.clear();
        static const hostsdk::ErrorSuite sErrors{&RecordEvent};
        VexiloHost::BasicSuiteHost::Instance().OfferSuite("Selvane Error Suite", 3, &sErrors);
        Vexilo::SetBasicSuite(VexiloHost::BasicSuiteHost::Instance().Table());
        Vexilo::SuiteCache::Instance().SetBasicSuite(VexiloHost::BasicSuiteHost::Instance().Table());
        Quenza::CodecFactory::SetMakerForTesting([this](std::uint32_t) -> std::shared_ptr<Quenza::DecompressorBase> {
            std::lock_guard<std::mutex> lock(mControl.mutex);
            if (mControl.failMakes > 0) {
                --mControl.failMakes;
                return nullptr;
            }
            ++mControl.made;
            return std::make_shared<TestDecompressor>(mControl);
        });
    }
    void TearDown() override
    {
        Quenza::CodecFactory::SetMakerForTesting(nullptr);
        delete mImporter;
        mImporter = nullptr;
        Cache().Reset();
        VexiloTest::UnregisterDictionaries();
    }
    static std::int32_t RecordEvent(std::uint32_t, const char16_t* text, const char16_t*)
    {
        sEvents.emplace_back(text);
        return 0;
    }
    static VrastCacheSuiteHost& Cache() { return VrastCacheSuiteHost::Instance(); }

    static std::shared_ptr<Quenza::DecoderState> MakeState(std::uint32_t codec = CodecTag("mp2i"),
                                                           std::uint32_t pixelFormat = PixelFormat("uyv7"))
    {
        Quenza::DecoderStateParameters parameters;
        parameters.mPixelFormat = pixelFormat;
        parameters.mWidth = 16;
        parameters.mHeight = 16;
        parameters.mCodec = codec;
        return Quenza::CreateDecoderState(parameters, kImporterID);
    }

    // An importer that opened and described the clip, as selectors 39 and 37 do.
    void Describe(const char* media)
    {
        mOpen = std::make_unique<VexiloHost::OpenRequest>(VexiloTest::Utf16Path(VexiloTest::MediaPath(media)));
        ASSERT_EQ(Vexilo::Vexilo::CreateAndOpen(nullptr, mOpen->Result().Argument(), mOpen->Record().Argument(),
                                                &mImporter),
                  0);
        mInfo = std::make_unique<VexiloHost::InfoRequest>(VexiloTest::Utf16Path(VexiloTest::MediaPath(media)));
        mInfo->Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, mImporter);
        mInfo->Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
        ASSERT_EQ(mImporter->OnGetInfo8(mInfo->Access().Argument(), mInfo->Record().Argument()), 0);
    }

    TestDecompressor::Control mControl;
    Vexilo::Vexilo* mImporter = nullptr;
    std::unique_ptr<VexiloHost::OpenRequest> mOpen;
    std::unique_ptr<VexiloHost::InfoRequest> mInfo;
    static inline std::vector<std::u16string> sEvents;
};

const std::uint8_t kFrameBytes[] = {0x5A, 1, 2, 3};

std::uint8_t FirstPixelByte(Vexilo::FrameBufferHandle buffer)
{
    const LMX::VrastBuffer* object = LMX::LookUpBuffer(static_cast<hostsdk::VrastHandle>(buffer));
    return object && object->Frame() ? object->Frame()->Pixels()[0] : 0;
}

}  // namespace

TEST_F(DecoderCoreTest, RefusedParametersGiveNoState)
{
    EXPECT_NE(MakeState(), nullptr);
    Quenza::DecoderStateParameters parameters;
    parameters.mPixelFormat = PixelFormat("uyv7");
    parameters.mWidth = 16;
    parameters.mHeight = 16;
    parameters.mCodec = CodecTag("mp2i");
    EXPECT_EQ(Quenza::CreateDecoderState(parameters, 0), nullptr);
    parameters.mHeight = 0;
    EXPECT_EQ(Quenza::CreateDecoderState(parameters, kImporterID), nullptr);
    parameters.mHeight = 16;
    parameters.mCodec = CodecTag("dnhd");
    parameters.mCompressionID = 4711;
    EXPECT_EQ(Quenza::CreateDecoderState(parameters, kImporterID), nullptr);
    parameters.mCompressionID = 1253;
    EXPECT_NE(Quenza::CreateDecoderState(parameters, kImporterID), nullptr);
}

// A factory that fails once fails that one decode; the next decode asks the
// factory again, and "badf" asks for the state's own format.
TEST_F(DecoderCoreTest, OneFactoryFailureDoesNotPoisonThePool)
{
    const std::shared_ptr<Quenza::DecoderState> state = MakeState();
    ASSERT_TRUE(state);
    const std::uint32_t size[2] = {16, 16};
    mControl.failMakes = 1;
    Vexilo::FrameBufferHandle out = nullptr;
    EXPECT_FALSE(state->DecompressFrame(out, kFrameBytes, sizeof kFrameBytes, 0, size, Vexilo::kPixelFormatBad,
                                        false, false));
    EXPECT_EQ(out, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(state->DecompressFrame(out, kFrameBytes, sizeof kFrameBytes, 1, size, Vexilo::kPixelFormatBad,
                                           false, false));
        EXPECT_EQ(DecodeTest::FrameFormat(static_cast<hostsdk::VrastHandle>(out)), PixelFormat("uyv7"));
        EXPECT_EQ(FirstPixelByte(out), 0x5A);
        Vexilo::FrameBufferRef given(out);
    }
    EXPECT_EQ(mControl.made, 1);
    EXPECT_EQ(Quenza::IdleDecompressorCount(*state), 1u);
}

// Concurrent decodes take a decompressor each; afterwards every one is idle
// and later decodes reuse them.
TEST_F(DecoderCoreTest, ConcurrentDecodesEachTakeADecompressor)
{
    const std::shared_ptr<Quenza::DecoderState> state = MakeState();
    const std::uint32_t size[2] = {16, 16};
    mControl.holdDecodes = 2;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            Vexilo::FrameBufferHandle out = nullptr;
            EXPECT_TRUE(state->DecompressFrame(out, kFrameBytes, sizeof kFrameBytes, 0, size,
                                               Vexilo::kPixelFormatBad, false, false));
            Vexilo::FrameBufferRef given(out);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mControl.made, 2);
    EXPECT_EQ(Quenza::IdleDecompressorCount(*state), 2u);
    mControl.holdDecodes = 0;
    Vexilo::FrameBufferHandle out = nullptr;
    EXPECT_TRUE(state->DecompressFrame(out, kFrameBytes, sizeof kFrameBytes, 0, size, Vexilo::kPixelFormatBad, false,
                                       false));
    Vexilo::FrameBufferRef given(out);
    EXPECT_EQ(mControl.made, 2);
}

// An asynchronous decode keeps its decompressor until it ends, so another
// decode meanwhile gets one of its own; a failed decode still files a frame,
// filled with the error colour.
TEST_F(DecoderCoreTest, AsynchronousDecodeKeepsItsDecompressorUntilItEnds)
{
    const std::shared_ptr<Quenza::DecoderState> state = MakeState(CodecTag("mp2i"), PixelFormat("bgra"));
    const std::uint32_t size[2] = {16, 16};
    std::vector<std::uint8_t> input(kFrameBytes, kFrameBytes + sizeof kFrameBytes);
    ASSERT_TRUE(state->DecompressIntoCache(input.data(), input.size(), 3, size, Vexilo::kPixelFormatBad, false));
    input.assign(input.size(), 0);  // the caller's bytes may go at once
    EXPECT_EQ(Quenza::IdleDecompressorCount(*state), 0u);
    ASSERT_TRUE(state->DecompressIntoCache(kFrameBytes, sizeof kFrameBytes, 4, size, Vexilo::kPixelFormatBad, false));
    EXPECT_EQ(mControl.made, 2);
    EXPECT_FALSE(Cache().HoldsFrame(kImporterID, 3));

    std::deque<TestDecompressor::Pending> pending;
    {
        std::lock_guard<std::mutex> lock(mControl.mutex);
        pending.swap(mControl.pending);
    }
    ASSERT_EQ(pending.size(), 2u);
    pending[0].completion(Quenza::kStatusDecodeFailed);
    EXPECT_EQ(Quenza::IdleDecompressorCount(*state), 1u);
    hostsdk::VrastHandle failed = Cache().TakeFrame(kImporterID, 3);
    ASSERT_NE(failed, nullptr);
    const std::uint8_t* pixel = LMX::LookUpBuffer(failed)->Frame()->Pixels();
    EXPECT_EQ(pixel[0], 0);    // blue
    EXPECT_EQ(pixel[2], 255);  // red
    DecodeTest::Dispose(failed);
    pending[1].completion(0);
    EXPECT_TRUE(Cache().HoldsFrame(kImporterID, 4));
    EXPECT_EQ(Quenza::IdleDecompressorCount(*state), 2u);
}

// DV frames pass through as their bytes, into a frame buffer only when they
// fit it: a small frame asked for bigger bytes is refused, never overrun.
TEST_F(DecoderCoreTest, PassThroughIsBoundedByTheFrameBuffer)
{
    const std::shared_ptr<Quenza::DecoderState> state = MakeState(CodecTag("dvc "), PixelFormat("dvp*"));
    const std::uint32_t small[2] = {8, 8};
    const std::vector<std::uint8_t> frame(4096, 0x33);
    Vexilo::FrameBufferHandle out = nullptr;
    EXPECT_FALSE(state->DecompressFrame(out, frame.data(), frame.size(), 2, small, Vexilo::kPixelFormatBad, true,
                                        false));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(Cache().HoldsFrame(kImporterID, 2));
    ASSERT_TRUE(state->DecompressFrame(out, frame.data(), 100, 2, small, Vexilo::kPixelFormatBad, true, false));
    EXPECT_EQ(FirstPixelByte(out), 0x33);
    EXPECT_TRUE(Cache().HoldsFrame(kImporterID, 2));
    Vexilo::FrameBufferRef given(out);
    EXPECT_EQ(mControl.made, 0);
}

// A read told to take two GOPs goes on through the GOP after the frame's (here
// to the end of the 25-frame file) and files all of their frames; one GOP a read
// stops after the next GOP's key frame and its leading B pictures.
TEST_F(DecoderCoreTest, ReadOfTwoGOPsPromisesAndFilesBoth)
{
    Describe(kLongGOP);
    const Vexilo::MediaFileDescriptorPtr file = mImporter->GetContainer()->GetPrimaryDescriptor();
    const std::shared_ptr<Vexilo::EssenceDescriptor> essence = mImporter->GetContainer()->GetEssenceDescriptor();
    const std::uint32_t size[2] = {320, 240};
    struct Case {
        std::int32_t gops;
        std::int64_t lastPromised;
    };
    for (const Case c : {Case{1, 12}, Case{2, 24}}) {
        SCOPED_TRACE(c.gops);
        Cache().Reset();
        Cache().Offer();
        Vexilo::GOPDecoder decoder(essence, kImporterID, file, size, false);
        decoder.SetGOPsToRead(c.gops);
        ASSERT_EQ(decoder.ReadGOP(3, true), Vexilo::kGOPDone);
        std::vector<std::int64_t> promised = decoder.FramesInGOP();
        std::sort(promised.begin(), promised.end());
        std::vector<std::int64_t> expected;
        for (std::int64_t f = 0; f <= c.lastPromised; ++f)
            expected.push_back(f);
        EXPECT_EQ(promised, expected);
        EXPECT_EQ(decoder.DecodeGOP(), Vexilo::kGOPDone);
        for (const std::int64_t f : expected)
            EXPECT_TRUE(Cache().HoldsFrame(kImporterID, f)) << f;
        EXPECT_TRUE(file->OutstandingFrameRequests().empty());
    }
}

// Cancelling the frame of a GOP read does not give the GOP up while a
// synchronous caller waits for another of its frames: that caller's gate opens
// with its frame in the cache. Without a waiter the whole GOP goes.
TEST_F(DecoderCoreTest, CancelKeepsAGOPSomeoneWaitsFor)
{
    Describe(kLongGOP);
    const Vexilo::MediaFileDescriptorPtr file = mImporter->GetContainer()->GetPrimaryDescriptor();
    const std::shared_ptr<Vexilo::EssenceDescriptor> essence = mImporter->GetContainer()->GetEssenceDescriptor();
    const std::uint32_t size[2] = {320, 240};

    Vexilo::GOPDecoder waited(essence, kImporterID, file, size, false);
    ASSERT_EQ(waited.ReadGOP(5, true), Vexilo::kGOPDone);
    const std::vector<std::int64_t>& promised = waited.FramesInGOP();
    ASSERT_NE(std::find(promised.begin(), promised.end(), 7), promised.end());
    auto gate = std::make_shared<brellcore::threads::Gate>(false);
    {
        brellcore::threads::RecursiveMutexLock lock(file->GetGOPLock(), "test");
        file->WaitingGates()[7] = gate;
    }
    waited.CancelFrameInGOP(5);
    EXPECT_EQ(file->OutstandingFrameRequests().count(7), 1u);
    EXPECT_EQ(waited.DecodeGOP(), Vexilo::kGOPDone);
    EXPECT_TRUE(gate->IsOpen());
    EXPECT_TRUE(Cache().HoldsFrame(kImporterID, 7));
    EXPECT_TRUE(file->WaitingGates().empty());
    EXPECT_TRUE(file->OutstandingFrameRequests().empty());

    Cache().Reset();
    Cache().Offer();
    Vexilo::GOPDecoder unwanted(essence, kImporterID, file, size, false);
    ASSERT_EQ(unwanted.ReadGOP(15, true), Vexilo::kGOPDone);
    unwanted.CancelFrameInGOP(15);
    EXPECT_TRUE(file->OutstandingFrameRequests().empty());
    EXPECT_EQ(unwanted.DecodeGOP(), Vexilo::kGOPNothingToDo);
    EXPECT_FALSE(Cache().HoldsFrame(kImporterID, 15));
    EXPECT_TRUE(sEvents.empty());
}

// A long-GOP H.264 read (IDR pictures every 12 frames) reads on to the next
// GOP's IDR picture and the picture after it but promises neither: pictures
// before an IDR picture are shown before it and refer to nothing from it on, so
// the GOP's own frames come out of it alone, and the next GOP's read, which
// begins with that IDR picture, decodes it once.
TEST_F(DecoderCoreTest, AVCReadLeavesTheClosingIDRPictureToTheNextGOP)
{
    Describe("avc/h264_high_longgop_320x240.mxf");
    const Vexilo::MediaFileDescriptorPtr file = mImporter->GetContainer()->GetPrimaryDescriptor();
    const std::shared_ptr<Vexilo::EssenceDescriptor> essence = mImporter->GetContainer()->GetEssenceDescriptor();
    const std::uint32_t size[2] = {320, 240};
    const auto promisedBy = [](const Vexilo::GOPDecoder& decoder) {
        std::vector<std::int64_t> frames = decoder.FramesInGOP();
        std::sort(frames.begin(), frames.end());
        return frames;
    };
    const auto run = [](std::int64_t first, std::int64_t count) {
        std::vector<std::int64_t> frames(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i)
            frames[static_cast<std::size_t>(i)] = first + i;
        return frames;
    };

    Vexilo::GOPDecoder first(essence, kImporterID, file, size, false);
    ASSERT_EQ(first.ReadGOP(3, true), Vexilo::kGOPDone);
    EXPECT_EQ(promisedBy(first), run(0, 12));
    EXPECT_EQ(first.DecodeGOP(), Vexilo::kGOPDone);
    for (std::int64_t frame = 0; frame < 12; ++frame)
        EXPECT_TRUE(Cache().HoldsFrame(kImporterID, frame)) << frame;
    EXPECT_FALSE(Cache().HoldsFrame(kImporterID, 12));

    Vexilo::GOPDecoder next(essence, kImporterID, file, size, false);
    ASSERT_EQ(next.ReadGOP(12, true), Vexilo::kGOPDone);
    const std::vector<std::int64_t> promised = promisedBy(next);
    ASSERT_FALSE(promised.empty());
    EXPECT_EQ(promised.front(), 12);
    EXPECT_EQ(next.DecodeGOP(), Vexilo::kGOPDone);
    EXPECT_TRUE(Cache().HoldsFrame(kImporterID, 12));
    EXPECT_TRUE(file->OutstandingFrameRequests().empty());
    EXPECT_TRUE(sEvents.empty());
}

// A read that cannot promise any frame (here: the file has no index table)
// files an error frame for the requested one, reports it, opens its waiter's
// gate and leaves nothing outstanding, so a later request is not taken for
// one still in flight.
TEST_F(DecoderCoreTest, FailedReadLeavesNoFrameInFlight)
{
    Describe(kLongGOP);
    const std::shared_ptr<Vexilo::EssenceDescriptor> essence = mImporter->GetContainer()->GetEssenceDescriptor();
    auto file = std::make_shared<Vexilo::MediaFileDescriptor>(VexiloTest::Utf16Path(VexiloTest::MediaPath(kLongGOP)),
                                                               0);
    ASSERT_TRUE(file->OpenFile());
    const std::uint32_t size[2] = {320, 240};
    auto gate = std::make_shared<brellcore::threads::Gate>(false);
    file->WaitingGates()[3] = gate;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Cache().Reset();
        Cache().Offer();
        Vexilo::GOPDecoder decoder(essence, kImporterID, file, size, true);
        EXPECT_EQ(decoder.ReadGOP(3, true), Vexilo::kGOPNotDecoded);
        EXPECT_EQ(decoder.DecodeGOP(), Vexilo::kGOPNotDecoded);
        EXPECT_TRUE(file->OutstandingFrameRequests().empty());
        EXPECT_TRUE(Cache().HoldsFrame(kImporterID, 3));
    }
    EXPECT_TRUE(gate->IsOpen());
    EXPECT_TRUE(file->WaitingGates().empty());
    ASSERT_EQ(sEvents.size(), 2u);
    EXPECT_NE(std::string(sEvents[0].begin(), sEvents[0].end()).find("read error"), std::string::npos);
}

namespace {

struct FrameCall {
    std::int32_t answer;
    Vexilo::FrameBufferRef frame;
};

FrameCall AskFrame(const Vexilo::SourceVideoRequest& request, std::int64_t time, std::uint32_t width,
                   std::uint32_t height, std::uint32_t format)
{
    std::uint8_t formatRecord[hostsdk::FrameFormatRecord::kMinSize] = {};
    hostsdk::WriteField<std::uint32_t>(formatRecord, hostsdk::FrameFormatRecord::kWidth, width);
    hostsdk::WriteField<std::uint32_t>(formatRecord, hostsdk::FrameFormatRecord::kHeight, height);
    hostsdk::WriteField<std::uint32_t>(formatRecord, hostsdk::FrameFormatRecord::kCode, format);
    void* handle = nullptr;
    std::uint8_t record[hostsdk::FrameRequestRecord::kMinSize] = {};
    hostsdk::WriteField<std::int64_t>(record, hostsdk::FrameRequestRecord::kTime, time);
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kFormat, formatRecord);
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kResultHandle, &handle);
    const std::int32_t answer = Vexilo::GetSourceVideo(request, record);
    return {answer, Vexilo::FrameBufferRef(handle)};
}

}  // namespace

// Media whose coding was never identified show a placeholder of the asked
// size, from red at the first frame to blue at the last.
TEST_F(DecoderCoreTest, MissingMediaGetsAPlaceholder)
{
    mOpen = std::make_unique<VexiloHost::OpenRequest>(VexiloTest::Utf16Path(VexiloTest::MediaPath(kLongGOP)));
    ASSERT_EQ(Vexilo::Vexilo::CreateAndOpen(nullptr, mOpen->Result().Argument(), mOpen->Record().Argument(),
                                            &mImporter),
              0);
    const Vexilo::MediaFileDescriptorPtr file = mImporter->GetContainer()->GetPrimaryDescriptor();
    Vexilo::VideoInfo video;
    video.mDuration = 25;
    video.mPixelAspectNumerator = 1;
    file->SetVideoInfo(video);
    const std::int64_t ticks = 10160640000;
    const Vexilo::SourceVideoRequest request{mImporter->GetContainer(), nullptr, ticks, kImporterID, {}};
    struct Case {
        std::int64_t frame;
        std::uint8_t red, blue;
    };
    for (const Case& c : {Case{0, 255, 0}, Case{12, 133, 122}, Case{24, 11, 244}}) {
        SCOPED_TRACE(c.frame);
        const FrameCall call = AskFrame(request, c.frame * ticks, 40, 30, PixelFormat("yv17"));
        ASSERT_EQ(call.answer, 0);
        const LMX::VrastBuffer* object = LMX::LookUpBuffer(static_cast<hostsdk::VrastHandle>(call.frame.Get()));
        ASSERT_TRUE(object && object->Frame());
        EXPECT_EQ(object->Frame()->PixelFormat(), PixelFormat("bgra"));
        EXPECT_EQ(object->Frame()->Width(), 40);
        EXPECT_EQ(object->Frame()->Height(), 30);
        const std::uint8_t* last = object->Frame()->Pixels() + 29 * object->Frame()->RowBytes() + 39 * 4;
        EXPECT_EQ(last[0], c.blue);
        EXPECT_EQ(last[1], 0);
        EXPECT_EQ(last[2], c.red);
        EXPECT_EQ(last[3], 255);
    }
    // Without a frame duration no time names a frame.
    const Vexilo::SourceVideoRequest noRate{mImporter->GetContainer(), nullptr, 0, kImporterID, {}};
    EXPECT_EQ(AskFrame(noRate, 0, 40, 30, 0).answer, Vexilo::kSourceVideoFailed);
}

// A request past the end of a clip of two files is served by the last file,
// never by the first.
TEST_F(DecoderCoreTest, PastTheEndOfASpannedClipIsItsLastFile)
{
    const std::u16string first = VexiloTest::Utf16Path(VexiloTest::MediaPath(kLongGOP));
    const std::u16string second = VexiloTest::Utf16Path(VexiloTest::MediaPath("mpeg2/mpeg2_23976.mxf"));
    auto container = std::make_shared<Vexilo::ParentMediaContainer>(
        Vexilo::MediaSegmentList{std::make_shared<Vexilo::MediaSegment>(first, 0, 25),
                                 std::make_shared<Vexilo::MediaSegment>(second, 25, 25)});
    ASSERT_TRUE(container->InitSegmentList(first));
    // The first file reports no video, so only the second can give a frame.
    Vexilo::VideoInfo video;
    video.mPixelAspectNumerator = 1;
    container->GetSegments()[0]->GetPrimary()->SetVideoInfo(video);
    video.mDuration = 25;
    container->GetSegments()[1]->GetPrimary()->SetVideoInfo(video);
    const std::int64_t ticks = 10160640000;
    const Vexilo::SourceVideoRequest request{container, nullptr, ticks, kImporterID, {}};
    EXPECT_EQ(AskFrame(request, 10 * ticks, 8, 8, 0).answer, Vexilo::kSourceVideoFailed);
    EXPECT_EQ(AskFrame(request, 30 * ticks, 8, 8, 0).answer, 0);
    EXPECT_EQ(AskFrame(request, 80 * ticks, 8, 8, 0).answer, 0);
    container->CloseAll();
}
