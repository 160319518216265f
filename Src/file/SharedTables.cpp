#include "file/SharedTables.h"

// Function statics: made on first use, under the runtime's own guard, and
// destroyed when the library unloads, which drops the tables' references.

MediaFileStatusTable& MediaFileStatusTable::Instance()
{
    static MediaFileStatusTable table;
    return table;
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
