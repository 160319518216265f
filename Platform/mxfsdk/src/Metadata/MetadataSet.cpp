/*
 * Holds one metadata set as a list of properties and gives lookup and editing by label, by local
 * tag or by the library's model id. Names, types and tags come from the dictionary of the owning
 * PartitionMetadata, which must therefore outlive the set. Loading appends properties that are
 * already decoded, while later changes go through setDefined, which keeps the decoded value and
 * the raw bytes in step. That matters because the owner writes a set from the raw bytes alone.
 */
#include "MXF/SDK/Metadata/MetadataSet.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "MXF/SDK/MetaMetadata/StandardModel.h"

namespace MXF {
namespace SDK {
namespace Metadata {

// The definition is an index into the dictionary's sets, or negative when the dictionary does not
// know the key.
MetadataSet::MetadataSet(PartitionMetadata& owner, const Types::UniversalLabel& key, std::int32_t definition)
    : mOwner(owner), mKey(key), mDefinition(definition)
{
}

MetadataSet::~MetadataSet() = default;

std::string MetadataSet::className() const
{
    if (mDefinition < 0)
        return std::string();
    return mOwner.dictionary().dictionary().sets()[static_cast<std::size_t>(mDefinition)].name;
}

bool MetadataSet::isKindOf(const std::string& name) const
{
    const auto& dictionary = mOwner.dictionary().dictionary();
    // A name the dictionary does not have gives a negative index, so the answer is false instead
    // of an error.
    const std::int32_t ancestor = dictionary.findSetByName(name);
    return ancestor >= 0 && dictionary.isKindOf(mDefinition, ancestor);
}

const Types::UUID* MetadataSet::instanceUID() const
{
    // The identifier is an ordinary property of the set, so it can be found only after the
    // properties have been loaded.
    return value<Types::UUID>(MetaMetadata::StandardModel::kInterchangeObject_InstanceUID);
}

const Property* MetadataSet::findProperty(const Types::UniversalLabel& ul) const
{
    for (const auto& p : mProperties) {
        // A property whose tag could not be resolved has a null label and is skipped here; the
        // lookup by tag still reaches it.
        if (!p.ul.isNull() && Types::matches(p.ul, ul))
            return &p;
    }
    return nullptr;
}

const Property* MetadataSet::findProperty(Types::LocalTag tag) const
{
    for (const auto& p : mProperties) {
        if (p.tag == tag)
            return &p;
    }
    return nullptr;
}

std::vector<const Property*> MetadataSet::darkProperties() const
{
    std::vector<const Property*> out;
    for (const auto& p : mProperties) {
        if (p.isDark())
            out.push_back(&p);
    }
    return out;
}

const Property* MetadataSet::modelProperty(std::int32_t modelId) const
{
    for (const auto& p : mProperties) {
        if (p.modelId == modelId)
            return &p;
    }
    return nullptr;
}

// References between sets are stored as InstanceUIDs, so following one is a search in the owner,
// which gives null when no loaded set has that identifier.
MetadataSet* MetadataSet::resolve(const Types::UUID& instanceUID) const { return mOwner.findByInstanceUID(instanceUID); }

void MetadataSet::addLoadedProperty(Property property) { mProperties.push_back(std::move(property)); }

void MetadataSet::setDefined(std::int32_t index, const PropertyValue& value)
{
    const auto& definition = mOwner.dictionary().dictionary().properties()[static_cast<std::size_t>(index)];
    // Encoding comes before any change, so a value that does not fit the type throws and leaves
    // the set as it was.
    std::vector<std::uint8_t> raw = encodePropertyValue(definition.type, value);
    for (auto& p : mProperties) {
        // An existing property is replaced in place and keeps its tag and its position in the set.
        if (p.definition == index) {
            p.value = value;
            p.raw = std::move(raw);
            return;
        }
    }
    Property p;
    // A new property needs a local tag that the partition's primer maps to its label, and this
    // call may add that entry to the primer.
    p.tag = mOwner.dictionary().findOrGenerate(definition.ul);
    p.ul = definition.ul;
    p.definition = index;
    p.modelId = definition.modelId;
    p.value = value;
    p.raw = std::move(raw);
    mProperties.push_back(std::move(p));
}

void MetadataSet::setProperty(const Types::UniversalLabel& ul, const PropertyValue& value)
{
    const std::int32_t index = mOwner.dictionary().dictionary().findProperty(ul);
    // A property the dictionary does not define has no known type, so its value could not be
    // encoded.
    if (index < 0)
        throw Exceptions::InvalidFormat("no property " + ul.toString() + " in the dictionary", __FILE__, __LINE__);
    setDefined(index, value);
}

bool MetadataSet::removeProperty(const Types::UniversalLabel& ul)
{
    auto it = std::find_if(mProperties.begin(), mProperties.end(),
                           [&](const Property& p) { return !p.ul.isNull() && Types::matches(p.ul, ul); });
    if (it == mProperties.end())
        return false;
    mProperties.erase(it);
    return true;
}

void MetadataSet::setModelValue(std::int32_t modelId, const PropertyValue& value)
{
    // The model id is fixed in the library, but the index depends on the dictionary in use and has
    // to be looked up.
    const std::int32_t index = mOwner.dictionary().dictionary().findModelProperty(modelId);
    if (index < 0)
        throw Exceptions::InvalidFormat("the dictionary in use lacks a property the library sets", __FILE__,
                                        __LINE__);
    setDefined(index, value);
}

bool MetadataSet::removeModelValue(std::int32_t modelId)
{
    auto it = std::find_if(mProperties.begin(), mProperties.end(),
                           [&](const Property& p) { return p.modelId == modelId; });
    if (it == mProperties.end())
        return false;
    mProperties.erase(it);
    return true;
}

bool MetadataSet::removeArrayItem(std::int32_t modelId, std::size_t index)
{
    const Property* p = modelProperty(modelId);
    if (!p)
        return false;
    // The edit is made on a copy because the stored value may change only together with its raw
    // bytes, which setModelValue encodes again below.
    PropertyValue copy = p->value;
    bool removed = false;
    std::visit(
        [&](auto& v) {
            using V = std::decay_t<decltype(v)>;
            // Values of other kinds match no branch, leave removed false and make the call return
            // false, just like an index past the end.
            if constexpr (std::is_same_v<V, std::vector<Types::UUID>> ||
                          std::is_same_v<V, std::vector<Types::UniversalLabel>> ||
                          std::is_same_v<V, std::vector<std::uint32_t>>) {
                if (index < v.size()) {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(index));
                    removed = true;
                }
            }
        },
        copy);
    // Removing index 1 from three UUIDs leaves the first and third, and the raw bytes shrink from
    // 8 + 48 to 8 + 32. Removing the last item leaves an empty array in the set, not a missing
    // property.
    if (removed)
        setModelValue(modelId, copy);
    return removed;
}

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
