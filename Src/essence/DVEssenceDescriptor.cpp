/*
 * Recognises DV picture essence and prepares it for being handed over undecoded. A coding label,
 * or a DV-DIF container label translated into one, selects a row of kFormats, and that row fixes
 * the pixel format, codec subtype, pixel shape and analysis text. Analyze then takes the raster
 * and the constant frame size from the pixel format, builds the frame index and reads the first
 * frame through it. The packs of that frame settle pulldown, progressive scan and half rate. The
 * order matters: each stage reads members that the earlier ones set, and a false return at any
 * stage declines the file.
 */
#include "essence/DVEssenceDescriptor.h"

#include <optional>

#include "brellmediatypes/MediaTypes.h"
#include "essence/ConstantFrameIndex.h"
#include "essence/DVFrame.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/LabelText.h"
#include "essence/PictureAnalysis.h"
#include "host/services/TraceLine.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

using MXF::SDK::Types::UniversalLabel;
namespace mediatypes = brellmediatypes;

// One DV format: its picture coding label, the host format of its frames, the
// codec subtype, the pixel shape (4:3 and 16:9 for the 525 and 625 formats)
// and the analysis text.
struct DVFormatRow {
    // Bytes 13 and 14 of the label, counted from zero, are the key of the row. For example 0x02,
    // 0x03 selects DVCPRO 50 with pixel format dvn5.
    std::uint8_t mByte13;
    std::uint8_t mByte14;
    std::uint32_t mPixelFormat;
    // Four characters and the terminator. The subtype can differ from the pixel format, as with
    // dsvn beside dvn2.
    char mSubtype[5];
    mediatypes::PixelAspectRatio mAspect;
    // The DV 100 rows repeat mAspect here, so the 16:9 test changes nothing for them.
    mediatypes::PixelAspectRatio mWideAspect;
    const char* mTextKey;
    // Lets Analyze set lower field first; the DV 100 rows leave the field type alone at that step.
    bool mStandardDefinition;
};

const char kDV25[] = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeDV25=DV 25^n";
const char kDVCPRO25[] = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeDVCPRO25=DVCPRO 25^n";
const char kDVCPRO50[] = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeDVCPRO50=DVCPRO 50^n";
const char kDV100[] = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeDV100=DV 100^n";

// Each pair of key bytes occurs once, while a pixel format may serve two rows, as dvn2 does for DV
// 25 and DVCPRO 25. A new row also needs its label in kLabels, or the prototype will not accept
// the file, and an entry in kContainerMappings if a container label is to reach it.
const DVFormatRow kFormats[] = {
    {0x01, 0x01, hostsdk::PixelFormat("dvn2"), "dsvn", mediatypes::kPixelAspectRatio_DVNTSC,
     mediatypes::kPixelAspectRatio_DVNTSCWide, kDV25, true},
    {0x02, 0x01, hostsdk::PixelFormat("dvn2"), "dsvn", mediatypes::kPixelAspectRatio_DVNTSC,
     mediatypes::kPixelAspectRatio_DVNTSCWide, kDVCPRO25, true},
    {0x02, 0x03, hostsdk::PixelFormat("dvn5"), "dvn5", mediatypes::kPixelAspectRatio_DVNTSC,
     mediatypes::kPixelAspectRatio_DVNTSCWide, kDVCPRO50, true},
    {0x01, 0x02, hostsdk::PixelFormat("dvp2"), "dsvp", mediatypes::kPixelAspectRatio_DVPAL,
     mediatypes::kPixelAspectRatio_DVPALWide, kDV25, true},
    {0x02, 0x02, hostsdk::PixelFormat("dvp2"), "dsvp", mediatypes::kPixelAspectRatio_DVPAL,
     mediatypes::kPixelAspectRatio_DVPALWide, kDVCPRO25, true},
    {0x02, 0x04, hostsdk::PixelFormat("dvp5"), "dvp5", mediatypes::kPixelAspectRatio_DVPAL,
     mediatypes::kPixelAspectRatio_DVPALWide, kDVCPRO50, true},
    {0x02, 0x05, hostsdk::PixelFormat("dvn1"), "dvn1", mediatypes::kPixelAspectRatio_DVCProHD,
     mediatypes::kPixelAspectRatio_DVCProHD, kDV100, false},
    {0x02, 0x06, hostsdk::PixelFormat("dvp1"), "dvp1", mediatypes::kPixelAspectRatio_HDAnamorphic1080,
     mediatypes::kPixelAspectRatio_HDAnamorphic1080, kDV100, false},
    {0x02, 0x07, hostsdk::PixelFormat("dvn7"), "dvn7", mediatypes::kPixelAspectRatio_HDAnamorphic1080,
     mediatypes::kPixelAspectRatio_HDAnamorphic1080, kDV100, false},
    {0x02, 0x08, hostsdk::PixelFormat("dvp7"), "dvp7", mediatypes::kPixelAspectRatio_HDAnamorphic1080,
     mediatypes::kPixelAspectRatio_HDAnamorphic1080, kDV100, false},
};

// The coding labels of the table, and the DV-DIF essence-container labels that
// some writers put in the coding property (bytes 8 to 13 0d 01 03 01 02 02).
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.01.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.02.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.01.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.02.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.03.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.04.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.05.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.06.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.07.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.08.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.00.00", nullptr, 0, 14},
};

// The DV-DIF container mapping (byte 14) and the coding (bytes 13 and 14) it
// stands for. Besides the DV-based mappings, the IEC mappings 0x01 (525/60) and
// 0x02 (625/50) name DV 25.
struct ContainerMapping {
    std::uint8_t mMapping;
    std::uint8_t mByte13;
    std::uint8_t mByte14;
};

// Two mappings may lead to one coding: 0x41 and 0x02 both give 0x01, 0x02, which is the 625-line
// DV 25 row.
constexpr ContainerMapping kContainerMappings[] = {
    {0x40, 0x01, 0x01}, {0x41, 0x01, 0x02}, {0x50, 0x02, 0x03}, {0x51, 0x02, 0x04}, {0x60, 0x02, 0x05},
    {0x61, 0x02, 0x06}, {0x62, 0x02, 0x07}, {0x63, 0x02, 0x08}, {0x01, 0x01, 0x01}, {0x02, 0x01, 0x02},
};

bool IsDVDIFContainerLabel(const UniversalLabel& label)
{
    static const UniversalLabel kPattern{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                         0x0d, 0x01, 0x03, 0x01, 0x02, 0x02, 0x00, 0x00};
    // The length of 14 stops before the mapping byte, so every mapping passes here and
    // CodingOfContainer decides whether it is known.
    return MXF::SDK::Types::matches(label, kPattern, 14);
}

// The coding a DV-DIF container label stands for; none for a mapping byte
// that names no DV format (0x7f, "undefined", among them).
std::optional<UniversalLabel> CodingOfContainer(const UniversalLabel& container)
{
    if (!IsDVDIFContainerLabel(container))
        return std::nullopt;
    // Mapping 0x61, for instance, yields a label ending in 02 06 00, the form that FormatOf
    // expects.
    for (const ContainerMapping& m : kContainerMappings)
        if (m.mMapping == container[14])
            return UniversalLabel{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                  0x04, 0x01, 0x02, 0x02, 0x02, m.mByte13, m.mByte14, 0x00};
    return std::nullopt;
}

const DVFormatRow* FormatOf(const UniversalLabel& coding)
{
    static const UniversalLabel kPrefix{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                        0x04, 0x01, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00};
    // Thirteen bytes are the common prefix and the next two are the key. The last byte must be
    // zero, so a label that differs only there has no format.
    if (!MXF::SDK::Types::matches(coding, kPrefix, 13) || coding[15] != 0)
        return nullptr;
    for (const DVFormatRow& row : kFormats)
        if (row.mByte13 == coding[13] && row.mByte14 == coding[14])
            return &row;
    return nullptr;
}

bool Is16By9(const MXF::SDK::Types::Rational& aspect)
{
    // Cross multiplication avoids rounding, and 64 bits keep the products from overflowing. 16/9
    // gives 144 on both sides; 178/100 gives 1602 against 1600 and does not count as 16:9. A zero
    // or negative denominator answers false.
    return aspect.denominator > 0 && std::int64_t(aspect.numerator) * 9 == std::int64_t(aspect.denominator) * 16;
}

bool IsNTSCFormat(std::uint32_t format)
{
    return format == hostsdk::PixelFormat("dvn2") || format == hostsdk::PixelFormat("dvn5") ||
           format == hostsdk::PixelFormat("dvn7") || format == hostsdk::PixelFormat("dvn1");
}

}  // namespace

DVEssenceDescriptor::DVEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

// The label table stays null in a descriptor made this way, so IsSupported is a question for the
// prototype only.
DVEssenceDescriptor::DVEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                         IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool DVEssenceDescriptor::Analyze()
{
    // Comes first because the steps below read the image size, edit rate and aspect ratio; the
    // constructor leaves the last two at 1/1 and 0/1.
    AnalyzePictureDescriptor(*this);
    mFlags |= kDVFrames;
    const PictureFields& p = mInfo.mPicture;

    // A working copy: mInfo keeps the label as the file gave it, and the trace below reports that
    // one.
    UniversalLabel coding = mInfo.mPictureCoding;
    if (IsDVDIFContainerLabel(coding)) {
        // A mapping that names no format: the descriptor's own container label
        // may name one.
        std::optional<UniversalLabel> mapped = CodingOfContainer(coding);
        if (!mapped && p.mEssenceContainer)
            mapped = CodingOfContainer(*p.mEssenceContainer);
        // If neither label maps, the container label stays in place and FormatOf finds no row for
        // it, unless the next test replaces it.
        if (mapped)
            coding = *mapped;
    }
    // A 1920x1080 picture stored 1440 wide at 25/1 is taken as the dvp1 form of DV 100 whatever
    // its label says. The test needs the size from the picture descriptor, so it must run before
    // the raster of the format overwrites width and height.
    if (p.mStoredWidth == 1440u && mImageInfo.Width() == 1920 && mImageInfo.Height() == 1080 &&
        mEditRate.numerator == 25 && mEditRate.denominator == 1)
        coding = UniversalLabel{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                0x04, 0x01, 0x02, 0x02, 0x02, 0x02, 0x06, 0x00};
    // Records the label after the substitutions above, so it can differ from mInfo.mPictureCoding.
    mCodingLabel = LabelText(coding);
    mCodingLabelBytes.assign(coding.data(), coding.data() + 16);

    const DVFormatRow* row = FormatOf(coding);
    if (!row) {
        // Without a format there is no frame size, and no frame to hand out.
        VEXILO_TRACE(kTraceVexilo, 4) << "DV format unknown for " << LabelText(mInfo.mPictureCoding) << TraceEnd;
        return false;
    }
    mPixelFormat = row->mPixelFormat;
    mImageInfo.SetCodecSubtype(CodecTag(row->mSubtype));
    AppendAnalysisText(row->mTextKey);
    const mediatypes::PixelAspectRatio aspect = Is16By9(mAspectRatio) ? row->mWideAspect : row->mAspect;
    mImageInfo.SetPixelAspect(aspect.numerator, aspect.denominator);
    // A progressive setting is kept. The progressive bit of the first frame can still replace the
    // field order set here.
    if (row->mStandardDefinition && mImageInfo.FieldType() != ImageInfoRecord::kProgressive)
        mImageInfo.SetFieldType(ImageInfoRecord::kLowerFieldFirst);

    if (IsCameraOPAtomFile(mInfo))
        mOpAtomKind = 2;

    const mediatypes::PixelFormatProperties* properties = mediatypes::LookupPropertiesForName(mPixelFormat);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Only a format with one fixed raster can go on, since the frame size and the index depend on
    // it.
    if (!mediatypes::FixedSizedFormatDimensions(properties, width, height))
        return false;
    mImageInfo.SetWidth(static_cast<std::int32_t>(width));
    mImageInfo.SetHeight(static_cast<std::int32_t>(height));
    const std::uint64_t frameBytes = mediatypes::PixelFormatSize(properties, width, height);
    if (frameBytes == 0)
        return false;

    // Bit rate and index count the file's own edit units, so both are made before the edit rate
    // and duration may be halved below.
    mBitRate = ConstantFrameBitRate(mEditRate, frameBytes);
    mRawFrameIndex = CreateConstantFrameIndex(mSupport, mDuration, frameBytes);

    std::vector<std::uint8_t> first;
    // Needs mRawFrameIndex from the step above. A file whose first frame cannot be read is
    // declined.
    if (!ReadFirstFrame(frameBytes, first))
        return false;
    // Only a view: the vector must outlive it and must not be resized while it is in use.
    const CDVFrame frame(first.data(), static_cast<std::uint32_t>(first.size()));

    // Matches 30000/1001 and 60000/1001; at other rates neither pulldown nor the progressive bit
    // is looked at.
    const bool ntscRate = mEditRate.numerator == 30000 || mEditRate.numerator == 60000;
    if (IsNTSCFormat(mPixelFormat) && ntscRate) {
        bool advanced = false;
        std::uint8_t phase = 0;
        const bool pulldown = FindDVPulldown(frame, advanced, phase);
        if (pulldown) {
            // For dvn7 the pulldown is recorded as advanced whatever the pack says, so phase 2
            // gives code 9 and not 2.
            if (mPixelFormat == hostsdk::PixelFormat("dvn7"))
                advanced = true;
            mImageInfo.Set<std::uint32_t>(ImageInfoRecord::kPulldown, 1);
            mImageInfo.Set<std::uint32_t>(ImageInfoRecord::kPulldownPhase, DVPulldownCode(advanced, phase));
        }
        // Pulldown takes precedence: the progressive bit counts only when no pulldown pack was
        // found.
        if (!pulldown && DVProgressiveBit(frame))
            mImageInfo.SetFieldType(ImageInfoRecord::kProgressive);
    }

    mHalfRate = false;
    // The file's rate is compared with the rate in the first frame's packs. A dvn7 file at
    // 60000/1001 whose pack says 23.976 or NTSC, or a dvp7 file at 50 whose pack says PAL, holds
    // two edit units for each host frame.
    if (mPixelFormat == hostsdk::PixelFormat("dvn7") || mPixelFormat == hostsdk::PixelFormat("dvp7")) {
        const mediatypes::FrameRate rate = DVFrameRate(frame);
        const std::int32_t numerator = mEditRate.numerator;
        if ((rate == mediatypes::kFrameRate_23976 && numerator == 60000) ||
            (rate == mediatypes::kFrameRate_VideoNTSC && numerator == 60000) ||
            (rate == mediatypes::kFrameRate_VideoPAL && numerator == 50)) {
            mHalfRate = true;
            // The three values change together: 60000/1001 becomes 30000/1001, 1200 edit units
            // become 600 frames, and FrameToEditUnit maps frame 5 to edit unit 10. An odd duration
            // loses its last edit unit, so 1201 also gives 600.
            mEditRate = MXF::SDK::Types::Rational(numerator / 2, mEditRate.denominator);
            mDuration /= 2;
        }
    }
    return true;
}

bool DVEssenceDescriptor::ReadFirstFrame(std::uint64_t frameBytes, std::vector<std::uint8_t>& frame)
{
    if (!mSupport)
        return false;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint32_t tag = 0;
    // A missing index is passed over, but an index that cannot locate frame 0 ends the read.
    if (mRawFrameIndex && !mRawFrameIndex->GetFrameLocation(0, size, offset, tag))
        return false;
    if (!mSupport->GetFrameInfo(0, size, offset))
        return false;
    mFirstFrameFileOffset = offset;
    // The length comes from the format's frame size, not from the size reported for the frame.
    frame.resize(static_cast<std::size_t>(frameBytes));
    return mSupport->RawMediaRead(frame.data(), frameBytes, offset);
}

}  // namespace Vexilo
