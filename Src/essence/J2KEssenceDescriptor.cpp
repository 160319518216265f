/*
 * Decides whether a JPEG 2000 clip can be decoded and, if so, sets its pixel format, analysis text
 * and decoder parameters. Analyze first checks that interlaced material carries both fields in one
 * element, then gathers component facts from the sub-descriptor into a Components value.
 * AnalyzeCDCI or AnalyzeRGBA completes that value with depth, component order and colour space,
 * and WriteDecoderParameters passes it on, so it must run after one of them has succeeded. HDR
 * master data has to be loaded before the parameters are written. Refusals return false, in most
 * cases after a trace line.
 */
#include "essence/J2KEssenceDescriptor.h"

#include <algorithm>
#include <array>

#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/localization/Localizer.h"
#include "brellcore/utility/RecycledMemory.h"
#include "essence/DecimalText.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "essence/J2KCodestreamScan.h"
#include "essence/PictureAnalysis.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/TraceLine.h"
#include "hostsdk/PixelFormats.h"

namespace Vexilo {

namespace {

// Any JPEG 2000 picture coding label (SMPTE ST 422): bytes 8 to 14 are
// 04 01 02 02 03 01 01, the profile in byte 15 is any.
const CodingLabelRow kLabels[] = {
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.03.01.01.00", nullptr, 0, 15},
};

// Layout entries looked at; further ones are ignored.
constexpr std::size_t kLayoutEntries = 8;
// A sub-descriptor that lists more components than this is refused before any colour analysis.
constexpr std::size_t kMaxSubDescriptorComponents = 4;
// The decompressor's component order code has a byte for each of four components.
constexpr std::uint32_t kMaxOrderedComponents = 4;
// Byte i holds the place of component i, as in the code AnalyzeRGBA builds: components 0, 1 and 2
// keep places 0, 1 and 2.
constexpr std::uint32_t kCDCIComponentOrder = 0x020100;

const char kTextJPEG[] = "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEG=JPEG 2000^n";

// A format line with the depth in place of "@0".
void AppendDepthText(EssenceDescriptor& d, const char* key, std::uint32_t depth)
{
    d.mAnalysisText += brellcore::localization::ZString(key, {UIntToUTF16Text(depth)});
}

// 'X', 'Y' and 'Z' (and their 0xD8 to 0xDA forms) stand for the CIE XYZ
// components, which the decompressor delivers in the places of R, G and B.
std::uint8_t RGBPlaceOf(std::uint8_t code, bool& xyz)
{
    // The flag is set but never cleared here, so one XYZ code marks the whole layout. Code 0
    // passes through unchanged and still means an empty entry to the caller.
    switch (code) {
    case 'X':
    case 0xd8:
        xyz = true;
        return 'R';
    case 'Y':
    case 0xd9:
        xyz = true;
        return 'G';
    case 'Z':
    case 0xda:
        xyz = true;
        return 'B';
    default:
        return code;
    }
}

}  // namespace

// What the analysis learns of the components.
struct J2KEssenceDescriptor::Components {
    // The first three fields are input from the sub-descriptor, and zero means it gave nothing.
    // The last three are results of the colour analysis.
    std::uint16_t mRsiz = 0;
    std::uint32_t mCount = 0;                 // components the sub-descriptor lists
    // Raw codestream values: the low seven bits hold the depth minus one and the top bit marks
    // signed samples.
    std::array<std::uint8_t, 3> mSsiz{};       // of the first three
    std::uint32_t mDepth = 0;
    std::uint32_t mOrder = 0;
    bool mXYZ = false;
};

J2KEssenceDescriptor::J2KEssenceDescriptor() : EssenceDescriptorKind(&ParsedLabels<kLabels>()) {}

J2KEssenceDescriptor::J2KEssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                                           IEssenceDescriptorSupport* support)
    : EssenceDescriptorKind(info, imageInfo, support)
{
}

bool J2KEssenceDescriptor::Analyze()
{
    // Has to come first, since later steps read the field type, width and height from the record.
    AnalyzePictureDescriptor(*this);
    mImageInfo.SetCodecSubtype(CodecTag("j2k1"));
    mCodecTag = CodecTag("kaka");

    // Progressive pictures skip the check and so cost no read of the essence here.
    if (mImageInfo.FieldType() != ImageInfoRecord::kProgressive && !CheckFieldPacking())
        return false;

    // Loads the file's HDR master data, which the decoder parameters pass on.
    if (mSupport)
        mSupport->LocateGlobalHDRData();

    Components c;
    // Without a sub-descriptor everything in c stays zero, and the colour analysis falls back on
    // the picture descriptor or on defaults.
    if (const std::optional<J2KSubDescriptorFields>& sub = mInfo.mPicture.mJ2KSubDescriptor) {
        c.mRsiz = sub->mRsiz.value_or(0);
        c.mCount = static_cast<std::uint32_t>(sub->mComponents.size());
        if (c.mCount > kMaxSubDescriptorComponents) {
            VEXILO_TRACE(kTraceVexilo, 4) << "J2K too many color components: " << c.mCount << TraceEnd;
            return false;
        }
        // Both bounds matter: a fourth component has no slot in mSsiz, and a shorter list leaves
        // the remaining slots at zero.
        for (std::size_t i = 0; i < c.mSsiz.size() && i < sub->mComponents.size(); ++i)
            c.mSsiz[i] = sub->mComponents[i].mSsiz;
    }

    const PictureFields& p = mInfo.mPicture;
    // A descriptor marked as both kinds is treated as CDCI. One that is neither has no known
    // component layout and is refused.
    if (p.mIsCDCI) {
        if (!AnalyzeCDCI(c))
            return false;
    } else if (p.mIsRGBA) {
        if (!AnalyzeRGBA(c))
            return false;
    } else {
        return false;
    }
    WriteDecoderParameters(c);
    AppendAnalysisText(kTextJPEG);

    std::uint8_t pq = 0;
    float primaries[6];
    float whitePoint[2];
    // The order of the conditions counts, because pq has its value only after the call. PQ
    // material is offered in two further formats at the record's full size.
    if (mSupport && mSupport->GetHDRMasterData(pq, primaries, whitePoint) && pq) {
        const auto width = static_cast<std::uint32_t>(mImageInfo.Width());
        const auto height = static_cast<std::uint32_t>(mImageInfo.Height());
        mStreamFormats.push_back({width, height, PixelFormatCode("@JPQ")});
        mStreamFormats.push_back({width, height, PixelFormatCode("@DVM")});
    }
    return true;
}

// Counts the codestreams in the first frame's element. Two fields packed together give at least
// two; a file with one element per field gives one and is refused. Without a support object or a
// frame location the packing cannot be confirmed, which is a refusal too.
bool J2KEssenceDescriptor::CheckFieldPacking()
{
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    if (!mSupport || !mSupport->GetFrameInfo(0, size, offset)) {
        VEXILO_TRACE(kTraceVexilo, 4) << "Unable to check J2K interlaced fields." << TraceEnd;
        return false;
    }
    // Stored only once the lookup has succeeded, so a failed one leaves the member alone.
    mFirstFrameFileOffset = offset;
    // A size beyond the signed range is beyond any element a file holds.
    const auto signedSize = static_cast<std::int64_t>(size);
    // Checked before the allocation, which is thereby held to kMaxFieldPacking bytes.
    if (signedSize > kMaxFieldPacking || signedSize < 0) {
        VEXILO_TRACE(kTraceVexilo, 4) << "J2K unexpected packing size: " << signedSize << TraceEnd;
        return false;
    }
    std::size_t codestreams = 0;
    {
        // The inner scope drops this reference to the buffer as soon as the scan is over.
        const std::shared_ptr<brellcore::utility::RecycledMemory> block = brellcore::utility::RecycledMemory::Create();
        // An empty element gets a null pointer and no read; the scan answers 0 for null, and the
        // count test below then refuses it.
        std::uint8_t* bytes = size ? block->Allocate(static_cast<std::size_t>(size)) : nullptr;
        if (size && !mSupport->RawMediaRead(bytes, size, offset)) {
            VEXILO_TRACE(kTraceVexilo, 4) << "Unable to read J2K interlaced fields." << TraceEnd;
            return false;
        }
        // The scan stays inside the element it read, however short.
        codestreams = CountJ2KCodestreams(bytes, static_cast<std::size_t>(size), 2);
    }
    // The scan stops at the second codestream, so 2 here means two or more.
    if (codestreams < 2) {
        VEXILO_TRACE(kTraceVexilo, 4) << "J2K interlaced fields must be packed together in the same KLV packet.  "
                                         "Separate KLVs per field are not supported."
                                      << TraceEnd;
        return false;
    }
    return true;
}

// Accepts 4:2:2 pictures only and changes nothing in c or in the descriptor before that test has
// passed.
bool J2KEssenceDescriptor::AnalyzeCDCI(Components& c)
{
    const PictureFields& p = mInfo.mPicture;
    // Without a component depth the codestream's own depth stands, and 8 bits
    // when there is none either.
    std::uint32_t depth = p.mComponentDepth.value_or(0);
    // An Ssiz of 9 gives 10 bits; 0x89, the signed form, also gives 10 because the mask drops the
    // sign bit.
    if (depth == 0)
        depth = c.mSsiz[0] != 0 ? (c.mSsiz[0] & 0x7fu) + 1 : 8;
    // Missing subsampling reads as 0 and so fails the test below instead of passing as 4:2:2.
    const std::uint32_t horizontal = p.mHorizontalSubsampling.value_or(0);
    const std::uint32_t vertical = p.mVerticalSubsampling.value_or(0);
    // The decompressor delivers 4:2:2 pictures only: 4:2:0 and 4:4:4 would be
    // shown with their chroma in the wrong places.
    if (horizontal != 2 || vertical != 1) {
        VEXILO_TRACE(kTraceVexilo, 4) << "J2K subsampling unsupported: " << horizontal << ", " << vertical << TraceEnd;
        return false;
    }
    c.mDepth = depth;
    c.mOrder = kCDCIComponentOrder;
    c.mXYZ = false;
    // Depths 8 and 10 have pixel formats of their own; any other, such as 12, shares the last one
    // and has its number put into the text.
    if (depth == 8) {
        AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGYUV8=YCrCb 4:2:2 8 bit^n");
        mPixelFormat = hostsdk::PixelFormat("uyv7");
    } else if (depth == 10) {
        AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGYUV10=YCrCb 4:2:2 10 bit^n");
        mPixelFormat = hostsdk::PixelFormat("v211");
    } else {
        AppendDepthText(*this, "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGYUVnBit=YCrCb 4:2:2 @0 bit^n", depth);
        mPixelFormat = hostsdk::PixelFormat("UYv7");
    }
    return true;
}

// Brings the picture to one list of codes and depths, taken from the pixel layout or made up when
// there is none, and then picks format and order from that list alone. Results go into c only
// after the last refusal.
bool J2KEssenceDescriptor::AnalyzeRGBA(Components& c)
{
    const PictureFields& p = mInfo.mPicture;
    const std::uint32_t maxRef = p.mComponentMaxRef.value_or(0);
    const std::uint32_t minRef = p.mComponentMinRef.value_or(0);
    // Zero-filled, so entries the layout does not supply count as empty.
    std::array<std::uint8_t, kLayoutEntries> codes{};
    std::array<std::uint8_t, kLayoutEntries> depths{};
    std::uint32_t count = 0;
    bool equalDepths = true;
    bool xyz = false;
    if (p.mPixelLayout) {
        for (std::size_t i = 0; i < kLayoutEntries && i < p.mPixelLayout->size(); ++i) {
            codes[i] = RGBPlaceOf((*p.mPixelLayout)[i].mCode, xyz);
            depths[i] = (*p.mPixelLayout)[i].mDepth;
        }
        // Ten bits each for R, G and B count as three equal components. Adding an 8-bit A clears
        // equalDepths, and the picture is refused below.
        for (std::size_t i = 0; i < kLayoutEntries; ++i) {
            if (codes[i] == 0)
                continue;
            ++count;
            equalDepths = equalDepths && depths[i] == depths[0];
        }
    }
    // The label's last byte can mark the picture as XYZ even when its layout names R, G and B. The
    // size test guards the index.
    if (mCodingLabelBytes.size() >= 16 && (mCodingLabelBytes[15] == 3 || mCodingLabelBytes[15] == 4))
        xyz = true;
    // Comes after both sources of the flag so that the setting overrides them. The codes already
    // stand at their RGB places, so the component order is not affected.
    if (GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingDisableXYZ, false))
        xyz = false;
    if (!p.mPixelLayout) {
        count = c.mCount == 4 || c.mRsiz == 4 ? 4 : 3;
        const std::uint32_t ssiz = c.mSsiz[0];
        std::uint32_t depth = ssiz != 0 && c.mSsiz[1] == ssiz && c.mSsiz[2] == ssiz ? ssiz + 1 : ssiz / count;
        // A result outside 8 to 16 bits is no usable depth, and 8 is assumed.
        if (depth < 8 || depth > 16)
            depth = 8;
        // This mismatch is only traced and the analysis continues. At depth 10 the expected range
        // is 0 to 1023; a maximum of 0 means that none was given, and nothing is compared.
        if (maxRef != 0 && (maxRef != (1u << depth) - 1 || minRef != 0)) {
            VEXILO_TRACE(kTraceVexilo, 4) << "J2K bitdepth of " << depth << " does not match component range ("
                                          << minRef << ", " << maxRef << TraceEnd;
        }
        const std::uint8_t rgba[4] = {'R', 'G', 'B', 'A'};
        // Fills the same arrays a layout would have filled, so the code below need not know where
        // they came from.
        for (std::uint32_t i = 0; i < count; ++i) {
            codes[i] = rgba[i];
            depths[i] = static_cast<std::uint8_t>(depth);
        }
    }

    if (!equalDepths)
        return false;
    if (count < 3) {
        VEXILO_TRACE(kTraceVexilo, 4) << "J2K luminance-only formats not currently supported: " << count << TraceEnd;
        return false;
    }
    const std::uint32_t depth = depths[0];
    // More components than the order code has bytes for cannot be delivered,
    // whether they are RGB or XYZ.
    if (count > kMaxOrderedComponents) {
        VEXILO_TRACE(kTraceVexilo, 4) << "J2K not supported at bit depth " << depth << " with " << count
                                      << " components. " << TraceEnd;
        return false;
    }
    // XYZ is tested before depth, so 8-bit XYZ gets the same pixel format as deeper XYZ and not
    // the one for 8-bit RGB.
    if (xyz && count == 4) {
        AppendDepthText(*this, "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGXYZAnBit=XYZA 4:4:4:4 @0 bit^n", depth);
        mPixelFormat = hostsdk::PixelFormat("BGra");
    } else if (xyz) {
        AppendDepthText(*this, "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGXYZnBit=XYZ 4:4:4 @0 bit^n", depth);
        mPixelFormat = hostsdk::PixelFormat("BGrx");
    } else if (count == 4) {
        AppendDepthText(*this, "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGRGBAnBit=RGBA 4:4:4:4 @0 bit^n",
                        depth);
        mPixelFormat = depth == 8 ? hostsdk::PixelFormat("bgra") : hostsdk::PixelFormat("BGra");
    } else if (depth == 8) {
        AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGRGB8=RGB 4:4:4 8 bit^n");
        mPixelFormat = hostsdk::PixelFormat("bgrx");
    } else if (depth == 10) {
        AppendAnalysisText("$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGRGB10=RGB 4:4:4 10 bit^n");
        mPixelFormat = hostsdk::PixelFormat("RGB1");
    } else {
        AppendDepthText(*this, "$$$/Mirelan/Importers/Vexilo/AnalysisCodecTypeJPEGRGBnBit=RGB 4:4:4 @0 bit^n", depth);
        mPixelFormat = hostsdk::PixelFormat("BGrx");
    }

    // Byte i of the order code: where component i goes in the delivered B, G,
    // R, A order.
    std::uint32_t order = 0;
    // R, G, B gives places 2, 1, 0 and the code 0x000102; a fourth component A adds 3 in the top
    // byte, making 0x03000102. The count is at most 4 here, so the shift never exceeds 24.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t place = 0;
        switch (codes[i]) {
        case 'B': place = 0; break;
        case 'G': place = 1; break;
        case 'R': place = 2; break;
        case 'A': place = 3; break;
        default:
            VEXILO_TRACE(kTraceVexilo, 4) << "J2K unrecognized pixel code: " << static_cast<char>(codes[i])
                                          << TraceEnd;
            break;
        }
        order |= place << (8 * i);
    }
    c.mDepth = depth;
    c.mOrder = order;
    c.mXYZ = xyz;
    // Reduced sizes are added on this path only; AnalyzeCDCI adds none.
    AddReducedSizeFormats(*this);
    return true;
}

// The first four parameters are written for every accepted picture, while the HDR ones depend on
// master data being there.
void J2KEssenceDescriptor::WriteDecoderParameters(const Components& c)
{
    mDecoderParameters.SetInt("Jp2kBitDepth", static_cast<std::int32_t>(c.mDepth));
    // The top byte of the order is at most 3, so the value fits a signed integer.
    mDecoderParameters.SetInt("Jp2kComponentOrder", static_cast<std::int32_t>(c.mOrder));
    mDecoderParameters.SetInt("Jp2kColorspace", c.mXYZ ? 1 : 0);
    mDecoderParameters.SetInt("Jp2kFieldType", mImageInfo.FieldType());
    std::uint8_t pq = 0;
    float primaries[6];
    float whitePoint[2];
    if (!mSupport || !mSupport->GetHDRMasterData(pq, primaries, whitePoint))
        return;
    // Written as false too when the master data is not PQ, so the parameter is missing only when
    // there is no master data.
    mDecoderParameters.SetBool("Jp2kConvertFromPQ", pq != 0);
    // The support hands red, blue, green; the parameters go red, green, blue.
    mDecoderParameters.SetFloat("Jp2kColorPrimaries_RedX", primaries[0]);
    mDecoderParameters.SetFloat("Jp2kColorPrimaries_RedY", primaries[1]);
    mDecoderParameters.SetFloat("Jp2kColorPrimaries_GreenX", primaries[4]);
    mDecoderParameters.SetFloat("Jp2kColorPrimaries_GreenY", primaries[5]);
    mDecoderParameters.SetFloat("Jp2kColorPrimaries_BlueX", primaries[2]);
    mDecoderParameters.SetFloat("Jp2kColorPrimaries_BlueY", primaries[3]);
}

}  // namespace Vexilo
