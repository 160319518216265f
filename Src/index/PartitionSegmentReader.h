#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/KLV/Packet.h"

namespace MXF {
namespace SDK {
namespace MXFIO {
class Partition;
}
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {

class CustomReader;

// Hands out the index table segment KLVs of one partition, one after the other.
// It asks the library's partition first; when the library refuses the partition's
// index area (a foreign KLV inside it, or one crossing its declared end), it reads
// on KLV by KLV after the last segment the library gave (from the area's start when
// it gave none), skipping fill and foreign KLVs, and
// stops at the area's end: at IndexByteCount bytes, or, when a writer left that 0,
// at the first KLV that is neither a segment nor fill. A KLV met twice at the same
// offset ends the partition and is reported.
class PartitionSegmentReader {
public:
    // Values larger than this are no index segment and are not read.
    static constexpr std::uint64_t kRawValueLimit = 0x500000;

    PartitionSegmentReader(CustomReader& reader, MXF::SDK::MXFIO::Partition& partition);

    // The next segment KLV, or null when the partition has no more. Errors of the
    // data source itself (I/O, timeout) pass to the caller.
    std::unique_ptr<MXF::SDK::KLV::Packet> Next();

    // Some KLV of this partition was read past the library.
    bool UsedRawReading() const { return mRaw; }
    // The same KLV was met twice; Next gave null then.
    bool MetRepeatedKLV() const { return mRepeated; }

private:
    std::unique_ptr<MXF::SDK::KLV::Packet> NextRaw();

    CustomReader& mReader;
    MXF::SDK::MXFIO::Partition& mPartition;
    bool mRaw = false;
    bool mRepeated = false;
    bool mDone = false;
    std::uint64_t mRawNext = 0;
    std::uint64_t mTakenEnd = 0;  // end of the last KLV handed out
    std::int64_t mPreviousKeyOffset = -1;
};

}  // namespace Vexilo
