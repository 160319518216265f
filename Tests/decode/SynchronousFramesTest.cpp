#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FrameSession.h"
#include "MediaFrames.h"
#include "Quenza/StreamDecoder.h"
#include "hostsdk/ResultCodes.h"
#include "support/Command.h"
#include "support/TestMedia.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"

namespace {

using DecodeTest::FrameSession;

constexpr char kLongGOP[] = "mpeg2/mpeg2_420_longgop_320x240.mxf";
constexpr char kTwoSeconds[] = "variants/mpeg2_2s_no_rip.mxf";
constexpr char kCutMidKLV[] = "variants/mpeg2_2s_open_header_cut_mid_klv.mxf";

class SynchronousFramesTest : public DecodeTest::DecodeHostTest {
protected:
    static std::vector<std::string> Events()
    {
        std::vector<std::string> texts;
        for (const std::u16string& text : DecodeTest::EventLog::Instance().Texts())
            texts.emplace_back(text.begin(), text.end());
        return texts;
    }

    VexiloTest::TempDir mDir;
};

TEST_F(SynchronousFramesTest, LongGOPFramesEqualTheReference)
{
    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(kLongGOP, "native");
    FrameSession session(*mHost, VexiloTest::MediaPath(kLongGOP));
    ASSERT_TRUE(session.Described());
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(session.FrameMD5(static_cast<std::int64_t>(i), "yuv420p"), reference[i]) << "frame " << i;
    EXPECT_TRUE(Events().empty());
}

// Frames asked for one after the other: each GOP decode after the second
// carries on with the codec where the one before ended, so that the codecs
// decode each picture once, but for the second GOP's key frame, and the frames
// stay the reference's.
TEST_F(SynchronousFramesTest, SequentialFramesDecodeEachPictureOnce)
{
    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(kTwoSeconds, "native");
    FrameSession session(*mHost, VexiloTest::MediaPath(kTwoSeconds));
    ASSERT_TRUE(session.Described());
    const std::uint64_t before = Quenza::StreamDecoder::PicturesDecoded();
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(session.FrameMD5(static_cast<std::int64_t>(i), "yuv420p"), reference[i]) << "frame " << i;
    EXPECT_LE(Quenza::StreamDecoder::PicturesDecoded() - before, reference.size() + 1);
    EXPECT_TRUE(Events().empty());
}

// Whatever the order of the requests, each frame is the same picture: frames
// asked in random order and backwards decode GOPs from their middle.
TEST_F(SynchronousFramesTest, FramesDoNotDependOnTheOrderOfRequests)
{
    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(kTwoSeconds, "native");
    const std::int64_t count = static_cast<std::int64_t>(reference.size());
    std::vector<std::int64_t> backwards(reference.size());
    for (std::int64_t i = 0; i < count; ++i)
        backwards[static_cast<std::size_t>(i)] = count - 1 - i;
    std::vector<std::int64_t> random;
    std::mt19937 generator(1);
    std::uniform_int_distribution<std::int64_t> pick(0, count - 1);
    for (int i = 0; i < 60; ++i)
        random.push_back(pick(generator));

    for (const auto* order : {&backwards, &random}) {
        // Every session decodes for itself: its frames are not in the cache yet.
        mHost->FrameCache().Reset();
        FrameSession session(*mHost, VexiloTest::MediaPath(kTwoSeconds));
        ASSERT_TRUE(session.Described());
        for (const std::int64_t frame : *order)
            EXPECT_EQ(session.FrameMD5(frame, "yuv420p"), reference[static_cast<std::size_t>(frame)])
                << "frame " << frame;
    }

    EXPECT_TRUE(Events().empty());
}

// From sixteen threads at once several GOP decoders of one file run and wait
// for each other's frames; every request still gets its own frame.
TEST_F(SynchronousFramesTest, ConcurrentRequestsGiveTheSameFrames)
{
    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(kTwoSeconds, "native");
    FrameSession session(*mHost, VexiloTest::MediaPath(kTwoSeconds));
    ASSERT_TRUE(session.Described());
    std::vector<std::string> got(reference.size() * 2);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < got.size(); i = next++)
                got[i] = session.FrameMD5(static_cast<std::int64_t>(i % reference.size()), "yuv420p");
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], reference[i % reference.size()]) << "request " << i;
    EXPECT_TRUE(Events().empty());
}

// A file cut inside the picture of its 24th content package: the 23 complete
// pictures decode as in the complete file, except the last frame, whose
// picture is the cut one; it is patched with the frame before and reported.
TEST_F(SynchronousFramesTest, CutPictureIsPatchedAndReported)
{
    const std::vector<std::string> complete = QuenzaTest::ReferenceMD5s(kTwoSeconds, "native");
    FrameSession session(*mHost, VexiloTest::MediaPath(kCutMidKLV));
    ASSERT_TRUE(session.Described());
    std::vector<std::string> got;
    for (std::int64_t i = 0; i <= 22; ++i) {
        got.push_back(session.FrameMD5(i, "yuv420p"));
        if (i < 22) {
            EXPECT_EQ(got.back(), complete[static_cast<std::size_t>(i)]) << "frame " << i;
        }
    }
    EXPECT_EQ(got[22], got[21]);
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("decode error"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("at frame 22. Frame 21 was substituted."), std::string::npos) << events[0];
}

// A B picture whose picture header is damaged does not decode: the frame is
// patched with the frame before it and reported; the rest of the GOP decodes.
TEST_F(SynchronousFramesTest, DamagedPictureInAGOPIsPatchedAndReported)
{
    const std::vector<std::vector<std::uint8_t>> stored = QuenzaTest::ReadPictureFrames(kLongGOP);
    const std::filesystem::path copy = mDir / "damaged.mxf";
    std::string file;
    {
        std::ifstream in(VexiloTest::MediaPath(kLongGOP), std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Stored fourth, shown third: the second B picture of the first GOP.
    const std::string picture(stored[3].begin(), stored[3].end());
    const std::size_t at = file.find(picture);
    ASSERT_NE(at, std::string::npos);
    const std::size_t header = file.find(std::string("\0\0\1\0", 4), at);
    ASSERT_LT(header, at + 64);
    file[header + 3] = '\xB2';  // a user-data start code in its place
    std::ofstream(copy, std::ios::binary) << file;

    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(kLongGOP, "native");
    FrameSession session(*mHost, copy);
    ASSERT_TRUE(session.Described());
    const std::string damaged = session.FrameMD5(2, "yuv420p");
    EXPECT_EQ(damaged, session.FrameMD5(1, "yuv420p"));
    EXPECT_NE(damaged, reference[2]);
    for (const std::int64_t frame : {0, 3, 4, 8, 9})
        EXPECT_EQ(session.FrameMD5(frame, "yuv420p"), reference[static_cast<std::size_t>(frame)]) << frame;
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("decode error"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("at frame 2. Frame 1 was substituted."), std::string::npos) << events[0];
}

// A frame more than 60 frames into a GOP of 100: its own read keeps it wanted,
// so the read neither gives itself up nor leaves the frame outstanding.
TEST_F(SynchronousFramesTest, FrameFarIntoALongGOPDecodes)
{
    const std::filesystem::path made = mDir / "gop100.mxf";
    const std::string make = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 -t 6 "
                             "-c:v mpeg2video -g 100 -bf 2 -f mxf " +
                             VexiloTest::ShellQuoted(made.string()) + " 2>/dev/null";
    if (std::system(make.c_str()) != 0 || !std::filesystem::exists(made))
        GTEST_SKIP() << "ffmpeg is needed to write the file";
    const std::vector<std::string> reference = DecodeTest::FFmpegFrameMD5s(made, "");
    ASSERT_EQ(reference.size(), 150u);
    for (const std::int64_t frame : {80, 99, 61, 130}) {
        mHost->FrameCache().Reset();
        FrameSession session(*mHost, made);
        ASSERT_TRUE(session.Described());
        EXPECT_EQ(session.FrameMD5(frame, "yuv420p"), reference[static_cast<std::size_t>(frame)]) << frame;
        // Asked again, the frame is not taken for one still in flight.
        EXPECT_EQ(session.FrameMD5(frame, "yuv420p"), reference[static_cast<std::size_t>(frame)]) << frame;
    }
}

}  // namespace
