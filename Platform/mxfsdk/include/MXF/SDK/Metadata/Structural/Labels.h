#pragma once
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

// Set keys of the header-metadata sets.
namespace StructuralMetadataKeys {
MXFSDK_API extern const Types::UniversalLabel preface, identification, contentStorage, essenceContainerData,
    materialPackage, sourcePackage, timelineTrack, eventTrack, staticTrack, sequence, sourceClip, timecodeComponent,
    dmSegment, dmSourceClip, filler, fileDescriptor, genericPictureEssenceDescriptor, cdciEssenceDescriptor,
    rgbaEssenceDescriptor, genericSoundEssenceDescriptor, genericDataEssenceDescriptor, multipleDescriptor,
    networkLocator, textLocator, mpeg2VideoDescriptor, waveAudioDescriptor, aes3AudioEssenceDescriptor,
    wavePhysicalDescriptor, unknownChunk, jpeg2000PictureSubDescriptor, avcSubDescriptor, ancPacketsDescriptor,
    vbiDataDescriptor, taggedValue;
// The key of a private set (06.0e.2b.34.02.53.01.05.0e.09.06.07.01.01.01.03) that
// some cameras write into the header metadata.
MXFSDK_API extern const Types::UniversalLabel privateCameraSet;
}  // namespace StructuralMetadataKeys

// Data definitions of tracks and components.
namespace DataDefinitionULs {
MXFSDK_API extern const Types::UniversalLabel picture, audio, data, descriptiveMetadata, timecode12MInactive,
    timecode12MActive, timecode309M;
}  // namespace DataDefinitionULs

// Property ULs of index table segments and related items, for primers that the
// plug-in writes and for parsers above this layer.
namespace IndexTablesULs {
MXFSDK_API extern const Types::UniversalLabel indexEditRate, indexStartPosition, indexDuration, editUnitByteCount,
    indexSID, bodySID, sliceCount, positionTableCount, deltaEntryArray, indexEntryArray, isRIPPresent;
}  // namespace IndexTablesULs
namespace StructuralMetadataULs = IndexTablesULs;

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
