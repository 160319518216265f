#pragma once
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// Data definitions of tracks and components, the two legacy AAF forms included;
// compared with the MXF library's label matcher (MXF::SDK::Types::matches), so
// the registry version byte of an SMPTE label does not count. An absent data
// definition (null) is none of them.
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
