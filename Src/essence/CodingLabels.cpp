/*
 * Parses a label table into patterns once and searches them; results point into the caller's rows,
 * so that table must outlive the object.
 */
#include "essence/CodingLabels.h"

#include <string>

namespace Vexilo {

CodingLabels::CodingLabels(const CodingLabelRow* rows, std::size_t count)
{
    mRows.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        mRows.push_back({{MXF::SDK::Types::UniversalLabel(std::string(rows[i].mLabel)), rows[i].mLength}, &rows[i]});
}

const CodingLabelRow* CodingLabels::Find(const MXF::SDK::Types::UniversalLabel& label) const
{
    const Parsed* found = MXF::SDK::Types::findRow(label, mRows);
    return found ? found->mRow : nullptr;
}

}  // namespace Vexilo
