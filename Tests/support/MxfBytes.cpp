/*
 * Assembles MXF-like content in memory and writes it to disk whole or in stages. The static
 * builders return finished byte strings, which Put lays at chosen offsets in the shared buffer.
 * WriteTo then replaces a file with that buffer, while AppendTo extends an existing file with the
 * buffer's tail, so a test can let a file grow between reads.
 */
#include "support/MxfBytes.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace VexiloTest {

namespace {

// Emits the lowest bytes of value, highest first: 0x58 in 3 bytes gives 00 00 58. Higher bytes are
// dropped silently.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> MxfBytes::PackBytes(const Pack& pack)
{
    std::vector<std::uint8_t> out = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                     0x0d, 0x01, 0x02, 0x01, 0x01, pack.kind, 0x04, 0x00};
    // Long-form BER length: 0x83 announces three length bytes, here 0x58 = 88. The fields below
    // must add up to exactly that: 64 up to the body SID, 16 for the pattern and 8 for the batch
    // header.
    out.insert(out.end(), {0x83, 0x00, 0x00, 0x58});
    PutBigEndian(out, 1, 2);  // major version
    PutBigEndian(out, 3, 2);  // minor version
    PutBigEndian(out, 1, 4);  // KAG
    PutBigEndian(out, pack.thisPartition, 8);
    PutBigEndian(out, pack.previousPartition, 8);
    PutBigEndian(out, pack.footerPartition, 8);
    PutBigEndian(out, 0, 8);  // header byte count
    PutBigEndian(out, 0, 8);  // index byte count
    PutBigEndian(out, pack.indexSID, 4);
    PutBigEndian(out, 0, 8);  // body offset
    PutBigEndian(out, pack.bodySID, 4);
    // Operational pattern and an empty batch of essence containers.
    const std::uint8_t op[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};
    out.insert(out.end(), std::begin(op), std::end(op));
    PutBigEndian(out, 0, 4);
    // The item size is written even though the batch holds no items.
    PutBigEndian(out, 16, 4);
    return out;
}

std::vector<std::uint8_t> MxfBytes::RandomIndexPackBytes(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries)
{
    std::vector<std::uint8_t> out = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                     0x0d, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
    // Each entry takes 4 + 8 bytes, and the closing length field takes 4.
    const std::uint64_t valueLength = entries.size() * 12 + 4;
    out.push_back(0x83);
    PutBigEndian(out, valueLength, 3);
    for (const auto& [sid, offset] : entries) {
        PutBigEndian(out, sid, 4);
        PutBigEndian(out, offset, 8);
    }
    // The total covers the whole pack, this field included: two entries give 20 + 24 + 4 = 48.
    PutBigEndian(out, out.size() + 4, 4);
    return out;
}

void MxfBytes::Put(std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    if (mBytes.size() < offset + bytes.size())
        mBytes.resize(offset + bytes.size());
    std::memcpy(mBytes.data() + offset, bytes.data(), bytes.size());
}

void MxfBytes::WriteTo(const std::filesystem::path& path) const { WriteFileBytes(path, mBytes); }

// From must not exceed Size(), or the length subtraction wraps.
void MxfBytes::AppendTo(const std::filesystem::path& path, std::uint64_t from) const
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(mBytes.data() + from), static_cast<std::streamsize>(mBytes.size() - from));
    if (!out)
        throw std::runtime_error("cannot append to " + path.string());
}

}  // namespace VexiloTest
