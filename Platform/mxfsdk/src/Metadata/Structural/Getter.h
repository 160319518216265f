#pragma once
// A typed getter is one line: the property's value of the given type, or null.
#include "MetaMetadata/StandardModel.h"

#define MXF_GETTER(Class, Type, method, Set, Name) \
    const Type* Class::method() const { return value<Type>(MetaMetadata::StandardModel::k##Set##_##Name); }

#define MXF_MODEL(Set, Name) MetaMetadata::StandardModel::k##Set##_##Name
