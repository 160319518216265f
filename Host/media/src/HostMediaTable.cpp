/*
 * Gives the host its libav services through one table of function pointers: MD5 digests, BGRA
 * conversion, PNG writing and DV decoding. Pictures travel as PlanarPicture, whose planes carry no
 * row padding; ConvertToRGB and FromAVFrame translate between that and libav's padded frames. The
 * conversion, PNG and DV functions answer false with a text in error when they fail, and smart
 * pointers release the codec objects on every return path.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "LibavPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/md5.h>
}

namespace VexiloHost {
namespace {

struct ContextFree {
    // libav's free functions take the address of the pointer and null it; here that only clears
    // the deleter's own copy.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using ContextPtr = std::unique_ptr<AVCodecContext, ContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

std::string Hex(const std::uint8_t digest[16])
{
    // Sixteen bytes make 32 digits plus the final null. Each snprintf writes two digits and a null
    // that the next one overwrites: for i = 1, byte 10 puts "0a" at offset 2 and a null at offset
    // 4.
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string DigestPicture(const PlanarPicture& picture)
{
    std::unique_ptr<AVMD5, decltype(&av_free)> md5(av_md5_alloc(), &av_free);
    av_md5_init(md5.get());
    // Planes are hashed in order as one stream, so the digest depends on the samples and not on
    // libav's row alignment.
    for (const PlanarPicture::Plane& plane : picture.planes)
        av_md5_update(md5.get(), plane.bytes.data(), plane.bytes.size());
    std::uint8_t digest[16];
    av_md5_final(md5.get(), digest);
    return Hex(digest);
}

std::string DigestBytes(const std::uint8_t* bytes, std::size_t size)
{
    std::unique_ptr<AVMD5, decltype(&av_free)> md5(av_md5_alloc(), &av_free);
    av_md5_init(md5.get());
    av_md5_update(md5.get(), bytes, size);
    std::uint8_t digest[16];
    av_md5_final(md5.get(), digest);
    return Hex(digest);
}

bool ConvertToBGRA(const PlanarPicture& picture, const ColourOptions& colour, std::vector<std::uint8_t>& bgra,
                   std::string& error)
{
    const FramePtr converted = ConvertToRGB(picture, colour, "bgra", error);
    if (!converted)
        return false;
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    bgra.resize(row * picture.height);
    // The converted rows may be padded, so source rows step by linesize and target rows by width *
    // 4. A width of 10 gives 40 bytes a row, whatever the linesize.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(bgra.data() + y * row, converted->data[0] + static_cast<std::ptrdiff_t>(y) * converted->linesize[0],
                    row);
    return true;
}

bool WritePng(const PlanarPicture& picture, const ColourOptions& colour, const std::string& path, std::string& error)
{
    const bool alpha = picture.HasAlpha();
    const FramePtr converted = ConvertToRGB(picture, colour, alpha ? "rgba" : "rgb24", error);
    if (!converted)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    ContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context) {
        error = "libavcodec has no PNG encoder";
        return false;
    }
    context->width = picture.width;
    context->height = picture.height;
    // This must agree with the layout asked of ConvertToRGB above, since the encoder reads the
    // frame's rows in this format.
    context->pix_fmt = alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    context->time_base = AVRational{1, 25};
    PacketPtr packet(av_packet_alloc());
    if (avcodec_open2(context.get(), codec, nullptr) < 0 || !packet ||
        avcodec_send_frame(context.get(), converted.get()) < 0 ||
        avcodec_receive_packet(context.get(), packet.get()) < 0) {
        error = "the PNG encoder refused the picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    const bool written = std::fwrite(packet->data, 1, packet->size, file) == static_cast<std::size_t>(packet->size);
    // fclose stands first in the condition so that the file is closed even after a short write. It
    // also reports buffered data that could not be flushed.
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool DecodeDV(const std::uint8_t* bytes, std::size_t size, PlanarPicture& picture, std::string& error)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    ContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context) {
        error = "libavcodec has no DV decoder";
        return false;
    }
    // libav takes the packet size as an int and adds its padding to it, so the sum has to stay
    // within INT32_MAX.
    if (size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        error = "the DV frame is too large";
        return false;
    }
    context->thread_count = 1;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (avcodec_open2(context.get(), codec, nullptr) < 0 || !packet || !frame ||
        av_new_packet(packet.get(), static_cast<int>(size)) < 0) {
        error = "the DV decoder cannot be opened";
        return false;
    }
    // The bytes are copied because a decoder may read past the end of its input; av_new_packet
    // allocates that padding, which the caller's buffer need not have.
    std::memcpy(packet->data, bytes, size);
    // The null packet marks the end of the stream, so the decoder hands out the frame at once
    // instead of waiting for more input.
    if (avcodec_send_packet(context.get(), packet.get()) < 0 || avcodec_send_packet(context.get(), nullptr) < 0 ||
        avcodec_receive_frame(context.get(), frame.get()) < 0) {
        error = "the DV decoder found no frame in the bytes";
        return false;
    }
    return FromAVFrame(*frame, picture, error);
}

const HostMedia kHostMedia = {&DigestPicture, &DigestBytes, &ConvertToBGRA, &WritePng, &DecodeDV};

}  // namespace
}  // namespace VexiloHost

__attribute__((visibility("default"))) const VexiloHost::HostMedia* VexiloHostMedia() { return &VexiloHost::kHostMedia; }
