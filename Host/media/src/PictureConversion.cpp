/*
 * Moves pictures between the unpadded PlanarPicture and libav's row-aligned AVFrame, and converts
 * them to packed RGB with swscale. PlaneSizes supplies the plane dimensions for both directions:
 * ToAVFrame checks the caller's planes against them, and FromAVFrame sizes its new planes by them.
 * ConvertToRGB first goes through ToAVFrame, so a malformed picture is refused before swscale
 * reads it. Failures come back as a null frame or false, with the reason in error.
 */
#include <cstring>

#include "LibavPicture.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace VexiloHost {
namespace {

struct ScalerFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Any matrix other than BT709 and BT2020 is treated as BT601.
int ColourSpaceOf(ColourOptions::Matrix matrix)
{
    switch (matrix) {
    case ColourOptions::Matrix::BT709:
        return SWS_CS_ITU709;
    case ColourOptions::Matrix::BT2020:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_ITU601;
    }
}

// Bytes of each plane's row and its rows, as av_image_copy_to_buffer lays
// them out without padding.
bool PlaneSizes(AVPixelFormat format, int width, int height, int lines[4], int rows[4])
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || av_image_fill_linesizes(lines, format, width) < 0)
        return false;
    // Planes 1 and 2 hold chroma and are rounded up, so an odd height keeps its last chroma row:
    // height 5 with log2_chroma_h 1 gives 3 rows. Rows are filled for all four entries, even where
    // the format has no such plane; lines is 0 there.
    for (int p = 0; p < 4; ++p)
        rows[p] = (p == 1 || p == 2) ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
    return true;
}

}  // namespace

FramePtr ToAVFrame(const PlanarPicture& picture, std::string& error)
{
    const AVPixelFormat format = av_get_pix_fmt(picture.pixelFormat.c_str());
    int lines[4] = {};
    int rows[4] = {};
    // The format test comes first, so PlaneSizes is asked only about a layout that libav knows by
    // name.
    if (format == AV_PIX_FMT_NONE || !PlaneSizes(format, picture.width, picture.height, lines, rows)) {
        error = "libav has no layout " + picture.pixelFormat;
        return nullptr;
    }
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        error = "out of memory for a picture";
        return nullptr;
    }
    frame->format = format;
    frame->width = picture.width;
    frame->height = picture.height;
    // av_frame_get_buffer works from the format, width and height, so they must be set before it.
    // An alignment of 0 lets libav choose one for the processor.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        error = "out of memory for a picture";
        return nullptr;
    }
    for (std::size_t p = 0; p < picture.planes.size() && p < 4; ++p) {
        const PlanarPicture::Plane& plane = picture.planes[p];
        // The row size and row count must match exactly, while the byte vector may be longer than
        // needed. This keeps the copy below inside both buffers.
        if (plane.rowBytes != lines[p] || plane.rows != rows[p] ||
            plane.bytes.size() < static_cast<std::size_t>(plane.rowBytes) * plane.rows) {
            error = "plane " + std::to_string(p) + " does not have the size of " + picture.pixelFormat;
            return nullptr;
        }
        // Rows are copied singly because linesize may exceed rowBytes; one copy of the whole plane
        // would shift every row after the first.
        for (int y = 0; y < plane.rows; ++y)
            std::memcpy(frame->data[p] + static_cast<std::ptrdiff_t>(y) * frame->linesize[p],
                        plane.bytes.data() + static_cast<std::size_t>(y) * plane.rowBytes, plane.rowBytes);
    }
    return frame;
}

bool FromAVFrame(const AVFrame& frame, PlanarPicture& picture, std::string& error)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    int lines[4] = {};
    int rows[4] = {};
    if (!descriptor || !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        !PlaneSizes(format, frame.width, frame.height, lines, rows)) {
        error = "the decoder gave a picture that is not planar";
        return false;
    }
    // The result is reset only after the checks, so a refused frame leaves the caller's picture as
    // it was, and an accepted one drops any old planes.
    picture = PlanarPicture{};
    picture.pixelFormat = descriptor->name;
    picture.width = frame.width;
    picture.height = frame.height;
    // Stops at the first absent plane, so a three-plane format yields three entries and a format
    // with alpha four.
    for (int p = 0; p < 4 && frame.data[p] && lines[p] > 0; ++p) {
        PlanarPicture::Plane plane;
        plane.rowBytes = lines[p];
        plane.rows = rows[p];
        plane.bytes.resize(static_cast<std::size_t>(plane.rowBytes) * plane.rows);
        for (int y = 0; y < plane.rows; ++y)
            std::memcpy(plane.bytes.data() + static_cast<std::size_t>(y) * plane.rowBytes,
                        frame.data[p] + static_cast<std::ptrdiff_t>(y) * frame.linesize[p], plane.rowBytes);
        picture.planes.push_back(std::move(plane));
    }
    return true;
}

FramePtr ConvertToRGB(const PlanarPicture& picture, const ColourOptions& colour, const char* layout,
                      std::string& error)
{
    FramePtr source = ToAVFrame(picture, error);
    if (!source)
        return nullptr;
    const AVPixelFormat target = av_get_pix_fmt(layout);
    // Input and output have the same dimensions, so the bicubic filter matters where subsampled
    // chroma is brought up to full size.
    std::unique_ptr<SwsContext, ScalerFree> scaler(
        sws_getContext(picture.width, picture.height, static_cast<AVPixelFormat>(source->format), picture.width,
                       picture.height, target, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        error = "swscale cannot convert " + picture.pixelFormat + " to " + layout;
        return nullptr;
    }
    // As ffmpeg's scale filter does: keep what swscale chose for the output,
    // set the input's matrix and range.
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0;
    int targetRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    // Reads the current settings so that the output table, output range, brightness, contrast and
    // saturation can be handed back unchanged below. The input table and range read here are not
    // used.
    sws_getColorspaceDetails(scaler.get(), &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                             &saturation);
    // A range of 1 means full-range input and 0 limited range; Range::PC selects the former.
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(ColourSpaceOf(colour.matrix)),
                             colour.range == ColourOptions::Range::PC ? 1 : 0, table, targetRange, brightness,
                             contrast, saturation);
    FramePtr output(av_frame_alloc());
    if (!output) {
        error = "out of memory for a picture";
        return nullptr;
    }
    output->format = target;
    output->width = picture.width;
    output->height = picture.height;
    if (av_frame_get_buffer(output.get(), 0) < 0) {
        error = "out of memory for a picture";
        return nullptr;
    }
    // Starts at row 0 and passes the full height, so one call converts the whole picture.
    sws_scale(scaler.get(), source->data, source->linesize, 0, picture.height, output->data, output->linesize);
    return output;
}

}  // namespace VexiloHost
