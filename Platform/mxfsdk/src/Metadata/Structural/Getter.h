#pragma once
// A typed getter is one line: the property's value of the given type, or null.
#include <cstddef>
#include <vector>

#include "MetaMetadata/StandardModel.h"

#define MXF_GETTER(Class, Type, method, Set, Name) \
    const Type* Class::method() const { return value<Type>(MetaMetadata::StandardModel::k##Set##_##Name); }

#define MXF_MODEL(Set, Name) MetaMetadata::StandardModel::k##Set##_##Name

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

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
