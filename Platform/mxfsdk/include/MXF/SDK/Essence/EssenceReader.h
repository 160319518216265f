#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "MXF/SDK/Essence/ContentStorageProfile.h"
#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/Rational.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {
class GenericPackage;
class Preface;
}  // namespace Structural
}  // namespace Metadata
namespace MXFIO {

class Reader;

// Reads the essence of a package edit unit by edit unit, every essence track at once:
// the package's own container, or for a material package the container of the file
// package its tracks refer to. Tracks whose data definition the profile knows are left
// to the profile and not read here.
class MXFSDK_API EssenceReader {
public:
    EssenceReader(Reader& reader, const Metadata::Structural::Preface* preface,
                  const Metadata::Structural::GenericPackage* package, bool useIndex = true,
                  bool detectPhysicalWrapping = true, std::shared_ptr<ContentStorageProfile> profile = nullptr);
    ~EssenceReader();

    void setContentStorageProfile(std::shared_ptr<ContentStorageProfile> profile);

    // The next edit unit of every track into records(); false at the end of the
    // essence. A track without an element in that edit unit has a record without a
    // packet. The file's KLV reader stands after the last element read.
    bool nextElementEditUnit(std::uint64_t valueLimit = 0);
    const std::vector<ElementRecord>& records() const { return mRecords; }

    // Moves to the edit unit that holds the time (seconds from the start).
    bool seek(const Types::Rational& seconds);
    // Seconds: the longest track's duration, and the time of the next edit unit.
    Types::Rational duration() const;
    Types::Rational position() const;
    Types::Rational editRate() const { return mEditRate; }

    std::size_t trackCount() const { return mTrackIDs.size(); }
    std::uint32_t trackID(std::size_t i) const { return i < mTrackIDs.size() ? mTrackIDs[i] : 0; }
    const std::vector<std::uint32_t>& trackIDs() const { return mTrackIDs; }

private:
    void build();

    Reader& mReader;
    const Metadata::Structural::GenericPackage* mPackage;
    const Metadata::Structural::Preface* mPreface;
    bool mUseIndex;
    bool mDetectPhysicalWrapping;
    std::shared_ptr<ContentStorageProfile> mProfile;
    std::unique_ptr<ContentStorageReader> mContainer;
    std::vector<std::uint32_t> mTrackIDs;
    std::vector<std::unique_ptr<ElementReader>> mReaders;
    std::vector<ElementRecord> mRecords;
    Types::Rational mEditRate{0, 0};
    std::int64_t mDuration = -1;
    std::uint64_t mPosition = 0;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
