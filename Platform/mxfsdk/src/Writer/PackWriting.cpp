/*
 * Writes partition, primer and random index packs as KLV packets with 4-byte lengths. Lengths are
 * computed before the values, so each formula must match the fields written after it. A partition
 * pack can be written early and overwritten in place later, using the key offset that
 * writePartitionPack returns.
 */
#include "MXF/SDK/Writer/PackWriting.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Writer/KLVWriting.h"

namespace MXF {
namespace SDK {
namespace Writer {

Key PartitionPackFields::key() const
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, kind, status, 0x00};
}

namespace {

// The field order is the layout. The value takes 88 bytes plus 16 per essence container, which
// valueSize() has to match.
void writePackValue(ByteWriter& out, const PartitionPackFields& f)
{
    out.be16(f.majorVersion);
    out.be16(f.minorVersion);
    out.be32(f.kagSize);
    out.be64(f.thisPartition);
    out.be64(f.previousPartition);
    out.be64(f.footerPartition);
    out.be64(f.headerByteCount);
    out.be64(f.indexByteCount);
    out.be32(f.indexSID);
    out.be64(f.bodyOffset);
    out.be32(f.bodySID);
    out.key(f.operationalPattern);
    out.be32(static_cast<std::uint32_t>(f.essenceContainers.size()));
    out.be32(16);
    for (const Key& k : f.essenceContainers)
        out.key(k);
}

}  // namespace

std::size_t writePartitionPack(ByteWriter& out, const PartitionPackFields& fields)
{
    const std::size_t at = out.position();
    writeKL(out, fields.key(), fields.valueSize(), 4);
    writePackValue(out, fields);
    return at;
}

// The new pack must be as long as the one it replaces: one more container would overwrite the 16
// bytes behind it. The bounds check comes before the copy, so a throw leaves the file bytes
// unchanged.
void rewritePartitionPack(std::vector<std::uint8_t>& file, std::size_t keyOffset, const PartitionPackFields& fields)
{
    std::vector<std::uint8_t> pack;
    ByteWriter out(pack);
    writePartitionPack(out, fields);
    if (keyOffset + pack.size() > file.size())
        throw Exceptions::InvalidLength("partition pack rewrite beyond the written bytes", __FILE__, __LINE__);
    std::copy(pack.begin(), pack.end(), file.begin() + static_cast<std::ptrdiff_t>(keyOffset));
}

void writePrimerPack(ByteWriter& out, const std::vector<PrimerEntry>& entries)
{
    // An entry is a 2-byte tag and a 16-byte key, hence 18.
    writeKL(out, KLV::Keys::kPrimerPack, 8 + 18 * entries.size(), 4);
    out.be32(static_cast<std::uint32_t>(entries.size()));
    out.be32(18);
    for (const PrimerEntry& e : entries) {
        out.be16(e.first);
        out.key(e.second);
    }
}

void writeRandomIndexPack(ByteWriter& out, const std::vector<RandomIndexEntry>& entries)
{
    const std::uint64_t valueLength = 12 * entries.size() + 4;
    const unsigned berSize = 4;
    writeKL(out, KLV::Keys::kRandomIndexPack, valueLength, berSize);
    for (const RandomIndexEntry& e : entries) {
        out.be32(e.first);
        out.be64(e.second);
    }
    // The closing total counts the key, the length and this field itself, so the pack's start can
    // be found from its end. Two entries give a value of 28 and a total of 48.
    out.be32(static_cast<std::uint32_t>(16 + berSize + valueLength));
}

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
