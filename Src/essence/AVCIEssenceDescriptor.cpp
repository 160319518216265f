#include "essence/AVCIEssenceDescriptor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Metadata/Structural/PictureDescriptors.h"
#include "Quenza/DecoderParameters.h"
#include "essence/AvcBitstreamText.h"
#include "essence/AvcParameterSetTemplates.h"
#include "essence/ConstantFrameIndex.h"
#include "essence/FullRangeScan.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/PictureAnalysis.h"
#include "file/mxf/ByteUtils.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// What a class and format of AVC-Intra fixes: its row of the decoder's
// parameter-set table, the size of a frame without its 512-byte parameter-set
// header, and the coded width of the class-50 formats.
struct AvciClass {
    std::int32_t mSPSTableIndex;
    std::uint64_t mExpectedFrameSize;
    std::int32_t mWidth;  // 0: as the descriptor says
};

const AvciClass kClasses[] = {
    {16, 568320, 0}, {18, 472064, 0}, {17, 568320, 0}, {19, 472064, 0}, {13, 284160, 0},  {14, 236032, 0},
    {7, 232448, 1440}, {9, 280576, 1440}, {8, 280576, 1440}, {6, 232448, 1440}, {4, 116224, 960}, {3, 140288, 960},
};

// Label variants: 1 to 12 name a row of kClasses, the others a family.
constexpr std::uint32_t kClass200 = 100;
constexpr std::uint32_t kUnconstrained = 101;
constexpr std::uint32_t kIntra444 = 102;

constexpr const char* kText100 = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeAVCI100=AVCI 100^n";
constexpr const char* kText50 = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeAVCI50=AVCI 50^n";

// In the order they are tried: the class-200 family first.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.32.00",
     "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypePanasonicAVCI200=AVCI 200^n", kClass200, 15},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.30.01",
     "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeXAVC=AVC Unconstrained^n", kUnconstrained},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.50.01",
     "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeIntra444=AVC Intra 444^n", kIntra444},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.04", kText100, 1},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.03", kText100, 2},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02", kText100, 3},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.01", kText100, 4},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.09", kText100, 5},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.08", kText100, 6},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.03", kText50, 7},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.04", kText50, 8},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.02", kText50, 9},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.01", kText50, 10},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.08", kText50, 11},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.09", kText50, 12},
};

// The class-200 labels' last byte names the format.
std::int32_t Class200SPSTableIndex(std::uint8_t format)
{
    switch (format) {
    case 0x01: return 31;
    case 0x02: return 29;
    case 0x03: return 27;
    case 0x04: return 28;
    case 0x08: return 26;
    case 0x09: return 25;
    default: return -1;
    }
}

const MXF::SDK::Types::UniversalLabel kPrivateFrameSizeLabel(std::string("a0.24.00.60.94.eb.75.cb.ce.2a.ca.50.51.ab.11.d3"));

constexpr std::uint64_t kMaxWholeFrameRead = 5242880;

bool IsFromEditingSystem(const EssenceDescriptorInfo& info)
{
    return CompanyNameContains(info, u"Avid") || CompanyNameContains(info, u"Marquis");
}

// Whether the P2 clip XML names one of the long-GOP-capable AVC-Intra codecs
// whose OP1b files store each field as a picture.
bool HasP2LongGopIntraCodec(const std::string& xml)
{
    for (const char* codec : {"<Codec>AVC-Intra4K_LT</Codec>", "<Codec>AVC-Intra2K_LT</Codec>", "<Codec>AVC-Intra_LT</Codec>"})
        if (xml.find(codec) != std::string::npos)
            return true;
    return false;
}

// Whether the bytes hold a sequence parameter set behind a 4-byte start code.
bool HasSequenceParameterSet(const std::uint8_t* bytes, std::uint64_t size)
{
    for (std::uint64_t p = 0; p + 5 <= size; ++p)
        if (bytes[p] == 0 && bytes[p + 1] == 0 && bytes[p + 2] == 0 && bytes[p + 3] == 1 && (bytes[p + 4] & 0x1f) == 7)
            return true;
    return false;
}

}  // namespace

AVCIEssenceDescriptor::AVCIEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

AVCIEssenceDescriptor::AVCIEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                             IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

std::optional<std::int64_t> AVCIEssenceDescriptor::ReadPrivateFrameSize(const EssenceDescriptorInfo& info)
{
    const auto* picture = info.mPictureDescriptor;
    if (!picture)
        return std::nullopt;
    try {
        MXF::SDK::Types::LocalTag tag;
        if (!picture->metadata().dictionary().primer().findTag(kPrivateFrameSizeLabel, tag))
            return std::nullopt;
        for (const MXF::SDK::Metadata::Property* property : picture->darkProperties()) {
            if (property->tag != tag)
                continue;
            // A 32-bit big-endian byte count; a shorter value or one that is no
            // positive 32-bit size is no frame size.
            if (property->raw.size() < 4)
                return std::nullopt;
            const std::uint8_t* b = property->raw.data();
            const std::int32_t size = static_cast<std::int32_t>(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                                                                std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]));
            if (size <= 0)
                return std::nullopt;
            return size;
        }
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A property the library cannot walk is treated as absent.
    }
    return std::nullopt;
}

bool AVCIEssenceDescriptor::Analyze()
{
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("avci"));
    CheckForSLOGColorSpace(*this);
    mPixelFormat = hostsdk::PixelFormat("v211");
    mCodecTag = CodecTag("avci");

    std::uint64_t expectedFrameSize = 0;
    const CodingLabelRow* row = AppendLabelText(ParsedLabels<kLabels>());
    const std::uint32_t variant = row ? row->mVariant : 0;
    if (variant == kClass200) {
        mSPSTableIndex = Class200SPSTableIndex(mInfo.mPictureCoding[15]);
    } else if (variant == kUnconstrained || variant == kIntra444) {
        mFlags |= kIndexedIntra;
    } else if (variant >= 1 && variant <= std::size(kClasses)) {
        const AvciClass& c = kClasses[variant - 1];
        mSPSTableIndex = c.mSPSTableIndex;
        expectedFrameSize = c.mExpectedFrameSize;
        if (c.mWidth)
            mImageInfo.SetWidth(c.mWidth);
    }

    if (mInfo.mOperationalPatternKind == 1) {
        if (const std::optional<std::int64_t> size = ReadPrivateFrameSize(mInfo)) {
            mRawFrameIndex = CreateConstantFrameIndex(mSupport, mDuration, static_cast<std::uint64_t>(*size));
            mOpAtomKind = 1;
            expectedFrameSize = static_cast<std::uint64_t>(*size);
        } else if (IsFromEditingSystem(mInfo)) {
            return false;
        }
    }

    const bool rgba = mInfo.mPicture.mIsRGBA;
    if (rgba)
        mPixelFormat = hostsdk::PixelFormat("BGrx");
    if (!(variant == kUnconstrained || (variant == kIntra444 && mImageInfo.Width() % 2048 == 0)))
        mAspectRatio = MXF::SDK::Types::Rational(16, 9);

    bool heightCorrected = false;
    if (mImageInfo.Width() == 1920 && mImageInfo.Height() == 2160) {
        mImageInfo.SetHeight(1080);
        heightCorrected = true;
    }
    if (IsCameraOPAtomFile(mInfo))
        mOpAtomKind = 2;

    bool p2LongGopIntra = false;
    if (mSupport && CompanyNameContains(mInfo, u"Panasonic") && mInfo.mOperationalPatternKind == 3) {
        std::string xml;
        p2LongGopIntra = mSupport->LocateP2DescriptiveMetadata(xml) && HasP2LongGopIntraCodec(xml);
    }
    if (!p2LongGopIntra && !rgba)
        mStreamFormats.push_back({static_cast<std::uint32_t>(mImageInfo.Width()),
                                  static_cast<std::uint32_t>(mImageInfo.Height()), PixelFormatCode("@AVC")});
    if (mSPSTableIndex >= 0)
        mDecoderParameters.SetInt(Quenza::kStreamSPSTableIndex, mSPSTableIndex);
    ApplyDisplayHeight();

    ReadFirstFrame(expectedFrameSize);

    if (p2LongGopIntra) {
        mImageInfo.SetHeight(mImageInfo.Height() / 2);
        heightCorrected = true;
    }
    const std::int32_t width = mImageInfo.Width();
    // The pixel aspect of a class that codes a narrower raster than it shows;
    // without an aspect ratio or a width the first step's value stays. An
    // aspect ratio whose numerator does not fit the record is a damaged one.
    if ((width != 1920 || heightCorrected) && width > 0 && mAspectRatio.numerator >= 1 &&
        mAspectRatio.denominator >= 1) {
        const double numerator = mAspectRatio.toDouble() * mImageInfo.Height();
        mImageInfo.SetPixelAspect(PixelAspectOver10000(numerator), width);
    }
    return true;
}

// Bit rate, parameter-set header and bitstream text from frame 0. For
// clip-wrapped essence the first element is the whole clip: when it is a whole
// number of frames of the class's size (with or without the parameter-set
// header) that size is the frame's.
void AVCIEssenceDescriptor::ReadFirstFrame(std::uint64_t expectedFrameSize)
{
    std::uint64_t elementSize = 0;
    if (!mSupport || !mSupport->GetFrameInfo(0, elementSize, mFirstFrameFileOffset))
        return;
    std::uint64_t frameSize = elementSize;
    if (mDuration >= 2 && expectedFrameSize > 0) {
        for (const std::uint64_t candidate : {expectedFrameSize + kAvcParameterSetHeaderSize, expectedFrameSize}) {
            if (elementSize >= 2 * candidate && elementSize % candidate == 0) {
                frameSize = candidate;
                break;
            }
        }
    }
    mBitRate = ConstantFrameBitRate(mEditRate, frameSize);

    std::uint64_t readSize;
    if ((expectedFrameSize > 0 && frameSize == expectedFrameSize + kAvcParameterSetHeaderSize) ||
        (expectedFrameSize == 0 && frameSize < kMaxWholeFrameRead))
        readSize = frameSize;
    else
        readSize = expectedFrameSize > 0 ? expectedFrameSize : kAvcParameterSetHeaderSize;
    // Never past the element (a short first frame is read as far as it goes),
    // and never more than a large frame whatever a property claims.
    readSize = std::min({readSize, elementSize, kMaxWholeFrameRead});
    if (readSize == 0)
        return;

    auto buffer = brellcore::utility::RecycledMemory::Create(static_cast<std::size_t>(readSize));
    const std::uint8_t* bytes = buffer->Buffer();
    if (!mSupport->RawMediaRead(buffer->Buffer(), readSize, mFirstFrameFileOffset))
        return;
    if (readSize >= kAvcParameterSetHeaderSize && IsAUDFollowedBySPS(bytes)) {
        mHeaderBuffer = brellcore::utility::RecycledMemory::Create(kAvcParameterSetHeaderSize);
        std::memcpy(mHeaderBuffer->Buffer(), bytes, kAvcParameterSetHeaderSize);
    } else if (!HasSequenceParameterSet(bytes, readSize)) {
        // Frames without parameter sets are decoded with the class's sets.
        mHeaderBuffer = MakeAvcParameterSetTemplate(mSPSTableIndex);
    }
    BuildAvcBitstreamText(mAnalysisText, mAvcBitstreamKind, bytes, static_cast<std::int32_t>(readSize), false,
                          nullptr);
}

}  // namespace Vexilo
