/*
 * Holds the list of partition offsets with their body SIDs, and reads and writes it as the pack
 * that closes a file. mEntries stays sorted by offset with one entry per offset, because add
 * inserts by binary search; find, next and previous rely on that order. The packet constructor
 * throws on malformed input, while readFromEnd locates the pack through the last four bytes of the
 * source and answers null when they do not lead to a usable one.
 */
#include "MXF/SDK/Packs/RandomIndexPack.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace Packs {
namespace {

// A RIP larger than this is not believed: a million partitions.
constexpr std::uint64_t kMaxRIPLength = 16 + 9 + 12ull * 1000000 + 4;

bool ByOffset(const RandomIndexPack::Entry& e, std::uint64_t offset) { return e.offset < offset; }

}  // namespace

bool isRandomIndexPack(const Types::UniversalLabel& key)
{
    return Types::matches(key, KLV::Keys::kRandomIndexPack);
}

RandomIndexPack::RandomIndexPack() = default;

RandomIndexPack::RandomIndexPack(KLV::Packet& packet)
{
    if (!isRandomIndexPack(packet.key()))
        throw Exceptions::InvalidFormat("not a random index pack key: " + packet.key().toString(), __FILE__, __LINE__);
    const std::uint64_t length = packet.length();
    // An entry takes 12 bytes, a four-byte SID and an eight-byte offset, and one four-byte overall
    // length follows the last. A value of 28 bytes thus holds two entries, 2 * 12 + 4, and one of
    // 30 bytes is refused.
    if (length < 4 || (length - 4) % 12 != 0 || packet.klvLength() > kMaxRIPLength)
        throw Exceptions::InvalidLength("random index pack of " + std::to_string(length) + " bytes", __FILE__,
                                        __LINE__);
    KLV::ByteReader in(packet.value().bytes());
    const std::uint64_t count = (length - 4) / 12;
    mEntries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t sid = in.u32();
        add(sid, in.u64());
    }
    const std::uint32_t overall = in.u32();
    // The stored number covers the whole packet with its key and length field, so it is compared
    // with klvLength() and not with length().
    if (overall != packet.klvLength())
        throw Exceptions::InvalidLength("random index pack overall length does not match", __FILE__, __LINE__);
    packet.value().discard();
}

std::unique_ptr<RandomIndexPack> RandomIndexPack::readFromEnd(DataIO::RandomAccessDataSource& source)
{
    // The size is asked now, not remembered: the file may be growing.
    source.seek(0);
    const std::uint64_t size = source.remaining();
    if (size < 16 + 1 + 4)
        return nullptr;
    std::uint8_t tail[4];
    source.seek(size - 4);
    if (!DataIO::readFully(source, tail, 4))
        return nullptr;
    const std::uint64_t overall = KLV::ByteReader(tail, 4).u32();
    // The smallest pack is a 16-byte key, one length byte and the four-byte overall length.
    // Refusing an overall length above size also keeps size - overall from wrapping around in the
    // unsigned subtraction below.
    if (overall < 16 + 1 + 4 || overall > size || overall > kMaxRIPLength)
        return nullptr;
    // The last four bytes of a file without this pack can look like a plausible length, so these
    // three parsing errors mean "no pack here" and end in null. Other exceptions pass through to
    // the caller.
    try {
        KLV::Reader reader(source);
        auto packet = reader.readKLVAt(size - overall);
        if (!packet || !isRandomIndexPack(packet->key()) || packet->endAbsoluteOffset() != size)
            return nullptr;
        auto pack = std::make_unique<RandomIndexPack>(*packet);
        for (const auto& e : pack->entries()) {
            if (e.offset >= size)
                return nullptr;
        }
        return pack;
    } catch (const Exceptions::InvalidFormat&) {
    } catch (const Exceptions::InvalidLength&) {
    } catch (const Exceptions::NotEnoughData&) {
    }
    return nullptr;
}

// Adding an offset that is already present replaces its SID instead of creating a second entry.
void RandomIndexPack::add(std::uint32_t bodySID, std::uint64_t offset)
{
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), offset, ByOffset);
    if (it != mEntries.end() && it->offset == offset)
        it->bodySID = bodySID;
    else
        mEntries.insert(it, Entry{bodySID, offset});
}

const RandomIndexPack::Entry* RandomIndexPack::find(std::uint64_t offset) const
{
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), offset, ByOffset);
    return it != mEntries.end() && it->offset == offset ? &*it : nullptr;
}

const RandomIndexPack::Entry* RandomIndexPack::next(std::uint64_t offset) const
{
    auto it = std::upper_bound(mEntries.begin(), mEntries.end(), offset,
                               [](std::uint64_t o, const Entry& e) { return o < e.offset; });
    return it == mEntries.end() ? nullptr : &*it;
}

// Strictly before the offset, as next is strictly after it. With entries at 0, 1000 and 5000,
// previous(1000) gives 0, previous(1200) gives 1000 and previous(0) gives null.
const RandomIndexPack::Entry* RandomIndexPack::previous(std::uint64_t offset) const
{
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), offset, ByOffset);
    return it == mEntries.begin() ? nullptr : &*(it - 1);
}

std::vector<RandomIndexPack::Entry> RandomIndexPack::entriesForBodySID(std::uint32_t bodySID) const
{
    std::vector<Entry> out;
    for (const auto& e : mEntries) {
        if (e.bodySID == bodySID)
            out.push_back(e);
    }
    return out;
}

std::size_t RandomIndexPack::partitionCount(std::uint32_t bodySID) const
{
    return static_cast<std::size_t>(
        std::count_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.bodySID == bodySID; }));
}

std::uint64_t RandomIndexPack::serialize(DataIO::DataSink& sink, std::size_t berSize) const
{
    KLV::ByteWriter out;
    for (const auto& e : mEntries) {
        out.u32(e.bodySID);
        out.u64(e.offset);
    }
    // The length field's size must be settled before the overall length is computed, as it is part
    // of that sum. Ten entries make a value of 124 bytes, which fits a one-byte length, so overall
    // is 16 + 1 + 124 = 141; eleven make 136 and take four length bytes.
    const std::size_t ber = berSize ? berSize : (out.size() + 4 < 0x80 ? 1 : 4);
    const std::uint64_t overall = 16 + ber + out.size() + 4;
    out.u32(static_cast<std::uint32_t>(overall));
    return KLV::writePacket(sink, KLV::Keys::kRandomIndexPack, out.data(), ber);
}

}  // namespace Packs
}  // namespace SDK
}  // namespace MXF
