#pragma once
#include <functional>
#include <memory>

#include "MXF/SDK/Templates/SharedPtr.h"
#include "file/LookupTableMap.h"
#include "file/MediaFileStatus.h"

class PartitionScanner;

namespace MXF {
namespace SDK {
namespace Metadata {
class PartitionMetadata;
}
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {
class IndexTable;
// Header metadata shared by every opener of a path.
using SharedPartitionMetadata =
    MXF::SDK::Templates::SharedPtr<MXF::SDK::Metadata::PartitionMetadata, MXF::SDK::Templates::LockedCounter>;
}  // namespace Vexilo

// The process-wide tables of what is learnt once per path. Each is made on its
// first use and lives until the library is unloaded; entries are kept for the
// whole time, so the next open of a path finds them.

class MediaFileStatusTable : public LookupTableMap<std::shared_ptr<MediaFileStatus>> {
public:
    static MediaFileStatusTable& Instance();

    // The shared status of PATH. The first opener's IS_COMPLETE decides whether
    // the file is complete; an incomplete file gets a monitor. The status is
    // settled before it enters the table, so no other opener can see it half made.
    std::shared_ptr<MediaFileStatus> FindOrAddStatus(const std::u16string& path, const std::function<bool()>& isComplete);
};

namespace Vexilo {

class MetaIndexTable : public LookupTableMap<std::shared_ptr<IndexTable>> {
public:
    static MetaIndexTable& Instance();
};

// The one table whose entries leave again: a growing file's header metadata is
// dropped on close, so the next open reads it anew.
class PartitionMetadataTable : public LookupTableMap<SharedPartitionMetadata> {
public:
    static PartitionMetadataTable& Instance();
};

class PartitionScannerTable : public LookupTableMap<std::shared_ptr<PartitionScanner>> {
public:
    static PartitionScannerTable& Instance();
};

}  // namespace Vexilo
