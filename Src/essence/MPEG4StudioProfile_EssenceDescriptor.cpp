/*
 * Analyses MPEG-4 Studio Profile pictures and prepares what decoding them needs. The descriptor
 * type selects the pixel format and text, and a descriptor of neither type is turned down before
 * the file is read. Analyze then asks mSupport for the size and offset of frame 0, keeps that
 * frame as the header buffer, and builds a frame index from the same size, since the frames are
 * treated as equally large.
 */
#include "essence/MPEG4StudioProfile_EssenceDescriptor.h"

#include "essence/ConstantFrameIndex.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.01", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.02", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.03", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.04", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.05", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.06", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.01", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.02", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.03", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.04", nullptr},
};

}  // namespace

MPEG4StudioProfile_EssenceDescriptor::MPEG4StudioProfile_EssenceDescriptor()
    : EssenceDescriptorKind(&ParsedLabels<kLabels>())
{
}

MPEG4StudioProfile_EssenceDescriptor::MPEG4StudioProfile_EssenceDescriptor(const EssenceDescriptorInfo& info,
                                                                           ImageInfoRecord imageInfo,
                                                                           IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool MPEG4StudioProfile_EssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("MPEG"));
    mCodecTag = CodecTag("sstp");
    AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/MPEG4StudioProfile_EssenceDescriptor/"
                       "kMPEG4_StudioProfileDescription=MPEG4 Studio Profile^n");
    // CDCI is tested first, so it wins if both marks are set.
    if (mInfo.mPicture.mIsCDCI) {
        mPixelFormat = hostsdk::PixelFormat("v211");
        AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/MPEG4StudioProfile_EssenceDescriptor/"
                           "kMPEG4_StudioProfileColorspace_422=SQ 422^n");
    } else if (mInfo.mPicture.mIsRGBA) {
        mPixelFormat = hostsdk::PixelFormat("Xrgb");
        AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/MPEG4StudioProfile_EssenceDescriptor/"
                           "kMPEG4_StudioProfileColorspace_444=SQ 444 RGB^n");
    } else {
        return false;
    }

    std::uint64_t frameSize = 0;
    // Without support, frame information or a plausible size, analysis goes on with no header. The
    // limit is inclusive: 64 << 20 is 67108864 bytes, and one byte more takes the other branch. It
    // also bounds the buffer allocated below.
    if (mSupport && mSupport->GetFrameInfo(0, frameSize, mFirstFrameFileOffset) && frameSize > 0 &&
        frameSize <= kMaxFrameBytes) {
        mBitRate = ConstantFrameBitRate(mEditRate, frameSize);
        auto header = brellcore::utility::RecycledMemory::Create(static_cast<std::size_t>(frameSize));
        // Unlike a missing size, a failed read turns the file down. mHeaderBuffer is assigned only
        // afterwards, so it is not given a partly filled buffer.
        if (!mSupport->RawMediaRead(header->Buffer(), frameSize, mFirstFrameFileOffset))
            return false;
        mHeaderBuffer = header;
    } else {
        // GetFrameInfo may have stored an oversized value; clearing it keeps that value out of the
        // frame index.
        frameSize = 0;
    }
    mRawFrameIndex = CreateConstantFrameIndex(mSupport, mDuration, frameSize);
    AddReducedSizeFormats(*this);
    return true;
}

}  // namespace Vexilo
