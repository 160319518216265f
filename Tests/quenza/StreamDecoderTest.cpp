// The long-GOP stream decoder fed the way the GOP decoder feeds it: whole GOPs
// of a file in one buffer, leading B pictures of an open GOP left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/StreamDecoder.h"
#include "hostsdk/PixelFormats.h"
#include "support/TestMedia.h"

using namespace QuenzaTest;
using hostsdk::PixelFormat;
using Quenza::StreamDecoder;

namespace {

// picture_coding_type of the MPEG-2 picture in a frame (0 when none is found).
int CodingType(const std::vector<std::uint8_t>& f)
{
    for (std::size_t i = 0; i + 5 < f.size(); ++i)
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1 && f[i + 3] == 0)
            return (f[i + 5] >> 3) & 7;
    return 0;
}

struct Buffer {
    std::shared_ptr<brellcore::utility::RecycledMemory> memory = brellcore::utility::RecycledMemory::Create();
    std::size_t size = 0;
    std::size_t units = 0;
};

// The stored units from `start` to the end, without the B pictures that come
// before the first P picture.
Buffer GOPsFrom(const std::vector<std::vector<std::uint8_t>>& frames, std::size_t start)
{
    std::vector<std::uint8_t> bytes;
    Buffer b;
    bool sawP = false;
    for (std::size_t i = start; i < frames.size(); ++i) {
        const int type = CodingType(frames[i]);
        sawP = sawP || type == 2;
        if (type == 3 && !sawP)
            continue;
        bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
        ++b.units;
    }
    std::copy(bytes.begin(), bytes.end(), b.memory->Allocate(bytes.size() + 64));
    b.size = bytes.size();
    return b;
}

std::shared_ptr<StreamDecoder> Ready(std::uint32_t tag, std::uint32_t id, const Buffer& b)
{
    auto d = StreamDecoder::Create(tag, id);
    if (!d)
        return d;
    d->SetCompressedBuffer(b.memory);
    d->SetInfo(b.size);
    d->FlushCache();
    EXPECT_TRUE(d->FindSequenceHeader());
    EXPECT_TRUE(d->ProcessSequenceHeader());
    return d;
}

struct MPEG2Case {
    const char* file;
    std::uint32_t pixelFormat;
    const char* pixFmt;
    const char* list;
};

void PrintTo(const MPEG2Case& c, std::ostream* os) { *os << c.file; }

const MPEG2Case kMPEG2Cases[] = {
    {"mpeg2/mpeg2_420_longgop_320x240.mxf", PixelFormat("yv17"), "yuv420p", "native"},
    {"mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf", PixelFormat("uyv7"), "yuv422p", "native"},
    {"mpeg2/gst_mpeg2_bwf16.mxf", PixelFormat("yv17"), "yuv420p", "native_all_frames"},
};

class MPEG2Stream : public ::testing::TestWithParam<MPEG2Case> {};

// Every picture lands on its display frame: the first frame of its GOP (the
// GOPs seen so far counted by the new-GOP flag) + temporal_reference. The GOPs
// of a file may differ in length.
TEST_P(MPEG2Stream, PicturesCarryTemporalReferenceAndGOPStart)
{
    const MPEG2Case& c = GetParam();
    const auto frames = ReadPictureFrames(c.file);
    const auto expected = ReferenceMD5s(c.file, c.list);
    ASSERT_EQ(frames.size(), expected.size());
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (CodingType(frames[i]) == 1)
            keys.push_back(i);
    ASSERT_GE(keys.size(), 2u);

    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::size_t start = keys[k];
        SCOPED_TRACE("GOP at " + std::to_string(start));
        const Buffer b = GOPsFrom(frames, start);
        auto d = Ready(Quenza::FourCC("mpg2"), 901, b);
        ASSERT_TRUE(d);
        std::map<std::size_t, int> seen;
        std::size_t gops = 0;
        for (std::size_t i = 0; i < b.units; ++i) {
            const std::uint32_t h = std::max<std::uint32_t>(d->GetHeight(), 16);
            HostPicture picture(c.pixelFormat, d->GetWidth(), h);
            ASSERT_TRUE(d->SetDestinationBuffer(picture.buffer));
            std::int32_t t = -1, g = -1;
            ASSERT_TRUE(d->GetNextPicture(t, g)) << "picture " << i;
            if (i > 0 && g == 1)
                ++gops;
            ASSERT_LT(k + gops, keys.size());
            const std::size_t frame = keys[k + gops] + static_cast<std::size_t>(t);
            ASSERT_LT(frame, expected.size());
            EXPECT_EQ(HashAs(picture.buffer, c.pixFmt), expected[frame]) << "frame " << frame;
            ++seen[frame];
        }
        EXPECT_EQ(seen.size(), b.units);  // no frame twice
        std::int32_t t, g;
        EXPECT_FALSE(d->GetNextPicture(t, g));
    }
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, MPEG2Stream, ::testing::ValuesIn(kMPEG2Cases),
                         [](const ::testing::TestParamInfo<MPEG2Case>& i) { return VexiloTest::MediaTestName(i.param.file); });

// H.264 pictures come in stored order, one answer per stored picture.
TEST(AVCStream, PicturesComeInStoredOrder)
{
    const std::string file = "avc/h264_high_longgop_320x240.mxf";
    const auto frames = ReadPictureFrames(file);
    auto expected = ReferenceMD5s(file, "native_all_frames");
    ASSERT_EQ(frames.size(), expected.size());
    Buffer b;
    std::vector<std::uint8_t> bytes;
    for (const auto& f : frames)
        bytes.insert(bytes.end(), f.begin(), f.end());
    std::copy(bytes.begin(), bytes.end(), b.memory->Allocate(bytes.size()));
    b.size = bytes.size();
    auto d = Ready(Quenza::FourCC("avc "), 902, b);
    ASSERT_TRUE(d);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        HostPicture picture(PixelFormat("yv17"), d->GetWidth(), d->GetHeight());
        d->SetDestinationBuffer(picture.buffer);
        std::int32_t t = -1, g = -1;
        ASSERT_TRUE(d->GetNextPicture(t, g)) << "picture " << i;
        EXPECT_EQ(t, static_cast<std::int32_t>(i));
        EXPECT_EQ(d->GetLastPictureIndex(), static_cast<std::int32_t>(i));
        got.push_back(HashAs(picture.buffer, "yuv420p"));
    }
    EXPECT_EQ(got.front(), expected.front());
    EXPECT_NE(got, expected);  // B pictures reordered back into stored order
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// Codec objects go back to their file's pool when a decoder ends and are taken
// again by the next; a purge frees the idle ones and keeps those in use from
// coming back.
TEST(StreamDecoderPool, ReusesAndPurgesPerID)
{
    const std::uint32_t tag = Quenza::FourCC("mpg2");
    const std::int32_t id = 903;
    EXPECT_FALSE(StreamDecoder::Create(Quenza::FourCC("dnhd"), id));
    {
        auto a = StreamDecoder::Create(tag, id);
        auto b = StreamDecoder::Create(tag, id);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(StreamDecoder::PooledCount(id), 0u);
    }
    EXPECT_EQ(StreamDecoder::PooledCount(id), 2u);
    {
        auto c = StreamDecoder::Create(tag, id);
        EXPECT_EQ(StreamDecoder::PooledCount(id), 1u);
        EXPECT_EQ(StreamDecoder::PooledCount(id + 1), 0u);
        StreamDecoder::PurgePoolByID(id);
        EXPECT_EQ(StreamDecoder::PooledCount(id), 0u);
    }
    EXPECT_EQ(StreamDecoder::PooledCount(id), 0u);  // in use at the purge: freed
    { auto d = StreamDecoder::Create(tag, id); }
    EXPECT_EQ(StreamDecoder::PooledCount(id), 1u);
    StreamDecoder::PurgePoolByID(id);
}

// A GOP whose last picture is cut short, and a picture asked for without a
// usable destination: the pictures before come out right, nothing is read
// outside the buffer, and a destination taller than the picture gets black rows.
TEST(MPEG2Stream, CutBufferAndDestinations)
{
    const std::string file = "mpeg2/mpeg2_420_longgop_320x240.mxf";
    const auto frames = ReadPictureFrames(file);
    const auto expected = ReferenceMD5s(file, "native");
    Buffer b = GOPsFrom(frames, 0);
    const std::size_t cutTo = b.size - frames.back().size() / 2;
    auto d = StreamDecoder::Create(Quenza::FourCC("mpg2"), 904);
    d->SetCompressedBuffer(b.memory);
    d->SetInfo(cutTo);
    d->FlushCache();
    ASSERT_TRUE(d->FindSequenceHeader());
    ASSERT_TRUE(d->ProcessSequenceHeader());
    ASSERT_EQ(d->GetHeight(), 240u);

    std::int32_t t, g;
    EXPECT_FALSE(d->SetDestinationBuffer(PixelFormat("dvp*"), 320, 240, nullptr, 0));
    EXPECT_FALSE(d->GetNextPicture(t, g));  // consumed: display frame 0, unwritten
    std::size_t got = 1;
    for (;; ++got) {
        HostPicture p(PixelFormat("yv17"), 320, 256);
        d->SetDestinationBuffer(p.buffer);
        if (!d->GetNextPicture(t, g))
            break;
        // The whole file in one buffer: outputs come in display order. The cut
        // picture is the last one stored, display frame 23; it is concealed.
        if (got != 23) {
            EXPECT_EQ(HashAs(p.buffer, "yuv420p", 240), expected[got]) << "output " << got;
        }
        for (std::uint32_t r = 240; r < 256; ++r)
            EXPECT_EQ(p.buffer.planes[0][std::ptrdiff_t(r) * p.buffer.rowBytes[0]], 16) << "row " << r;
    }
    EXPECT_EQ(got, frames.size());
}

// A buffer read as the GOP decoder reads it, up to the first P picture after
// the next key frame, with that last unit not wanted: the pictures before it
// come out as without the limit, and the last unit is not decoded (MPEG-2 in
// display order, H.264 in stored order).
TEST(StreamDecoderLimit, LastUnitThatOnlyCompletesIsNotDecoded)
{
    struct Case {
        const char* file;
        std::uint32_t tag;
    };
    for (const Case& c : {Case{"mpeg2/mpeg2_420_longgop_320x240.mxf", Quenza::FourCC("mpg2")},
                          Case{"avc/h264_high_longgop_320x240.mxf", Quenza::FourCC("avc ")}}) {
        SCOPED_TRACE(c.file);
        const auto frames = ReadPictureFrames(c.file);
        ASSERT_GE(frames.size(), 16u);
        const std::uint32_t tag = c.tag;
        // MPEG-2: the first GOP, the next GOP's key frame and B pictures, and its
        // first P picture; H.264: the first 16 stored pictures.
        std::size_t units = 16;
        if (tag == Quenza::FourCC("mpg2")) {
            std::size_t keys = 0;
            for (units = 0; units < frames.size(); ++units) {
                const int type = CodingType(frames[units]);
                keys += type == 1 ? 1 : 0;
                if (keys == 2 && type == 2)
                    break;
            }
            ASSERT_LT(units, frames.size());
            ++units;
        }
        Buffer b;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < units; ++i)
            bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
        std::copy(bytes.begin(), bytes.end(), b.memory->Allocate(bytes.size()));
        b.size = bytes.size();

        const auto decode = [&](std::int32_t wanted) {
            std::vector<std::string> got;
            auto d = StreamDecoder::Create(tag, 905);
            d->SetCompressedBuffer(b.memory);
            d->SetInfo(b.size);
            d->SetPicturesWanted(wanted);
            d->FlushCache();
            EXPECT_TRUE(d->FindSequenceHeader());
            EXPECT_TRUE(d->ProcessSequenceHeader());
            for (;;) {
                HostPicture p(PixelFormat("yv17"), d->GetWidth(), d->GetHeight());
                d->SetDestinationBuffer(p.buffer);
                std::int32_t t, g;
                if (!d->GetNextPicture(t, g))
                    break;
                got.push_back(HashAs(p.buffer, "yuv420p"));
            }
            return got;
        };
        const std::vector<std::string> all = decode(-1);
        ASSERT_EQ(all.size(), units);
        const std::vector<std::string> limited = decode(static_cast<std::int32_t>(units - 1));
        EXPECT_EQ(limited, std::vector<std::string>(all.begin(), all.end() - 1));
    }
}

// The units of a GOP read from the key frame `key` as the GOP decoder reads
// them: the B pictures before the first P picture left out, through the next
// key frame and the B pictures after it, ending with the P picture after those
// (kept only to complete the pictures before it). `wanted` is the buffer's
// pictures less that last one.
Buffer GOPRead(const std::vector<std::vector<std::uint8_t>>& frames, std::size_t key, std::size_t& wanted)
{
    std::vector<std::uint8_t> bytes;
    Buffer b;
    bool sawP = false;
    std::size_t keys = 0;
    wanted = 0;
    for (std::size_t i = key; i < frames.size(); ++i) {
        const int type = CodingType(frames[i]);
        keys += type == 1 ? 1 : 0;
        sawP = sawP || type == 2;
        if (type == 3 && !sawP && keys < 2)
            continue;
        bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
        ++b.units;
        if (keys == 2 && type == 2)
            break;
        wanted = b.units;
    }
    std::copy(bytes.begin(), bytes.end(), b.memory->Allocate(bytes.size() + 64));
    b.size = bytes.size();
    return b;
}

// GOP reads one after the other, each with a decoder of its own as the GOP
// decoder makes them: from the third on, each carries on with the codec where
// the one before ended, decoding neither its key frame nor the P picture after
// it again, and every picture stays the reference's. A read somewhere else
// afterwards flushes the codec and is right too.
TEST(MPEG2Stream, SequentialReadsCarryOnWithTheCodec)
{
    // Files of several GOPs; the first one's GOPs are open and of two lengths.
    const MPEG2Case cases[] = {
        {"mpeg2/bmx_mpeg2_576i_index_footer_only.mxf", PixelFormat("yv17"), "yuv420p", "native"},
        {"variants/mpeg2_2s_no_rip.mxf", PixelFormat("yv17"), "yuv420p", "native"},
    };
    for (const MPEG2Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto frames = ReadPictureFrames(c.file);
        const auto expected = ReferenceMD5s(c.file, c.list);
        std::vector<std::size_t> keys;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (CodingType(frames[i]) == 1)
                keys.push_back(i);
        ASSERT_GE(keys.size(), 4u);
        const std::uint32_t id = 907;
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k + 2 < keys.size(); ++k)
            order.push_back(k);
        order.push_back(0);
        for (std::size_t n = 0; n < order.size(); ++n) {
            const std::size_t k = order[n];
            SCOPED_TRACE("read " + std::to_string(n) + " at GOP " + std::to_string(k));
            std::size_t wanted = 0;
            const Buffer b = GOPRead(frames, keys[k], wanted);
            const std::uint64_t before = StreamDecoder::PicturesDecoded();
            auto d = StreamDecoder::Create(Quenza::FourCC("mpg2"), id);
            ASSERT_TRUE(d);
            d->SetCompressedBuffer(b.memory);
            d->SetInfo(b.size);
            d->SetPicturesWanted(static_cast<std::int32_t>(wanted));
            d->FlushCache();
            ASSERT_TRUE(d->FindSequenceHeader());
            ASSERT_TRUE(d->ProcessSequenceHeader());
            std::size_t gops = 0;
            for (std::size_t i = 0; i < wanted; ++i) {
                HostPicture picture(c.pixelFormat, d->GetWidth(), d->GetHeight());
                ASSERT_TRUE(d->SetDestinationBuffer(picture.buffer));
                std::int32_t t = -1, g = -1;
                ASSERT_TRUE(d->GetNextPicture(t, g)) << "picture " << i;
                if (i > 0 && g == 1)
                    ++gops;
                const std::size_t frame = keys[k + gops] + static_cast<std::size_t>(t);
                ASSERT_LT(frame, expected.size());
                EXPECT_EQ(HashAs(picture.buffer, c.pixFmt), expected[frame]) << "frame " << frame;
            }
            d.reset();
            const std::uint64_t decoded = StreamDecoder::PicturesDecoded() - before;
            // The first read drains the codec and so leaves nothing to carry on
            // with; the second finds that it follows the first and ends so that
            // the next can carry on.
            if (n == 0 || n + 1 == order.size())
                EXPECT_EQ(decoded, wanted);
            else if (n == 1)
                EXPECT_EQ(decoded, b.units);
            else
                EXPECT_EQ(decoded, b.units - 2);
        }
        StreamDecoder::PurgePoolByID(id);
    }
}

// Decoders of one file on many threads at once each take their own codec
// object and give the same pictures.
TEST(StreamDecoderPool, ConcurrentDecodersOfOneFile)
{
    const std::string file = "mpeg2/mpeg2_420_longgop_320x240.mxf";
    const auto frames = ReadPictureFrames(file);
    const auto expected = ReferenceMD5s(file, "native");
    const Buffer b = GOPsFrom(frames, 0);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round) {
                auto d = Ready(Quenza::FourCC("mpg2"), 906, b);
                for (std::size_t i = 0; i < b.units; ++i) {
                    HostPicture p(PixelFormat("yv17"), 320, 240);
                    d->SetDestinationBuffer(p.buffer);
                    std::int32_t t, g;
                    if (!d->GetNextPicture(t, g) || HashAs(p.buffer, "yuv420p") != expected[i])
                        ++wrong;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(StreamDecoder::PooledCount(906), 8u);
    StreamDecoder::PurgePoolByID(906);
}

}  // namespace
