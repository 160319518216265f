#pragma once
#include <array>
#include <cstdint>

namespace brellcore {
namespace utility {

// A 128-bit hash as two 64-bit halves; Bytes gives them little-endian, low half first.
struct HashValue {
    std::uint64_t mLow = 0;
    std::uint64_t mHigh = 0;

    std::array<std::uint8_t, 16> Bytes() const
    {
        std::array<std::uint8_t, 16> bytes{};
        for (int i = 0; i < 8; ++i) {
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mLow >> (8 * i));
            bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(mHigh >> (8 * i));
        }
        return bytes;
    }
    bool operator==(const HashValue& other) const { return mLow == other.mLow && mHigh == other.mHigh; }
    bool operator!=(const HashValue& other) const { return !(*this == other); }
};

}  // namespace utility
}  // namespace brellcore
