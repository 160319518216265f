/*
 * Delivers one track's element per edit unit from essence whose content packages each hold the
 * elements of one unit. A package start comes from the index table or, if that cannot locate the
 * unit, from a scan that records each repeat of the first package key. resolveKey() surveys the
 * first package to settle which track number elements must carry, and has to succeed before
 * matches() means anything. nextEditUnit() then tries a direct jump through a learned delta entry
 * and otherwise walks the package KLV by KLV. Both routes read through the shared EssenceStream,
 * whose partition list grows as they go.
 */
#include "MXF/SDK/Essence/FrameWrappedElementReader.h"

#include <algorithm>
#include <set>

#include "EssenceStream.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Packs/PartitionPack.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

namespace {

using GenericContainer::readElementKey;

// System items count as part of a package although they carry no essence, because a package may
// open with one and its key then marks the package starts.
bool isPackageItem(const Types::UniversalLabel& key) { return KLV::isEssence(key) || KLV::isSystemItem(key); }

}  // namespace

FrameWrappedElementReader::~FrameWrappedElementReader() = default;

bool FrameWrappedElementReader::scanTo(std::uint64_t editUnit)
{
    if (!mScanStarted) {
        mScanStarted = true;
        if (mStream->partitionCount() == 0 && !mStream->more()) {
            mScanEnded = true;
            return false;
        }
        mScanPartition = 0;
        mScanOffset = mStream->partition(0)->bodyAbsoluteOffset();
    }
    // The edit unit is the index into mStarts, so unit 3 needs four recorded starts. The scan
    // position survives between calls, and a later request continues where the last one stopped.
    while (mStarts.size() <= editUnit) {
        bool cut = false;
        std::uint64_t at = mScanOffset;
        auto packet = mStream->packetAt(at, cut);
        if (!packet) {
            // The end of this partition's body (or of the data): go on in the next
            // partition of the body SID, if there is one now.
            if (cut)
                return false;
            if (mScanPartition + 1 >= mStream->partitionCount() && !mStream->more())
                return false;
            ++mScanPartition;
            mScanOffset = mStream->partition(mScanPartition)->bodyAbsoluteOffset();
            continue;
        }
        const auto& key = packet->key();
        if (isPackageItem(key)) {
            // The first package item met gives the lead key for the whole scan, across partitions
            // too. In the sequence system, picture, sound, system, picture, the first and fourth
            // items are recorded as starts.
            if (!mHaveLead) {
                mLeadKey = key;
                mHaveLead = true;
            }
            if (key == mLeadKey)
                mStarts.push_back({at, mScanPartition});
        }
        mScanOffset = packet->endAbsoluteOffset();
    }
    return true;
}

bool FrameWrappedElementReader::packageStart(std::uint64_t editUnit, std::uint64_t& offset, std::size_t& partition)
{
    IndexTables::EditUnitLocation where;
    // Units above INT64_MAX would turn negative as a Position, so they bypass the index. Once the
    // index locates a unit its answer is final: if no partition holds that stream offset the call
    // fails and does not fall back to the scan.
    if (mIndex && editUnit <= static_cast<std::uint64_t>(INT64_MAX) &&
        mIndex->locate(static_cast<Types::Position>(editUnit), where)) {
        return mStream->fileOffsetOf(where.streamOffset, offset, partition);
    }
    if (!scanTo(editUnit))
        return false;
    offset = mStarts[editUnit].offset;
    partition = mStarts[editUnit].partition;
    return true;
}

bool FrameWrappedElementReader::resolveKey()
{
    // Only success is remembered. A failure for lack of data leaves the key unresolved, so a later
    // call surveys again.
    if (mKeyResolved)
        return true;
    std::uint64_t offset = 0;
    std::size_t partition = 0;
    if (!packageStart(0, offset, partition))
        return false;
    // Survey the first content package: the keys of its elements in order.
    std::vector<Types::UniversalLabel> keys;
    std::vector<std::uint64_t> sizes;
    for (;;) {
        bool cut = false;
        std::uint64_t at = offset;
        auto packet = mStream->packetAt(at, cut);
        if (!packet)
            break;
        const auto& key = packet->key();
        if (isPackageItem(key)) {
            // The first key coming round again marks the start of the second package and ends the
            // survey.
            if (!keys.empty() && key == keys.front())
                break;
            keys.push_back(key);
            sizes.push_back(packet->length());
        }
        offset = packet->endAbsoluteOffset();
    }
    if (keys.empty())
        return false;
    const Types::UniversalLabel* chosen = nullptr;
    std::size_t chosenIndex = 0;
    if (mTrack.kind == EssenceTrack::Kind::Sound) {
        // The k-th distinct sound element number belongs to the k-th sound track.
        std::set<std::uint8_t> numbers;
        for (const auto& k : keys)
            if (KLV::isEssence(k) && readElementKey(k).isSound())
                numbers.insert(readElementKey(k).elementNumber);
        if (mTrack.soundOrdinal < numbers.size()) {
            const std::uint8_t number = *std::next(numbers.begin(), mTrack.soundOrdinal);
            for (std::size_t i = 0; i < keys.size() && !chosen; ++i)
                if (KLV::isEssence(keys[i]) && readElementKey(keys[i]).isSound() &&
                    readElementKey(keys[i]).elementNumber == number) {
                    chosen = &keys[i];
                    chosenIndex = i;
                }
        }
    }
    // Reached with nothing chosen for other kinds of track, or for a sound ordinal beyond the
    // elements found. Track number 0 is not accepted as a match here.
    for (std::size_t i = 0; i < keys.size() && !chosen; ++i)
        if (KLV::isEssence(keys[i]) && readElementKey(keys[i]).trackNumber == mTrack.trackNumber &&
            mTrack.trackNumber != 0) {
            chosen = &keys[i];
            chosenIndex = i;
        }
    if (!chosen) {
        // A track number that names no element: the first element of the track's kind.
        for (std::size_t i = 0; i < keys.size() && !chosen; ++i) {
            const GenericContainer::ElementKey element = readElementKey(keys[i]);
            const bool kindMatches = (mTrack.kind == EssenceTrack::Kind::Picture && element.isPicture()) ||
                                     (mTrack.kind == EssenceTrack::Kind::Sound && element.isSound()) ||
                                     (mTrack.kind == EssenceTrack::Kind::Data && element.isData());
            if (KLV::isEssence(keys[i]) && kindMatches) {
                chosen = &keys[i];
                chosenIndex = i;
            }
        }
    }
    if (!chosen) {
        // Not in the first package (sparse data): match the track number exactly.
        mElementTrackNumber = mTrack.trackNumber;
        mFirstElementSize = 0;
    } else {
        // The number is taken from the key in the file and may differ from the one the track
        // declares; from here on matches() follows the file.
        mElementTrackNumber = readElementKey(*chosen).trackNumber;
        mFirstElementSize = sizes[chosenIndex];
    }
    mKeyResolved = true;
    return true;
}

bool FrameWrappedElementReader::matches(const Types::UniversalLabel& key) const
{
    return KLV::isEssence(key) && readElementKey(key).trackNumber == mElementTrackNumber;
}

// Adds up package start, slice start and element delta. A package at stream offset 10000 with a
// slice offset of 600 and an element delta of 40 gives 10640. False means the index cannot answer,
// and nextEditUnit() then walks the package.
bool FrameWrappedElementReader::elementStreamOffset(std::uint64_t editUnit, std::size_t delta,
                                                    std::uint64_t& streamOffset) const
{
    IndexTables::EditUnitLocation where;
    if (!mIndex || editUnit > static_cast<std::uint64_t>(INT64_MAX) ||
        !mIndex->locate(static_cast<Types::Position>(editUnit), where) || !where.segment ||
        delta >= where.segment->deltaEntryCount())
        return false;
    const IndexTables::IndexTableSegment& segment = *where.segment;
    const IndexTables::DeltaEntry& entry = segment.deltaEntry(delta);
    std::uint64_t sliceStart = 0;
    // Slice 0 begins at the package start and needs no lookup; slice n takes its start from stored
    // slice offset n - 1 of the unit's own index entry.
    if (entry.slice > 0) {
        if (segment.isCBE() || entry.slice > segment.sliceCount())
            return false;
        // The entry number is relative to the segment: unit 103 in a segment starting at 100 is
        // entry 3. A unit before the start wraps to a huge value, which the count check below
        // rejects.
        const std::uint64_t k = editUnit - static_cast<std::uint64_t>(segment.indexStartPosition());
        if (k >= segment.indexEntryCount())
            return false;
        sliceStart = segment.sliceOffset(static_cast<std::size_t>(k), entry.slice - 1u);
    }
    // Offsets from the index: a sum past the 64-bit range points nowhere.
    const std::uint64_t within = sliceStart + entry.elementDelta;
    if (within > UINT64_MAX - where.streamOffset)
        return false;
    streamOffset = where.streamOffset + within;
    return true;
}

// Finds the delta entry whose computed position equals the place where the walk really found the
// element, so later units can jump there directly.
void FrameWrappedElementReader::learnDelta(std::uint64_t editUnit, std::uint64_t elementOffset)
{
    if (mDelta != -1 || !mIndex)
        return;
    // -1 means not tried yet, -2 tried without a match, and 0 or more is a usable entry. Setting
    // -2 first makes the search run once, whichever way it ends.
    mDelta = -2;
    IndexTables::EditUnitLocation where;
    if (editUnit > static_cast<std::uint64_t>(INT64_MAX) || !mIndex->locate(static_cast<Types::Position>(editUnit), where) ||
        !where.segment)
        return;
    for (std::size_t d = 0; d < where.segment->deltaEntryCount(); ++d) {
        std::uint64_t stream = 0, file = 0;
        std::size_t partition = 0;
        if (elementStreamOffset(editUnit, d, stream) && mStream->fileOffsetOf(stream, file, partition) &&
            file == elementOffset) {
            mDelta = static_cast<int>(d);
            return;
        }
    }
}

bool FrameWrappedElementReader::seek(std::uint64_t editUnit)
{
    // The position is set even when the call returns false, so a following nextEditUnit() works on
    // this unit and not on the earlier one.
    mPosition = editUnit;
    mAtEnd = false;
    if (pastEnd(editUnit))
        return false;
    std::uint64_t offset = 0;
    std::size_t partition = 0;
    if (!packageStart(editUnit, offset, partition))
        return false;
    // The package must begin inside the data there is.
    bool cut = false;
    auto packet = mStream->packetAt(offset, cut);
    return packet != nullptr;
}

// mPosition advances only when an element is handed out. After false or an exception, calling
// again tries the same unit, so getting past a unit without the element takes a seek().
bool FrameWrappedElementReader::nextEditUnit(std::uint64_t valueLimit, ElementRecord& record)
{
    record.reset();
    if (pastEnd(mPosition)) {
        mAtEnd = true;
        return false;
    }
    const std::uint64_t unit = mPosition;
    std::uint64_t offset = 0;
    std::size_t partition = 0;
    if (!resolveKey() || !packageStart(unit, offset, partition)) {
        mAtEnd = true;
        return false;
    }
    // The index's delta entry leads straight to the element, when it led to this
    // track's element before; the key says whether it did again.
    std::uint64_t direct = 0;
    std::size_t directPartition = 0;
    if (mDelta >= 0 && elementStreamOffset(unit, static_cast<std::size_t>(mDelta), direct) &&
        mStream->fileOffsetOf(direct, direct, directPartition)) {
        bool cut = false;
        std::uint64_t at = direct;
        auto packet = mStream->packetAt(at, cut, memoryLimit(valueLimit));
        // A failed check here is not an error: control falls through to the walk, which looks at
        // the package from its start.
        if (packet && matches(packet->key()) && !packet->isTruncated()) {
            fillFromIndex(unit, record);
            // The end offset has to be read before the packet is moved into the record below.
            mReader.source().seek(packet->endAbsoluteOffset());
            record.packet = std::move(packet);
            mPosition = unit + 1;
            return true;
        }
    }
    // The package ends where the next one starts, when that is known.
    std::uint64_t end = UINT64_MAX;
    if (unit + 1 < mStarts.size() && mStarts[unit + 1].partition == partition)
        end = mStarts[unit + 1].offset;
    bool first = true;
    Types::UniversalLabel lead;
    for (;;) {
        // A package that is there but lacks the element raises KeyNotFound, while running out of
        // data returns false. Callers can thus tell a gap from the end.
        if (offset >= end)
            throw Exceptions::KeyNotFound("edit unit " + std::to_string(unit) + " has no element of track " +
                                              std::to_string(mTrack.trackID),
                                          __FILE__, __LINE__);
        bool cut = false;
        std::uint64_t at = offset;
        auto packet = mStream->packetAt(at, cut, memoryLimit(valueLimit));
        if (!packet) {
            // With first still true no package item has been read, so the unit has not begun and
            // this is the end too.
            if (cut || first) {
                // The data ends here: a clean end, whatever was cut off.
                mAtEnd = true;
                return false;
            }
            throw Exceptions::KeyNotFound("edit unit " + std::to_string(unit) + " has no element of track " +
                                              std::to_string(mTrack.trackID),
                                          __FILE__, __LINE__);
        }
        const auto& key = packet->key();
        if (isPackageItem(key)) {
            if (first) {
                lead = key;
            } else if (key == lead) {
                throw Exceptions::KeyNotFound("edit unit " + std::to_string(unit) + " has no element of track " +
                                                  std::to_string(mTrack.trackID),
                                              __FILE__, __LINE__);
            }
            first = false;
        }
        if (matches(key)) {
            if (packet->isTruncated()) {
                mAtEnd = true;
                return false;
            }
            // Learning needs an element located by the walk, so the first unit delivered this way
            // prepares the jump for later ones.
            learnDelta(unit, packet->keyAbsoluteOffset());
            fillFromIndex(unit, record);
            mReader.source().seek(packet->endAbsoluteOffset());
            record.packet = std::move(packet);
            mPosition = unit + 1;
            return true;
        }
        offset = packet->endAbsoluteOffset();
    }
}

std::uint64_t FrameWrappedElementReader::elementBytesPerEditUnit() const
{
    if (mTrack.kind == EssenceTrack::Kind::Sound)
        return constantSoundBytesPerEditUnit();
    // With a constant-size index the element surveyed in the first package stands for all units.
    // The size is set by resolveKey() and is 0 when that package lacks the element; 0 also means
    // no constant size is known.
    if (mIndex && mIndex->first() && mIndex->first()->isCBE())
        return mFirstElementSize;
    return 0;
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
