/*
 * Typed access to the picture properties of a file descriptor. The common geometry and colour
 * labels sit in one base, which splits into a CDCI branch, extended for MPEG-2, and an RGBA
 * branch. Getters hand out pointers, so a caller checks for null before reading a value. Only the
 * MPEG-2 class adds setters here; the others have just those inherited from FileDescriptor.
 */
#pragma once
#include <vector>

#include "MXF/SDK/Metadata/Structural/Descriptors.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class MXFSDK_API GenericPictureEssenceDescriptor : public FileDescriptor {
public:
    using FileDescriptor::FileDescriptor;
    ~GenericPictureEssenceDescriptor() override;
    const std::uint8_t* signalStandard() const;
    // Read this before the heights: when the two fields are stored separately, a height counts the
    // lines of one field, so a 1080-line interlaced picture has 540.
    const std::uint8_t* frameLayout() const;
    // Stored, sampled and display sizes describe nested rectangles. With a stored height of 1088,
    // a display height of 1080 and zero vertical offsets, the last 8 rows are coded but not shown.
    const std::uint32_t* storedWidth() const;
    const std::uint32_t* storedHeight() const;
    const std::int32_t* storedF2Offset() const;
    const std::uint32_t* sampledWidth() const;
    const std::uint32_t* sampledHeight() const;
    // Offsets are signed while sizes are unsigned; convert before mixing them, or a negative
    // offset turns into a huge unsigned number.
    const std::int32_t* sampledXOffset() const;
    const std::int32_t* sampledYOffset() const;
    const std::uint32_t* displayWidth() const;
    const std::uint32_t* displayHeight() const;
    const std::int32_t* displayXOffset() const;
    const std::int32_t* displayYOffset() const;
    const std::int32_t* displayF2Offset() const;
    const Types::Rational* aspectRatio() const;
    const std::uint8_t* activeFormatDescriptor() const;
    const std::vector<std::int32_t>* videoLineMap() const;
    const std::uint8_t* alphaTransparency() const;
    const Types::UniversalLabel* transferCharacteristic() const;
    const std::uint32_t* imageAlignmentOffset() const;
    const std::uint32_t* imageStartOffset() const;
    const std::uint32_t* imageEndOffset() const;
    const std::uint8_t* fieldDominance() const;
    // Null unless the stored value is exactly 16 bytes.
    const Types::UniversalLabel* pictureEssenceCoding() const;
    const Types::UniversalLabel* codingEquations() const;
    const Types::UniversalLabel* colorPrimaries() const;
};

class MXFSDK_API CDCIEssenceDescriptor : public GenericPictureEssenceDescriptor {
public:
    using GenericPictureEssenceDescriptor::GenericPictureEssenceDescriptor;
    ~CDCIEssenceDescriptor() override;
    const std::uint32_t* componentDepth() const;
    // Read together with verticalSubsampling(): 2 and 1 mean 4:2:2, 2 and 2 mean 4:2:0.
    const std::uint32_t* horizontalSubsampling() const;
    const std::uint32_t* verticalSubsampling() const;
    const std::uint8_t* colorSiting() const;
    // Testing the returned pointer tells whether the property is present, not whether it is true.
    // A stored false still gives a non-null pointer, so dereference it after the null check.
    const bool* reversedByteOrder() const;
    const std::int16_t* paddingBits() const;
    const std::uint32_t* alphaSampleDepth() const;
    // The reference levels and the range depend on componentDepth(). Usual 8-bit video has black
    // 16, white 235 and a colour range of 225, which is 240 - 16 + 1.
    const std::uint32_t* blackRefLevel() const;
    const std::uint32_t* whiteRefLevel() const;
    const std::uint32_t* colorRange() const;
};

class MXFSDK_API MPEG2VideoDescriptor : public CDCIEssenceDescriptor {
public:
    using CDCIEssenceDescriptor::CDCIEssenceDescriptor;
    ~MPEG2VideoDescriptor() override;
    const bool* singleSequence() const;
    const bool* constantBFrames() const;
    const std::uint8_t* codedContentType() const;
    const bool* lowDelay() const;
    const bool* closedGOP() const;
    const bool* identicalGOP() const;
    const std::uint16_t* maxGOP() const;
    const std::uint16_t* bPictureCount() const;
    const std::uint32_t* bitRate() const;
    const std::uint8_t* profileAndLevel() const;

    // Seven of the ten properties can be set; codedContentType, lowDelay and profileAndLevel are
    // read-only through this class.
    void setSingleSequence(bool value);
    void setConstantBFrames(bool value);
    void setClosedGOP(bool value);
    void setIdenticalGOP(bool value);
    // The parameter is 16 bits wide, so a larger integer is narrowed before the call: 70000
    // arrives as 4464.
    void setMaxGOP(std::uint16_t value);
    void setBPictureCount(std::uint16_t value);
    void setBitRate(std::uint32_t value);
};

// Not derived from CDCIEssenceDescriptor, so code that needs depth or subsampling cannot treat the
// two kinds alike; component depths come from pixelLayout().
class MXFSDK_API RGBAEssenceDescriptor : public GenericPictureEssenceDescriptor {
public:
    using GenericPictureEssenceDescriptor::GenericPictureEssenceDescriptor;
    ~RGBAEssenceDescriptor() override;
    const std::uint32_t* componentMaxRef() const;
    const std::uint32_t* componentMinRef() const;
    const std::uint32_t* alphaMaxRef() const;
    const std::uint32_t* alphaMinRef() const;
    const std::uint8_t* scanningDirection() const;
    // Up to 8 (code, depth) entries, ending before the first zero code.
    const std::vector<RGBALayoutItem>* pixelLayout() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
