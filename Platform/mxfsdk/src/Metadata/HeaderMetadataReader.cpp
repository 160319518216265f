#include "MXF/SDK/Metadata/HeaderMetadataReader.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Packs/PrimerPack.h"

namespace MXF {
namespace SDK {
namespace Metadata {

std::unique_ptr<PartitionMetadata> readHeaderMetadata(MXFIO::Partition& partition,
                                                      Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                                      std::uint64_t memoryLimit)
{
    if (!partition.hasHeaderMetadata())
        return nullptr;
    auto& source = partition.reader().source();
    auto& klv = partition.reader().klvReader();
    const std::uint64_t end = partition.indexTableAbsoluteOffset();
    std::unique_ptr<PartitionMetadata> metadata;
    source.seek(partition.metadataAbsoluteOffset());
    while (source.absoluteOffset() < end) {
        std::unique_ptr<KLV::Packet> packet;
        try {
            std::uint64_t consumed = 0;
            packet = klv.nextKLV(consumed, memoryLimit);
        } catch (const Exceptions::NotEnoughData&) {
            break;  // the file ends inside the header metadata
        } catch (const Exceptions::InvalidFormat&) {
            break;  // no KLV here: what was read so far is the metadata
        }
        if (!packet)
            break;
        const auto& key = packet->key();
        if (Packs::isPrimerPack(key)) {
            auto primer = std::make_unique<Packs::PrimerPack>(*packet);
            metadata = std::make_unique<PartitionMetadata>(PartitionDictionary(dictionary, std::move(primer)));
        } else if (metadata && KLV::isMetadataSet(key)) {
            try {
                metadata->load(*packet);
            } catch (const Exceptions::InvalidLength&) {
                // A set larger than the limit is left out rather than read.
            }
        }
        source.seek(packet->endAbsoluteOffset());
    }
    return metadata;
}

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
