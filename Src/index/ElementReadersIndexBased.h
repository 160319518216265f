#pragma once
#include <cstdint>
#include <memory>

#include "index/CustomReader.h"
#include "index/ElementReaders.h"

namespace Vexilo {

class IndexTable;

// Reads the picture element of each edit unit through the plug-in's own index
// table: for files whose index the library cannot read, that are still being
// written, or whose index is read as it is needed. Positions count from the
// file's first edit unit. The record carries the index entry's flags and the
// distance to the key frame; its other members stay those of a reset record.
class CustomIndexBasedElementReader : public CustomElementReader {
public:
    CustomIndexBasedElementReader(std::shared_ptr<CustomReader> reader, std::shared_ptr<IndexTable> table);
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;

    const std::shared_ptr<IndexTable>& GetIndexTable() const { return mIndexTable; }

private:
    std::shared_ptr<CustomReader> mCustomReader;
    std::shared_ptr<IndexTable> mIndexTable;
};

// Reads the sound element of the chosen track in each edit unit through the
// index table, from an edit-unit offset on; nothing at or past the table's
// duration.
class CustomIndexBasedAudioElementReader : public CustomElementReader, public CustomAudioElementReader {
public:
    CustomIndexBasedAudioElementReader(std::shared_ptr<CustomReader> reader, std::shared_ptr<IndexTable> table,
                                       std::uint64_t editUnitOffset);
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;

private:
    std::shared_ptr<CustomReader> mCustomReader;
    std::shared_ptr<IndexTable> mIndexTable;
    std::uint64_t mEditUnitOffset = 0;
};

}  // namespace Vexilo
