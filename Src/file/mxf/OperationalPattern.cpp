/*
 * Maps an operational-pattern label to a description and a kind through one constant table. A
 * label given as text is first checked for plain ASCII and for the library's exact spelling, then
 * parsed and handed to the lookup that takes a parsed label; a caller that already holds a parsed
 * label enters there directly. That lookup searches a parsed copy of the table, built on first use
 * and shared by later calls. The description and kind functions sit on top and turn a missing row
 * into the "unknown" text or kind.
 */
#include "file/mxf/OperationalPattern.h"

#include <string>
#include <vector>

#include "MXF/SDK/Types/LabelMatch.h"
#include "brellcore/localization/Localizer.h"

namespace Vexilo {

// Adjacent string literals are joined by the compiler, so the argument must itself be a literal.
// It carries both the end of the key and, after the equals sign, the default text.
#define OP_KEY(name_and_text) "$$$/Mirelan/Importers/Vexilo/" name_and_text

// The localisation keys are the host dictionary's own and are kept exactly as
// it spells them ("Desck" and "DescK", and the bare "Desc" of one row).
const OperationalPatternRow OperationalPatternTable::kRows[kRowCount] = {
    {"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.00.00.00",
     OP_KEY("DesckOP_ATOM_1TRACK_1CLIP=MXF-OP Atom (type: 1 Track 1 SourceClip)"), kOperationalPatternAtom},
    {"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.01.00.00",
     OP_KEY("DesckOP_ATOM_1TRACK_NCLIP=MXF-OP Atom (type: 1 Track N SourceClips)"), kOperationalPatternAtom},
    {"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.02.00.00",
     OP_KEY("DesckOP_ATOM_NTRACK_1CLIP=MXF-OP Atom (type: N Tracks 1 SourceClip)"), kOperationalPatternAtom},
    {"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.03.00.00",
     OP_KEY("DesckOP_ATOM_NTRACK_NCLIP=MXF-OP Atom (type: N Tracks N SourceClips)"), kOperationalPatternAtom},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.00.00.00",
     OP_KEY("DescKOP_1A_SIAP=MXF OP1x (type: SingleItem AnyPackage)"), kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.00.00",
     OP_KEY("DescKOP_1A_SISP=MXF OP1a (type: SingleItem SinglePackage)"), kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.01.00",
     OP_KEY("DescKOP_1A_SISPUTSI=MXF OP1a (type: SingleItem SinglePackage UniTrack Stream Internal)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.03.00",
     OP_KEY("DescKOP_1A_SISPUTSE=MXF OP1a (type: SingleItem SinglePackage UniTrack Stream External)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.05.00",
     OP_KEY("DescKOP_1A_SISPUTNSI=MXF OP1a (type: SingleItem SinglePackage UniTrack NonStream Internal)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.07.00",
     OP_KEY("DescKOP_1A_SISPUTNSE=MXF OP1a (type: SingleItem SinglePackage UniTrack NonStream External)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00",
     OP_KEY("DescKOP_1A_SISPMTSI=MXF OP1a (type: SingleItem SinglePackage MultiTrack Stream Internal)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.0b.00",
     OP_KEY("DescKOP_1A_SISPMTSE=MXF OP1a (type: SingleItem SinglePackage MultiTrack Stream External)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.0d.00",
     OP_KEY("DescKOP_1A_SISPMTNSI=MXF OP1a (type: SingleItem SinglePackage MultiTrack NonStream Internal)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.0f.00",
     OP_KEY("DescKOP_1A_SISPMTNSE=MXF OP1a (type: SingleItem SinglePackage MultiTrack NonStream External)"),
     kOperationalPattern1a},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.00.00",
     OP_KEY("DescKOP_1B_SIGP=MXF OP1b (type: SingleItem GangedPackages)"), kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.01.00",
     OP_KEY("DescKOP_1B_SIGPUTSI=MXF OP1b (type: SingleItem GangedPackages UniTrack Stream Internal)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.03.00",
     OP_KEY("DescKOP_1B_SIGPUTSE=MXF OP1b (type: SingleItem GangedPackages UniTrack Stream External)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.05.00",
     OP_KEY("Desc=MXF OP1b (type: SingleItem GangedPackages UniTrack NonStream Internal)"), kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.07.00",
     OP_KEY("DescKOP_1B_SIGPUTNSE=MXF OP1b (type: SingleItem GangedPackages UniTrack NonStream External)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.09.00",
     OP_KEY("DescKOP_1B_SIGPMTSI=MXF OP1b (type: SingleItem GangedPackages MultiTrack Stream Internal)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.0b.00",
     OP_KEY("DescKOP_1B_SIGPMTSE=MXF OP1b (type: SingleItem GangedPackages MultiTrack Stream External)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.0d.00",
     OP_KEY("DescKOP_1B_SIGPMTNSI=MXF OP1b (type: SingleItem GangedPackages MultiTrack NonStream Internal)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.0f.00",
     OP_KEY("DescKOP_1B_SIGPMTNSE=MXF OP1b (type: SingleItem GangedPackages MultiTrack NonStream External)"),
     kOperationalPattern1b},
    {"06.0e.2b.34.04.01.01.01.0e.06.02.01.40.01.09.00", OP_KEY("DescKOP_PDPROXY_UID=MXF PROXY (type: AV)"),
     kOperationalPatternProxy},
};

#undef OP_KEY

namespace {

// Pairs a parsed label with the table row it came from. The row is pointed to, not copied, which
// is sound because the table lives as long as the program. The braces that fill this struct rely
// on the pattern being declared before the row.
struct ParsedRow {
    MXF::SDK::Types::LabelPattern mPattern;
    const OperationalPatternRow* mRow;
};

// The rows' labels, parsed once.
const std::vector<ParsedRow>& ParsedRows()
{
    // The language runs this initialiser once, on the first call, even when several threads arrive
    // together; afterwards the vector is only read. The table it reads holds nothing but literals
    // and constants, so it is ready before any code runs, and a lookup made during another file's
    // static initialisation still finds it filled.
    static const std::vector<ParsedRow> sRows = [] {
        std::vector<ParsedRow> rows;
        // Table order is carried over, because the lookup promises the first matching row.
        for (const OperationalPatternRow& row : OperationalPatternTable::kRows)
            rows.push_back({{MXF::SDK::Types::UniversalLabel(std::string(row.label))}, &row});
        return rows;
    }();
    return sRows;
}

}  // namespace

const OperationalPatternRow* OperationalPatternTable::Find(std::u16string_view label)
{
    // Only the library's own text form names a label here.
    std::string text;
    for (const char16_t c : label) {
        // The cast below keeps just the low byte, so a wider character could pass for a valid
        // digit: U+0130 would turn into 0x30, which is "0". Refusing it here keeps such text from
        // matching a row.
        if (c >= 0x80)
            return nullptr;
        text.push_back(static_cast<char>(c));
    }
    MXF::SDK::Types::UniversalLabel parsed;
    // Parsing alone is not enough, since the text must also equal what the library prints for the
    // parsed label. A label written with "0E" comes back as "0e", differs from the input and finds
    // no row. The parse has to succeed before the printed form is looked at, hence the order of
    // the two tests.
    if (!MXF::SDK::Types::UniversalLabel::fromString(text, parsed) || parsed.toString(0) != text)
        return nullptr;
    return Find(parsed);
}

const OperationalPatternRow* OperationalPatternTable::Find(const MXF::SDK::Types::UniversalLabel& label)
{
    // The version byte is left out of the comparison. A label that reads 03 as its eighth number
    // and otherwise equals the third row, whose eighth number is 02, still finds that row and so
    // counts as OP Atom.
    const ParsedRow* found = MXF::SDK::Types::findRow(label, ParsedRows());
    return found ? found->mRow : nullptr;
}

// Uses the strict text lookup, so a known pattern spelled in upper-case hex is described as
// unknown too.
std::u16string GetOperationalPatternDescription(std::u16string_view label)
{
    const auto& localizer = brellcore::localization::Localizer::Get();
    if (const OperationalPatternRow* row = OperationalPatternTable::Find(label))
        return localizer.Lookup(std::string_view(row->descriptionKey));
    // The localised text is held in a local string, so the label can be appended to it. The label
    // goes in exactly as passed, malformed or not, which lets the user see what the file really
    // contained.
    std::u16string text = localizer.Lookup(std::string_view(OperationalPatternTable::kUnknownKey));
    text.append(label);
    return text;
}

std::uint32_t GetOperationalPatternKind(std::u16string_view label)
{
    // Text that is malformed and a well-formed label that is in no row both come back as null
    // here, so a caller cannot tell the two apart by the kind.
    const OperationalPatternRow* row = OperationalPatternTable::Find(label);
    return row ? row->kind : kOperationalPatternUnknown;
}

// Skips the spelling checks, as a parsed label has no text form left to judge. Prefer it when the
// label is already parsed: it saves a round trip through text.
std::uint32_t GetOperationalPatternKind(const MXF::SDK::Types::UniversalLabel& label)
{
    const OperationalPatternRow* row = OperationalPatternTable::Find(label);
    return row ? row->kind : kOperationalPatternUnknown;
}

}  // namespace Vexilo
