#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// What the plug-in does with an operational pattern depends only on its family.
enum OperationalPatternKind : std::uint32_t {
    kOperationalPatternUnknown = 0,
    kOperationalPatternAtom = 1,
    kOperationalPattern1a = 2,
    kOperationalPattern1b = 3,
    kOperationalPatternProxy = 4,
};

// One known operational-pattern label: its dotted lower-case text, the
// localisation key (with its default text) of its description, and its kind.
struct OperationalPatternRow {
    const char* label;
    const char* descriptionKey;
    std::uint32_t kind;
};

// The known labels in lookup order.
struct OperationalPatternTable {
    static constexpr std::size_t kRowCount = 24;
    static const OperationalPatternRow kRows[kRowCount];
    static constexpr const char* kUnknownKey =
        "$$$/Mirelan/Importers/Vexilo/DesckOP_ATOM_Unknown=Unknown MXF OP: ";

    // The first row whose label equals LABEL (the Preface's operationalPattern in
    // the library's text form, 16 two-digit lower-case hex numbers joined by
    // full stops), or null. The registry version byte (the 8th number) takes
    // part in no comparison: writers register the same pattern under different
    // versions of the register. Any other difference of the text, upper-case
    // hex included, finds no row.
    static const OperationalPatternRow* Find(std::u16string_view label);
    static const OperationalPatternRow* Find(const MXF::SDK::Types::UniversalLabel& label);
};

// The localised description of the pattern; for a label in no row the
// "unknown" text followed by the label as given.
std::u16string GetOperationalPatternDescription(std::u16string_view label);
// The pattern's kind, kOperationalPatternUnknown for a label in no row.
std::uint32_t GetOperationalPatternKind(std::u16string_view label);
std::uint32_t GetOperationalPatternKind(const MXF::SDK::Types::UniversalLabel& label);

}  // namespace Vexilo
