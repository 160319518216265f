#pragma once
// The data model compiled into the library (StandardModel.def) as constant
// tables: the identifiers the typed getters use and their coded types, the
// local tags of the sets the library parses itself, the set list the typed sets
// are made from, and the ULs that link a loaded dictionary to them. The
// dictionary generator writes the dictionary files from the same tables.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "MXF/SDK/MetaMetadata/PropertyType.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {
namespace StandardModel {

enum PropertyId : std::uint16_t {
#define MXF_SET(name, parent, ...)
#define MXF_UNTYPED_SET(name, parent, ...)
#define MXF_PROPERTY(set, name, tag, type, required, ...) k##set##_##name,
#include "MXF/SDK/MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_UNTYPED_SET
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

inline constexpr SetEntry kSets[] = {
#define MXF_SET(name, parent, ...) {#name, #parent, {__VA_ARGS__}},
#define MXF_UNTYPED_SET MXF_SET
#define MXF_PROPERTY(set, name, tag, type, required, ...)
#include "MXF/SDK/MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_UNTYPED_SET
#undef MXF_PROPERTY
};
inline constexpr std::size_t kSetCount = std::size(kSets);

// Indexed by PropertyId.
inline constexpr PropertyEntry kProperties[] = {
#define MXF_SET(name, parent, ...)
#define MXF_UNTYPED_SET(name, parent, ...)
#define MXF_PROPERTY(set, name, tag, type, required, ...) {#set, #name, tag, PropertyType::type, required, {__VA_ARGS__}},
#include "MXF/SDK/MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_UNTYPED_SET
#undef MXF_PROPERTY
};
static_assert(std::size(kProperties) == kPropertyCount, "one entry per property");

constexpr std::uint16_t localTagOf(PropertyId id) { return kProperties[id].localTag; }
constexpr PropertyType typeOf(PropertyId id) { return kProperties[id].type; }

}  // namespace StandardModel
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
