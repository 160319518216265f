/*
 * Assembles the bytes of one content package per edit unit. Mux keeps its system item generators
 * sorted by order, asks each for a complete packet, and appends the caller's elements behind them.
 * A generator derives its packet from the edit rate, start time code and label it was made with
 * plus the edit unit number, so packages can be made in any sequence.
 */
#include "MXF/SDK/Writer/Multiplexer.h"

#include <algorithm>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Writing.h"

namespace MXF {
namespace SDK {
namespace GenericContainer {
namespace Multiplexer {

namespace {

// Packs two decimal digits into one byte, so 37 becomes 0x37. The value must be below 100 for the
// tens digit to fit its four bits.
std::uint8_t bcd(unsigned v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }

}  // namespace

SystemItemGenerator::SystemItemGenerator(const Types::Rational& editRate, const Utils::TimeCode& start,
                                         const Types::UniversalLabel& essenceContainerLabel)
    : mEditRate(editRate), mStart(start), mLabel(essenceContainerLabel)
{
}

const Types::UniversalLabel& SystemItemGenerator::systemMetadataPackKey()
{
    static const Types::UniversalLabel key{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                           0x0d, 0x01, 0x03, 0x01, 0x04, 0x01, 0x01, 0x00};
    return key;
}

// Codes the rate as its 1-based place in kRates, shifted left by one, with the low bit set for a
// 1001 denominator. 25/1 gives 4, and 30000/1001 gives 30 at place 3, hence 7. A rate that is
// invalid, not positive or not listed gives 0.
std::uint8_t SystemItemGenerator::contentPackageRate(const Types::Rational& editRate)
{
    static const int kRates[] = {24, 25, 30, 48, 50, 60, 72, 75, 90, 96, 100, 120};
    const Types::Rational r = editRate.normalised();
    if (!r.isValid() || r.numerator <= 0)
        return 0;
    bool drop = false;
    int rate = 0;
    if (r.denominator == 1) {
        rate = r.numerator;
    } else if (r.denominator == 1001 && r.numerator % 1000 == 0) {
        rate = r.numerator / 1000;
        drop = true;
    }
    for (int i = 0; i < 12; ++i)
        if (kRates[i] == rate)
            return static_cast<std::uint8_t>(((i + 1) << 1) | (drop ? 1 : 0));
    return 0;
}

// The value has a fixed length of 57 bytes, so fields without content are written as zeros rather
// than left out. Dropping one would shift everything behind it.
std::vector<std::uint8_t> SystemItemGenerator::systemItem(std::uint64_t editUnit) const
{
    KLV::ByteWriter v;
    v.u8(0x5c);  // SMPTE label, user time stamp, picture and sound items present
    v.u8(contentPackageRate(mEditRate));
    v.u8(0x00);  // content package type
    v.u16(0x0000);  // channel handle
    v.u16(static_cast<std::uint16_t>(editUnit));  // continuity count, wraps
    v.ul(mLabel);
    v.u8(0x00);  // no creation time stamp
    v.u64(0);
    v.u64(0);
    const Utils::TimeCode tc = mStart + static_cast<std::int64_t>(editUnit);
    v.u8(0x81);  // SMPTE 12M time code
    // The drop-frame flag shares this byte with the frame digits. The remainder keeps bcd() within
    // two digits.
    v.u8(static_cast<std::uint8_t>(bcd(tc.frames() % 100) | (tc.dropFrame() ? 0x40 : 0)));
    v.u8(bcd(tc.seconds()));
    v.u8(bcd(tc.minutes()));
    v.u8(bcd(tc.hours() % 24));
    v.u32(0);  // binary groups
    v.u64(0);
    DataIO::Memory::MemoryDataSink sink;
    KLV::writePacket(sink, systemMetadataPackKey(), v.data(), 4);
    return sink.bytes();
}

void Mux::addAnalyzer(std::shared_ptr<SystemItemGenerator> generator, bool systemItem, std::uint32_t order)
{
    if (!generator || !systemItem)
        return;
    mGenerators.emplace_back(order, std::move(generator));
    // Sorting on insertion lets contentPackage() simply walk the list. The stable sort keeps
    // generators of equal order in the sequence they were added.
    std::stable_sort(mGenerators.begin(), mGenerators.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::vector<std::uint8_t> Mux::contentPackage(
    std::uint64_t editUnit, const std::vector<std::pair<Types::UniversalLabel, std::vector<std::uint8_t>>>& elements) const
{
    DataIO::Memory::MemoryDataSink sink;
    for (const auto& g : mGenerators) {
        const std::vector<std::uint8_t> item = g.second->systemItem(editUnit);
        sink.write(item.data(), item.size());
    }
    // Elements keep the caller's order. They are not sorted or checked against the system items.
    for (const auto& [key, value] : elements)
        KLV::writePacket(sink, key, value, 4);
    return sink.bytes();
}

}  // namespace Multiplexer
}  // namespace GenericContainer
}  // namespace SDK
}  // namespace MXF
