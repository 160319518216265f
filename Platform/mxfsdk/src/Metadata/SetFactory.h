#pragma once
// Creates the typed object for a dictionary class name.
#include <memory>
#include <string>

#include "MXF/SDK/Metadata/MetadataSet.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace SetFactory {

// Null when the library has no class of that name.
std::unique_ptr<MetadataSet> create(const std::string& className, PartitionMetadata& owner,
                                    const Types::UniversalLabel& key, std::int32_t definition);

}  // namespace SetFactory
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
