// Frames asked for in the host's compressed stream formats, failed reads and
// failed buffers, and what stays alive afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FrameSession.h"
#include "Lumvex/VrastBuffer.h"
#include "MediaFrames.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"

namespace {

using DecodeTest::FrameSession;
using DecodeTest::StreamCode;

constexpr char kLongGOP[] = "mpeg2/mpeg2_420_longgop_320x240.mxf";

class StreamFramesTest : public DecodeTest::DecodeHostTest {
protected:
    static std::vector<std::uint8_t> Bytes(hostsdk::VrastHandle buffer)
    {
        const LMX::VrastBuffer* object = LMX::LookUpBuffer(buffer);
        if (!object || object->Kind() != LMX::VrastKind::Raw)
            return {};
        return std::vector<std::uint8_t>(object->Bytes(), object->Bytes() + object->Size());
    }
    static std::size_t GOPHeaderAt(const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB8)
                return i;
        return std::string::npos;
    }

    VexiloTest::TempDir mDir;
};

// "@M40" hands out a frame's compressed bytes with the clip's time code in its
// GOP header; another compressed stream code gets the bytes as they are.
TEST_F(StreamFramesTest, CompressedStreamsGetTheFrameBytes)
{
    const std::vector<std::vector<std::uint8_t>> stored = QuenzaTest::ReadPictureFrames(kLongGOP);
    FrameSession session(*mHost, VexiloTest::MediaPath(kLongGOP));
    ASSERT_TRUE(session.Described());
    for (const std::int64_t frame : {0, 3, 10}) {
        SCOPED_TRACE(frame);
        const DecodeTest::FrameAnswer plain = session.Request(frame, StreamCode("_raw"));
        ASSERT_EQ(plain.answer, 0);
        EXPECT_EQ(Bytes(plain.buffer), stored[static_cast<std::size_t>(frame)]);
        DecodeTest::Dispose(plain.buffer);

        const DecodeTest::FrameAnswer stamped = session.Request(frame, StreamCode("@M40"));
        ASSERT_EQ(stamped.answer, 0);
        const std::vector<std::uint8_t> bytes = Bytes(stamped.buffer);
        DecodeTest::Dispose(stamped.buffer);
        ASSERT_EQ(bytes.size(), stored[static_cast<std::size_t>(frame)].size());
        const std::size_t gop = GOPHeaderAt(bytes);
        if (gop == std::string::npos) {
            EXPECT_EQ(bytes, stored[static_cast<std::size_t>(frame)]);
            continue;
        }
        // 10:00:00:FRAME: hours in bits 30-26, marker bit 19, frames in bits 12-7.
        const std::uint32_t code = std::uint32_t(bytes[gop + 4]) << 24 | std::uint32_t(bytes[gop + 5]) << 16 |
                                   std::uint32_t(bytes[gop + 6]) << 8 | bytes[gop + 7];
        EXPECT_EQ(code >> 26 & 31, 10u);
        EXPECT_EQ(code >> 20 & 63, 0u);
        EXPECT_EQ(code >> 19 & 1, 1u);
        EXPECT_EQ(code >> 13 & 63, 0u);
        EXPECT_EQ(code >> 7 & 63, static_cast<std::uint32_t>(frame));
    }
}

// "@MIX" is the clip's stream record whatever the time: a byte length, then
// the JSON text in UTF-16, one storage entry per frame.
TEST_F(StreamFramesTest, MixRecordDescribesEveryFrame)
{
    FrameSession session(*mHost, VexiloTest::MediaPath(kLongGOP));
    ASSERT_TRUE(session.Described());
    const DecodeTest::FrameAnswer mix = session.Request(17, StreamCode("@MIX"));
    ASSERT_EQ(mix.answer, 0);
    const std::vector<std::uint8_t> bytes = Bytes(mix.buffer);
    DecodeTest::Dispose(mix.buffer);
    ASSERT_GE(bytes.size(), 8u);
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = length << 8 | bytes[static_cast<std::size_t>(i)];
    ASSERT_EQ(length + 8, bytes.size());
    std::string text;
    for (std::size_t i = 8; i + 1 < bytes.size(); i += 2)
        text += static_cast<char>(bytes[i] | bytes[i + 1] << 8);
    const nlohmann::json record = nlohmann::json::parse(text);
    EXPECT_EQ(record["mPixelFormat"], StreamCode("@M40"));
    EXPECT_EQ(record["mIFrameOnly"], false);
    const nlohmann::json& frames = record["mStorageFrames"];
    ASSERT_EQ(frames.size(), 25u);
    // Frame 0 is stored first and is a key frame; frame 1 (a B picture) is stored
    // third, two after the key frame it is decoded from.
    EXPECT_EQ(frames[0], nlohmann::json::array({0, 0}));
    EXPECT_EQ(frames[1], nlohmann::json::array({2, -2}));
    EXPECT_GT(record["mEstimatedStreamSize"].get<std::uint64_t>(), 0u);
}

// A frame whose bytes are no longer in the file is a failed frame, never a
// buffer of whatever memory held; a record or frame the host cannot make a
// buffer for is a failed request.
TEST_F(StreamFramesTest, FailedReadsAndBuffersFailTheRequest)
{
    const std::filesystem::path copy = mDir / "cut.mxf";
    std::filesystem::copy_file(VexiloTest::MediaPath("d10/d10_imx30_625.mxf"), copy);
    FrameSession session(*mHost, copy);
    ASSERT_TRUE(session.Described());
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2);
    for (const std::uint32_t format : {0u, StreamCode("_raw")}) {
        const DecodeTest::FrameAnswer late = session.Request(24, format);
        EXPECT_NE(late.answer, 0);
        EXPECT_EQ(late.buffer, nullptr);
    }
    const DecodeTest::FrameAnswer early = session.Request(1, StreamCode("_raw"));
    EXPECT_EQ(early.answer, 0);
    DecodeTest::Dispose(early.buffer);

    mHost->VrastCreator().FailCreations(true);
    for (const std::uint32_t format : {StreamCode("@MIX"), StreamCode("_raw")}) {
        const DecodeTest::FrameAnswer refused = session.Request(0, format);
        EXPECT_EQ(refused.answer, 5);
        EXPECT_EQ(refused.buffer, nullptr);
    }
}

// Every frame buffer and picture the plug-in made is the cache's or the
// caller's: once both give theirs back, nothing is left.
TEST_F(StreamFramesTest, NothingStaysAliveAfterTheCacheLetsGo)
{
    {
        FrameSession session(*mHost, VexiloTest::MediaPath("variants/mpeg2_2s_open_header_cut_mid_klv.mxf"));
        ASSERT_TRUE(session.Described());
        for (std::int64_t frame : {22, 5, 40, 0, 13})
            DecodeTest::Dispose(session.Request(frame).buffer);
        DecodeTest::Dispose(session.Request(3, StreamCode("@MIX")).buffer);
        DecodeTest::Dispose(session.Request(3, StreamCode("@M40")).buffer);
    }
    mHost->FrameCache().Reset();
    const LMX::LiveCounts counts = LMX::Counts();
    EXPECT_EQ(counts.frameBuffers, 0u);
    EXPECT_EQ(counts.rawBuffers, 0u);
    EXPECT_EQ(counts.pictures, 0u);
    EXPECT_EQ(counts.deadHandleCalls, 0u);
}

}  // namespace
