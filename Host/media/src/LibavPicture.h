#pragma once
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "testhost/HostMedia.h"

namespace VexiloHost {

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// An AVFrame with libav's own row alignment holding the planar picture.
FramePtr ToAVFrame(const PlanarPicture& picture, std::string& error);
// The planes of a decoded AVFrame without row padding.
bool FromAVFrame(const AVFrame& frame, PlanarPicture& picture, std::string& error);
// The picture converted to an 8-bit packed RGB layout ("bgra", "rgb24", "rgba")
// with SWS_BICUBIC and the colour options; rows keep libav's alignment.
FramePtr ConvertToRGB(const PlanarPicture& picture, const ColourOptions& colour, const char* layout,
                      std::string& error);

}  // namespace VexiloHost
