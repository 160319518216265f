#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace MXF {
namespace SDK {
namespace Types {

// Storage and comparison shared by the fixed-size identifier values (labels, UUIDs,
// UMIDs). Comparison is over every byte, with no allowance for version bytes.
template <std::size_t N>
class ByteArrayValue {
public:
    static constexpr std::size_t kSize = N;

    ByteArrayValue() { mBytes.fill(0); }
    explicit ByteArrayValue(const std::uint8_t* bytes) { std::memcpy(mBytes.data(), bytes, N); }

    const std::uint8_t* data() const { return mBytes.data(); }
    std::uint8_t* data() { return mBytes.data(); }
    static constexpr std::size_t size() { return N; }
    std::uint8_t operator[](std::size_t i) const { return mBytes[i]; }
    std::uint8_t& operator[](std::size_t i) { return mBytes[i]; }
    bool isNull() const
    {
        for (std::uint8_t b : mBytes)
            if (b)
                return false;
        return true;
    }

    friend bool operator==(const ByteArrayValue& a, const ByteArrayValue& b) { return a.mBytes == b.mBytes; }
    friend bool operator!=(const ByteArrayValue& a, const ByteArrayValue& b) { return a.mBytes != b.mBytes; }
    friend bool operator<(const ByteArrayValue& a, const ByteArrayValue& b) { return a.mBytes < b.mBytes; }

protected:
    std::array<std::uint8_t, N> mBytes;
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
