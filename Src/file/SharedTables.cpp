#include "file/SharedTables.h"

// Function statics: made on first use, under the runtime's own guard, and
// destroyed when the library unloads, which drops the tables' references.

MediaFileStatusTable& MediaFileStatusTable::Instance()
{
    static MediaFileStatusTable table;
    return table;
}

std::shared_ptr<MediaFileStatus> MediaFileStatusTable::FindOrAddStatus(const std::u16string& path,
                                                                        const std::function<bool()>& isComplete)
{
    return FindOrAdd(path, [&] {
        auto status = std::make_shared<MediaFileStatus>(path);
        status->SetComplete(isComplete());
        if (!status->IsComplete())
            status->CreateGrowingFileMonitor();
        return status;
    });
}

namespace Vexilo {

MetaIndexTable& MetaIndexTable::Instance()
{
    static MetaIndexTable table;
    return table;
}

PartitionMetadataTable& PartitionMetadataTable::Instance()
{
    static PartitionMetadataTable table;
    return table;
}

PartitionScannerTable& PartitionScannerTable::Instance()
{
    static PartitionScannerTable table;
    return table;
}

}  // namespace Vexilo
