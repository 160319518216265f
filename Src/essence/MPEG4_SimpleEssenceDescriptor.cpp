/*
 * Analyses MPEG-4 simple profile pictures as long-GOP proxies with a fixed pixel format. The
 * shared picture analysis runs first, the codec answers follow, and no path turns the file down.
 */
#include "essence/MPEG4_SimpleEssenceDescriptor.h"

#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.02.04", nullptr},
};

// Only the registry's own spelling of the label gets the text.
constexpr const char16_t* kRealTimeSimpleLabel = u"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.02.04";

}  // namespace

MPEG4_SimpleEssenceDescriptor::MPEG4_SimpleEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

MPEG4_SimpleEssenceDescriptor::MPEG4_SimpleEssenceDescriptor(const EssenceDescriptorInfo& info,
                                                             ImageInfoRecord imageInfo,
                                                             IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool MPEG4_SimpleEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("MPEG"));
    mCodecTag = CodecTag("mpg4");
    mFlags |= kLongGOP | kProxy;
    mPixelFormat = hostsdk::PixelFormat("yuy2");
    // Compares the whole label text, version byte included, so a label that differs in one digit
    // gets no description here, though Analyze still returns true.
    if (mCodingLabel == kRealTimeSimpleLabel)
        AppendAnalysisText(
            "$$$/Mirelan/Importers/Vexilo/MPEG4_SimpleEssenceDescriptor/kMPEG4_RT_Simple=MPEG4 Simple^n");
    return true;
}

}  // namespace Vexilo
