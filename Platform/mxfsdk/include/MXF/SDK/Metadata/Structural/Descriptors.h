#pragma once
#include <vector>

#include "MXF/SDK/Metadata/Structural/InterchangeObject.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class Locator;
class SubDescriptor;

class MXFSDK_API GenericDescriptor : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~GenericDescriptor() override;
    std::vector<Locator*> locators() const;
    // Sub-descriptors (JPEG 2000, AVC, audio channel labels...) in order.
    std::vector<SubDescriptor*> subDescriptors() const;
};

class MXFSDK_API FileDescriptor : public GenericDescriptor {
public:
    using GenericDescriptor::GenericDescriptor;
    ~FileDescriptor() override;
    const std::uint32_t* linkedTrackID() const;
    const Types::Rational* sampleRate() const;
    // -1 when the writer did not know the length yet.
    const std::int64_t* containerDuration() const;
    const Types::UniversalLabel* essenceContainer() const;
    const Types::UniversalLabel* codec() const;

    void setSampleRate(const Types::Rational& rate);
    void setEssenceContainer(const Types::UniversalLabel& label);
    void setContainerDuration(std::int64_t duration);
};

// Describes an essence container that interleaves several kinds of essence.
class MXFSDK_API MultipleDescriptor : public FileDescriptor {
public:
    using FileDescriptor::FileDescriptor;
    ~MultipleDescriptor() override;
    // The descriptors of the interleaved essence, in order.
    std::vector<FileDescriptor*> fileDescriptors() const;
    std::size_t fileDescriptorCount() const { return fileDescriptors().size(); }
    FileDescriptor* fileDescriptor(std::size_t index) const;
};

class MXFSDK_API PhysicalDescriptor : public GenericDescriptor {
public:
    using GenericDescriptor::GenericDescriptor;
    ~PhysicalDescriptor() override;
};

// The physical descriptor of a WAVE source file.
class MXFSDK_API WAVEPhysicalDescriptor : public PhysicalDescriptor {
public:
    using PhysicalDescriptor::PhysicalDescriptor;
    ~WAVEPhysicalDescriptor() override;
};

// A RIFF chunk of a WAVE source that MXF carries unchanged.
class MXFSDK_API UnknownChunk : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~UnknownChunk() override;
};

class MXFSDK_API Locator : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~Locator() override;
};

class MXFSDK_API NetworkLocator : public Locator {
public:
    using Locator::Locator;
    ~NetworkLocator() override;
    const Types::UTF16String* urlString() const;
};

class MXFSDK_API TextLocator : public Locator {
public:
    using Locator::Locator;
    ~TextLocator() override;
    const Types::UTF16String* locatorName() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
