#include "index/ElementReadersAVCAudio.h"

#include <utility>

#include "MXF/SDK/Metadata/Structural/Structural.h"

namespace Vexilo {

CustomAVCAudioElementReader::CustomAVCAudioElementReader(ReaderPointer reader, SharedMetadata metadata)
    : CustomElementReader(std::move(reader)), mMetadata(std::move(metadata))
{
    Init();
}

CustomAVCAudioElementReader::~CustomAVCAudioElementReader() = default;

const MXF::SDK::Metadata::Structural::GenericSoundEssenceDescriptor* CustomAVCAudioElementReader::soundDescriptor()
    const
{
    return mSoundDescriptor;
}

void CustomAVCAudioElementReader::Init() {}

bool CustomAVCAudioElementReader::nextEditUnit(std::uint64_t, ElementRecord& record)
{
    record.reset();
    return false;
}

bool CustomAVCAudioElementReader::seek(std::uint64_t editUnit)
{
    mAudioPosition = editUnit;
    return true;
}

const MXF::SDK::Metadata::Structural::TimelineTrack* CustomAVCAudioElementReader::FindAudioTrack(
    const MXF::SDK::Metadata::Structural::GenericPackage*)
{
    return nullptr;
}

const MXF::SDK::Metadata::Structural::TimelineTrack* CustomAVCAudioElementReader::FindPictureTrack(
    const MXF::SDK::Metadata::Structural::GenericPackage*)
{
    return nullptr;
}

}  // namespace Vexilo
