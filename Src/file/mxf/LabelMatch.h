#pragma once
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// Label comparison of the plug-in's own label tables: two SMPTE labels are the
// same when they differ at most in the registry version byte (the 8th byte),
// which writers set to the version of the register they used. Labels of other
// forms (the AAF object model's byte-swapped identifiers) must match exactly.
// The MXF library's own equality stays exact.
bool SameLabel(const MXF::SDK::Types::UniversalLabel& a, const MXF::SDK::Types::UniversalLabel& b);
// SameLabel for a label that may be absent (null never matches).
bool SameLabel(const MXF::SDK::Types::UniversalLabel* a, const MXF::SDK::Types::UniversalLabel& b);

// Data definitions of tracks and components, the two legacy AAF forms included.
namespace DataDefinitions {
// The AAF object model's picture and sound data definitions in the
// byte-swapped label form older writers put into MXF files.
extern const MXF::SDK::Types::UniversalLabel kLegacyPicture;
extern const MXF::SDK::Types::UniversalLabel kLegacySound;

bool IsPicture(const MXF::SDK::Types::UniversalLabel* dataDefinition);
bool IsPictureOrLegacyPicture(const MXF::SDK::Types::UniversalLabel* dataDefinition);
bool IsSound(const MXF::SDK::Types::UniversalLabel* dataDefinition);
bool IsSoundOrLegacySound(const MXF::SDK::Types::UniversalLabel* dataDefinition);
bool IsData(const MXF::SDK::Types::UniversalLabel* dataDefinition);
// Neither data, descriptive metadata nor one of the three timecode kinds: a
// track that carries essence. An absent data definition counts as essence.
bool IsEssence(const MXF::SDK::Types::UniversalLabel* dataDefinition);
}  // namespace DataDefinitions

}  // namespace Vexilo
