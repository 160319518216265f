/*
 * Holds a block of memory for a plug-in to fill, between two guard areas, and tells afterwards
 * which bytes changed. Changes are measured against a reference copy, while the guards are
 * compared with a fixed value.
 */
#include "testhost/GuardedRecord.h"

#include <algorithm>
#include <cstdio>

namespace VexiloHost {

GuardedRecord::GuardedRecord(std::size_t size, unsigned char fill)
    : mSize(size), mBytes(kGuardBytes + size + kGuardBytes, kCanary)
{
    std::fill_n(mBytes.begin() + static_cast<std::ptrdiff_t>(kGuardBytes), size, fill);
    Snapshot();
}

// Moves the baseline: changes made before this call are no longer reported.
void GuardedRecord::Snapshot() { mReference = mBytes; }

// Offsets count from the start of the record, not of the guard before it. A byte rewritten with
// its old value does not show.
std::vector<std::size_t> GuardedRecord::ChangedBytes() const
{
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < mSize; ++i)
        if (mBytes[kGuardBytes + i] != mReference[kGuardBytes + i])
            changed.push_back(i);
    return changed;
}

bool GuardedRecord::GuardsIntact() const
{
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        if (mBytes[i] != kCanary || mBytes[kGuardBytes + mSize + i] != kCanary)
            return false;
    return true;
}

std::string GuardedRecord::UnexpectedChanges(std::initializer_list<ByteRange> allowed) const
{
    return UnexpectedChanges(std::vector<ByteRange>(allowed));
}

std::string GuardedRecord::UnexpectedChanges(const std::vector<ByteRange>& allowed) const
{
    std::string report;
    if (!GuardsIntact())
        report += "guard bytes around the record were overwritten; ";
    for (std::size_t offset : ChangedBytes()) {
        bool inside = false;
        // Ranges exclude their end: offset 8 with length 4 allows bytes 8 to 11, and a change at
        // 12 is reported.
        for (const ByteRange& range : allowed)
            inside = inside || (offset >= range.offset && offset < range.offset + range.length);
        if (!inside) {
            char line[64];
            std::snprintf(line, sizeof line, "byte %zu changed; ", offset);
            report += line;
        }
    }
    return report;
}

}  // namespace VexiloHost
