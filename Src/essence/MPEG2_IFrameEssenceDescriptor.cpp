/*
 * Analyses MPEG-2 4:2:2 intra pictures under a single label. Analyze sets the codec tag, pixel
 * format and description before it looks at the MPEG-2 fields, so a descriptor that is not MPEG-2
 * video is accepted at that point. For one that is, the bit rate is stored and shown in megabits,
 * and the chroma subsampling decides the result.
 */
#include "essence/MPEG2_IFrameEssenceDescriptor.h"

#include "brellcore/localization/Localizer.h"
#include "essence/DecimalText.h"
#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.02.00", nullptr},
};

}  // namespace

MPEG2_IFrameEssenceDescriptor::MPEG2_IFrameEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

MPEG2_IFrameEssenceDescriptor::MPEG2_IFrameEssenceDescriptor(const EssenceDescriptorInfo& info,
                                                             ImageInfoRecord imageInfo,
                                                             IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool MPEG2_IFrameEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("MPEG"));
    mCodecTag = CodecTag("mp2i");
    mPixelFormat = hostsdk::PixelFormat("yuy3");
    AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypekMPHL422_IFRAME=MPEG-2 High Level Intra-Frame^n");

    const PictureFields& p = mInfo.mPicture;
    if (!p.mIsMPEG2Video)
        return true;
    // 99500000 bit/s is shown as 100 Mbps and 99499999 as 99; the stored rate stays unrounded.
    if (p.mBitRate) {
        mBitRate = *p.mBitRate;
        // Rounded to whole megabits; widened first so that a bit rate near the
        // 32-bit limit does not wrap.
        const auto megabits = static_cast<std::uint32_t>((std::uint64_t(*p.mBitRate) + 500000) / 1000000);
        mAnalysisText += brellcore::localization::ZString(
            "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypekMPHL422_IFRAME_Bitrate=Bitrate: @0 Mbps^n",
            {UIntToUTF16Text(megabits)});
    }
    // A missing factor counts as 1, so a descriptor that omits the horizontal one is turned down;
    // 4:2:0, with 2 and 2, fails as well.
    const std::uint32_t horizontal = p.mHorizontalSubsampling.value_or(1);
    const std::uint32_t vertical = p.mVerticalSubsampling.value_or(1);
    return horizontal == 2 && vertical == 1;
}

}  // namespace Vexilo
