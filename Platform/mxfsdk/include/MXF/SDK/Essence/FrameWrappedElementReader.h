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
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
