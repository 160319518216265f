/*
 * Removes one path's entry from four process-wide tables, using the same UTF-16 key for each so
 * that no stale entry outlives the others.
 */
#include "support/core/SharedTables.h"

#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "file/SharedTables.h"
#include "support/Files.h"

namespace VexiloTest {

void ForgetSharedTables(const std::filesystem::path& path)
{
    const std::u16string key = Utf16Path(path);
    MediaFileStatusTable::Instance().Remove(key);
    Vexilo::PartitionMetadataTable::Instance().Remove(key);
    Vexilo::PartitionScannerTable::Instance().Remove(key);
    Vexilo::MetaIndexTable::Instance().Remove(key);
}

}  // namespace VexiloTest
