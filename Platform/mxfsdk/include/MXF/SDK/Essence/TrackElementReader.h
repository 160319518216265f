#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ContentStorageProfile.h"
#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/Essence/EssenceTrack.h"
#include "MXF/SDK/IndexTables/IndexTable.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

class Reader;
class EssenceStream;

// The library's own element readers: what they share. The index table is optional;
// without one, edit units are found by walking the essence.
class MXFSDK_API TrackElementReader : public ElementReader {
public:
    TrackElementReader(Reader& reader, const EssenceTrack& track, std::shared_ptr<const IndexTables::IndexTable> index,
                       std::shared_ptr<ContentStorageProfile> profile);
    ~TrackElementReader() override;

    const Metadata::Structural::GenericSoundEssenceDescriptor* soundDescriptor() const override { return mTrack.soundDescriptor; }
    std::uint32_t trackID() const override { return mTrack.trackID; }
    std::uint32_t trackNumber() const override { return mTrack.trackNumber; }
    Types::Rational editRate() const override { return mTrack.editRate; }
    // The declared duration, unless the profile says not to trust it (-1 then).
    std::int64_t duration() const override;
    std::uint64_t position() const override { return mPosition; }
    bool atEnd() const override { return mAtEnd; }
    void restart() override;
    std::uint32_t bodySID() const override { return mTrack.bodySID; }

    const EssenceTrack& track() const { return mTrack; }
    // Edit units from `end` on (when end >= 0) are treated as absent.
    void setEnd(std::int64_t end) { mEnd = end; }
    const IndexTables::IndexTable* indexTable() const { return mIndex.get(); }

protected:
    // The memory cap for a packet: the caller's and the profile's, whichever is smaller.
    std::uint64_t memoryLimit(std::uint64_t valueLimit) const;
    void fillFromIndex(std::uint64_t editUnit, ElementRecord& record) const;
    // For sound: block align times the samples of one edit unit, when every edit unit
    // holds the same whole number of samples; 0 otherwise.
    std::uint64_t constantSoundBytesPerEditUnit() const;
    // Samples of the sound track before an edit unit (floor of k * rate / edit rate);
    // false when the rates are missing.
    bool samplesBefore(std::uint64_t editUnit, std::uint64_t& samples) const;

    Reader& mReader;
    EssenceTrack mTrack;
    std::shared_ptr<const IndexTables::IndexTable> mIndex;
    std::shared_ptr<ContentStorageProfile> mProfile;
    std::unique_ptr<EssenceStream> mStream;
    std::uint64_t mPosition = 0;
    bool mAtEnd = false;
    std::int64_t mEnd = -1;
    bool pastEnd(std::uint64_t editUnit) const { return mEnd >= 0 && editUnit >= static_cast<std::uint64_t>(mEnd); }
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
