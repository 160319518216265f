/*
 * Converts 128-bit identifiers between their numeric fields, a 16-byte memory form and hyphenated
 * hex text, and draws new random ones. The memory form is the hub: parsing and drawing fill 16
 * bytes and hand them to FromBytes, while printing and comparing start from GuidToBytes. The three
 * words are little-endian in memory, so text input and output reorder the first eight bytes
 * through the same table. One mutex-guarded engine feeds CreateUnique and can be reseeded.
 */
#include "brellcore/utility/Guid.h"

#include <cstring>
#include <mutex>
#include <random>

namespace brellcore {
namespace utility {
namespace {

struct UniqueSource {
    std::mutex mMutex;
    std::mt19937_64 mEngine{std::random_device{}()};
};

UniqueSource& Source()
{
    static UniqueSource source;
    return source;
}

int HexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Text order of the 16 memory bytes: the three words are written as numbers.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// The length picks the form, 36 for bare text or 38 for text in braces, and characters beyond it
// are ignored. Each refusal returns Guid(), the value IsNull tests for, so callers detect bad text
// that way.
template <class View>
Guid Parse(View text, std::size_t length)
{
    if (text.size() < length)
        return Guid();
    text = text.substr(0, length);
    if (length == 38) {
        if (text.front() != '{' || text.back() != '}')
            return Guid();
        text = text.substr(1, 36);
    } else if (length != 36) {
        return Guid();
    }
    std::uint8_t bytes[16];
    std::size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != '-')
                return Guid();
            ++pos;
        }
        // A negative char turns into a huge char32_t here, which falls in none of the digit ranges
        // and is refused.
        const int high = HexValue(static_cast<char32_t>(text[pos]));
        const int low = HexValue(static_cast<char32_t>(text[pos + 1]));
        if (high < 0 || low < 0)
            return Guid();
        // Text starting "00112233" puts 0x00 in bytes[3] and 0x33 in bytes[0], from which
        // FromBytes builds mData1 as 0x00112233.
        bytes[kTextOrder[i]] = static_cast<std::uint8_t>(high * 16 + low);
        pos += 2;
    }
    return Guid::FromBytes(bytes);
}

}  // namespace

Guid::Guid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::array<std::uint8_t, 8>& data4)
    : mData1(data1), mData2(data2), mData3(data3), mData4(data4)
{
}

Guid Guid::FromBytes(const std::uint8_t* b)
{
    Guid guid;
    // Each byte is widened before its shift, because a promoted int would overflow when b[3] is
    // 0x80 or more.
    guid.mData1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                  static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    guid.mData2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    guid.mData3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    std::memcpy(guid.mData4.data(), b + 8, 8);
    return guid;
}

Guid Guid::CreateUnique()
{
    std::uint8_t bytes[16];
    {
        // Both draws share one lock, so concurrent callers cannot interleave them and a seeded
        // engine hands out its values in consecutive pairs.
        UniqueSource& source = Source();
        std::lock_guard<std::mutex> lock(source.mMutex);
        const std::uint64_t first = source.mEngine();
        const std::uint64_t second = source.mEngine();
        std::memcpy(bytes, &first, 8);
        std::memcpy(bytes + 8, &second, 8);
    }
    bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4 (high nibble of the third word)
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return FromBytes(bytes);
}

void Guid::SeedUniqueSource(std::uint64_t seed)
{
    UniqueSource& source = Source();
    std::lock_guard<std::mutex> lock(source.mMutex);
    source.mEngine.seed(seed);
}

void Guid::UseRandomUniqueSource()
{
    UniqueSource& source = Source();
    std::lock_guard<std::mutex> lock(source.mMutex);
    source.mEngine.seed(std::random_device{}());
}

Guid Guid::StringToGUID(std::u16string_view text, std::size_t length) { return Parse(text, length); }
Guid Guid::StringToGUID(std::string_view text, std::size_t length) { return Parse(text, length); }

Guid::Bytes Guid::GuidToBytes(const Guid& guid)
{
    Bytes bytes;
    GuidToBytes(guid, bytes.data());
    return bytes;
}

void Guid::GuidToBytes(const Guid& guid, std::uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(guid.mData1 >> (8 * i));
    out[4] = static_cast<std::uint8_t>(guid.mData2);
    out[5] = static_cast<std::uint8_t>(guid.mData2 >> 8);
    out[6] = static_cast<std::uint8_t>(guid.mData3);
    out[7] = static_cast<std::uint8_t>(guid.mData3 >> 8);
    std::memcpy(out + 8, guid.mData4.data(), 8);
}

std::string Guid::AsUTF8String() const
{
    static const char kDigits[] = "0123456789abcdef";
    const Bytes bytes = GuidToBytes(*this);
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        const std::uint8_t byte = bytes[static_cast<std::size_t>(kTextOrder[i])];
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::u16string Guid::AsString() const
{
    const std::string text = AsUTF8String();
    return std::u16string(text.begin(), text.end());
}

bool Guid::IsNull() const { return *this == Guid(); }

bool Guid::operator==(const Guid& other) const { return GuidToBytes(*this) == GuidToBytes(other); }

// Orders by memory bytes, not by text or word value: an mData1 of 0x100 starts 00 01 and so sorts
// before an mData1 of 1, which starts 01 00.
bool Guid::operator<(const Guid& other) const { return GuidToBytes(*this) < GuidToBytes(other); }

}  // namespace utility
}  // namespace brellcore
