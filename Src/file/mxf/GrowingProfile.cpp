#include "file/mxf/GrowingProfile.h"

namespace Vexilo {

GrowingProfile::~GrowingProfile() = default;

int GrowingProfile::declaredDuration(std::int64_t& duration) const
{
    duration = 0;  // unknown: read as far as the essence reaches
    return kAnswered;
}

int GrowingProfile::readsToEndOfData(bool& value) const
{
    value = true;
    return kAnswered;
}

}  // namespace Vexilo
