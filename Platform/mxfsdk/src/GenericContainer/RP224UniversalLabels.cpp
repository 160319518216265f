/*
 * Classifies an essence container label into a pair of codes: the kind of essence and the way it
 * is wrapped. The label must first match a fixed 13-byte prefix. Byte 13 then selects a row of a
 * constant table, and the row says which later byte codes the wrapping and how to read it. A label
 * that fails the prefix or finds no row gets the unknown kind with kOtherWrapping, so an
 * unfamiliar label is a normal result and not an error.
 */
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"

#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace GenericContainer {
namespace RP224UniversalLabels {
namespace {

// How a mapping codes its wrapping in the label's last bytes.
enum class WrappingByte {
    None,         // the mapping is always frame wrapped
    Byte15,       // 01 frame, 02 clip
    Byte14,       // 01 frame, 02 clip
    SoundByte14,  // AES3/BWF: 01/03 frame, 02/04 clip
    JPEG2000,     // byte 14: 02 clip, 01 and 03-06 frame or field
    // No label byte is read for the wrapping: the row's kind is still reported, with
    // kOtherWrapping beside it.
    Unknown,
};

// The kind is the final answer except under SoundByte14, where label byte 14 can replace it.
struct Mapping {
    std::uint8_t mappingByte;
    std::uint32_t kind;
    WrappingByte wrapping;
};

// One row per generic-container mapping (byte 13 of the label).
const Mapping kMappings[] = {
    {0x01, kD10, WrappingByte::None},
    {0x02, kDV, WrappingByte::Byte15},
    {0x03, kD11, WrappingByte::Byte15},
    {0x04, kMPEGES, WrappingByte::Byte15},
    {0x05, kUncompressedPicture, WrappingByte::Byte15},
    {0x06, kAES3, WrappingByte::SoundByte14},
    {0x07, kMPEGPES, WrappingByte::Byte15},
    {0x08, kMPEGPS, WrappingByte::Byte15},
    {0x09, kMPEGTS, WrappingByte::Byte15},
    {0x0a, kALaw, WrappingByte::Byte14},
    {0x0b, kEncrypted, WrappingByte::Unknown},
    {0x0c, kJPEG2000, WrappingByte::JPEG2000},
    {0x0d, kVBI, WrappingByte::None},
    {0x0e, kANC, WrappingByte::None},
    {0x0f, kAVCNALUnits, WrappingByte::Byte15},
    {0x10, kAVCByteStream, WrappingByte::Byte15},
    {0x11, kVC3, WrappingByte::Byte14},
    {0x12, kVC1, WrappingByte::Byte14},
    {0x13, kTimedText, WrappingByte::Unknown},
    {0x15, kVC2, WrappingByte::Byte14},
    {0x1c, kProRes, WrappingByte::Byte15},
    {0x1d, kHEVC, WrappingByte::Byte15},
    {0x7f, kMultipleWrappings, WrappingByte::Unknown},
};

// Any other value, 00 included, gives kOtherWrapping and is not rejected.
std::uint32_t FrameOrClip(std::uint8_t b)
{
    return b == 0x01 ? kFrameWrapped : b == 0x02 ? kClipWrapped : kOtherWrapping;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> essenceContainerInfo(const Types::UniversalLabel& label)
{
    static const Types::UniversalLabel kPrefix{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x00,
                                               0x0d, 0x01, 0x03, 0x01, 0x02, 0x00, 0x00, 0x00};
    // The count 13 covers bytes 0 to 12. Bytes 13 to 15 differ between mappings, so the zeros at
    // the end of the prefix only fill the label.
    if (!Types::matches(label, kPrefix, 13))
        return {kUnknownKind, kOtherWrapping};
    for (const auto& m : kMappings) {
        if (m.mappingByte != label[13])
            continue;
        // A local copy, because the sound case may change it. With byte 13 at 06, a byte 14 of 02
        // gives kBWF and kClipWrapped, while 04 keeps kAES3 and gives kClipWrapped.
        std::uint32_t kind = m.kind;
        std::uint32_t wrapping = kOtherWrapping;
        switch (m.wrapping) {
        case WrappingByte::None:
            wrapping = kFrameWrapped;
            break;
        case WrappingByte::Byte15:
            wrapping = FrameOrClip(label[15]);
            break;
        case WrappingByte::Byte14:
            wrapping = FrameOrClip(label[14]);
            break;
        case WrappingByte::SoundByte14:
            // 01/02 BWF frame/clip, 03/04 AES3 frame/clip, 08/09 custom wrappings.
            if (label[14] == 0x01 || label[14] == 0x02 || label[14] == 0x08)
                kind = kBWF;
            wrapping = (label[14] == 0x01 || label[14] == 0x03)   ? kFrameWrapped
                       : (label[14] == 0x02 || label[14] == 0x04) ? kClipWrapped
                                                                  : kOtherWrapping;
            break;
        case WrappingByte::JPEG2000:
            wrapping = label[14] == 0x02 ? kClipWrapped
                       : (label[14] == 0x01 || (label[14] >= 0x03 && label[14] <= 0x06)) ? kFrameWrapped
                                                                                         : kOtherWrapping;
            break;
        case WrappingByte::Unknown:
            break;
        }
        // Each mapping byte has one row in the table, so the first hit is final.
        return {kind, wrapping};
    }
    return {kUnknownKind, kOtherWrapping};
}

}  // namespace RP224UniversalLabels
}  // namespace GenericContainer
}  // namespace SDK
}  // namespace MXF
