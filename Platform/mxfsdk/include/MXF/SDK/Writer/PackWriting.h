#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "MXF/SDK/Writer/ByteWriter.h"

namespace MXF {
namespace SDK {
namespace Writer {

// The fields of a partition pack as they are written.
struct MXFSDK_API PartitionPackFields {
    enum Kind : std::uint8_t { kHeader = 2, kBody = 3, kFooter = 4 };
    // Byte 15 of the pack key: 1 open incomplete, 2 closed incomplete, 3 open complete,
    // 4 closed complete.
    enum Status : std::uint8_t { kOpenIncomplete = 1, kClosedIncomplete = 2, kOpenComplete = 3, kClosedComplete = 4 };

    Kind kind = kHeader;
    Status status = kClosedComplete;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 3;
    std::uint32_t kagSize = 1;
    std::uint64_t thisPartition = 0;
    std::uint64_t previousPartition = 0;
    std::uint64_t footerPartition = 0;
    std::uint64_t headerByteCount = 0;
    std::uint64_t indexByteCount = 0;
    std::uint32_t indexSID = 0;
    std::uint64_t bodyOffset = 0;
    std::uint32_t bodySID = 0;
    Key operationalPattern{};
    std::vector<Key> essenceContainers;

    Key key() const;
    // Bytes of the whole pack KLV with the BER length size the writer uses (4).
    std::uint64_t packSize() const { return 16 + 4 + valueSize(); }
    std::uint64_t valueSize() const { return 88 + 16 * essenceContainers.size(); }
};

// Writes a partition pack with a 4-byte BER length; answers the offset of its key.
MXFSDK_API std::size_t writePartitionPack(ByteWriter& out, const PartitionPackFields& fields);
// Rewrites a pack written earlier at keyOffset (fields known only later: footer
// offset, byte counts). The essence container count must not change.
MXFSDK_API void rewritePartitionPack(std::vector<std::uint8_t>& file, std::size_t keyOffset,
                                     const PartitionPackFields& fields);

// One primer entry: a local tag and the label it stands for.
using PrimerEntry = std::pair<std::uint16_t, Key>;
MXFSDK_API void writePrimerPack(ByteWriter& out, const std::vector<PrimerEntry>& entries);

// One random index pack entry: body SID and partition offset.
using RandomIndexEntry = std::pair<std::uint32_t, std::uint64_t>;
// Writes the pack, its last four bytes being the length of the whole pack.
MXFSDK_API void writeRandomIndexPack(ByteWriter& out, const std::vector<RandomIndexEntry>& entries);

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
