#pragma once
// The parts of FFmpeg the library uses. FFmpeg is not linked: its libraries
// (the versions the library was built against) are loaded on the first decode,
// so loading this library costs the host nothing until it decodes.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace Quenza {

// The FFmpeg functions, resolved once.
struct FFmpegApi {
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
    decltype(&::avcodec_default_get_buffer2) avcodec_default_get_buffer2 = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::av_buffer_alloc) av_buffer_alloc = nullptr;
    decltype(&::av_buffer_ref) av_buffer_ref = nullptr;
    decltype(&::av_buffer_unref) av_buffer_unref = nullptr;
    decltype(&::av_buffer_is_writable) av_buffer_is_writable = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_frame_ref) av_frame_ref = nullptr;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
    decltype(&::av_frame_copy_props) av_frame_copy_props = nullptr;
    decltype(&::av_pix_fmt_desc_get) av_pix_fmt_desc_get = nullptr;
    decltype(&::av_read_image_line2) av_read_image_line2 = nullptr;
    decltype(&::av_image_fill_linesizes) av_image_fill_linesizes = nullptr;
    decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
    decltype(&::sws_freeContext) sws_freeContext = nullptr;
    decltype(&::sws_setColorspaceDetails) sws_setColorspaceDetails = nullptr;
    decltype(&::sws_getCoefficients) sws_getCoefficients = nullptr;
    decltype(&::sws_scale) sws_scale = nullptr;
};

// Loads FFmpeg on the first call; false when its libraries or functions are
// missing (every later call answers the same).
bool LoadFFmpeg();
// The functions; only valid after LoadFFmpeg answered true.
const FFmpegApi& FF();

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { FF().avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { FF().av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { FF().av_packet_free(&p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

inline FramePtr NewFrame() { return FramePtr(FF().av_frame_alloc()); }

}  // namespace Quenza
