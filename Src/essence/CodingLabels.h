#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/Types/LabelMatch.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// One row of a coding kind's label table: a picture-coding label as dotted
// text, the localisation key of the analysis text it gives (null: no text), a
// variant the kind tells some of its labels apart by (0: none), and how many of
// the label's first bytes count (fewer than 16 for a row that stands for a
// family of labels).
struct CodingLabelRow {
    constexpr CodingLabelRow(const char* label, const char* textKey, std::uint32_t variant = 0,
                             std::size_t length = 16)
        : mLabel(label), mTextKey(textKey), mVariant(variant), mLength(length)
    {
    }
    const char* mLabel;
    const char* mTextKey;
    std::uint32_t mVariant;
    std::size_t mLength;
};

// The labels of one coding kind, parsed once from the rows of its table.
class CodingLabels {
public:
    template <std::size_t N>
    explicit CodingLabels(const CodingLabelRow (&rows)[N]) : CodingLabels(rows, N)
    {
    }
    CodingLabels(const CodingLabelRow* rows, std::size_t count);

    // The first row whose label LABEL matches (MXF::SDK::Types::matches: the
    // registry version byte left out); null when none does.
    const CodingLabelRow* Find(const MXF::SDK::Types::UniversalLabel& label) const;

private:
    struct Parsed {
        MXF::SDK::Types::LabelPattern mPattern;
        const CodingLabelRow* mRow;
    };
    std::vector<Parsed> mRows;
};

// The labels of a kind's table ROWS, parsed on first use and kept.
template <const auto& Rows>
const CodingLabels& ParsedLabels()
{
    static const CodingLabels sLabels(Rows);
    return sLabels;
}

}  // namespace Vexilo
