#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Metadata/PropertyValue.h"
#include "MXF/SDK/Types/UUID.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Metadata {

class PartitionMetadata;

// One loaded header-metadata set: its key, its class in the dictionary and its
// properties, known ones decoded and unknown (dark) ones kept as tag + raw bytes.
// The typed classes of Metadata::Structural derive from it; use dynamic_cast, as<T>()
// or isKindOf() to test the kind of a set at run time.
class MXFSDK_API MetadataSet {
public:
    MetadataSet(PartitionMetadata& owner, const Types::UniversalLabel& key, std::int32_t definition);
    virtual ~MetadataSet();
    MetadataSet(const MetadataSet&) = delete;
    MetadataSet& operator=(const MetadataSet&) = delete;

    const Types::UniversalLabel& key() const { return mKey; }
    // Index of the set's class in the dictionary, or -1 for a set it does not define.
    std::int32_t definition() const { return mDefinition; }
    // The dictionary's name of the set's class ("" for an unknown set).
    std::string className() const;
    // The set is of the named dictionary class or derived from it.
    bool isKindOf(const std::string& className) const;
    template <class T>
    T* as()
    {
        return dynamic_cast<T*>(this);
    }
    template <class T>
    const T* as() const
    {
        return dynamic_cast<const T*>(this);
    }

    const Types::UUID* instanceUID() const;
    const std::vector<Property>& properties() const { return mProperties; }
    // A property by UL (version byte ignored) or by the local tag it was stored under.
    const Property* findProperty(const Types::UniversalLabel& ul) const;
    const Property* findProperty(Types::LocalTag tag) const;
    // The properties the dictionary does not define, in file order.
    std::vector<const Property*> darkProperties() const;
    PartitionMetadata& metadata() const { return mOwner; }

    // Adds or replaces a property the dictionary defines (by UL). Throws
    // Exceptions::InvalidFormat when the dictionary does not know the UL or the value
    // does not fit its type.
    void setProperty(const Types::UniversalLabel& ul, const PropertyValue& value);
    bool removeProperty(const Types::UniversalLabel& ul);

    // Used while loading.
    void addLoadedProperty(Property property);

protected:
    const Property* modelProperty(std::int32_t modelId) const;
    template <class T>
    const T* value(std::int32_t modelId) const
    {
        const Property* p = modelProperty(modelId);
        return p ? std::get_if<T>(&p->value) : nullptr;
    }
    // The set a reference names, when it is loaded; null otherwise.
    MetadataSet* resolve(const Types::UUID& instanceUID) const;
    template <class T>
    T* reference(std::int32_t modelId) const
    {
        const Types::UUID* id = value<Types::UUID>(modelId);
        return id ? dynamic_cast<T*>(resolve(*id)) : nullptr;
    }
    // The resolved sets of a reference array, in order; references to sets that are
    // not loaded (fillers, frameworks) or of another kind are left out.
    template <class T>
    std::vector<T*> references(std::int32_t modelId) const
    {
        std::vector<T*> out;
        if (const auto* ids = value<std::vector<Types::UUID>>(modelId)) {
            for (const auto& id : *ids) {
                if (T* set = dynamic_cast<T*>(resolve(id)))
                    out.push_back(set);
            }
        }
        return out;
    }
    void setModelValue(std::int32_t modelId, const PropertyValue& value);
    bool removeModelValue(std::int32_t modelId);
    // Removes item `index` of an array or batch property; false when out of range.
    bool removeArrayItem(std::int32_t modelId, std::size_t index);

private:
    void setDefined(std::int32_t definitionIndex, const PropertyValue& value);

    PartitionMetadata& mOwner;
    Types::UniversalLabel mKey;
    std::int32_t mDefinition;
    std::vector<Property> mProperties;
};

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
