#pragma once
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UMID32.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Types {
namespace DistiguishedValue {

// The all-zero UMID a SourceClip carries when it ends a reference chain.
MXFSDK_API extern const UMID32 nullUMID32;
MXFSDK_API extern const UniversalLabel nullUL;

}  // namespace DistiguishedValue
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
