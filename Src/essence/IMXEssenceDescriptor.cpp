/*
 * Fills in what the host needs to show an MPEG-2 D-10 clip: codec tags, pixel format, picture size
 * with pixel aspect, an audio flag and the bit rate. Analyze works on the members set up by the
 * second constructor and writes through the host's record view, so a refusal can leave some of
 * them already changed. The bit rate comes from the picture descriptor when that is an MPEG-2 one;
 * otherwise the start of frame 0 is read through the support object and its sequence header
 * analysed, and then a frame that cannot be located or read fails the whole analysis.
 */
#include "essence/IMXEssenceDescriptor.h"

#include <algorithm>

#include "MXF/SDK/Analyzers/MPEG2VideoEssenceAnalyzer.h"
#include "MXF/SDK/DataIO/SliceSource.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/MySliceSource.h"
#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// The default constructor and the label text at the end of Analyze both draw on this table, so a
// changed row affects both. Two labels with the same text key give the same line.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.05", "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/30=IMX 30^n"},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.06", "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/30=IMX 30^n"},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.03", "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/40=IMX 40^n"},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.04", "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/40=IMX 40^n"},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.01", "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/50=IMX 50^n"},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.02", "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/50=IMX 50^n"},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.02.02.00",
     "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/k422P_ML_IFRAME_UID=MPEG-2 422P ML I-Frame^n"},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.00.00",
     "$$$/Mirelan/Importers/Vexilo/IMXEssenceDescriptor/k422P_ML_UID=MPEG-2 422P ML^n"},
};

// The D-10 mapping's essence-container labels (SMPTE 386M) begin so; their
// sound is carried inside the picture element's content package.
const MXF::SDK::Types::UniversalLabel kD10ContainerPrefix = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                                            0x0d, 0x01, 0x03, 0x01, 0x02, 0x01, 0x00, 0x00};
// Bytes 14 and 15 of the prefix take no part in the comparison, so they may hold anything in a
// file's label.
constexpr std::size_t kD10ContainerPrefixSize = 14;
constexpr std::uint8_t kVideoStreamID = 0xE0;

}  // namespace

IMXEssenceDescriptor::IMXEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

IMXEssenceDescriptor::IMXEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                           IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool IMXEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    // Refusing here, before the codec fields are set, leaves just what the first step wrote.
    if (mInfo.mOperationalPatternKind == 1 && CompanyNameContains(mInfo, u"Avid"))
        return false;

    mImageInfo.SetCodecSubtype(CodecTag("MPEG"));
    mCodecTag = CodecTag("mp2i");
    mPixelFormat = hostsdk::PixelFormat("yuy2");
    ApplyDisplayHeight();
    // The new pixel aspect is computed from the record's width and height, so both must have their
    // final values before this call.
    NarrowToStoredWidth();

    if (mInfo.mSoundEssenceContainer && MXF::SDK::Types::matches(*mInfo.mSoundEssenceContainer, kD10ContainerPrefix, kD10ContainerPrefixSize))
        mFlags |= kD10Audio;

    // The offset goes straight into the member and is wanted on both paths below, while the size
    // serves only the measurement. A failed lookup is therefore not fatal yet.
    std::uint64_t size = 0;
    bool located = mSupport && mSupport->GetFrameInfo(0, size, mFirstFrameFileOffset);

    const PictureFields& p = mInfo.mPicture;
    // With an MPEG-2 descriptor no essence is read. If it gives no bit rate, mBitRate keeps its
    // earlier value and the analysis still succeeds.
    if (p.mIsMPEG2Video) {
        if (p.mBitRate)
            mBitRate = *p.mBitRate;
    } else {
        // This also guarantees that mSupport is not null for the measurement, which uses it
        // unchecked.
        if (!located)
            return false;
        bool readable = false;
        MeasureBitRateFromFirstFrame(size, mFirstFrameFileOffset, readable);
        if (!readable)
            return false;
    }
    AppendLabelText(ParsedLabels<kLabels>());
    return true;
}

// D-10 pictures may be stored wider (720) than the coded picture (704, for
// example); the record then reports the coded width with a pixel aspect over
// 10000 for it.
void IMXEssenceDescriptor::NarrowToStoredWidth()
{
    const std::int32_t width = mImageInfo.Width();
    // The comparison is done in 64 bits so that a huge stored width cannot turn negative. A
    // missing stored width equals the record's width and so changes nothing, and a view without a
    // record reads width 0 and returns as well.
    const std::int64_t storedWidth = mInfo.mPicture.mStoredWidth ? std::int64_t(*mInfo.mPicture.mStoredWidth) : width;
    if (storedWidth < 1 || storedWidth >= width)
        return;
    mImageInfo.SetWidth(static_cast<std::int32_t>(storedWidth));
    // Without a usable aspect ratio the pixel aspect written by the first step
    // (1/1) stays: a zero numerator would be no pixel aspect at all.
    if (mAspectRatio.numerator < 1 || mAspectRatio.denominator < 1)
        return;
    // For a 4:3 picture of height 576 narrowed to 704, 4/3 x 576 / 704 is about 1.0909, giving
    // roughly 10909 over 10000.
    const double value = mAspectRatio.toDouble() * mImageInfo.Height() / static_cast<double>(storedWidth) * 10000.0;
    mImageInfo.SetPixelAspect(PixelAspectOver10000(value), 10000);
}

// The readable flag tells only whether the bytes arrived. If the analyzer finds no usable header,
// mBitRate stays as it was and Analyze goes on.
void IMXEssenceDescriptor::MeasureBitRateFromFirstFrame(std::uint64_t size, std::uint64_t offset, bool& readable)
{
    // The sequence header opens the frame, so its first part is enough.
    const std::uint64_t count = std::min(size, kMaxAnalysedFrameBytes);
    auto block = MXF::SDK::DataIO::MemoryBlockFactory::create(count);
    readable = mSupport->RawMediaRead(block->data(), count, offset);
    if (!readable)
        return;
    std::unique_ptr<MXF::SDK::DataIO::Slice> slot = std::make_unique<MXF::SDK::DataIO::Slice>(block, 0, count);
    MySliceSource source(slot);
    const std::unique_ptr<MXF::SDK::DataIO::Slice> slice = source.nextSlice();
    // The analyzer gets a bare pointer into the slice, so the slice has to outlive it; being
    // declared later, the analyzer is destroyed first.
    MXF::SDK::Analyzers::MPEG2VideoEssenceAnalyzer analyzer(slice->data(), static_cast<std::size_t>(slice->length()),
                                                            false, kVideoStreamID);
    if (analyzer.preload())
        mBitRate = analyzer.bitRate();
}

}  // namespace Vexilo
