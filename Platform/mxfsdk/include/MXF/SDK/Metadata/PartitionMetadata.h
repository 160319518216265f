#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Metadata/MetadataSet.h"
#include "MXF/SDK/Metadata/PartitionDictionary.h"

namespace MXF {
namespace SDK {
namespace Metadata {

// The header metadata of one partition: the sets loaded into it and the dictionary
// that gives them meaning. It keeps its own copy of the partition dictionary (the
// shared library dictionary and the primer), so the dictionary object it was built
// from may be dropped at once.
class MXFSDK_API PartitionMetadata {
public:
    explicit PartitionMetadata(const PartitionDictionary& dictionary);
    ~PartitionMetadata();
    PartitionMetadata(const PartitionMetadata&) = delete;
    PartitionMetadata& operator=(const PartitionMetadata&) = delete;

    // Turns one local-set KLV into a set object and keeps it. Any local set key is
    // accepted: a set the dictionary does not define is kept with all its properties
    // dark. Items that run past the end of the set are dropped with the rest of the
    // set's value. Throws Exceptions::NotEnoughData when the file ends inside the
    // value and Exceptions::InvalidLength when the value is larger than the packet's
    // memory limit.
    MetadataSet* load(KLV::Packet& packet);
    MetadataSet* load(const Types::UniversalLabel& key, const std::uint8_t* value, std::size_t size);

    // All sets of one key (version byte ignored), in load order.
    std::vector<MetadataSet*> find(const Types::UniversalLabel& key) const;
    // All sets of a dictionary class or a class derived from it.
    std::vector<MetadataSet*> findKindOf(const std::string& className) const;
    MetadataSet* findByInstanceUID(const Types::UUID& instanceUID) const;
    std::vector<MetadataSet*> sets() const;
    std::size_t size() const { return mSets.size(); }

    const PartitionDictionary& dictionary() const { return mDictionary; }
    PartitionDictionary& dictionary() { return mDictionary; }

    // Writes the header metadata: the primer pack (when `withPrimer`), then every set as
    // a local-set KLV, then a fill KLV so that at least `minimumSize` bytes are written
    // in all (0: none). `berSize4` writes 4-byte BER lengths. Answers the bytes written.
    std::uint64_t serialize(DataIO::DataSink& sink, bool withPrimer, std::uint64_t minimumSize, bool berSize4);

private:
    PartitionDictionary mDictionary;
    std::vector<std::unique_ptr<MetadataSet>> mSets;
    std::unordered_map<Types::UUID, MetadataSet*, Types::UUIDHash> mByInstanceUID;
};

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
