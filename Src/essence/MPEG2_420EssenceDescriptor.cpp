/*
 * Analyses MPEG-2 4:2:0 pictures. The default constructor carries the label table, while the other
 * one takes the descriptor and image data that Analyze works on. Analyze lets the shared picture
 * analysis run first, then sets the codec tag, long-GOP flag, compressed formats and native pixel
 * format, and ends with the text of the label. It has no path that turns a file down.
 */
#include "essence/MPEG2_420EssenceDescriptor.h"

#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// The last row has no text key: its label belongs to this kind but brings no description of its
// own.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.00.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPHLBase_UID=MPEG-2 420 MPHL Base^n"},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.02.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPHL_IFRAME_UID=MPEG-2 420 MPHL I-Frame^n"},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.03.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPHL_UID=MPEG-2 420 MPHL^n"},
    {"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.03.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPH14_UID=MPEG-2 420 MPH14^n"},
    {"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.02.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPH14_UID=MPEG-2 420 MPH14^n"},
    {"06.0e.2b.34.04.01.01.03.0e.06.41.02.01.03.03.01",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPHL_OVERCRANK_UID=MPEG-2 420 MPHL Overcrank^n"},
    {"06.0e.2b.34.04.01.01.03.0e.06.41.02.01.05.03.01",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPH14_OVERCRANK_UID=MPEG-2 420 MPH14 Overcrank^n"},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.01.11.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_420EssenceDescriptor/kMPML_LONG_GOP_UID=MPEG-2 420 MPML^n"},
    {"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.00.00", nullptr},
};

constexpr std::uint8_t kSeparateFields = 1;
constexpr std::uint8_t kInterlacedContent = 2;

}  // namespace

MPEG2_420EssenceDescriptor::MPEG2_420EssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

MPEG2_420EssenceDescriptor::MPEG2_420EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                                       IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool MPEG2_420EssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("MPEG"));
    mCodecTag = CodecTag("mpg2");
    mFlags |= kLongGOP;
    AddCompressedStreamFormats(*this, PixelFormatCode("@M40"));

    const PictureFields& p = mInfo.mPicture;
    // The frame layout gives the starting choice, which stands unless an MPEG-2 descriptor
    // overrules it below.
    mPixelFormat = p.mFrameLayout == kSeparateFields ? hostsdk::PixelFormat("yv17") : hostsdk::PixelFormat("yvi7");
    if (p.mIsMPEG2Video) {
        if (p.mBitRate)
            mBitRate = *p.mBitRate;
        // A coded content type, when present, outranks the frame layout: layout 1 gives yv17, yet
        // content type 2 then makes it yvi7, and any other content type makes it yv17.
        if (p.mCodedContentType)
            mPixelFormat = *p.mCodedContentType == kInterlacedContent ? hostsdk::PixelFormat("yvi7")
                                                                     : hostsdk::PixelFormat("yv17");
    }
    AppendLabelText(ParsedLabels<kLabels>());
    return true;
}

}  // namespace Vexilo
