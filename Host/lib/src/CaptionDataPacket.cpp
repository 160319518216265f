#include "testhost/CaptionDataPacket.h"

#include <algorithm>

namespace VexiloHost {
namespace {

constexpr std::size_t kHeaderBytes = 7;  // identifier, length, frame rate, flags, sequence counter
constexpr std::uint8_t kTimeCodeSection = 0x71;
constexpr std::uint8_t kDataSection = 0x72;
constexpr std::uint8_t kServiceInfoSection = 0x73;
constexpr std::uint8_t kFooterSection = 0x74;

}  // namespace

std::vector<CaptionTriplet> CaptionTriplets(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<CaptionTriplet> triplets;
    // DID, SDID and the data count of the ancillary-data packet come first.
    if (!bytes || size < 3)
        return triplets;
    const std::uint8_t* cdp = bytes + 3;
    std::size_t end = std::min<std::size_t>(size - 3, bytes[2]);
    if (end < kHeaderBytes || cdp[0] != 0x96 || cdp[1] != 0x69)
        return triplets;
    end = std::min<std::size_t>(end, cdp[2]);
    std::size_t at = kHeaderBytes;
    while (at < end) {
        const std::uint8_t section = cdp[at];
        if (section == kTimeCodeSection) {
            at += 5;
        } else if (section == kDataSection && at + 1 < end) {
            const std::size_t count = cdp[at + 1] & 0x1f;
            at += 2;
            for (std::size_t i = 0; i < count && at + 3 <= end; ++i, at += 3)
                triplets.push_back({(cdp[at] & 0x04) != 0, static_cast<std::uint8_t>(cdp[at] & 0x03), cdp[at + 1],
                                    cdp[at + 2]});
        } else if (section == kServiceInfoSection && at + 1 < end) {
            at += 2 + 7 * std::size_t(cdp[at + 1] & 0x0f);
        } else if (section > kFooterSection && section < 0xf0 && at + 1 < end) {
            // A future section: identifier, length, data.
            at += 2 + std::size_t(cdp[at + 1]);
        } else {
            break;  // the footer, or what this reader cannot step over
        }
    }
    return triplets;
}

}  // namespace VexiloHost
