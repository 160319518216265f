/*
 * Finds out from a clip's camera metadata whether its video has to be decoded to full range.
 * CheckForSLOGColorSpace fetches a data-track packet through the descriptor's support interface,
 * has ParsePacketForKey cut out the camera-unit item, and walks that item's local set for a
 * capture-gamma label that IsFullRangeGammaLabel accepts. Both walks stop at the first length that
 * overruns the data, and library exceptions are traced and count as nothing found.
 */
#include "essence/FullRangeScan.h"

#include <cstring>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Packet.h"
#include "essence/EssenceDescriptor.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "host/services/ExceptionTrace.h"

namespace Vexilo {

// Built from its text while static objects are initialised, so a static initialiser in another
// source file cannot count on it being ready.
const MXF::SDK::Types::UniversalLabel kCameraUnitMetadataKey(std::string("06.0E.2B.34.02.53.01.01.0C.02.01.01.02.01.00.00"));

namespace {

// Camera metadata packets are a few hundred bytes; a data-track packet far
// larger than that is not scanned, so a damaged length cannot make us load it.
constexpr std::uint64_t kMaxScannedPacketBytes = 1 << 20;

const char* const kDecodeToFullRange = "DecoderParameter_DecodeToFullRange";

constexpr std::uint8_t kGammaLabelPrefix[14] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x06,
                                                0x0e, 0x06, 0x04, 0x01, 0x01, 0x01};

TraceSite sParsePacketTrace{kTraceVexilo, 5};
TraceSite sCheckTrace{kTraceVexilo, 5};

}  // namespace

// The label must have 16 readable bytes; CheckForSLOGColorSpace tests the length first. After the
// 14-byte prefix the last two bytes decide together: 0x05 with 0x02 is accepted, 0x06 with 0x02 is
// not.
bool IsFullRangeGammaLabel(const std::uint8_t* label)
{
    if (std::memcmp(label, kGammaLabelPrefix, sizeof kGammaLabelPrefix) != 0)
        return false;
    const std::uint8_t kind = label[14];
    const std::uint8_t variant = label[15];
    if (kind == 0x05)
        return variant == 0x01 || variant == 0x02 || variant == 0x06 || variant == 0x08 || variant == 0x09;
    if (kind == 0x06)
        return variant == 0x04 || variant == 0x05;
    return false;
}

std::optional<KLVItem> ParsePacketForKey(MXF::SDK::KLV::Packet* packet, const MXF::SDK::Types::UniversalLabel& key)
{
    // The length is tested before value() is called, so an oversized packet is turned away without
    // asking for its bytes.
    if (!packet || packet->length() == 0 || packet->length() > kMaxScannedPacketBytes)
        return std::nullopt;
    try {
        const std::vector<std::uint8_t>& value = packet->value().bytes();
        std::size_t position = 0;
        // An item needs at least 17 bytes, a 16-byte key and one length byte. The position never
        // passes the end, so the subtraction cannot wrap.
        while (value.size() - position >= 17) {
            const MXF::SDK::Types::UniversalLabel itemKey(value.data() + position);
            std::uint64_t length = 0;
            const std::size_t berSize =
                MXF::SDK::KLV::BER::decode(value.data() + position + 16, value.size() - position - 16, length);
            if (berSize == 0)
                break;
            const std::size_t valueStart = position + 16 + berSize;
            // Compared with the bytes left rather than added to valueStart, as a huge 64-bit
            // length could wrap the sum. An item at 0 with the length byte 0x04 has its value at
            // 17, and the next item starts at 21.
            if (length > value.size() - valueStart)
                break;
            if (itemKey == key)
                return KLVItem{itemKey, std::vector<std::uint8_t>(value.begin() + valueStart,
                                                                  value.begin() + valueStart + length)};
            position = valueStart + length;
        }
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        TraceCaughtException(sParsePacketTrace, "ParsePacketForKey", error);
    }
    return std::nullopt;
}

bool CheckForSLOGColorSpace(EssenceDescriptor& descriptor)
{
    if (!descriptor.mSupport)
        return false;
    bool fullRange = false;
    try {
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        descriptor.mSupport->ReadDataTrackPacket(packet, 0);
        const std::optional<KLVItem> item = ParsePacketForKey(packet.get(), kCameraUnitMetadataKey);
        if (item) {
            // The item is a local set: two-byte tag, two-byte length, value.
            const std::vector<std::uint8_t>& set = item->mValue;
            std::size_t position = 0;
            while (set.size() - position >= 4) {
                // Tag and length are big-endian: 32 10 00 10 is tag 0x3210 with 16 bytes of value.
                const std::uint16_t tag = static_cast<std::uint16_t>(set[position] << 8 | set[position + 1]);
                const std::size_t length = static_cast<std::size_t>(set[position + 2] << 8 | set[position + 3]);
                position += 4;
                if (length > set.size() - position)
                    break;
                // One matching element is enough; later elements do not reset the flag.
                if (tag == kCaptureGammaTag && length == 16 && IsFullRangeGammaLabel(set.data() + position))
                    fullRange = true;
                position += length;
            }
        }
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        TraceCaughtException(sCheckTrace, "CheckForSLOGColorSpace", error);
    }
    // The parameter is written only when true, so a negative answer leaves an existing setting as
    // it is.
    if (fullRange)
        descriptor.mDecoderParameters.SetBool(kDecodeToFullRange, true);
    return fullRange;
}

}  // namespace Vexilo
