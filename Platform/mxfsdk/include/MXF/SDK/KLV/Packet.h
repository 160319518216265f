#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/DataSource.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace KLV {

// The value of a KLV packet, as a bounded source over its bytes. Nothing is read
// before it is asked for, and every read goes to the value's absolute position in
// the file, so a value stays readable after the shared source has moved elsewhere.
// Reading or skipping leaves the shared source right after the bytes concerned;
// skipping the rest of the value leaves it at the next KLV.
class MXFSDK_API Value : public DataIO::BoundedDataSource {
public:
    // `available` is how much of the value the source held when the packet was read
    // (less than `length` only for a packet read with truncation allowed).
    // `memoryLimit` caps the bytes bytes() may hold (0: no cap of its own).
    Value(DataIO::RandomAccessDataSource& source, std::uint64_t valueAbsoluteOffset, std::uint64_t length,
          std::uint64_t available, std::uint64_t memoryLimit);
    ~Value() override;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    // File position of the next unread byte of the value.
    std::uint64_t absoluteOffset() override { return mStart + mPosition; }
    bool endOfStream() override { return mPosition >= mAvailable; }
    std::uint64_t read(std::uint8_t* buffer, std::uint64_t count) override;
    std::uint64_t skip(std::uint64_t count) override;
    // Unread bytes of the value that the source holds.
    std::uint64_t remaining() override { return mAvailable - mPosition; }
    // Frees the bytes held by bytes().
    void discard() override;

    // Reads exactly `count` bytes or throws Exceptions::NotEnoughData.
    void readValue(std::uint8_t* buffer, std::uint64_t count);
    // Skips whatever is unread, leaving the shared source at the value's end.
    void skipRemaining() { skip(remaining()); }
    // Moves within the value; positions past the value are clamped to its end.
    void setPosition(std::uint64_t position);
    std::uint64_t position() const { return mPosition; }

    // The declared length of the value.
    std::uint64_t totalLength() const { return mLength; }
    std::uint64_t availableLength() const { return mAvailable; }
    bool isTruncated() const { return mAvailable < mLength; }
    // File position of the value's first byte.
    std::uint64_t startOffset() const { return mStart; }

    // The whole value in memory, read once and kept until discard(). Throws
    // Exceptions::InvalidLength when it is larger than the packet's memory limit and
    // Exceptions::NotEnoughData when the value is truncated.
    const std::vector<std::uint8_t>& bytes();

private:
    DataIO::RandomAccessDataSource& mSource;
    std::uint64_t mStart;
    std::uint64_t mLength;
    std::uint64_t mAvailable;
    std::uint64_t mMemoryLimit;
    std::uint64_t mPosition = 0;
    std::vector<std::uint8_t> mBytes;
    bool mLoaded = false;
};

// One KLV packet: key, BER-coded length and a lazily read value.
class MXFSDK_API Packet {
public:
    Packet(DataIO::RandomAccessDataSource& source, const Types::UniversalLabel& key, std::uint64_t keyAbsoluteOffset,
           std::uint8_t berLengthSize, std::uint64_t length, std::uint64_t available, std::uint64_t memoryLimit);
    // A packet with the given key and BER size whose value is `length` bytes of
    // `parent`'s value from `offsetInValue` on. Throws Exceptions::InvalidLength when
    // that range is not inside the parent's available value.
    Packet(const Packet& parent, const Types::UniversalLabel& key, std::uint8_t berLengthSize,
           std::uint64_t offsetInValue, std::uint64_t length);
    ~Packet();
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    const Types::UniversalLabel& key() const { return mKey; }
    // Value length as declared by the BER length.
    std::uint64_t length() const { return mValue.totalLength(); }
    // Key + BER length + value.
    std::uint64_t klvLength() const { return 16 + mBerLengthSize + length(); }
    std::uint64_t keyAbsoluteOffset() const { return mKeyOffset; }
    std::uint64_t valueAbsoluteOffset() const { return mValue.startOffset(); }
    // File position just after the packet's declared end.
    std::uint64_t endAbsoluteOffset() const { return valueAbsoluteOffset() + length(); }
    std::uint8_t berLengthSize() const { return mBerLengthSize; }
    std::uint8_t berLength() const { return mBerLengthSize; }
    bool isTruncated() const { return mValue.isTruncated(); }

    Value& value() { return mValue; }
    DataIO::RandomAccessDataSource& source() const { return mSource; }

private:
    DataIO::RandomAccessDataSource& mSource;
    Types::UniversalLabel mKey;
    std::uint64_t mKeyOffset;
    std::uint8_t mBerLengthSize;
    Value mValue;
};

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
