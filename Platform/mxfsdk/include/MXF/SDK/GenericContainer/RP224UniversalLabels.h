#pragma once
#include <cstdint>
#include <utility>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace GenericContainer {

// What an essence container label (SMPTE RP 224, 06.0e.2b.34.04.01.01.xx.0d.01.03.01
// .02.MM...) says: the kind of mapping (byte 13, MM) and how the essence is wrapped.
//
// Kinds (our numbering; 0 for a label that is no generic-container label we know):
//   1 D-10 (SMPTE 386)              2 DV / DV-based (SMPTE 383)   3 D-11 (SMPTE 387)
//   4 MPEG elementary stream (381)  5 uncompressed picture (384)  6 AES3 sound (382)
//   7 BWF sound (382)               8 MPEG PES                    9 MPEG program stream
//  10 MPEG transport stream        11 A-law sound                12 encrypted
//  13 JPEG 2000 (SMPTE 422)        14 VBI data                   15 ANC data (436)
//  16 VC-3 (SMPTE 2019-4)          17 VC-1                       18 AVC byte stream
//                                                                    (381-3, MM 0x10)
//  19 AVC NAL units (381-3, MM 0x0f)                             20 timed text
//  21 VC-2                         22 ProRes                     23 HEVC
//  24 multiple wrappings (MM 0x7f, one container holding several mappings)
//
// Wrapping: 0 frame (or field/line: one edit unit per KLV), 1 clip (the whole
// essence in one KLV), 2 anything else or unknown.
namespace RP224UniversalLabels {

enum EssenceContainerKind : std::uint32_t {
    kUnknownKind = 0,
    kD10 = 1,
    kDV = 2,
    kD11 = 3,
    kMPEGES = 4,
    kUncompressedPicture = 5,
    kAES3 = 6,
    kBWF = 7,
    kMPEGPES = 8,
    kMPEGPS = 9,
    kMPEGTS = 10,
    kALaw = 11,
    kEncrypted = 12,
    kJPEG2000 = 13,
    kVBI = 14,
    kANC = 15,
    kVC3 = 16,
    kVC1 = 17,
    kAVCByteStream = 18,
    kAVCNALUnits = 19,
    kTimedText = 20,
    kVC2 = 21,
    kProRes = 22,
    kHEVC = 23,
    kMultipleWrappings = 24,
};

enum Wrapping : std::uint32_t {
    kFrameWrapped = 0,
    kClipWrapped = 1,
    kOtherWrapping = 2,
};

// (kind, wrapping) of a label; (0, 2) for a label that is no essence container label.
// The registry version byte is ignored.
MXFSDK_API std::pair<std::uint32_t, std::uint32_t> essenceContainerInfo(const Types::UniversalLabel& label);

}  // namespace RP224UniversalLabels
}  // namespace GenericContainer
}  // namespace SDK
}  // namespace MXF
