#pragma once
#include <cstdint>

#include "MXF/SDK/Types/Rational.h"
#include "essence/EssenceDescriptorInfo.h"
#include "essence/ImageInfoRecord.h"

namespace Vexilo {

class EssenceDescriptor;

// The first step of every analysis: the picture descriptor's coding label, frame
// size, field order, edit rate, aspect ratio and pixel aspect into the descriptor
// and its image-information record. Always true. Throws
// MXF::SDK::Exceptions::InvalidFormat for an edit rate the file cannot have
// (a zero or negative term), or a frame size missing or beyond 65535 on a
// side, which refuses the file as damaged.
bool AnalyzePictureDescriptor(EssenceDescriptor& descriptor);

// Writes the pixel aspect that a display aspect ratio gives for the record's
// frame size: exact when its reduced terms are at most 10000, otherwise over
// 10000. An aspect ratio with a term below 1 (absent or malformed) gives 1/1.
// Throws MXF::SDK::Exceptions::InvalidFormat for a valid aspect ratio over a
// zero width, which refuses the file as damaged.
void SetPixelAspectRatio(ImageInfoRecord record, const MXF::SDK::Types::Rational& aspect);

// A pixel aspect over 10000 as the record holds it, truncated; throws
// MXF::SDK::Exceptions::InvalidFormat for a value below 1 or beyond the
// record's 32-bit field.
std::int32_t PixelAspectOver10000(double value);

// The bit rate of frames of FRAMESIZE bytes at the edit rate (whose terms the
// first step checked are positive): the low 32 bits of the bytes a second,
// times 8. The product is formed in 128 bits, so that no frame size or rate a
// file gives can overflow it.
std::uint64_t ConstantFrameBitRate(const MXF::SDK::Types::Rational& editRate, std::uint64_t frameSize);

// The base ApplyDisplayHeight: a stored height above the display (or sampled)
// height is replaced by it, and the pixel aspect is computed again.
void ApplyDisplayHeightToRecord(EssenceDescriptor& descriptor);

// Stream formats at half, quarter and (above 1080 lines) eighth size, where the
// frame size divides evenly.
void AddReducedSizeFormats(EssenceDescriptor& descriptor);

// The stream formats of long-GOP essence that the host may take compressed:
// "@MIX", the coding's own stream code and, when caption smart rendering is on
// and the file carries ANC packets, "@ANC"; all at the record's frame size.
void AddCompressedStreamFormats(EssenceDescriptor& descriptor, std::uint32_t streamCode);

// An OP-Atom file written by a camera rather than by an editing system.
bool IsCameraOPAtomFile(const EssenceDescriptorInfo& info);

// The company name contains the text (case as given).
bool CompanyNameContains(const EssenceDescriptorInfo& info, const char16_t* text);

}  // namespace Vexilo
