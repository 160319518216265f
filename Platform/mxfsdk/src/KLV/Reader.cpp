/*
 * Parses the key and BER length at the source's position and returns a Packet whose value is still
 * unread, leaving the source at the value's first byte. If the key, the length or the value's
 * extent is not acceptable, the source goes back to the packet's start and an exception is thrown.
 * A null pointer means that the source had no bytes left. readKLVAt() seeks first and then takes
 * the same path.
 */
#include "MXF/SDK/KLV/Reader.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"

namespace MXF {
namespace SDK {
namespace KLV {

Reader::Reader(DataIO::RandomAccessDataSource& source) : mSource(source) {}

Reader::~Reader() = default;

std::unique_ptr<Packet> Reader::nextKLV()
{
    std::uint64_t consumed = 0;
    return nextKLV(consumed, 0);
}

std::unique_ptr<Packet> Reader::readKLVAt(std::uint64_t offset, std::uint64_t memoryLimit)
{
    mSource.seek(offset);
    std::uint64_t consumed = 0;
    return nextKLV(consumed, memoryLimit);
}

std::unique_ptr<Packet> Reader::nextKLV(std::uint64_t& consumed, std::uint64_t memoryLimit)
{
    const std::uint64_t start = mSource.absoluteOffset();
    const std::uint64_t available = mSource.remaining();
    if (available == 0)
        return nullptr;

    std::uint8_t header[16 + BER::kMaxSize];
    // The key and the longest possible length field are fetched together. This may take in some of
    // the value, which the seek to start + headerSize makes up for.
    const std::uint64_t want = std::min<std::uint64_t>(available, sizeof header);
    std::uint64_t got = 0;
    while (got < want) {
        const std::uint64_t n = mSource.read(header + got, want - got);
        if (n == 0)
            break;
        got += n;
    }
    // Every KLV key of a file begins with the SMPTE prefix; zeros or other bytes
    // where a key is expected are no KLV, and reading them as one would step
    // through them seventeen bytes at a time.
    static const std::uint8_t kKeyPrefix[4] = {0x06, 0x0e, 0x2b, 0x34};
    // With fewer than four bytes only those present are compared, so a key cut short is reported
    // below as NotEnoughData. The difference matters: Partition::nextBodyKLV() takes InvalidFormat
    // as the end of the body.
    if (!std::equal(kKeyPrefix, kKeyPrefix + std::min<std::uint64_t>(got, 4), header)) {
        mSource.seek(start);
        throw Exceptions::InvalidFormat("no KLV key at offset " + std::to_string(start), __FILE__, __LINE__);
    }
    std::uint64_t length = 0;
    std::size_t berSize = 0;
    try {
        if (got > 16)
            berSize = BER::decode(header + 16, static_cast<std::size_t>(got - 16), length);
    } catch (...) {
        mSource.seek(start);
        throw;
    }
    if (got <= 16 || berSize == 0) {
        mSource.seek(start);
        throw Exceptions::NotEnoughData("KLV key or length cut short at offset " + std::to_string(start), __FILE__,
                                        __LINE__);
    }
    const std::uint64_t headerSize = 16 + berSize;
    const std::uint64_t valueAvailable = available - headerSize;
    // When truncation is allowed, the packet keeps its declared length beside what is there: 500
    // declared with 200 left gives length 500 and available 200.
    if (length > valueAvailable && !mTruncatedAllowed) {
        mSource.seek(start);
        throw Exceptions::NotEnoughData("KLV at offset " + std::to_string(start) + " declares " +
                                            std::to_string(length) + " value bytes but only " +
                                            std::to_string(valueAvailable) + " follow",
                                        __FILE__, __LINE__);
    }
    mSource.seek(start + headerSize);
    // Only the key and length are counted, not the value. The count is added to, never reset, so a
    // caller can sum it over several calls.
    consumed += headerSize;
    return std::make_unique<Packet>(mSource, Types::UniversalLabel(header), start, static_cast<std::uint8_t>(berSize),
                                    length, std::min(length, valueAvailable), memoryLimit);
}

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
