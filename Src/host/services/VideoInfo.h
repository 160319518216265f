#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Vexilo {

class IRawFrameIndex;

// The video description of one media file: filled by the file-information
// request once it has opened and indexed the file, then kept by the file's
// media file descriptor for the frame reads. Copies share the frame index.
struct VideoInfo {
    std::uint32_t mEditRateNumerator = 0;
    std::uint32_t mEditRateDenominator = 1;
    std::int64_t mDuration = 0;  // frames
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mPixelAspectNumerator = 0;
    std::uint32_t mPixelAspectDenominator = 0;
    std::uint32_t mStoredWidth = 0;
    std::uint32_t mStoredHeight = 0;
    std::uint32_t mOperationalPatternKind = 0;
    std::uint32_t mDNxHDVideoBitrate = 0;
    std::uint32_t mCodecTag = 0x3F3F3F3F;  // "????" until the coding is known
    std::uint32_t mDNxHDCompressionID = 0;
    bool mVariableSizeElements = false;
    std::uint64_t mLargestElement = 0;
    std::int64_t mAvcBitstreamKind = 0;
    std::int64_t mAvcClass = 0;
    // Frame locator of constant-size essence; empty for other essence.
    std::shared_ptr<IRawFrameIndex> mRawFrameIndex;
    std::u16string mClipName;
    std::u16string mPackageIdentifier;
    bool mLongGOP = false;
};

}  // namespace Vexilo
