#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/Essence/TrackElementReader.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

// Reads a frame-wrapped track: one element per content package. Content packages are
// found through the index when there is one, otherwise by walking the essence, where
// a package starts at each KLV with the key that started the first one.
class MXFSDK_API FrameWrappedElementReader : public TrackElementReader {
public:
    using TrackElementReader::TrackElementReader;
    ~FrameWrappedElementReader() override;

    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;
    bool seek(std::uint64_t editUnit) override;
    std::uint64_t elementBytesPerEditUnit() const override;

private:
    // Where content package k starts; false at the end of the essence there is.
    bool packageStart(std::uint64_t editUnit, std::uint64_t& offset, std::size_t& partition);
    bool scanTo(std::uint64_t editUnit);
    // The element key of the track, from the first content package.
    bool resolveKey();
    bool matches(const Types::UniversalLabel& key) const;
    // Where the track's element of an edit unit starts by the index's delta entry
    // DELTA (and the unit's slice offsets), as a stream offset; false when the index
    // cannot say.
    bool elementStreamOffset(std::uint64_t editUnit, std::size_t delta, std::uint64_t& streamOffset) const;
    // After the walk found the element of an edit unit at a file offset: the delta
    // entry that points there, so that later edit units go to their element at once.
    void learnDelta(std::uint64_t editUnit, std::uint64_t elementOffset);

    struct Start {
        std::uint64_t offset;
        std::size_t partition;
    };
    std::vector<Start> mStarts;  // content packages found by walking
    Types::UniversalLabel mLeadKey;
    bool mHaveLead = false;
    std::uint64_t mScanOffset = 0;
    std::size_t mScanPartition = 0;
    bool mScanStarted = false;
    bool mScanEnded = false;
    bool mKeyResolved = false;
    std::uint32_t mElementTrackNumber = 0;  // the element bytes of the element key as one number
    std::uint64_t mFirstElementSize = 0;
    // The delta entry of the track's element (-1: not known, -2: none fits).
    int mDelta = -1;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
