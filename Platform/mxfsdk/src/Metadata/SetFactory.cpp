/*
 * Turns a class name into a typed metadata object. create() looks the name up in a static table
 * whose entries are instantiations of Make, and the chosen one constructs the Structural class
 * with owner, key and definition passed on. The table is generated from StandardModel.def, so a
 * set listed there as MXF_SET must have a Structural class of the same name or the build breaks.
 */
#include "Metadata/SetFactory.h"

#include <unordered_map>

#include "MXF/SDK/Metadata/Structural/Structural.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace SetFactory {
namespace {

using Creator = std::unique_ptr<MetadataSet> (*)(PartitionMetadata&, const Types::UniversalLabel&, std::int32_t);

template <class T>
std::unique_ptr<MetadataSet> Make(PartitionMetadata& owner, const Types::UniversalLabel& key, std::int32_t definition)
{
    return std::make_unique<T>(owner, key, definition);
}

// One entry per set of the data model that has a typed class, of the same name.
const std::unordered_map<std::string, Creator>& Creators()
{
    // Filled once, on the first call, and shared afterwards. MXF_UNTYPED_SET and MXF_PROPERTY
    // expand to nothing here, so untyped sets get no entry and create() returns null for them.
    static const std::unordered_map<std::string, Creator> sCreators = {
#define MXF_SET(name, parent, ...) {#name, &Make<Structural::name>},
#define MXF_UNTYPED_SET(name, parent, ...)
#define MXF_PROPERTY(set, name, tag, type, required, ...)
#include "MXF/SDK/MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_UNTYPED_SET
#undef MXF_PROPERTY
    };
    return sCreators;
}

}  // namespace

std::unique_ptr<MetadataSet> create(const std::string& className, PartitionMetadata& owner,
                                    const Types::UniversalLabel& key, std::int32_t definition)
{
    const auto& creators = Creators();
    auto it = creators.find(className);
    return it == creators.end() ? nullptr : it->second(owner, key, definition);
}

}  // namespace SetFactory
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
