#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/DataIO/DataSource.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"

namespace MXF {
namespace SDK {
namespace KLV {

// Reads KLV packets one after the other from the source's current position.
//
// This is the one place where lengths from the file meet the bytes that are really
// there: a packet whose key, BER length or value does not fit in what the source
// holds is refused with Exceptions::NotEnoughData before anything is allocated for
// it, and the source is left where it stood (so a caller can tell that nothing was
// consumed, and can retry once a growing file has grown).
class MXFSDK_API Reader {
public:
    explicit Reader(DataIO::RandomAccessDataSource& source);
    ~Reader();

    // The next packet, or null at the end of the source. Only the key and the length
    // are read; the source then stands at the first byte of the value.
    // `consumed` is increased by the number of source bytes this call moved past
    // (key and length), and is left alone when the call fails.
    // `memoryLimit` caps the bytes the packet's value may hold in memory at once
    // (see Value::bytes); 0 leaves the bound to the source's size.
    // Throws NotEnoughData (see above), InvalidFormat for bytes that do not begin
    // with the SMPTE key prefix (06 0e 2b 34), InvalidFormat / InvalidLength for a
    // malformed BER length, and lets exceptions of the source pass unchanged.
    std::unique_ptr<Packet> nextKLV(std::uint64_t& consumed, std::uint64_t memoryLimit = 0);
    std::unique_ptr<Packet> nextKLV();
    // Seeks to `offset` first.
    std::unique_ptr<Packet> readKLVAt(std::uint64_t offset, std::uint64_t memoryLimit = 0);

    // When set, a packet whose value runs past the end of the source is returned with
    // the part that is there (Packet::isTruncated) instead of being refused; readers
    // of files that are still being written use this.
    void setTruncatedValuesAllowed(bool allowed) { mTruncatedAllowed = allowed; }
    bool truncatedValuesAllowed() const { return mTruncatedAllowed; }

    DataIO::RandomAccessDataSource& source() const { return mSource; }

private:
    DataIO::RandomAccessDataSource& mSource;
    bool mTruncatedAllowed = false;
};

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
