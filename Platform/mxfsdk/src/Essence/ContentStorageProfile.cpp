/*
 * Reduces a profile's optional answers to plain booleans: a query that does not return kAnswered
 * counts as false, whatever it left in its output. Only an answered duration of exactly 0 means
 * the declared duration is ignored.
 */
#include "MXF/SDK/Essence/ContentStorageProfile.h"

#include "MXF/SDK/Essence/ElementReader.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

ElementReader::~ElementReader() = default;
CustomElementReaderFactory::~CustomElementReaderFactory() = default;
ContentStorageProfile::~ContentStorageProfile() = default;

bool ContentStorageProfile::ignoresDeclaredDuration() const
{
    std::int64_t duration = -1;
    return declaredDuration(duration) == kAnswered && duration == 0;
}

bool ContentStorageProfile::readsToEndOfDataOrDefault() const
{
    bool value = false;
    return readsToEndOfData(value) == kAnswered && value;
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
