#pragma once
#include <cstdint>
#include <optional>

#include "MXF/SDK/Types/Rational.h"

namespace Vexilo {

// The properties of a file's picture essence descriptor that the analyses read,
// taken from the header metadata once per selection. Absent optional properties
// stay empty.
struct PictureFields {
    std::optional<MXF::SDK::Types::Rational> mSampleRate;
    std::optional<std::int64_t> mContainerDuration;

    std::optional<std::uint8_t> mFrameLayout;
    std::optional<std::uint32_t> mStoredWidth;
    std::optional<std::uint32_t> mStoredHeight;
    std::optional<std::uint32_t> mDisplayWidth;
    std::optional<std::uint32_t> mDisplayHeight;
    std::optional<std::uint32_t> mSampledHeight;
    std::optional<MXF::SDK::Types::Rational> mAspectRatio;
    std::optional<std::uint8_t> mFieldDominance;
    std::optional<std::uint8_t> mSignalStandard;

    // CDCI descriptors.
    bool mIsCDCI = false;
    std::optional<std::uint32_t> mHorizontalSubsampling;
    std::optional<std::uint32_t> mVerticalSubsampling;
    std::optional<std::uint32_t> mComponentDepth;

    // RGBA descriptors.
    bool mIsRGBA = false;

    // MPEG-2 video descriptors.
    bool mIsMPEG2Video = false;
    std::optional<std::uint32_t> mBitRate;
    std::optional<std::uint8_t> mCodedContentType;
};

}  // namespace Vexilo
