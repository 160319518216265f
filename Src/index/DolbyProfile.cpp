/*
 * Answers the content-storage reader's queries and, as its factory, builds a DolbyElementReader on
 * the shared file reader and the borrowed Preface, whose metadata must outlive both.
 */
#include "index/DolbyProfile.h"

#include <utility>

#include "index/DolbyElementReader.h"
#include "index/DolbyMetadataLabels.h"

namespace Vexilo {

DolbyProfile::DolbyProfile(std::shared_ptr<CustomReader> reader,
                           const MXF::SDK::Metadata::Structural::Preface* preface)
    : mReader(std::move(reader)), mPreface(preface)
{
}

DolbyProfile::~DolbyProfile() = default;

int DolbyProfile::declaredDuration(std::int64_t& duration) const
{
    duration = 0;
    return kAnswered;
}

int DolbyProfile::isEssenceDataDefinition(const MXF::SDK::Types::UniversalLabel& dataDefinition, bool& known) const
{
    // For other labels known keeps the value the caller gave it.
    if (dataDefinition == DolbyDataDefinition())
        known = true;
    return kAnswered;
}

int DolbyProfile::readsToEndOfData(bool& value) const
{
    value = false;
    return kAnswered;
}

bool DolbyProfile::create(std::unique_ptr<MXF::SDK::MXFIO::ElementReader>& reader, std::uint32_t trackID,
                          const MXF::SDK::Types::Rational& editRate)
{
    // The track ID is not checked here: whichever track is asked for gets a Dolby reader.
    reader = std::make_unique<DolbyElementReader>(mReader, mPreface, trackID, editRate);
    return true;
}

}  // namespace Vexilo
