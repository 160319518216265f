/*
 * Sorts data definition labels into picture, sound, data and essence. The tests go through
 * IsLabel, which holds the null check, so null matches no label; the legacy forms are accepted
 * only by the functions that name them.
 */
#include "file/mxf/LabelMatch.h"

#include "MXF/SDK/Metadata/Structural/Labels.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace Vexilo {

using MXF::SDK::Types::UniversalLabel;
namespace DD = MXF::SDK::Metadata::Structural::DataDefinitionULs;

namespace DataDefinitions {
namespace {

bool IsLabel(const UniversalLabel* dataDefinition, const UniversalLabel& label)
{
    return dataDefinition && MXF::SDK::Types::matches(*dataDefinition, label);
}

}  // namespace

// Both labels are built from text during static initialisation, so static initialisers in other
// source files must not rely on them.
const UniversalLabel kLegacyPicture(std::string("80.7d.00.60.08.14.3e.6f.6f.3c.8c.e1.6c.ef.11.d2"));
const UniversalLabel kLegacySound(std::string("80.7d.00.60.08.14.3e.6f.78.e1.eb.e1.6c.ef.11.d2"));

bool IsPicture(const UniversalLabel* dataDefinition) { return IsLabel(dataDefinition, DD::picture); }

bool IsPictureOrLegacyPicture(const UniversalLabel* dataDefinition)
{
    return IsPicture(dataDefinition) || IsLabel(dataDefinition, kLegacyPicture);
}

bool IsSound(const UniversalLabel* dataDefinition) { return IsLabel(dataDefinition, DD::audio); }

bool IsSoundOrLegacySound(const UniversalLabel* dataDefinition)
{
    return IsSound(dataDefinition) || IsLabel(dataDefinition, kLegacySound);
}

bool IsData(const UniversalLabel* dataDefinition) { return IsLabel(dataDefinition, DD::data); }

// Works by exclusion: a label that matches none of the five listed, an unknown one or null
// included, falls through to true.
bool IsEssence(const UniversalLabel* dataDefinition)
{
    for (const UniversalLabel* other :
         {&DD::data, &DD::descriptiveMetadata, &DD::timecode309M, &DD::timecode12MActive, &DD::timecode12MInactive}) {
        if (IsLabel(dataDefinition, *other))
            return false;
    }
    return true;
}

}  // namespace DataDefinitions
}  // namespace Vexilo
