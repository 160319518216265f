/*
 * Describes VC-3 essence, letting the first frame's header correct what the MXF descriptor said.
 * Analyze starts from the descriptor's values, reads and checks the header, and hands it to
 * TakeFrameHeader, which sets the compression ID and adjusts pixel format, field type and width.
 * The reduced stream sizes, frame size, bit rate and frame index are worked out after that because
 * they depend on the corrected values. AppendCompressionText follows them, since it prints the bit
 * rate.
 */
#include "essence/DNxEssenceDescriptor.h"

#include "Quenza/CompressionIDTable.h"
#include "Quenza/DecoderParameters.h"
#include "brellcore/localization/Localizer.h"
#include "essence/ConstantFrameIndex.h"
#include "brellcore/text/NumberText.h"
#include "essence/DecimalText.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/PictureAnalysis.h"
#include "host/services/TraceLine.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// Rows whose length is below 16 stand for a family of labels: the labels whose
// first bytes are the row's, the registry version byte left out.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.01.0e.04.02.01.02.04.01.00", nullptr},
    // Any VC-3 label of SMPTE ST 2019-4, whatever its compression identifier.
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.71.00.00.00", nullptr, 0, 13},
};

constexpr std::uint32_t kFirstCompressionID = 1235;
constexpr std::uint32_t kLastCompressionID = 1274;
constexpr std::uint8_t kLowerFieldFirstCode = 3;

// The fields of a VC-3 frame header the analysis reads (big-endian).
struct FrameHeader {
    std::uint8_t mFieldOrderCode;
    std::uint16_t mSamplesPerLine;
    bool mTenBit;
    bool mInterlaced;
    std::uint32_t mCompressionID;

    // Reads as far as byte 43, so the caller must pass at least 44 bytes. The high byte comes
    // first: 0x07 and 0x80 at 26 and 27 give 1920 samples. Ten-bit needs the top three bits of
    // byte 33 to be exactly 010.
    explicit FrameHeader(const std::uint8_t* h)
        : mFieldOrderCode(h[5]),
          mSamplesPerLine(static_cast<std::uint16_t>(h[26] << 8 | h[27])),
          mTenBit((h[33] & 0xe0) == 0x40),
          mInterlaced((h[34] & 0x04) != 0),
          mCompressionID(std::uint32_t(h[40]) << 24 | std::uint32_t(h[41]) << 16 | std::uint32_t(h[42]) << 8 |
                         std::uint32_t(h[43]))
    {
    }
};

// The ID is tested by range and not looked up in the table, so later steps must cope with an ID
// that has no row.
bool IsVC3FrameHeader(const std::uint8_t* h)
{
    const FrameHeader header(h);
    return h[0] == 0 && h[1] == 0 && header.mCompressionID >= kFirstCompressionID &&
           header.mCompressionID <= kLastCompressionID;
}

// The 4:4:4 IDs are decoded to 10-bit RGB.
bool DecodesToRGB(std::uint32_t id) { return id == 1256 || id == 1270; }

// Horizontally subsampled rasters are coded in the full-width IDs' headers.
std::int32_t DisplayWidth(std::uint16_t samplesPerLine)
{
    if (samplesPerLine == 1440)
        return 1920;
    if (samplesPerLine == 960)
        return 1280;
    return samplesPerLine;
}

}  // namespace

DNxEssenceDescriptor::DNxEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

DNxEssenceDescriptor::DNxEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                           IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool DNxEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("AVdn"));
    mCodecTag = CodecTag("dnhd");
    mStreamFormats.push_back({static_cast<std::uint32_t>(mImageInfo.Width()),
                              static_cast<std::uint32_t>(mImageInfo.Height()), PixelFormatCode("@DNH")});
    const PictureFields& p = mInfo.mPicture;
    // A provisional choice that TakeFrameHeader compares with the header. A missing component
    // depth counts as 0 and so gives the 8-bit format.
    mPixelFormat = p.mIsCDCI && p.mComponentDepth.value_or(0) > 8 ? hostsdk::PixelFormat("v211")
                                                                  : hostsdk::PixelFormat("uyv7");

    std::uint64_t size = 0;
    // GetFrameInfo also fills mFirstFrameFileOffset, which the read below needs. A frame shorter
    // than the 256 header bytes fails the analysis, so the read stays within the frame.
    if (!mSupport || !mSupport->GetFrameInfo(0, size, mFirstFrameFileOffset) || size < kFrameHeaderSize)
        return false;
    std::uint8_t header[kFrameHeaderSize];
    if (!mSupport->RawMediaRead(header, kFrameHeaderSize, mFirstFrameFileOffset) || !IsVC3FrameHeader(header))
        return false;
    TakeFrameHeader(header);

    // Taken only now because TakeFrameHeader may have changed the width: 1440 coded samples become
    // 1920, and the reduced widths are then 960 and 480.
    const std::int32_t width = mImageInfo.Width();
    const std::int32_t height = mImageInfo.Height();
    const std::uint32_t reduced = Quenza::VC3::IsRGB(mCompressionID) ? hostsdk::PixelFormat("bgrx")
                                                                     : hostsdk::PixelFormat("uyv7");
    mStreamFormats.push_back({static_cast<std::uint32_t>(width / 2), static_cast<std::uint32_t>(height / 2), reduced});
    mStreamFormats.push_back({static_cast<std::uint32_t>(width / 4), static_cast<std::uint32_t>(height / 4), reduced});

    mDecoderParameters.SetInt(Quenza::kDNxHDCompressionID, static_cast<std::int32_t>(mCompressionID));
    // A negative width or height is passed as 0, as the unsigned cast would otherwise turn it into
    // a huge size.
    const std::uint32_t frameSize = Quenza::VC3::CompressedFrameSize(
        mCompressionID, static_cast<std::uint32_t>(width > 0 ? width : 0),
        static_cast<std::uint32_t>(height > 0 ? height : 0));
    // A frame of 917504 bytes at 25/1 gives 917504 * 25 * 8 = 183500800 bits a second. Multiplying
    // before dividing keeps the precision of rates such as 30000/1001. Without a positive edit
    // rate mBitRate keeps its earlier value.
    if (mEditRate.denominator > 0 && mEditRate.numerator > 0)
        mBitRate = std::uint64_t(mEditRate.numerator) * frameSize * 8 / std::uint64_t(mEditRate.denominator);
    mDecoderParameters.SetInt(Quenza::kDNxHDVideoBitrate, static_cast<std::int32_t>(static_cast<std::uint32_t>(mBitRate)));
    // mDuration goes in by reference and is cut when a clip-wrapped element holds fewer frames
    // than the file claims. An empty index, as for a frame size of 0, does not fail the analysis.
    mRawFrameIndex = CreateConstantFrameIndex(mSupport, mDuration, frameSize);

    AppendCompressionText();
    if (mInfo.mOperationalPatternKind == 1)
        mOpAtomKind = 1;
    return true;
}

// Compression ID, pixel format, field order and width from the frame header,
// each correction traced.
void DNxEssenceDescriptor::TakeFrameHeader(const std::uint8_t* bytes)
{
    const FrameHeader header(bytes);
    mCompressionID = header.mCompressionID;
    // The 4:4:4 IDs are tested first, so the header's sample depth has no say for them.
    const std::uint32_t headerFormat = DecodesToRGB(mCompressionID) ? hostsdk::PixelFormat("RGB1")
                                       : header.mTenBit             ? hostsdk::PixelFormat("v211")
                                                                    : hostsdk::PixelFormat("uyv7");
    // Replaces the AVdn subtype that Analyze set beforehand.
    if (Quenza::VC3::IsResolutionIndependent(mCompressionID))
        mImageInfo.SetCodecSubtype(CodecTag("AVdh"));

    // Starts from the descriptor's field type, which therefore stands when the ID's signal
    // standard is neither 1 nor 2.
    std::uint8_t fieldType = mImageInfo.FieldType();
    bool inconsistent = false;
    // The compression ID alone decides the field type here; the header's interlace bit and field
    // order only feed the inconsistent flag, which leads to a trace line and does not stop the
    // analysis.
    switch (Quenza::VC3::SignalStandard(mCompressionID)) {
    case 1:
        fieldType = ImageInfoRecord::kUpperFieldFirst;
        inconsistent = !header.mInterlaced || header.mFieldOrderCode == kLowerFieldFirstCode;
        break;
    case 2:
        fieldType = ImageInfoRecord::kProgressive;
        inconsistent = header.mInterlaced;
        break;
    default:
        inconsistent = true;
        break;
    }
    const std::int32_t headerWidth = DisplayWidth(header.mSamplesPerLine);

    if (inconsistent) {
        VEXILO_TRACE(kTraceVexilo, 4) << "DNxHD detection found inconsistent bits for compression ID "
                                      << mCompressionID << TraceEnd;
    }
    // mPixelFormat still holds the guess from the descriptor, so the trace appears only when the
    // header really changes it.
    if (headerFormat != mPixelFormat) {
        VEXILO_TRACE(kTraceVexilo, 4) << "DNxHD detection updated pixel format for compression ID " << mCompressionID
                                      << TraceEnd;
        mPixelFormat = headerFormat;
    }
    // Only traced: an ID of signal standard 1 has already been given upper field first above,
    // whatever the header's field order says.
    if (header.mFieldOrderCode == kLowerFieldFirstCode) {
        VEXILO_TRACE(kTraceVexilo, 4)
            << "DNxHD detection found a file with LFF field order, ignoring as invalid and treating as UFF "
            << mCompressionID << TraceEnd;
    }
    if (fieldType != mImageInfo.FieldType()) {
        VEXILO_TRACE(kTraceVexilo, 4) << "DNxHD detection updated field type for compression ID " << mCompressionID
                                      << TraceEnd;
        mImageInfo.SetFieldType(fieldType);
    }
    // Compares display widths, so a 1440-sample header with a 1920-wide descriptor changes
    // nothing. The height is left as the descriptor gave it.
    if (headerWidth != mImageInfo.Width()) {
        VEXILO_TRACE(kTraceVexilo, 4) << "DNxHD detection updated the frame width from " << mImageInfo.Width()
                                      << TraceEnd;
        mImageInfo.SetWidth(headerWidth);
    }
}

void DNxEssenceDescriptor::AppendCompressionText()
{
    const brellcore::localization::Localizer& localizer = brellcore::localization::Localizer::Get();
    mAnalysisText += localizer.Lookup("$$$/Mirelan/Importers/Vexilo/CompressionIDDHxHD=Compression ID: ");
    mAnalysisText += Quenza::VC3::IsResolutionIndependent(mCompressionID) ? u"DNxHR " : u"DNxHD ";
    // An ID without a table row leaves the name out, and the line still ends properly.
    if (const Quenza::VC3::CompressionIDRow* row = Quenza::VC3::FindCompressionID(mCompressionID))
        mAnalysisText += row->name;
    mAnalysisText += u"\n";
    // Whole megabits, rounded; in 64 bits, so that the rates of large DNxHR
    // rasters do not wrap.
    const std::uint64_t megabits = (mBitRate + 500000) / 1000000;
    // Continuing the numbers above, 183500800 bits a second is shown as 184 Mbps.
    mAnalysisText += brellcore::localization::ZString(
        "$$$/Mirelan/Importers/Vexilo/EffectiveVideoBitrate=Effective Video Bitrate: @0 Mbps^n",
        {brellcore::text::NumberToString(megabits)});
}

}  // namespace Vexilo
