#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Packs {

// Partition kinds, as byte 13 of the pack key holds them.
enum PartitionKind : std::uint8_t {
    kHeaderPartition = 2,
    kBodyPartition = 3,
    kFooterPartition = 4,
};

// Partition status, as byte 14 of the pack key holds it. A generic-stream
// partition (a body partition carrying a generic stream) has status byte 0x11.
enum PartitionStatus : std::uint8_t {
    kOpenIncomplete = 1,
    kClosedIncomplete = 2,
    kOpenComplete = 3,
    kClosedComplete = 4,
    kGenericStream = 0x11,
};

// A partition pack key of any kind and status (version byte ignored).
MXFSDK_API bool isPartitionPack(const Types::UniversalLabel& key);

// A partition pack (SMPTE 377-1): every field, plus where it was found.
class MXFSDK_API PartitionPack {
public:
    PartitionPack();
    // Parses the packet's value. Throws Exceptions::InvalidFormat when the key is no
    // partition pack key and Exceptions::InvalidLength when the value is too short or
    // its batch of essence-container labels does not fit.
    explicit PartitionPack(KLV::Packet& packet);

    // The key as stored; kind in byte 13, status in byte 14.
    const Types::UniversalLabel& key() const { return mKey; }
    std::uint8_t kind() const { return mKey[13]; }
    std::uint8_t status() const { return mKey[14]; }
    bool isHeader() const { return kind() == kHeaderPartition; }
    bool isBody() const { return kind() == kBodyPartition; }
    bool isFooter() const { return kind() == kFooterPartition; }
    bool isGenericStream() const { return status() == kGenericStream; }
    // Closed: the header metadata of this partition is final. Complete: it holds all
    // the metadata it should. A generic-stream partition counts as closed/complete.
    bool isClosed() const;
    bool isOpen() const { return !isClosed(); }
    bool isComplete() const;
    // Sets kind (2, 3, 4) and status (1 to 4, or 0x11) in the key.
    void setKind(std::uint8_t kind);
    void setStatus(std::uint8_t status);

    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 3;
    std::uint32_t KAGSize = 1;
    std::uint64_t thisPartition = 0;
    std::uint64_t previousPartition = 0;
    std::uint64_t footerPartition = 0;
    std::uint64_t headerByteCount = 0;
    std::uint64_t indexByteCount = 0;
    std::uint32_t indexSID = 0;
    std::uint64_t bodyOffset = 0;
    std::uint32_t bodySID = 0;
    Types::UniversalLabel operationalPattern;
    std::vector<Types::UniversalLabel> essenceContainers;

    // Where the pack was read: its key's file offset, its BER length size and the
    // whole pack KLV length. Zero for a pack made in memory.
    std::uint64_t keyAbsoluteOffset() const { return mKeyOffset; }
    std::uint8_t berLength() const { return mBerLength; }
    std::uint64_t packLength() const { return mPackLength; }

    // Writes the pack as one KLV (BER size 4, as most writers use). Answers its size.
    std::uint64_t serialize(DataIO::DataSink& sink, std::size_t berSize = 4) const;

private:
    Types::UniversalLabel mKey;
    std::uint64_t mKeyOffset = 0;
    std::uint8_t mBerLength = 0;
    std::uint64_t mPackLength = 0;
};

}  // namespace Packs
}  // namespace SDK
}  // namespace MXF
