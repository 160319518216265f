#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// One entry of an RGBA descriptor's pixel layout: a component code ('R', 'G',
// 'B', 'A', 'X', 'Y', 'Z', ...; 0 ends the layout) and its depth in bits.
struct PixelLayoutEntry {
    std::uint8_t mCode = 0;
    std::uint8_t mDepth = 0;
};

// What the analyses read of a JPEG 2000 picture sub-descriptor.
struct J2KSubDescriptorFields {
    struct Component {
        std::uint8_t mSsiz = 0;
        std::uint8_t mXRsiz = 0;
        std::uint8_t mYRsiz = 0;
    };
    std::optional<std::uint16_t> mRsiz;
    std::vector<Component> mComponents;
};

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

    // The descriptor's own essence container label (a DV-DIF container label
    // for DV).
    std::optional<MXF::SDK::Types::UniversalLabel> mEssenceContainer;

    // RGBA descriptors: reference levels and the pixel layout's entries up to
    // the first zero code.
    std::optional<std::uint32_t> mComponentMaxRef;
    std::optional<std::uint32_t> mComponentMinRef;
    std::optional<std::vector<PixelLayoutEntry>> mPixelLayout;

    // The JPEG 2000 picture sub-descriptor: the first one the descriptor links,
    // else the first of the header metadata.
    std::optional<J2KSubDescriptorFields> mJ2KSubDescriptor;
};

}  // namespace Vexilo
