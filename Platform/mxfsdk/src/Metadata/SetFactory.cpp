#include "Metadata/SetFactory.h"

#include <unordered_map>

#include "MXF/SDK/Metadata/Structural/Structural.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace SetFactory {
namespace {

using Creator = std::unique_ptr<MetadataSet> (*)(PartitionMetadata&, const Types::UniversalLabel&, std::int32_t);

template <class T>
std::unique_ptr<MetadataSet> Make(PartitionMetadata& owner, const Types::UniversalLabel& key, std::int32_t definition)
{
    return std::make_unique<T>(owner, key, definition);
}

// One entry per dictionary class that has a typed class; the names are those of
// the data model table.
const std::unordered_map<std::string, Creator>& Creators()
{
    using namespace Structural;
    static const std::unordered_map<std::string, Creator> sCreators = {
        {"InterchangeObject", &Make<InterchangeObject>},
        {"Preface", &Make<Preface>},
        {"Identification", &Make<Identification>},
        {"ContentStorage", &Make<ContentStorage>},
        {"EssenceContainerData", &Make<EssenceContainerData>},
        {"GenericPackage", &Make<GenericPackage>},
        {"MaterialPackage", &Make<MaterialPackage>},
        {"SourcePackage", &Make<SourcePackage>},
        {"GenericTrack", &Make<GenericTrack>},
        {"StaticTrack", &Make<StaticTrack>},
        {"TimelineTrack", &Make<TimelineTrack>},
        {"EventTrack", &Make<EventTrack>},
        {"StructuralComponent", &Make<StructuralComponent>},
        {"Sequence", &Make<Sequence>},
        {"SourceClip", &Make<SourceClip>},
        {"TimecodeComponent", &Make<TimecodeComponent>},
        {"Filler", &Make<Filler>},
        {"DMSegment", &Make<DMSegment>},
        {"DMSourceClip", &Make<DMSourceClip>},
        {"DMFramework", &Make<DMFramework>},
        {"TaggedValue", &Make<TaggedValue>},
        {"GenericDescriptor", &Make<GenericDescriptor>},
        {"FileDescriptor", &Make<FileDescriptor>},
        {"MultipleDescriptor", &Make<MultipleDescriptor>},
        {"PhysicalDescriptor", &Make<PhysicalDescriptor>},
        {"WAVEPhysicalDescriptor", &Make<WAVEPhysicalDescriptor>},
        {"UnknownChunk", &Make<UnknownChunk>},
        {"Locator", &Make<Locator>},
        {"NetworkLocator", &Make<NetworkLocator>},
        {"TextLocator", &Make<TextLocator>},
        {"GenericPictureEssenceDescriptor", &Make<GenericPictureEssenceDescriptor>},
        {"CDCIEssenceDescriptor", &Make<CDCIEssenceDescriptor>},
        {"MPEG2VideoDescriptor", &Make<MPEG2VideoDescriptor>},
        {"RGBAEssenceDescriptor", &Make<RGBAEssenceDescriptor>},
        {"GenericSoundEssenceDescriptor", &Make<GenericSoundEssenceDescriptor>},
        {"WaveAudioDescriptor", &Make<WaveAudioDescriptor>},
        {"AES3AudioEssenceDescriptor", &Make<AES3AudioEssenceDescriptor>},
        {"GenericDataEssenceDescriptor", &Make<GenericDataEssenceDescriptor>},
        {"ANCPacketsDescriptor", &Make<ANCPacketsDescriptor>},
        {"VBIDataDescriptor", &Make<VBIDataDescriptor>},
        {"SubDescriptor", &Make<SubDescriptor>},
        {"JPEG2000PictureSubDescriptor", &Make<JPEG2000PictureSubDescriptor>},
        {"AVCSubDescriptor", &Make<AVCSubDescriptor>},
    };
    return sCreators;
}

}  // namespace

std::unique_ptr<MetadataSet> create(const std::string& className, PartitionMetadata& owner,
                                    const Types::UniversalLabel& key, std::int32_t definition)
{
    const auto& creators = Creators();
    auto it = creators.find(className);
    return it == creators.end() ? nullptr : it->second(owner, key, definition);
}

}  // namespace SetFactory
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
