#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/DataIO/DataSource.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"

namespace MXF {
namespace SDK {
namespace Packs {

MXFSDK_API bool isRandomIndexPack(const Types::UniversalLabel& key);

// The random index pack at the end of a file: one (BodySID, offset) entry per
// partition, kept in offset order.
class MXFSDK_API RandomIndexPack {
public:
    struct Entry {
        std::uint32_t bodySID;
        std::uint64_t offset;
    };

    RandomIndexPack();
    // Throws InvalidFormat for another key, InvalidLength when the value is not a
    // whole number of entries followed by the 4-byte overall length.
    explicit RandomIndexPack(KLV::Packet& packet);

    // Reads the pack that ends the source, or answers null when the source does not
    // end with one (a file still being written, or cut). Only the last bytes of the
    // source are read. Exceptions of the source itself pass through.
    static std::unique_ptr<RandomIndexPack> readFromEnd(DataIO::RandomAccessDataSource& source);

    // Adds an entry; an entry already at that offset is replaced.
    void add(std::uint32_t bodySID, std::uint64_t offset);
    // The entry at exactly that offset, or null.
    const Entry* find(std::uint64_t offset) const;
    // The first entry after / the last entry before an offset, or null.
    const Entry* next(std::uint64_t offset) const;
    const Entry* previous(std::uint64_t offset) const;

    const std::vector<Entry>& entries() const { return mEntries; }
    // The entries of one body SID, in offset order.
    std::vector<Entry> entriesForBodySID(std::uint32_t bodySID) const;
    std::size_t partitionCount(std::uint32_t bodySID) const;
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }

    // Writes the pack with its trailing overall length.
    std::uint64_t serialize(DataIO::DataSink& sink, std::size_t berSize = 4) const;

private:
    std::vector<Entry> mEntries;
};

}  // namespace Packs
}  // namespace SDK
}  // namespace MXF
