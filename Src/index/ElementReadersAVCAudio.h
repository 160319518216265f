#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Templates/SharedPtr.h"
#include "index/ElementReaders.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {
class GenericPackage;
class TimelineTrack;
class WaveAudioDescriptor;
}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {

// Reads the audio of camera AVC files that keep each sound channel in body
// partitions of a body SID of its own (channel n in body SID n + 3), each
// partition holding one KLV of many edit units: the partition and the byte
// position of an edit unit's audio are computed, and each edit unit is handed
// out as a packet over its bytes of that KLV.
class CustomAVCAudioElementReader : public CustomElementReader, public CustomAudioElementReader {
public:
    using SharedMetadata =
        MXF::SDK::Templates::SharedPtr<MXF::SDK::Metadata::PartitionMetadata, MXF::SDK::Templates::LockedCounter>;

    CustomAVCAudioElementReader(ReaderPointer reader, SharedMetadata metadata);
    ~CustomAVCAudioElementReader() override;

    const MXF::SDK::Metadata::Structural::GenericSoundEssenceDescriptor* soundDescriptor() const override;
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;
    bool seek(std::uint64_t editUnit) override;
    using CustomElementReader::seek;
    std::uint64_t elementBytesPerEditUnit() const override { return mBytesPerEditUnit; }

    std::uint64_t GetDuration() const { return mDuration; }
    std::uint64_t GetEditUnitsPerAudioKLV() const { return mEditUnitsPerAudioKLV; }

    // The package's first timeline track whose sequence has the sound (picture)
    // data definition; null when there is none.
    static const MXF::SDK::Metadata::Structural::TimelineTrack* FindAudioTrack(
        const MXF::SDK::Metadata::Structural::GenericPackage* package);
    static const MXF::SDK::Metadata::Structural::TimelineTrack* FindPictureTrack(
        const MXF::SDK::Metadata::Structural::GenericPackage* package);

private:
    void Init();

    const MXF::SDK::Metadata::Structural::WaveAudioDescriptor* mSoundDescriptor = nullptr;
    SharedMetadata mMetadata;
    std::uint64_t mAudioPosition = 0;
    std::uint64_t mDuration = 0;
    std::uint64_t mEditUnitsPerAudioKLV = 0;
    std::unique_ptr<MXF::SDK::KLV::Packet> mCurrentAudioKLV;
    std::uint32_t mBytesPerEditUnit = 0;
    std::uint32_t mBytesPerEditUnitNumerator = 0;
    std::uint32_t mBytesPerEditUnitDenominator = 1;
    std::uint32_t mEssenceContainerCount = 0;
};

}  // namespace Vexilo
