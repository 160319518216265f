#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace utility {

// A 16-byte identifier laid out as a Windows GUID: a 32-bit and two 16-bit words
// stored little-endian, then eight bytes. The text form is the Windows one, 36
// lower-case characters with the first three groups written as numbers (their
// bytes reversed), no braces: "00112233-4455-6677-8899-aabbccddeeff".
class BRELLCORE_API Guid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    Guid() = default;  // all zero
    Guid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::array<std::uint8_t, 8>& data4);
    // From the 16 bytes in memory order (as GuidToBytes gives them).
    static Guid FromBytes(const std::uint8_t* bytes);

    // A new random identifier (RFC 4122 version 4) on every call.
    static Guid CreateUnique();
    // Makes CreateUnique repeat one sequence from seed, for tests; a new seed
    // restarts it. UseRandomUniqueSource goes back to random identifiers.
    static void SeedUniqueSource(std::uint64_t seed);
    static void UseRandomUniqueSource();

    // Reads the first length characters of text: 36 in the text form above, or
    // 38 with braces, hex digits in either case. Anything else gives the zero Guid.
    static Guid StringToGUID(std::u16string_view text, std::size_t length);
    static Guid StringToGUID(std::string_view text, std::size_t length);

    static Bytes GuidToBytes(const Guid& guid);
    static void GuidToBytes(const Guid& guid, std::uint8_t* out16);

    std::u16string AsString() const;
    std::string AsUTF8String() const;
    bool IsNull() const;

    std::uint32_t Data1() const { return mData1; }
    std::uint16_t Data2() const { return mData2; }
    std::uint16_t Data3() const { return mData3; }
    const std::array<std::uint8_t, 8>& Data4() const { return mData4; }

    bool operator==(const Guid& other) const;
    bool operator!=(const Guid& other) const { return !(*this == other); }
    bool operator<(const Guid& other) const;

private:
    std::uint32_t mData1 = 0;
    std::uint16_t mData2 = 0;
    std::uint16_t mData3 = 0;
    std::array<std::uint8_t, 8> mData4{};
};

}  // namespace utility
}  // namespace brellcore
