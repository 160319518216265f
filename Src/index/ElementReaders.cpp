/*
 * Keeps the edit unit position and passes a finished record to the caller, leaving the reader's
 * own record empty for the next one.
 */
#include "index/ElementReaders.h"

#include <utility>

namespace Vexilo {

CustomElementReader::CustomElementReader(ReaderPointer reader) : mReader(std::move(reader)) { mRecord.reset(); }

CustomElementReader::~CustomElementReader() { mRecord.reset(); }

bool CustomElementReader::seek(std::uint64_t editUnit)
{
    // Taken unchecked, so even a position past the end answers true.
    mPosition = editUnit;
    return true;
}

bool CustomElementReader::GiveRecord(ElementRecord& record)
{
    if (!mRecord.packet) {
        record.reset();
        mRecord.reset();
        return false;
    }
    record.moveFrom(mRecord);
    mRecord.reset();
    return true;
}

}  // namespace Vexilo
