#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/IndexTables/IndexTable.h"

namespace MXF {
namespace SDK {
namespace MXFIO {
class Reader;
}
namespace IndexTables {

// Gathers the segments of one index SID from the index areas of every partition of
// the file. Segments of another body SID are left out (a bodySID of 0 takes any); a
// segment the library cannot read is skipped with the rest of its partition's area,
// and a cut file ends the walk. Null when no segment was found.
MXFSDK_API std::unique_ptr<IndexTable> loadIndexTable(MXFIO::Reader& reader, std::uint32_t indexSID,
                                                      std::uint32_t bodySID);

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
