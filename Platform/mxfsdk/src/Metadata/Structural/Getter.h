#pragma once
// A typed getter is one line: the property's value, or null. Its value type is
// the one of the property's type in the data model (StandardModel.def), so a
// getter declared with another type does not compile.
#include <cstddef>
#include <vector>

#include "MXF/SDK/MetaMetadata/StandardModel.h"
#include "MXF/SDK/Metadata/PropertyValue.h"

#define MXF_MODEL(Set, Name) MetaMetadata::StandardModel::k##Set##_##Name

#define MXF_GETTER(Class, method, Set, Name)                                              \
    const Structural::ModelValue<MXF_MODEL(Set, Name)>* Class::method() const             \
    {                                                                                     \
        return value<Structural::ModelValue<MXF_MODEL(Set, Name)>>(MXF_MODEL(Set, Name)); \
    }

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

// The value type of a property of the data model.
template <MetaMetadata::StandardModel::PropertyId Id>
using ModelValue = ValueOf<MetaMetadata::StandardModel::typeOf(Id)>;

// The INDEX-th of a set's references, or null past the last.
template <class T>
T* ReferenceAt(const std::vector<T*>& all, std::size_t index)
{
    return index < all.size() ? all[index] : nullptr;
}

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
