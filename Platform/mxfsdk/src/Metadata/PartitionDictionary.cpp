/*
 * Translates between the local tags used in one partition and the property labels of a dictionary.
 * The dictionary is shared between partitions, while each object owns its primer, the tag table
 * that can grow as properties are added. Reading goes from tag to label and definition through
 * resolve; writing goes from label to tag through findOrGenerate. When no dictionary is given, the
 * one built from the StandardModel tables is used.
 */
#include "MXF/SDK/Metadata/PartitionDictionary.h"

#include <cstring>
#include <map>
#include <string>

#include "MXF/SDK/MetaMetadata/StandardModel.h"

namespace MXF {
namespace SDK {
namespace Metadata {

namespace Builtin {

Templates::SharedPtr<MetaMetadata::Dictionary> standardDictionary()
{
    // Built on first use; C++ makes that initialisation thread safe.
    static const Templates::SharedPtr<MetaMetadata::Dictionary> sDictionary = [] {
        using namespace MetaMetadata;
        auto* dictionary = new Dictionary;
        std::map<std::string, std::int32_t> index;
        for (std::size_t i = 0; i < StandardModel::kSetCount; ++i) {
            const auto& entry = StandardModel::kSets[i];
            SetDefinition set;
            set.name = entry.name;
            set.key = Types::UniversalLabel(entry.key);
            // A parent is found only if it was added earlier, so the table must list each parent
            // before its children. The root names "None", which is not in the map, and gets -1.
            auto parent = index.find(entry.parent);
            set.parent = parent == index.end() ? -1 : parent->second;
            index[entry.name] = static_cast<std::int32_t>(dictionary->addSet(std::move(set)));
        }
        for (std::size_t i = 0; i < StandardModel::kPropertyCount; ++i) {
            // Properties are added in table order, which is the order of PropertyId.
            const auto& entry = StandardModel::kProperties[i];
            PropertyDefinition property;
            property.name = entry.name;
            // A property that names a set absent from the set table makes at() throw, so a broken
            // table cannot produce a half-linked dictionary.
            property.set = static_cast<std::uint32_t>(index.at(entry.set));
            property.ul = Types::UniversalLabel(entry.ul);
            property.localTag = entry.localTag;
            property.type = entry.type;
            property.required = entry.required;
            dictionary->addProperty(std::move(property));
        }
        return Templates::SharedPtr<Dictionary>(dictionary);
    }();
    return sDictionary;
}

}  // namespace Builtin

// Null is accepted for either argument: the standard dictionary or an empty primer takes its
// place, so the other methods can use both pointers without checking.
PartitionDictionary::PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                         std::unique_ptr<Packs::PrimerPack> primer)
    : mDictionary(dictionary ? std::move(dictionary) : Builtin::standardDictionary()),
      mPrimer(primer ? std::move(primer) : std::make_unique<Packs::PrimerPack>())
{
}

// Takes ownership of the raw primer pointer; the caller must not delete it.
PartitionDictionary::PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                         Packs::PrimerPack* primer)
    : PartitionDictionary(std::move(dictionary), std::unique_ptr<Packs::PrimerPack>(primer))
{
}

// The primer is copied and not shared, so tags generated through one copy do not appear in the
// other.
PartitionDictionary::PartitionDictionary(const PartitionDictionary& other)
    : mDictionary(other.mDictionary), mPrimer(std::make_unique<Packs::PrimerPack>(*other.mPrimer))
{
}

PartitionDictionary::~PartitionDictionary() = default;

std::int32_t PartitionDictionary::resolve(Types::LocalTag tag, Types::UniversalLabel& ul) const
{
    // The primer has priority because it states what the tag means in this partition. If the
    // dictionary lacks the label, the result is -1 but ul keeps the label, so the property can
    // still be found by it.
    if (const Types::UniversalLabel* fromPrimer = mPrimer->find(tag)) {
        ul = *fromPrimer;
        return mDictionary->findProperty(ul);
    }
    // Dynamic tags get their meaning from the primer alone; only other tags may fall back to the
    // dictionary's fixed assignment.
    if (!tag.isDynamic()) {
        const std::int32_t index = mDictionary->findStaticTag(tag.value());
        if (index >= 0) {
            ul = mDictionary->properties()[static_cast<std::size_t>(index)].ul;
            return index;
        }
    }
    // Clearing ul tells a wholly unknown tag apart from one whose label is known but not defined.
    ul = Types::UniversalLabel();
    return -1;
}

Types::LocalTag PartitionDictionary::findOrGenerate(const Types::UniversalLabel& ul)
{
    Types::LocalTag preferred;
    const std::int32_t index = mDictionary->findProperty(ul);
    // A defined property offers its dictionary tag as the preferred one; for an unknown label
    // preferred stays default constructed.
    if (index >= 0)
        preferred = mDictionary->properties()[static_cast<std::size_t>(index)].localTag;
    return mPrimer->findOrAdd(ul, preferred);
}

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
