// The tables of StandardModel.def as data. The dictionary generator compiles this
// file too, so the dictionary files and the library come from the same lines.
#include "MetaMetadata/StandardModel.h"

namespace MXF {
namespace SDK {
namespace MetaMetadata {
namespace StandardModel {

const SetEntry kSets[] = {
#define MXF_SET(name, parent, ...) {#name, #parent, {__VA_ARGS__}},
#define MXF_PROPERTY(set, name, tag, type, required, ...)
#include "MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_PROPERTY
};
const std::size_t kSetCount = sizeof kSets / sizeof kSets[0];

const PropertyEntry kProperties[] = {
#define MXF_SET(name, parent, ...)
#define MXF_PROPERTY(set, name, tag, type, required, ...) {#set, #name, tag, PropertyType::type, required, {__VA_ARGS__}},
#include "MetaMetadata/StandardModel.def"
#undef MXF_SET
#undef MXF_PROPERTY
};

static_assert(sizeof kProperties / sizeof kProperties[0] == kPropertyCount, "one entry per property");

}  // namespace StandardModel
}  // namespace MetaMetadata
}  // namespace SDK
}  // namespace MXF
