/*
 * Analyses MPEG-2 4:2:2 pictures and picks out the 50 Mbit/s long-GOP HD files that have host
 * subtypes of their own. Analyze fills in the general MPEG answers first, then may turn the file
 * down, and only for an accepted file looks up its label row. That row's variant and the bit rate
 * decide whether HD422Subtype is asked for a subtype, from the signal standard and the edit rate.
 */
#include "essence/MPEG2_422EssenceDescriptor.h"

#include "essence/PictureAnalysis.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// The label variant whose 50 Mbit/s files are the XDCAM HD422 rasters.
constexpr std::uint32_t kLongGop = 1;

// Only one row carries a variant. Analyze tests it to tell that label from the other long-GOP
// ones, which keep the general subtype even at 50 Mbit/s.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.00.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kMPHLBase_UID=MPEG-2 422 MPHL Base^n"},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.03.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kMPHL422_LONG_GOP_UID=MPEG-2 422 Long-GOP^n", kLongGop},
    {"06.0e.2b.34.04.01.01.03.0e.06.41.02.01.04.03.01",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kMPHL422_OVERCRANK_UID=MPEG-2 422 MPHL Overcrank^n"},
    {"06.0e.2b.34.04.01.01.09.04.01.02.02.01.06.00.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kHPML_Base_UID=MPEG-2 422 HPML Base^n"},
    {"06.0e.2b.34.04.01.01.09.04.01.02.02.01.06.02.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kHPML_IFRAME_UID=MPEG-2 422 HPML I-Frame^n"},
    {"06.0e.2b.34.04.01.01.09.04.01.02.02.01.06.03.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kHPML_LONG_GOP_UID=MPEG-2 422 HPML Long-GOP^n"},
    {"06.0e.2b.34.04.01.01.09.04.01.02.02.01.07.00.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kHPHL_Base_UID=MPEG-2 422 HPHL Base^n"},
    {"06.0e.2b.34.04.01.01.09.04.01.02.02.01.07.02.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/kHPHL_IFRAME_UID=MPEG-2 422 HPHL I-Frame^n"},
    // This key's last component is empty in the host's text table.
    {"06.0e.2b.34.04.01.01.09.04.01.02.02.01.07.03.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/=MPEG-2 422 HPHL Long-GOP^n"},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.02.03.00",
     "$$$/Mirelan/Importers/Vexilo/MPEG2_422EssenceDescriptor/k422P_ML_LONG_GOP_UID=MPEG-2 422P Long-GOP^n"},
};

// Compared for equality, so a descriptor that states 49999999 keeps the general subtype.
constexpr std::uint64_t kXdcamHd422BitRate = 50000000;

// The signal standard of the descriptor, or the one its height implies.
std::uint8_t SignalStandard(const PictureFields& p, std::int32_t height)
{
    // A stored value of 0 counts as absent and leaves the choice to the height; any other stored
    // value wins even if the height disagrees.
    if (p.mSignalStandard && *p.mSignalStandard != 0)
        return *p.mSignalStandard;
    if (height == 1080)
        return 4;
    if (height == 720)
        return 5;
    // No row of kHD422Subtypes has standard 0, so other heights end up with the general subtype.
    return 0;
}

// The host's codec subtypes of 50 Mbit/s 4:2:2 long-GOP HD (XDCAM HD422 rasters)
// by signal standard and edit rate; a numerator of 0 takes any rate of that
// denominator.
struct HD422SubtypeRow {
    std::uint8_t mSignalStandard;
    std::int32_t mNumerator;
    std::int32_t mDenominator;
    char mSubtype[5];
};

// 1080 lines at 30000/1001 become standard 4 with denominator 1001, which gives xd5b. 720 lines at
// 60000/1001 give xd59, while 720 lines at 30000/1001 match no row.
const HD422SubtypeRow kHD422Subtypes[] = {
    {4, 0, 1, "xd5c"},
    {4, 0, 1001, "xd5b"},
    {5, 50, 1, "xd5a"},
    {5, 60000, 1001, "xd59"},
};

std::uint32_t HD422Subtype(std::uint8_t signalStandard, const MXF::SDK::Types::Rational& editRate)
{
    // Both parts are compared exactly, so an unreduced rate such as 100/2 has to become 50/1
    // before the search.
    const MXF::SDK::Types::Rational rate = editRate.normalised();
    for (const HD422SubtypeRow& row : kHD422Subtypes)
        if (row.mSignalStandard == signalStandard && rate.denominator == row.mDenominator &&
            (row.mNumerator == 0 || rate.numerator == row.mNumerator))
            return CodecTag(row.mSubtype);
    return CodecTag("MPEG");
}

}  // namespace

MPEG2_422EssenceDescriptor::MPEG2_422EssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

MPEG2_422EssenceDescriptor::MPEG2_422EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                                       IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool MPEG2_422EssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("MPEG"));
    mCodecTag = CodecTag("mpg2");
    mFlags |= kLongGOP;
    AddCompressedStreamFormats(*this, PixelFormatCode("@M42"));

    const PictureFields& p = mInfo.mPicture;
    const std::int32_t height = mImageInfo.Height();
    const std::uint8_t signalStandard = SignalStandard(p, height);
    // The limit is inclusive: 576 lines still get yuy2, 720 lines get yuy3.
    mPixelFormat = height <= 576 ? hostsdk::PixelFormat("yuy2") : hostsdk::PixelFormat("yuy3");
    if (p.mIsMPEG2Video && p.mBitRate)
        mBitRate = *p.mBitRate;

    // OP-Atom 4:2:2 from editing systems of that maker is left to the next kinds.
    if (mInfo.mOperationalPatternKind == 1 && CompanyNameContains(mInfo, u"Avid"))
        return false;

    // Comes after the check above, so a file left to the next kinds gets no label text here.
    const CodingLabelRow* row = AppendLabelText(ParsedLabels<kLabels>());
    if (row && row->mVariant == kLongGop && mBitRate == kXdcamHd422BitRate)
        mImageInfo.SetCodecSubtype(HD422Subtype(signalStandard, mEditRate));
    return true;
}

}  // namespace Vexilo
