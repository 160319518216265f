#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "MXF/SDK/Types/Rational.h"
#include "file/mxf/MXFHelpers.h"
#include "file/MediaFileDescriptor.h"
#include "host/InfoOutcome.h"
#include "host/services/TimecodeRecord.h"
#include "host/services/VideoInfo.h"

namespace Vexilo {

class EssenceDescriptor;
class IEssenceDescriptorSupport;
class ParentMediaContainer;

// The importer's fields that the open and index of a file sets: the chosen
// essence descriptor, host ticks per frame, the clip's edit rate and the
// analysis text.
struct InfoImporterFields {
    std::shared_ptr<EssenceDescriptor> mEssenceDescriptor;
    std::int64_t mTicksPerFrame = 1;
    MXF::SDK::Types::Rational mEditRate{1, 1};
    std::u16string mDetailsText;
};

// Chooses the essence descriptor of one segment's file, lets it fill the video
// part of the host's file-information record, loads the file's index table in
// the normal or the speculative mode, settles the duration and fills the video
// description and the timecode record of the file. kSuccess; kNoFileToOpen,
// kNoEssenceDescriptor, kDamagedEditRate, kNoPreface or kIndexScanStopped.
// Exceptions of the MXF library other than the partition scan's pass to the
// caller.
InfoOutcome OpenAndIndex(ParentMediaContainer& container, IEssenceDescriptorSupport* support,
                         InfoImporterFields& importer, MediaFileDescriptorPtr file, void* record, VideoInfo& video,
                         TimecodeRecord& timecode);

// The start timecode and tape name of a file at the rate NUMERATOR/DENOMINATOR:
// the file's timecode component, else the start of its first source clip. A
// record filled for an earlier file is emptied first.
void FillTimecodeRecord(TimecodeRecord& record, const PartitionMetadataPtr& metadata, std::uint32_t numerator,
                        std::uint32_t denominator);
// The name of the first named tape source package that is not a signature; NAME
// keeps its value when there is none.
void FindTapeSourceName(const PartitionMetadataPtr& metadata, std::u16string& name);
// The primary material package's name (unless it is a generic "material
// package" name) and its UMID as text.
void ReadMaterialPackageNames(const Structural::Preface* preface, std::u16string& name, std::u16string& identifier);

// Whether a long-GOP file is indexed in the speculative mode: when its length
// in hours is strictly above the threshold, or while it is still growing. A
// zero rate counts as no length.
bool IsSpeculativeIndexing(std::uint32_t editRateNumerator, std::uint32_t editRateDenominator, std::int64_t duration,
                           float thresholdHours, bool growing);

// The host's time-display code for a timecode base at a rate.
std::int32_t TimecodeDisplayCode(std::uint32_t base, std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                                 bool dropFrame);

// "hh:mm:ss:ff" (";" before the frames for drop-frame display codes) of a
// start timecode counted in frames at a timecode base, as the host shows it for
// a display code.
std::u16string TimecodeText(std::int64_t startFrames, std::uint32_t base, std::int32_t displayCode);

}  // namespace Vexilo
