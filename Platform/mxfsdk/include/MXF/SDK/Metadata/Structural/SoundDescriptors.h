/*
 * Typed read access to sound descriptors, arranged as a single chain from generic sound through
 * WAVE to AES3. An AES3 descriptor therefore also passes a cast to either base, and code that
 * branches on type has to test the most derived class first.
 */
#pragma once
#include "MXF/SDK/Metadata/Structural/Descriptors.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class MXFSDK_API GenericSoundEssenceDescriptor : public FileDescriptor {
public:
    using FileDescriptor::FileDescriptor;
    ~GenericSoundEssenceDescriptor() override;
    // Not the same as the inherited sampleRate(), which may count edit units: at 48000/1 here and
    // 25/1 there, an edit unit holds 1920 samples.
    const Types::Rational* audioSamplingRate() const;
    const bool* locked() const;
    const std::int8_t* audioRefLevel() const;
    const std::uint8_t* electroSpatialFormulation() const;
    const std::uint32_t* channelCount() const;
    const std::uint32_t* quantizationBits() const;
    const std::int8_t* dialNorm() const;
    // The SoundEssenceCompression label.
    const Types::UniversalLabel* soundCompression() const;
};

class MXFSDK_API WaveAudioDescriptor : public GenericSoundEssenceDescriptor {
public:
    using GenericSoundEssenceDescriptor::GenericSoundEssenceDescriptor;
    ~WaveAudioDescriptor() override;
    // Bytes per sample frame over all channels: two 24-bit channels give 2 * 3 = 6.
    const std::uint16_t* blockAlign() const;
    const std::uint8_t* sequenceOffset() const;
    // Counts bytes, not bits: 48000 frames of 6 bytes give 288000.
    const std::uint32_t* avgBps() const;
    const Types::UniversalLabel* channelAssignment() const;
};

class MXFSDK_API AES3AudioEssenceDescriptor : public WaveAudioDescriptor {
public:
    using WaveAudioDescriptor::WaveAudioDescriptor;
    ~AES3AudioEssenceDescriptor() override;
    const std::uint8_t* emphasis() const;
    const std::uint16_t* blockStartOffset() const;
    const std::uint8_t* auxiliaryBitsMode() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
