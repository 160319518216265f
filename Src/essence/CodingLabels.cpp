#include "essence/CodingLabels.h"

#include <string>

#include "file/mxf/LabelMatch.h"

namespace Vexilo {

CodingLabels::CodingLabels(const CodingLabelRow* rows, std::size_t count)
{
    mRows.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        mRows.push_back({MXF::SDK::Types::UniversalLabel(std::string(rows[i].mLabel)), &rows[i]});
}

const CodingLabelRow* CodingLabels::Find(const MXF::SDK::Types::UniversalLabel& label) const
{
    for (const Parsed& row : mRows)
        if (SameLabel(label, row.mLabel))
            return row.mRow;
    return nullptr;
}

}  // namespace Vexilo
