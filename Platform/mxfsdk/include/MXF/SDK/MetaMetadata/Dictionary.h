#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/MetaMetadata/PropertyType.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {

struct SetDefinition {
    std::string name;
    Types::UniversalLabel key;
    std::int32_t parent = -1;  // index of the parent set, -1 for the root
};

struct PropertyDefinition {
    std::string name;
    std::uint32_t set = 0;  // index of the set that defines it
    Types::UniversalLabel ul;
    std::uint16_t localTag = 0;  // static tag; 0 when only dynamic tags are used
    PropertyType type = PropertyType::Raw;
    bool required = false;
    // The library's own identifier of this property (for its typed getters), or -1
    // for a property the library reads only generically.
    std::int32_t modelId = -1;
};

// The definitions of metadata sets and properties that header-metadata parsing uses.
// Look-ups by key or UL ignore the registry version byte, which writers set
// differently.
class MXFSDK_API Dictionary {
public:
    Dictionary();
    ~Dictionary();
    Dictionary(Dictionary&&) = default;
    Dictionary& operator=(Dictionary&&) = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    std::uint16_t kind() const { return mKind; }
    void setKind(std::uint16_t kind) { mKind = kind; }
    std::uint32_t entryCount() const { return static_cast<std::uint32_t>(mSets.size() + mProperties.size()); }

    // Adds definitions; answers the new index. A parent must be added first.
    std::uint32_t addSet(SetDefinition set);
    std::uint32_t addProperty(PropertyDefinition property);

    const std::vector<SetDefinition>& sets() const { return mSets; }
    const std::vector<PropertyDefinition>& properties() const { return mProperties; }

    // Index of the set with that key, or -1.
    std::int32_t findSet(const Types::UniversalLabel& key) const;
    std::int32_t findSetByName(const std::string& name) const;
    // Index of the property with that UL, or -1.
    std::int32_t findProperty(const Types::UniversalLabel& ul) const;
    // Index of the property whose static tag is `tag`, or -1.
    std::int32_t findStaticTag(std::uint16_t tag) const;
    // Index of the property with this library identifier, or -1.
    std::int32_t findModelProperty(std::int32_t modelId) const;
    // `set` is `ancestor` or derived from it.
    bool isKindOf(std::int32_t set, std::int32_t ancestor) const;

private:
    std::uint16_t mKind = 0;
    std::vector<SetDefinition> mSets;
    std::vector<PropertyDefinition> mProperties;
    std::unordered_map<Types::UniversalLabel, std::int32_t, Types::UniversalLabelHash> mSetByKey;
    std::unordered_map<std::string, std::int32_t> mSetByName;
    std::unordered_map<Types::UniversalLabel, std::int32_t, Types::UniversalLabelHash> mPropertyByUL;
    std::unordered_map<std::uint16_t, std::int32_t> mPropertyByTag;
    std::vector<std::int32_t> mPropertyByModelId;
};

namespace Loading {

class MXFSDK_API BinaryLoader {
public:
    // Fills the dictionary from one of our dictionary files (UTF-16 path).
    // Throws an IOError when the file cannot be read and an InvalidFormat when
    // it is not a dictionary file of a known format version, or its entries are
    // damaged.
    static void load(const std::u16string& path, Dictionary& dictionary);
    // The same from bytes in memory.
    static void load(const std::uint8_t* data, std::size_t size, Dictionary& dictionary);
};

}  // namespace Loading
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
