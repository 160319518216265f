// DNxHD pictures are placed in the host picture a macroblock row at a time as
// the codec decodes them: progressive pictures (whose last row of macroblocks
// reaches below the picture) and interlaced ones (whose rows are complete only
// once the second field is decoded) keep every sample libavcodec decodes.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/md5.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <string>
#include <vector>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "hostsdk/PixelFormats.h"

using namespace QuenzaTest;
using hostsdk::PixelFormat;

namespace {

struct Encoding {
    int width, height;
    AVPixelFormat format;
    bool interlaced;
    int profile;            // FF_PROFILE_DNXHD or a DNxHR profile
    std::int64_t bitRate;   // DNxHD picks its compression ID from it
};

// Two pictures with a different value in most samples, DNxHD-coded.
std::vector<std::vector<std::uint8_t>> Encode(const Encoding& e)
{
    std::vector<std::vector<std::uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DNXHD);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = e.width;
    c->height = e.height;
    c->pix_fmt = e.format;
    c->time_base = {1, 25};
    c->bit_rate = e.bitRate;
    av_opt_set_int(c->priv_data, "profile", e.profile, 0);
    if (e.interlaced)
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVFrame* f = av_frame_alloc();
    f->format = e.format;
    f->width = e.width;
    f->height = e.height;
    av_frame_get_buffer(f, 0);
    const bool wide = av_pix_fmt_desc_get(e.format)->comp[0].depth > 8;
    AVPacket* pkt = av_packet_alloc();
    for (int n = 0; n <= 2; ++n) {
        if (n < 2) {
            av_frame_make_writable(f);
            for (int p = 0; p < 3; ++p) {
                const int w = p ? e.width / 2 : e.width;
                for (int y = 0; y < e.height; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int v = 32 + ((x * (3 + p) + y * 5 + n * 11 + (y & 1) * 40) % 180);
                        if (wide)
                            reinterpret_cast<std::uint16_t*>(f->data[p] + y * f->linesize[p])[x] =
                                static_cast<std::uint16_t>(v * 4 + (x & 3));
                        else
                            f->data[p][y * f->linesize[p] + x] = static_cast<std::uint8_t>(v);
                    }
            }
            f->pts = n;
        }
        avcodec_send_frame(c, n < 2 ? f : nullptr);
        while (avcodec_receive_packet(c, pkt) == 0) {
            packets.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return packets;
}

// The MD5 of the picture libavcodec decodes from a packet, planes without row
// padding; whether it was interlaced.
std::string DecodedHash(const std::vector<std::uint8_t>& packet, bool& interlaced)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DNXHD);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    av_new_packet(pkt, static_cast<int>(packet.size()));
    std::copy(packet.begin(), packet.end(), pkt->data);
    AVFrame* f = av_frame_alloc();
    avcodec_send_packet(c, pkt);
    std::string hash;
    if (avcodec_receive_frame(c, f) == 0) {
        interlaced = f->interlaced_frame != 0;
        hash = QuenzaTest::HashDecoded(*f);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return hash;
}

TEST(DNxHDRows, PlacedRowsKeepEverySample)
{
    const struct {
        Encoding encoding;
        std::uint32_t host;
        const char* layout;
    } cases[] = {
        // 1080 lines: 68 macroblock rows, the last half below the picture.
        {{1920, 1080, AV_PIX_FMT_YUV422P, false, FF_PROFILE_DNXHD, 115000000}, PixelFormat("uyv7"), "yuv422p"},
        // Two fields of 34 macroblock rows each.
        {{1920, 1080, AV_PIX_FMT_YUV422P, true, FF_PROFILE_DNXHD, 120000000}, PixelFormat("yuy2"), "yuv422p"},
        // 10 bits, a width that is no multiple of the row alignment, 12.5 macroblock rows.
        {{1000, 200, AV_PIX_FMT_YUV422P10LE, false, FF_PROFILE_DNXHR_HQX, 0}, PixelFormat("v211"), "yuv422p10le"},
    };
    for (const auto& c : cases) {
        const Encoding& e = c.encoding;
        SCOPED_TRACE(std::to_string(e.width) + "x" + std::to_string(e.height) + (e.interlaced ? "i" : "p"));
        const auto packets = Encode(e);
        ASSERT_EQ(packets.size(), 2u);
        auto d = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecDNxHD);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Initialize(e.width, e.height, c.host, {}, {}), 0);
        for (const auto& packet : packets) {
            bool interlaced = !e.interlaced;
            const std::string expected = DecodedHash(packet, interlaced);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(interlaced, e.interlaced);
            HostPicture host(c.host, e.width, e.height);
            ASSERT_EQ(d->Decompress(packet.data(), packet.size(), host.buffer), 0);
            EXPECT_EQ(HashAs(host.buffer, c.layout), expected);
        }
    }
}

}  // namespace
