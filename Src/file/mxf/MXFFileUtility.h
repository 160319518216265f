#pragma once
#include <cstdint>
#include <string>

#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Utils/TimeCode.h"
#include "file/mxf/MXFHelpers.h"

// Operations on a whole MXF file by its path: identification, a quick summary,
// and reading and rewriting its header metadata in place.
namespace MXFUtils {

// The header metadata (every set) of the reader's first partition with final
// metadata, after its Random Index Pack has been loaded. False when either is
// missing or the library fails.
bool LoadHeaderMetadata(MXF::SDK::MXFIO::Reader& reader, Vexilo::PartitionMetadataPtr& metadata);

// The material package UMID of the file; a new basic UMID when its header
// metadata cannot be had.
MXF::SDK::Types::UMID32 GetFileUMID(const std::u16string& path);

// File offset of the value of the first KLV of the body that holds the first
// essence container, with the value's length; 0 when it cannot be found.
std::uint64_t FindFirstEssenceValue(const std::u16string& path, std::uint64_t& length);

// A summary of a file; outputs that cannot be found keep their values.
struct QuickInfo {
    MXF::SDK::Utils::TimeCode timecode;
    std::int64_t duration = 0;
    std::uint64_t firstEssenceOffset = 0;
    std::uint64_t firstEssenceLength = 0;
    std::u16string fileName;
    std::u16string umidText;
};
void QuickFileInfo(const std::u16string& path, QuickInfo& info);

// The header metadata of the reader's first partition with final metadata, as
// Vexilo::ReadPartitionMetadata keeps it but without the private set. Empty
// without a reader or such a partition.
Vexilo::PartitionMetadataPtr LoadFilteredHeaderMetadata(MXF::SDK::MXFIO::Reader* reader);

// Writes METADATA over the header metadata of the file's header partition and
// fills the rest of that area, leaving every other byte of the file as it was.
// Refused, with the file untouched, when the metadata does not fit the area
// with room for a fill; the answer says whether the file was rewritten. I/O
// failures are thrown.
bool RewriteHeaderMetadata(const std::u16string& path, Vexilo::PartitionMetadataPtr metadata);

}  // namespace MXFUtils
