/*
 * Reads, checks and writes the partition pack that begins each partition of an MXF file. Kind and
 * status are not separate fields but live in bytes 13 and 14 of the key, so the setters edit mKey
 * and serialize() writes it as it stands. The packet constructor and serialize() must handle the
 * same fields in the same order and widths, or a written pack will not read back.
 */
#include "MXF/SDK/Packs/PartitionPack.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace Packs {
namespace {

// Largest partition pack value we accept: the fixed fields and a generous batch
// of essence-container labels.
constexpr std::uint64_t kMaxPackValue = 88 + 16 * 4096;

}  // namespace

bool isPartitionPack(const Types::UniversalLabel& key)
{
    // Compares the first 13 bytes; kind, status and the final zero byte are checked separately
    // below.
    if (!Types::matches(key, KLV::Keys::kPartitionPackPrefix, 13))
        return false;
    const std::uint8_t kind = key[13];
    const std::uint8_t status = key[14];
    // The generic stream status lies outside the ordinary status range and is accepted for body
    // partitions only, so a header or footer key with it is rejected.
    return kind >= kHeaderPartition && kind <= kFooterPartition &&
           ((status >= kOpenIncomplete && status <= kClosedComplete) ||
            (kind == kBodyPartition && status == kGenericStream)) &&
           key[15] == 0x00;
}

// The prefix supplies the shared key bytes, and the two setters then make this a closed and
// complete header partition.
PartitionPack::PartitionPack() : mKey(KLV::Keys::kPartitionPackPrefix)
{
    setKind(kHeaderPartition);
    setStatus(kClosedComplete);
}

PartitionPack::PartitionPack(KLV::Packet& packet)
    : mKey(packet.key()), mKeyOffset(packet.keyAbsoluteOffset()), mBerLength(packet.berLengthSize()),
      mPackLength(packet.klvLength())
{
    if (!isPartitionPack(mKey))
        throw Exceptions::InvalidFormat("not a partition pack key: " + mKey.toString(), __FILE__, __LINE__);
    // 88 is the size of the fixed part: 48 bytes up to indexByteCount, 16 for the next three
    // fields, 16 for the operational pattern and 8 for the batch count and item size. The upper
    // limit of 65624 leaves room for 4096 labels.
    if (packet.length() < 88 || packet.length() > kMaxPackValue)
        throw Exceptions::InvalidLength("partition pack of " + std::to_string(packet.length()) + " bytes", __FILE__,
                                        __LINE__);
    KLV::ByteReader in(packet.value().bytes());
    majorVersion = in.u16();
    minorVersion = in.u16();
    KAGSize = in.u32();
    thisPartition = in.u64();
    previousPartition = in.u64();
    footerPartition = in.u64();
    headerByteCount = in.u64();
    indexByteCount = in.u64();
    indexSID = in.u32();
    bodyOffset = in.u64();
    bodySID = in.u32();
    operationalPattern = in.ul();
    const std::uint32_t count = in.u32();
    const std::uint32_t itemSize = in.u32();
    // The item size matters only when there are items, so an empty batch may state any size.
    if (count && itemSize != 16)
        throw Exceptions::InvalidLength("essence container batch with items of " + std::to_string(itemSize) + " bytes",
                                        __FILE__, __LINE__);
    // Must precede the reserve: count is read from the pack and could otherwise request room for
    // up to 4294967295 labels.
    in.requireItems(count, 16);
    essenceContainers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        essenceContainers.push_back(in.ul());
    // Comes last because the reader works on the bytes of this value.
    packet.value().discard();
}

// A generic stream partition counts as both closed and complete, here and in isComplete().
bool PartitionPack::isClosed() const
{
    return status() == kClosedIncomplete || status() == kClosedComplete || status() == kGenericStream;
}

bool PartitionPack::isComplete() const
{
    return status() == kOpenComplete || status() == kClosedComplete || status() == kGenericStream;
}

void PartitionPack::setKind(std::uint8_t kind) { mKey[13] = kind; }
void PartitionPack::setStatus(std::uint8_t status) { mKey[14] = status; }

std::uint64_t PartitionPack::serialize(DataIO::DataSink& sink, std::size_t berSize) const
{
    KLV::ByteWriter out;
    out.u16(majorVersion);
    out.u16(minorVersion);
    out.u32(KAGSize);
    out.u64(thisPartition);
    out.u64(previousPartition);
    out.u64(footerPartition);
    out.u64(headerByteCount);
    out.u64(indexByteCount);
    out.u32(indexSID);
    out.u64(bodyOffset);
    out.u32(bodySID);
    out.ul(operationalPattern);
    out.u32(static_cast<std::uint32_t>(essenceContainers.size()));
    // The item size is written even for an empty batch, which keeps the fixed part at 88 bytes;
    // two labels make a value of 120.
    out.u32(16);
    for (const auto& label : essenceContainers)
        out.ul(label);
    return KLV::writePacket(sink, mKey, out.data(), berSize);
}

}  // namespace Packs
}  // namespace SDK
}  // namespace MXF
