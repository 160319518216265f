#include <algorithm>
#include <limits>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "host/services/TraceLine.h"
#include "index/IndexTable.h"

// Display and stored order, and the GOP structure the index describes. For the
// entry of table position p, the frame shown at p is stored at p + its temporal
// offset; a key-frame offset leads from a stored frame back to the key frame its
// GOP is decoded from.

namespace Vexilo {

namespace {

// How far the order conversions search: temporal offsets of real files stay
// well inside these windows.
constexpr std::int64_t kDisplayBacktrack = 6;
constexpr std::int64_t kDisplayWindow = 60;
constexpr std::int64_t kEarliestWindow = 6;
constexpr std::int64_t kNextSegmentLookahead = 30;
// Key frames lie at most this far back from the frames that depend on them
// (key-frame offsets are 8-bit values).
constexpr std::int64_t kMaxKeyFrameDistance = 255;

constexpr std::uint8_t kBidirectional = 0x30;
constexpr std::uint8_t kBackwardPrediction = 0x10;

}  // namespace

std::int64_t IndexTable::DisplayToStoredPosition(std::int64_t clipPosition)
{
    return DisplayToStoredPosition(clipPosition, mOffsetInShot);
}

std::int64_t IndexTable::DisplayToStoredPosition(std::int64_t clipPosition, std::int64_t offsetInShot)
{
    const std::int64_t p = clipPosition - offsetInShot;
    SegmentView hint;
    return p + OrderOrThrow(p, hint).temporalOffset;
}

std::int64_t IndexTable::StoredToDisplayPosition(std::int64_t stored)
{
    return StoredToDisplayPosition(stored, mOffsetInShot);
}

std::int64_t IndexTable::StoredToDisplayPosition(std::int64_t stored, std::int64_t offsetInShot)
{
    SegmentView hint;
    return StoredToDisplayNear(stored, offsetInShot, hint);
}

std::int64_t IndexTable::StoredToDisplayNear(std::int64_t stored, std::int64_t offsetInShot, SegmentView& hint)
{
    const std::int64_t first = std::max<std::int64_t>(stored - kDisplayBacktrack, 0);
    for (std::int64_t d = first; d < first + kDisplayWindow; ++d) {
        IndexEntryFields entry;
        if (OrderIfAny(d, hint, entry) && d + entry.temporalOffset == stored)
            return offsetInShot + d;
    }
    return -1;
}

bool IndexTable::GetNextIFrame(std::int64_t clipPosition, std::int64_t& result)
{
    return GetNextIFrame(clipPosition, result, mOffsetInShot);
}

bool IndexTable::GetNextIFrame(std::int64_t clipPosition, std::int64_t& result, std::int64_t offsetInShot)
{
    const std::int64_t p = clipPosition - offsetInShot;
    SegmentView hint;
    const std::int64_t stored = p + OrderOrThrow(p, hint).temporalOffset;
    SegmentView segment = hint;
    if ((!segment.Covers(stored) || stored >= GetTotalEntryCount()) && !FindView(stored, segment))
        return false;

    // Only key frames are candidates, so the display position is worked out for
    // them alone; when none qualifies, RESULT still names the last entry looked at.
    bool found = false;
    std::int64_t lastExamined = -1;
    auto examine = [&](const SegmentView& in, std::int64_t from, std::int64_t end) {
        for (std::int64_t q = from; q < end && !found; ++q) {
            lastExamined = q;
            if (in.Order(q).keyFrameOffset != 0)
                continue;
            result = StoredToDisplayNear(q, offsetInShot, hint);
            found = result >= clipPosition;
        }
    };
    const std::int64_t start = segment.start;
    const std::int64_t end = SegmentEnd(segment);
    examine(segment, std::max(stored - kDisplayBacktrack, start), end);
    SegmentView following;
    if (!found && FindView(end, following))
        examine(following, end, std::min(SegmentEnd(following), end + kNextSegmentLookahead));
    if (!found && lastExamined >= 0)
        result = StoredToDisplayNear(lastExamined, offsetInShot, hint);
    VEXILO_TRACE(kTraceIndexTable, 7) << "GetNextIFrame() for " << clipPosition << " returned I frame " << result
                                      << TraceEnd;
    return found;
}

std::int64_t IndexTable::KeyFrameFor(std::int64_t stored, std::int8_t keyFrameOffset, SegmentView& hint)
{
    if (keyFrameOffset <= 0)
        return std::max<std::int64_t>(stored + keyFrameOffset, 0);
    // A positive offset would send decoding to a later frame, which can never
    // give this one; writers that count the distance upwards from the key frame
    // mean the key frame that far back.
    IndexEntryFields entry;
    const std::int64_t back = stored - keyFrameOffset;
    if (back >= 0 && OrderIfAny(back, hint, entry) && entry.keyFrameOffset == 0)
        return back;
    for (std::int64_t q = stored; q >= 0 && stored - q <= kMaxKeyFrameDistance; --q) {
        if (OrderIfAny(q, hint, entry) && entry.keyFrameOffset == 0)
            return q;
    }
    return stored;
}

std::int64_t IndexTable::FindGOPStart(std::int64_t clipPosition, bool retried, bool legacyMatrox)
{
    return FindGOPStart(clipPosition, retried, legacyMatrox, mOffsetInShot);
}

std::int64_t IndexTable::FindGOPStart(std::int64_t clipPosition, bool retried, bool legacyMatrox,
                                      std::int64_t offsetInShot)
{
    std::int64_t c = clipPosition;
    SegmentView hint;
    for (;;) {
        const std::int64_t end = offsetInShot + static_cast<std::int64_t>(GetDuration());
        if (c >= end)
            c = end - 1;
        const std::int64_t p = c - offsetInShot;
        const std::int64_t s = p + OrderOrThrow(p, hint).temporalOffset;
        const IndexEntryFields stored = OrderOrThrow(s, hint);
        const std::int8_t k = stored.keyFrameOffset;
        const std::uint8_t f = stored.flags;

        if (HasIndexThatSDKCannotRead() && s == p && p > 0 && f == 0xC0) {
            if (retried)
                return p;
            retried = true;
            legacyMatrox = false;
            --c;
            continue;
        }
        // Backtracking stops at the file's first edit unit: the file may start
        // anywhere in its clip.
        if (f == 0x3B) {
            if (p <= 0)
                return 0;
            retried = false;
            legacyMatrox = false;
            --c;
            continue;
        }
        if (k != -1 && k != -2)
            return KeyFrameFor(s, k, hint);
        if ((f & kBidirectional) == kBidirectional) {
            IndexEntryFields before;
            if (k == -2 && OrderIfAny(s - 1, hint, before) && (before.flags & kBackwardPrediction) == 0)
                return s - 2;
            VEXILO_TRACE(kTraceVexilo, 7) << "Bidirectional B0/B1 frame found in a closed GOP?  Backtracking from " << c
                                          << " to " << (c - 1) << "..." << TraceEnd;
            if (p > 0) {
                retried = false;
                legacyMatrox = false;
                --c;
                continue;
            }
        }
        if (legacyMatrox && p > 0) {
            retried = false;
            --c;
            continue;
        }
        return std::max<std::int64_t>(s + k, 0);
    }
}

std::int64_t IndexTable::GetEarliestStoredPosition(std::int64_t stored)
{
    return GetEarliestStoredPosition(stored, mOffsetInShot);
}

std::int64_t IndexTable::GetEarliestStoredPosition(std::int64_t stored, std::int64_t offsetInShot)
{
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::int64_t s = stored;
    try {
        SegmentView segment;
        bool have = FindView(s, segment);
        for (std::int64_t i = 0; i < kEarliestWindow && have; ++i) {
            best = std::min(best, s + segment.Order(s).temporalOffset);
            ++s;
            if (s >= SegmentEnd(segment) && !(have = FindView(s, segment)))
                break;
            if (segment.Order(s).keyFrameOffset == 0)
                break;
        }
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // The entries read before the failure still give the earliest position.
    }
    // Without any entry the stored position itself is the best answer there is.
    if (best == std::numeric_limits<std::int64_t>::max())
        best = stored;
    return offsetInShot + best;
}

}  // namespace Vexilo
