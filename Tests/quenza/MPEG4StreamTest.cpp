// MPEG-4 Visual proxies: pictures whose headers are only at the start of the
// file (handed over as SPS data) decode, one answer per stored VOP.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

#include <memory>
#include <vector>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/StreamDecoder.h"
#include "hostsdk/PixelFormats.h"

using namespace QuenzaTest;

namespace {

// Both sides are multiples of 16, so the picture is made of whole macroblocks: 6 by 4. 14 pictures
// are twice the encoder's gop_size of 7, so the stream goes past one GOP.
constexpr int kWidth = 96, kHeight = 64, kFrames = 14;

// A moving gradient, one picture per frame number.
void Paint(AVFrame& f, int n)
{
    // The sum wraps at 256. At x = 10, y = 5, picture 2 the sample is 20 + 5 + 14 = 39, and each
    // new picture adds 7, so no two of the 14 are alike.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            f.data[0][y * f.linesize[0] + x] = static_cast<std::uint8_t>((x * 2 + y + n * 7) & 0xFF);
    // Chroma is halved both ways and stays within 128 to 159. The factor p makes the two planes
    // differ: at x = 3, y = 4, n = 1 plane 1 gets 128 + 8 = 136 and plane 2 gets 128 + 12 = 140.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                f.data[p][y * f.linesize[p] + x] = static_cast<std::uint8_t>(128 + ((x + p * y + n) & 31));
}

// Headers and pictures are kept apart, so that the test can hand them to the decoder by different
// ways.
struct Stream {
    std::vector<std::uint8_t> headers;               // the encoder's global header
    std::vector<std::vector<std::uint8_t>> packets;  // stored order
};

// Runs the encoder from start to end and copies out all it gives; the caller checks that there is
// one packet per picture.
Stream Encode()
{
    Stream s;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    c->gop_size = 7;
    // Without B pictures the stored order is also the display order, so the test can compare
    // picture i with hash i.
    c->max_b_frames = 0;
    // Puts the headers into extradata instead of the packets. It has to be set before
    // avcodec_open2, which writes the extradata.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    s.headers.assign(c->extradata, c->extradata + c->extradata_size);
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = kWidth;
    f->height = kHeight;
    av_frame_get_buffer(f, 0);
    AVPacket* pkt = av_packet_alloc();
    // One round more than there are pictures: the last one sends a null frame, which makes the
    // encoder give out what it still holds.
    for (int n = 0; n <= kFrames; ++n) {
        if (n < kFrames) {
            // The encoder may still hold a reference to the last picture's buffer. This gives the
            // frame a buffer of its own in that case, so painting does not change a picture
            // already sent.
            av_frame_make_writable(f);
            Paint(*f, n);
            f->pts = n;
        }
        avcodec_send_frame(c, n < kFrames ? f : nullptr);
        while (avcodec_receive_packet(c, pkt) == 0) {
            // The bytes are copied because av_packet_unref drops the packet's data right after.
            s.packets.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return s;
}

// Hashes of the pictures libavcodec itself decodes from the stream.
std::vector<std::string> Decode(const Stream& s)
{
    std::vector<std::string> out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // The codec context owns its extradata and frees it with av_free, so it must come from
    // libavutil's allocator. The zeroed padding is there because bitstream readers may read past
    // the end.
    c->extradata = static_cast<std::uint8_t*>(av_mallocz(s.headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(s.headers.begin(), s.headers.end(), c->extradata);
    c->extradata_size = static_cast<int>(s.headers.size());
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    for (std::size_t i = 0; i <= s.packets.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        if (i < s.packets.size()) {
            bytes = s.packets[i];
            // Adds zeroed padding behind the picture, while pkt->size keeps the true length. The
            // packet has no reference-counted buffer, so libavcodec copies the data and `bytes`
            // may end with this round.
            bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
            pkt->data = bytes.data();
            pkt->size = static_cast<int>(s.packets[i].size());
        }
        // The round after the last packet sends null to drain the decoder.
        avcodec_send_packet(c, i < s.packets.size() ? pkt : nullptr);
        while (avcodec_receive_frame(c, f) == 0) {
            // With an alignment of 1 the rows have no padding: 96 x 64 luma and two 48 x 32 chroma
            // planes make 9216 bytes, the layout HashAs builds.
            std::vector<std::uint8_t> raw(static_cast<std::size_t>(
                av_image_get_buffer_size(AV_PIX_FMT_YUV420P, kWidth, kHeight, 1)));
            av_image_copy_to_buffer(raw.data(), static_cast<int>(raw.size()), f->data, f->linesize,
                                    AV_PIX_FMT_YUV420P, kWidth, kHeight, 1);
            std::uint8_t d[16];
            av_md5_sum(d, raw.data(), static_cast<int>(raw.size()));
            // 32 digits and the terminator: each snprintf writes two digits and a zero, and the
            // next one overwrites that zero.
            char hex[33];
            for (int k = 0; k < 16; ++k)
                snprintf(hex + 2 * k, 3, "%02x", d[k]);
            out.emplace_back(hex);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

TEST(MPEG4Stream, ProxyPicturesWithHeadersFromTheFileStart)
{
    const Stream s = Encode();
    ASSERT_EQ(s.packets.size(), std::size_t(kFrames));
    const std::vector<std::string> expected = Decode(s);
    ASSERT_EQ(expected.size(), std::size_t(kFrames));

    // The file's first bytes: something before the headers, then the headers.
    std::vector<std::uint8_t> start(200, 0x11);
    // The headers begin at offset 200, so they are only found by searching. Neither filler byte
    // can form a 00 00 01 start code.
    start.insert(start.end(), s.headers.begin(), s.headers.end());
    start.resize(6144, 0x22);

    auto buffer = brellcore::utility::RecycledMemory::Create();
    std::vector<std::uint8_t> bytes;
    for (const auto& p : s.packets)
        bytes.insert(bytes.end(), p.begin(), p.end());
    // The buffer holds the packets alone, back to back, with no headers before them.
    std::copy(bytes.begin(), bytes.end(), buffer->Allocate(bytes.size()));

    auto d = Quenza::StreamDecoder::Create(Quenza::FourCC("mpg4"), 905);
    ASSERT_TRUE(d);
    d->SetCompressedBuffer(buffer);
    d->SetInfo(bytes.size());
    d->FlushCache();
    // The failed search must leave the decoder usable, for the same object is asked again once it
    // has the SPS data.
    EXPECT_FALSE(d->FindSequenceHeader());  // not in the buffer
    d->SetSPSData(start.data(), start.size());
    ASSERT_TRUE(d->FindSequenceHeader());
    ASSERT_TRUE(d->ProcessSequenceHeader());
    EXPECT_EQ(d->GetWidth(), std::uint32_t(kWidth));
    EXPECT_EQ(d->GetHeight(), std::uint32_t(kHeight));
    for (int i = 0; i < kFrames; ++i) {
        HostPicture p(hostsdk::PixelFormat("yv17"), kWidth, kHeight);
        d->SetDestinationBuffer(p.buffer);
        std::int32_t t = -1, g = -1;
        ASSERT_TRUE(d->GetNextPicture(t, g)) << i;
        // The index runs on over the whole buffer: picture 7 answers 7 and not 0, and the GOP flag
        // is set for the first picture alone.
        EXPECT_EQ(t, i);
        EXPECT_EQ(g, i == 0 ? 1 : 0);
        EXPECT_EQ(HashAs(p.buffer, "yuv420p"), expected[static_cast<std::size_t>(i)]) << i;
    }
    std::int32_t t, g;
    // One call beyond the last stored VOP must fail rather than repeat a picture.
    EXPECT_FALSE(d->GetNextPicture(t, g));
    // The ID has a codec pool of its own, which would otherwise outlive this test.
    Quenza::StreamDecoder::PurgePoolByID(905);
}

}  // namespace
