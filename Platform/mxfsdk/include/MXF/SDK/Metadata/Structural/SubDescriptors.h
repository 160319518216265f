/*
 * Typed read access to the codec details that accompany a picture descriptor. These sets are not
 * file descriptors themselves; they are reached through GenericDescriptor::subDescriptors(), whose
 * elements are SubDescriptor pointers that a caller casts to the JPEG 2000 or AVC class.
 */
#pragma once
#include <vector>

#include "MXF/SDK/Metadata/Structural/InterchangeObject.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class MXFSDK_API SubDescriptor : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~SubDescriptor() override;
};

class MXFSDK_API JPEG2000PictureSubDescriptor : public SubDescriptor {
public:
    using SubDescriptor::SubDescriptor;
    ~JPEG2000PictureSubDescriptor() override;
    const std::uint16_t* Rsiz() const;
    // Sizes and offsets lie on the JPEG 2000 reference grid, so the image width is Xsiz - XOsiz,
    // not Xsiz alone. With zero offsets, an Xsiz of 4096 and an XTsiz of 1024 give four tiles
    // across.
    const std::uint32_t* Xsiz() const;
    const std::uint32_t* Ysiz() const;
    const std::uint32_t* XOsiz() const;
    const std::uint32_t* YOsiz() const;
    const std::uint32_t* XTsiz() const;
    const std::uint32_t* YTsiz() const;
    const std::uint32_t* XTOsiz() const;
    const std::uint32_t* YTOsiz() const;
    // The component count, which the number of entries in pictureComponentSizing() should match.
    const std::uint16_t* Csiz() const;
    // One (Ssiz, XRsiz, YRsiz) entry per component.
    const std::vector<J2KComponentSizing>* pictureComponentSizing() const;
    const std::vector<std::uint8_t>* codingStyleDefault() const;
    const std::vector<std::uint8_t>* quantizationDefault() const;
    // Uses the same item type as RGBAEssenceDescriptor::pixelLayout().
    const std::vector<RGBALayoutItem>* j2cLayout() const;
};

class MXFSDK_API AVCSubDescriptor : public SubDescriptor {
public:
    using SubDescriptor::SubDescriptor;
    ~AVCSubDescriptor() override;
    const std::uint8_t* decodingDelay() const;
    const bool* constantBPictureFlag() const;
    const std::uint8_t* codedContentKind() const;
    const bool* closedGOPIndicator() const;
    const bool* identicalGOPIndicator() const;
    const std::uint16_t* maximumGOPSize() const;
    const std::uint16_t* maximumBPictureCount() const;
    const std::uint32_t* maximumBitrate() const;
    const std::uint32_t* averageBitrate() const;
    // Read with profileConstraint(), since the constraint flags separate variants that share a
    // profile number, such as High 10 and High 10 Intra, both 110.
    const std::uint8_t* profile() const;
    const std::uint8_t* profileConstraint() const;
    // Ten times the usual level number, so 41 stands for level 4.1.
    const std::uint8_t* level() const;
    const std::uint8_t* maximumRefFrames() const;
    // A byte rather than a bool, unlike the indicators above, so do not compare it with 1 to test
    // for presence.
    const std::uint8_t* sequenceParameterSetFlag() const;
    const std::uint8_t* pictureParameterSetFlag() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
