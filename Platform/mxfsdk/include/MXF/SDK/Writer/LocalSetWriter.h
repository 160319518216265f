#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace Writer {

// A date and time as MXF stores it (the last byte counts quarter milliseconds).
struct TimeStamp {
    std::uint16_t year = 2024;
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0, quarterMilliseconds = 0;
};

// A header-metadata set key: 06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.<b14>.<b15>.
MXFSDK_API Types::UniversalLabel metadataSetKey(std::uint8_t byte14, std::uint8_t byte15 = 0);

// Builds the value of a local set: items of a 2-byte tag, a 2-byte length and the
// item's bytes, in the order they are added.
class MXFSDK_API LocalSetWriter {
public:
    // Raw item. Throws InvalidLength when the value exceeds the 2-byte item length.
    void item(std::uint16_t tag, const std::vector<std::uint8_t>& value);
    void u8(std::uint16_t tag, std::uint8_t value);
    void u16(std::uint16_t tag, std::uint16_t value);
    void u32(std::uint16_t tag, std::uint32_t value);
    void u64(std::uint16_t tag, std::uint64_t value);
    void i64(std::uint16_t tag, std::int64_t value) { u64(tag, static_cast<std::uint64_t>(value)); }
    void label(std::uint16_t tag, const Types::UniversalLabel& value);
    // A 16-byte identifier (UUID or label) or a 32-byte UMID.
    void identifier(std::uint16_t tag, const std::uint8_t* bytes, std::size_t count);
    void rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator);
    // UTF-16 big-endian, no terminator.
    void utf16(std::uint16_t tag, const std::u16string& text);
    void timeStamp(std::uint16_t tag, const TimeStamp& value);
    // A batch or array of 16-byte items: count, item size 16, the items.
    void labelBatch(std::uint16_t tag, const std::vector<Types::UniversalLabel>& items);

    const std::vector<std::uint8_t>& value() const { return mOut.data(); }
    std::vector<std::uint8_t> take() { return std::move(mOut.data()); }

private:
    void header(std::uint16_t tag, std::size_t length);

    KLV::ByteWriter mOut;
};

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
