#pragma once
// The data model compiled into the library (see StandardModel.def): the identifiers
// the typed getters use, and the ULs that link a loaded dictionary to them.
#include <cstddef>
#include <cstdint>

#include "MXF/SDK/MetaMetadata/PropertyType.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {
namespace StandardModel {

enum PropertyId : std::uint16_t {
#define MXF_SET(name, parent, ...)
#define MXF_PROPERTY(set, name, tag, type, required, ...) k##set##_##name,
#include "MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_PROPERTY
    kPropertyCount
};

struct SetEntry {
    const char* name;
    const char* parent;  // "None" for the root
    std::uint8_t key[16];
};

struct PropertyEntry {
    const char* set;
    const char* name;
    std::uint16_t localTag;
    PropertyType type;
    bool required;
    std::uint8_t ul[16];
};

extern const SetEntry kSets[];
extern const std::size_t kSetCount;
extern const PropertyEntry kProperties[];  // indexed by PropertyId

}  // namespace StandardModel
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
