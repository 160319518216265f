#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/TrackElementReader.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

// Reads a clip-wrapped track: the whole track is one KLV. The element of edit unit k
// is a packet over the clip value from k's first byte to the end of the value, so
// edit unit 0 gives the whole clip and any k can be entered. k's first byte comes
// from the index (CBE byte count, or VBE entries, whose offsets count from the clip
// value's first byte or from its key: the entry of edit unit 0 tells which), or for
// sound from the sample layout. A clip cut short (a file still being written) is read
// as far as its bytes reach.
class MXFSDK_API ClipWrappedElementReader : public TrackElementReader {
public:
    using TrackElementReader::TrackElementReader;
    ~ClipWrappedElementReader() override;

    bool isFrameWrapped() const override { return false; }
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;
    bool seek(std::uint64_t editUnit) override;
    std::uint64_t elementBytesPerEditUnit() const override;

    // Offset of edit unit k's first byte inside the clip value; false when it cannot
    // be known or lies beyond the bytes there are.
    bool offsetOf(std::uint64_t editUnit, std::uint64_t& offset);

    // True when the track's first element holds more than one edit unit: a track
    // labelled frame-wrapped but written as one KLV (as some OP-Atom writers do), which
    // must be read as clip-wrapped. Edit unit 1 must start inside the first element,
    // by the index or by the sound layout.
    static bool holdsSeveralEditUnits(Reader& reader, const EssenceTrack& track,
                                      const std::shared_ptr<const IndexTables::IndexTable>& index);

private:
    bool findClip();
    bool indexCountsOurEditUnits() const;

    std::unique_ptr<KLV::Packet> mClip;
    bool mSearched = false;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
