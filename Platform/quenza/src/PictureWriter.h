#pragma once
#include <cstdint>
#include <vector>

#include "ChromaTaps.h"
#include "FFmpeg.h"
#include "Quenza/PictureBuffer.h"

namespace Quenza {

// How a decoded picture is placed into the host's picture.
struct WriteOptions {
    // Decoded rows dropped at the top before the picture is placed.
    std::uint32_t cropTop = 0;
    // The stream's samples use the full range (the stream's own flag counts too).
    bool fullRange = false;
    // For RGB pictures kept as coded: byte i holds the host slot (B 0, G 1, R 2,
    // A 3) of coded component i. Unset: components in their RGB(A) meaning.
    bool hasComponentOrder = false;
    std::uint32_t componentOrder = 0;
};

// Fills a host picture from a decoded frame. Where the host format keeps the
// frame's sampling and bit depth, the samples are copied unchanged (a frame of
// the destination's width gives the rows the destination has room for; rows
// beyond the frame's are black). Otherwise the frame is converted with swscale
// (bicubic) under the stream's colour matrix and range, scaling when the widths
// differ. 8-bit 4:2:0 frames into "v211" at the same size are converted
// directly, to the same samples as swscale's. One writer serves one decoder;
// it keeps its scaler, scratch frames and chroma filter.
class PictureWriter {
public:
    // Status 0, or kStatusInvalidArgument / kStatusUnsupported / kStatusOutOfMemory.
    std::int32_t Write(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options);

    // A frame can also be placed a band of rows at a time while a decoder
    // fills it, each band while its samples are still in the processor's
    // caches. PlacesRows: whether every row of the frame goes to one row of
    // the destination unchanged (samples copied, not converted; not a planar
    // 4:2:0 destination, whose chroma rows serve two). WriteRows then places
    // the frame's rows [first, first + count) (rows of the decoded frame,
    // before any cropped at the top) in the destination rows they fill.
    bool PlacesRows(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options) const;
    void WriteRows(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options,
                   std::uint32_t first, std::uint32_t count);
    // Write, for a frame some of whose rows are in place: placed[r] is set for
    // each destination row r that WriteRows wrote from this frame (flags past
    // the end count as not set). Ignored when the frame is converted.
    std::int32_t Write(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options,
                       const std::vector<std::uint8_t>& placed);

private:
    std::int32_t Convert(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options);
    // The chroma filter for a direct conversion of `rows` rows; null when swscale
    // must do it.
    const ChromaTaps* TapsFor(int rows);

    SwsContext* mScaler = nullptr;  // reused through sws_getCachedContext
    FramePtr mScratch;
    std::vector<std::uint16_t> mRows;
    ChromaTaps mTaps;
    int mTapsTried = 0;  // the height mTaps was last made for (0: none)
    bool mTapsMade = false;

public:
    PictureWriter() = default;
    ~PictureWriter();
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;
};

}  // namespace Quenza
