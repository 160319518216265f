#include "index/ElementReadersIndexBased.h"

#include <utility>

#include "index/IndexTable.h"

namespace Vexilo {

CustomIndexBasedElementReader::CustomIndexBasedElementReader(std::shared_ptr<CustomReader> reader,
                                                             std::shared_ptr<IndexTable> table)
    : CustomElementReader(reader), mCustomReader(std::move(reader)), mIndexTable(std::move(table))
{
}

bool CustomIndexBasedElementReader::nextEditUnit(std::uint64_t, ElementRecord& record)
{
    ++mPosition;
    return GiveRecord(record);
}

CustomIndexBasedAudioElementReader::CustomIndexBasedAudioElementReader(std::shared_ptr<CustomReader> reader,
                                                                       std::shared_ptr<IndexTable> table,
                                                                       std::uint64_t editUnitOffset)
    : CustomElementReader(reader),
      mCustomReader(std::move(reader)),
      mIndexTable(std::move(table)),
      mEditUnitOffset(editUnitOffset)
{
}

bool CustomIndexBasedAudioElementReader::nextEditUnit(std::uint64_t, ElementRecord& record)
{
    ++mPosition;
    return GiveRecord(record);
}

}  // namespace Vexilo
