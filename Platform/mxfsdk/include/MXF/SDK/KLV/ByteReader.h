#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace KLV {

// Big-endian reading of a value held in memory. Every read is checked against the
// bytes left; reading past them throws Exceptions::InvalidLength, so a parser never
// steps outside its value.
class MXFSDK_API ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    explicit ByteReader(const std::vector<std::uint8_t>& bytes) : mData(bytes.data()), mSize(bytes.size()) {}

    std::size_t remaining() const { return mSize - mPosition; }
    std::size_t position() const { return mPosition; }
    const std::uint8_t* current() const { return mData + mPosition; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    Types::UniversalLabel ul();
    // Copies `count` bytes out; throws when fewer are left.
    void bytes(std::uint8_t* out, std::size_t count);
    void skip(std::size_t count);
    // Checks that `count` items of `itemSize` bytes fit in what is left (overflow
    // safe); throws InvalidLength otherwise. Use before looping over a batch.
    void requireItems(std::uint64_t count, std::uint64_t itemSize) const;

private:
    void require(std::size_t count) const;

    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

// Big-endian writing into a byte vector.
class MXFSDK_API ByteWriter {
public:
    void u8(std::uint8_t v) { mBytes.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void ul(const Types::UniversalLabel& v) { bytes(v.data(), 16); }
    void bytes(const std::uint8_t* data, std::size_t count) { mBytes.insert(mBytes.end(), data, data + count); }
    const std::vector<std::uint8_t>& data() const { return mBytes; }
    std::vector<std::uint8_t>& data() { return mBytes; }
    std::size_t size() const { return mBytes.size(); }

private:
    std::vector<std::uint8_t> mBytes;
};

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
