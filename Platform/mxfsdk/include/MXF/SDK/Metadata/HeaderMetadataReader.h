#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Templates/SharedPtr.h"

namespace MXF {
namespace SDK {
namespace Metadata {

// Reads the header metadata of a partition: the primer pack and every local set up
// to the end of the header metadata (indexTableAbsoluteOffset). A second primer pack
// starts afresh. Answers null when the partition holds no primer pack. The file may
// end inside the header metadata (a cut file): what was read before that is kept.
// `memoryLimit` caps the size of one set. A null dictionary means the built-in one.
MXFSDK_API std::unique_ptr<PartitionMetadata> readHeaderMetadata(
    MXFIO::Partition& partition, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
    std::uint64_t memoryLimit = 0x40000);

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
