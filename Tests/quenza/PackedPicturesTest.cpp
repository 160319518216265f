// A 4:2:2 picture packed into the host's interleaved formats keeps every
// sample, at widths that are not a multiple of the packer's vector width too.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/md5.h>
}

#include <string>
#include <vector>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "hostsdk/PixelFormats.h"

using namespace QuenzaTest;
using hostsdk::PixelFormat;

namespace {

// Width 360: 180 chroma pairs, which leaves pairs over after whole vectors.
constexpr int kWidth = 360;
// Two rows of macroblocks are enough, since what is tested happens along the width.
constexpr int kHeight = 32;

// One MPEG-2 4:2:2 intra picture with a different value in most samples.
std::vector<std::uint8_t> EncodePicture()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV422P;
    c->time_base = {1, 25};
    // Each picture is then coded without reference to others, as the intra decompressor needs.
    c->gop_size = 1;
    // At 25 pictures a second this allows about 100000 bytes for a picture of 23040 raw bytes, so
    // the rate does not force the detail out.
    c->bit_rate = 20000000;
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV422P;
    f->width = kWidth;
    f->height = kHeight;
    av_frame_get_buffer(f, 0);
    // The steps differ per plane, so a swapped or shifted sample changes the hash. Luma stays
    // within 16 to 235: at x = 100, y = 2 it is 16 + 310 % 220 = 106. 4:2:2 chroma has full height
    // and so shares the row loop.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(16 + ((x * 3 + y * 5) % 220));
        for (int x = 0; x < kWidth / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = static_cast<std::uint8_t>(16 + ((x * 7 + y) % 224));
            f->data[2][y * f->linesize[2] + x] = static_cast<std::uint8_t>(240 - ((x * 5 + y * 3) % 224));
        }
    }
    f->pts = 0;
    std::vector<std::uint8_t> out;
    AVPacket* pkt = av_packet_alloc();
    avcodec_send_frame(c, f);
    // The null frame drains the encoder, which may hold the picture back until then.
    avcodec_send_frame(c, nullptr);
    while (avcodec_receive_packet(c, pkt) == 0) {
        out.assign(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// The MD5 of the picture libavcodec decodes, planes without row padding.
std::string DecodedHash(const std::vector<std::uint8_t>& picture)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    // The packet gets a buffer of its own with the padding libavcodec asks for, which the vector
    // does not have.
    av_new_packet(pkt, static_cast<int>(picture.size()));
    std::copy(picture.begin(), picture.end(), pkt->data);
    AVFrame* f = av_frame_alloc();
    avcodec_send_packet(c, pkt);
    // The decoder can hold a picture back for reordering; draining makes it come out with nothing
    // after it.
    avcodec_send_packet(c, nullptr);
    std::string hash;
    // No picture leaves the hash empty, and the test stops on that.
    if (avcodec_receive_frame(c, f) == 0) {
        EXPECT_EQ(f->format, AV_PIX_FMT_YUV422P);
        hash = QuenzaTest::HashDecoded(*f);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return hash;
}

// MPEG-2 is lossy, so the painted samples cannot be the reference; both sides decode the same
// coded picture instead.
TEST(PackedPictures, InterleavedFormatsKeepEverySample)
{
    const std::vector<std::uint8_t> picture = EncodePicture();
    ASSERT_FALSE(picture.empty());
    const std::string expected = DecodedHash(picture);
    ASSERT_FALSE(expected.empty());
    for (const std::uint32_t format : {PixelFormat("uyv7"), PixelFormat("yuy2")}) {
        SCOPED_TRACE(format);
        // Each format gets a decompressor of its own, because the host format is fixed in
        // Initialize.
        auto d = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecMPEG2Intra);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Initialize(kWidth, kHeight, format, {}, {}), 0);
        HostPicture host(format, kWidth, kHeight);
        ASSERT_EQ(d->Decompress(picture.data(), picture.size(), host.buffer), 0);
        // HashAs takes the byte order of each format apart again, so one expected hash serves
        // both, and a pair lost at the end of a row would change it.
        EXPECT_EQ(HashAs(host.buffer, "yuv422p"), expected);
    }
}

}  // namespace
