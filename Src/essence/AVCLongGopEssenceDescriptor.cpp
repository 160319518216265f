/*
 * Describes H.264 long-GOP essence by filling in the codec tag, pixel format, stream formats and
 * analysis text kept in the base class. Analyze runs the common picture analysis first, then, for
 * two HD rasters, has ClassifyFirstFrame read frame 0 and work out its camera family and class.
 * The label table gives both the label's text line and the codec subtype.
 */
#include "essence/AVCLongGopEssenceDescriptor.h"

#include "essence/AvcBitstreamText.h"
#include "essence/FullRangeScan.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// The row variant is the record's codec subtype.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.40.01",
     "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypekAVC_High_LongGOP_420=H.264/MPEG-4 AVC Long GOP High Profile "
     "4:2:0 Unconstrained Coding^n",
     CodecTag("avl0")},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.50.01",
     "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypekAVC_High10_LongGOP_420=H.264/MPEG-4 AVC Long GOP High 10 "
     "Profile 4:2:0 Unconstrained Coding^n",
     CodecTag("av10")},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01",
     "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypekAVC_LongGOP_422=AVC Long GOP High 4:2:2 Profile 10-bit "
     "Unconstrained Coding^n",
     CodecTag("avl2")},
};

// Both sides must match exactly: 1440x1080, for example, is turned down and costs no frame read.
bool IsClassifiedRaster(std::int32_t width, std::int32_t height)
{
    return (width == 1920 && height == 1080) || (width == 1280 && height == 720);
}

}  // namespace

AVCLongGopEssenceDescriptor::AVCLongGopEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

AVCLongGopEssenceDescriptor::AVCLongGopEssenceDescriptor(const EssenceDescriptorInfo& info,
                                                         ImageInfoRecord imageInfo,
                                                         IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool AVCLongGopEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mCodecTag = CodecTag("avc ");
    mFlags |= kLongGOP;
    CheckForSLOGColorSpace(*this);
    mPixelFormat = hostsdk::PixelFormat("v211");
    // Copied before ApplyDisplayHeight runs, so the stream formats below carry the size as it
    // stands here.
    const std::uint32_t width = static_cast<std::uint32_t>(mImageInfo.Width());
    const std::uint32_t height = static_cast<std::uint32_t>(mImageInfo.Height());
    for (const std::uint32_t code : {PixelFormatCode("@MIX"), PixelFormatCode("@NFO"), PixelFormatCode("@AVG")})
        mStreamFormats.push_back({width, height, code});
    ApplyDisplayHeight();

    // Held back in a local so that the label's line comes first in the analysis text and the
    // camera lines follow it.
    std::u16string bitstreamText;
    if (IsClassifiedRaster(mImageInfo.Width(), mImageInfo.Height()))
        bitstreamText = ClassifyFirstFrame();

    const CodingLabelRow* row = AppendLabelText(ParsedLabels<kLabels>());
    // A label of the High 10 row gives av10; without a row the subtype falls back to the general
    // avcl.
    mImageInfo.SetCodecSubtype(row ? row->mVariant : CodecTag("avcl"));
    mAnalysisText += bitstreamText;
    return true;
}

// The camera family and class of frame 0; the frame's bytes are not kept.
std::u16string AVCLongGopEssenceDescriptor::ClassifyFirstFrame()
{
    std::u16string text;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // A frame that cannot be located, is empty or is too large yields empty text and leaves
    // mAvcClass as it was; Analyze still succeeds. The largest size let through is 5242879, so the
    // later cast to a signed 32-bit size cannot overflow.
    if (!mSupport || !mSupport->GetFrameInfo(0, size, offset) || size == 0 || size >= kMaxClassifiedFrameBytes)
        return text;
    auto buffer = brellcore::utility::RecycledMemory::Create(static_cast<std::size_t>(size));
    if (!mSupport->RawMediaRead(buffer->Buffer(), size, offset))
        return text;
    AvcStreamInfo info;
    // The kind is written even when the family is unknown. Passing info is what makes the class
    // available for both the text and mAvcClass.
    BuildAvcBitstreamText(text, mAvcBitstreamKind, buffer->Buffer(), static_cast<std::int32_t>(size), true, &info);
    mAvcClass = info.mClass;
    return text;
}

}  // namespace Vexilo
