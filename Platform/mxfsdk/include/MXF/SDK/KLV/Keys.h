#pragma once
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace KLV {

// Key tests used while walking a file. All of them ignore the registry version
// byte (index 7), which writers set differently.

// A generic-container or SDTI-CP essence element (picture, sound, data or compound
// item). System items are not essence.
MXFSDK_API bool isEssence(const Types::UniversalLabel& key);
// A system item of a content package (SMPTE 385M / 394M).
MXFSDK_API bool isSystemItem(const Types::UniversalLabel& key);
// A header-metadata set coded as a local set (2-byte tags, 2-byte lengths); index
// table segments, which share that coding, are not metadata sets.
MXFSDK_API bool isMetadataSet(const Types::UniversalLabel& key);
MXFSDK_API bool isFill(const Types::UniversalLabel& key);
MXFSDK_API bool isIndexTableSegment(const Types::UniversalLabel& key);

namespace Keys {
MXFSDK_API extern const Types::UniversalLabel kFill;
MXFSDK_API extern const Types::UniversalLabel kIndexTableSegment;
MXFSDK_API extern const Types::UniversalLabel kPrimerPack;
MXFSDK_API extern const Types::UniversalLabel kRandomIndexPack;
// The partition pack key with kind byte 13 and status byte 14 left 0.
MXFSDK_API extern const Types::UniversalLabel kPartitionPackPrefix;
}  // namespace Keys

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
