#include "essence/PictureAnalysis.h"

#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "essence/EssenceDescriptor.h"
#include "essence/LabelText.h"
#include "host/services/Settings.h"

namespace Vexilo {

namespace {

constexpr std::uint8_t kLayoutAbsent = 255;
constexpr std::uint8_t kSeparateFields = 1;
constexpr std::int64_t kMaxExactPixelAspectTerm = 10000;
// No real picture is larger on either side.
constexpr std::int64_t kMaxPictureSide = 65535;

// Edit units are counted and converted to host time with this rate, so a term
// of zero (or a negative one) makes every later duration and position
// meaningless; such a descriptor is damaged.
void CheckEditRate(const MXF::SDK::Types::Rational& rate)
{
    if (rate.numerator <= 0 || rate.denominator <= 0)
        throw MXF::SDK::Exceptions::InvalidFormat("picture descriptor with the sample rate " +
                                                  std::to_string(rate.numerator) + "/" +
                                                  std::to_string(rate.denominator));
}

void WriteRecordDefaults(ImageInfoRecord record)
{
    record.Set<std::uint32_t>(ImageInfoRecord::kFixed48, 1);
    record.Set<std::uint32_t>(ImageInfoRecord::kFixed52, 1);
    record.SetFieldType(ImageInfoRecord::kProgressive);
    record.Set<std::uint8_t>(ImageInfoRecord::kFixed20, 5);
    record.Set<std::uint8_t>(ImageInfoRecord::kFixed29, 0);
    record.Set<std::uint8_t>(ImageInfoRecord::kFixed30, 0);
    record.SetWidth(0);
    record.SetHeight(0);
    record.Set<std::uint16_t>(ImageInfoRecord::kDepth, 32);
}

// Old Matrox encoders wrote GOP structures that the GOP decoder has to search
// differently; their version strings begin with a number below 4.
bool IsLegacyMatroxVersion(const std::u16string& version)
{
    std::string narrow;
    for (char16_t c : version)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    const char* begin = narrow.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return end != begin && value < 4.0;
}

}  // namespace

bool AnalyzePictureDescriptor(EssenceDescriptor& d)
{
    const PictureFields& p = d.mInfo.mPicture;
    ImageInfoRecord record = d.mImageInfo;

    d.mCodingLabel = LabelText(d.mInfo.mPictureCoding);
    d.mCodingLabelBytes.assign(d.mInfo.mPictureCoding.data(), d.mInfo.mPictureCoding.data() + 16);

    WriteRecordDefaults(record);

    std::uint8_t fieldType = ImageInfoRecord::kProgressive;
    const std::uint8_t layout = p.mFrameLayout ? *p.mFrameLayout : kLayoutAbsent;
    if (layout == kSeparateFields)
        fieldType = ImageInfoRecord::kUpperFieldFirst;

    std::int64_t width = 0;
    std::int64_t height = 0;
    const std::int64_t storedHeight = p.mStoredHeight.value_or(0);
    if (p.mDisplayWidth && p.mDisplayHeight) {
        width = *p.mDisplayWidth;
        height = *p.mDisplayHeight;
        // A display height given per field (well below the stored height of
        // the frame) is doubled; one given per frame is kept.
        if (fieldType != ImageInfoRecord::kProgressive && storedHeight > 0 &&
            static_cast<float>(height) / static_cast<float>(storedHeight) < 1.5f)
            height *= 2;
    } else {
        width = p.mStoredWidth.value_or(0);
        height = storedHeight;
        if (fieldType != ImageInfoRecord::kProgressive)
            height *= 2;
        if (height == 1088)
            height = 1080;
    }

    // Without a frame layout, a picture more than about 2.45 times as wide as
    // high is one field of an interlaced frame.
    if (layout == kLayoutAbsent && height > 0 && static_cast<float>(width) / static_cast<float>(height) >= 2.45f) {
        fieldType = ImageInfoRecord::kUpperFieldFirst;
        height *= 2;
    }
    if (fieldType != ImageInfoRecord::kProgressive && p.mFieldDominance)
        fieldType = *p.mFieldDominance == 1 ? ImageInfoRecord::kUpperFieldFirst : ImageInfoRecord::kLowerFieldFirst;

    // A picture without a frame size, or with one no picture has, comes from a
    // damaged descriptor: the record could not show it and no pixel aspect
    // follows from it.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw MXF::SDK::Exceptions::InvalidFormat("picture descriptor with the frame size " + std::to_string(width) +
                                                  " x " + std::to_string(height));
    record.SetWidth(static_cast<std::int32_t>(width));
    record.SetHeight(static_cast<std::int32_t>(height));
    record.SetFieldType(fieldType);

    if (p.mSampleRate) {
        CheckEditRate(*p.mSampleRate);
        d.mEditRate = *p.mSampleRate;
    }
    if (p.mAspectRatio)
        d.mAspectRatio = *p.mAspectRatio;
    SetPixelAspectRatio(record, d.mAspectRatio);

    if (d.mInfo.mCompanyName == u"Matrox Electronic" && IsLegacyMatroxVersion(d.mInfo.mVersionString))
        d.mLegacyMatrox = true;
    return true;
}

void SetPixelAspectRatio(ImageInfoRecord record, const MXF::SDK::Types::Rational& aspect)
{
    const std::int64_t a = aspect.numerator;
    const std::int64_t b = aspect.denominator;
    if (a < 1 || b < 1) {
        record.SetPixelAspect(1, 1);
        return;
    }
    const std::int64_t width = record.Width();
    const std::int64_t height = record.Height();
    // A picture without width comes only from a damaged descriptor.
    if (width == 0)
        throw MXF::SDK::Exceptions::InvalidFormat("pixel aspect of a picture without width");
    std::int64_t numerator = height * a;
    std::int64_t denominator = width * b;
    const std::int64_t divisor = std::gcd(numerator, denominator);
    if (divisor != 0) {
        numerator /= divisor;
        denominator /= divisor;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (numerator <= kMaxExactPixelAspectTerm && denominator <= kMaxExactPixelAspectTerm) {
        record.SetPixelAspect(static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator));
        return;
    }
    const double value = static_cast<double>(a) / static_cast<double>(b) * static_cast<double>(height) /
                         static_cast<double>(width) * 10000.0;
    record.SetPixelAspect(PixelAspectOver10000(value), 10000);
}

std::int32_t PixelAspectOver10000(double value)
{
    // Below 1/10000, or beyond what the record's field holds, is no pixel aspect
    // of a real picture (and beyond the field, no value a conversion may give).
    if (!(value >= 1.0 && value <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw MXF::SDK::Exceptions::InvalidFormat("pixel aspect of " + std::to_string(value) + "/10000");
    return static_cast<std::int32_t>(value);
}

std::uint64_t ConstantFrameBitRate(const MXF::SDK::Types::Rational& editRate, std::uint64_t frameSize)
{
    if (editRate.numerator <= 0 || editRate.denominator <= 0)
        return 0;
    const unsigned __int128 bytesPerSecond = static_cast<unsigned __int128>(editRate.numerator) * frameSize /
                                             static_cast<unsigned __int128>(editRate.denominator);
    return std::uint64_t(static_cast<std::uint32_t>(bytesPerSecond)) * 8;
}

void ApplyDisplayHeightToRecord(EssenceDescriptor& d)
{
    const PictureFields& p = d.mInfo.mPicture;
    const std::optional<std::uint32_t> shown = p.mDisplayHeight ? p.mDisplayHeight : p.mSampledHeight;
    if (!shown || *shown == 0)
        return;
    if (!p.mStoredHeight || *p.mStoredHeight <= *shown)
        return;
    ImageInfoRecord record = d.mImageInfo;
    const std::int64_t height =
        record.FieldType() != ImageInfoRecord::kProgressive ? std::int64_t(*shown) * 2 : std::int64_t(*shown);
    record.SetHeight(static_cast<std::int32_t>(height));
    SetPixelAspectRatio(record, d.mAspectRatio);
}

void AddReducedSizeFormats(EssenceDescriptor& d)
{
    const std::uint32_t width = static_cast<std::uint32_t>(d.mImageInfo.Width());
    const std::uint32_t height = static_cast<std::uint32_t>(d.mImageInfo.Height());
    const int steps = d.mImageInfo.Height() > 1080 ? 3 : 2;
    for (int k = 1; k <= steps; ++k) {
        const std::uint32_t mask = (1u << k) - 1;
        if ((width & mask) == 0 && (height & mask) == 0)
            d.mStreamFormats.push_back({width >> k, height >> k, d.mPixelFormat});
    }
}

void AddCompressedStreamFormats(EssenceDescriptor& d, std::uint32_t streamCode)
{
    const std::uint32_t width = static_cast<std::uint32_t>(d.mImageInfo.Width());
    const std::uint32_t height = static_cast<std::uint32_t>(d.mImageInfo.Height());
    d.mStreamFormats.push_back({width, height, PixelFormatCode("@MIX")});
    d.mStreamFormats.push_back({width, height, streamCode});
    if (IsCaptioningSmartRenderEnabled() && d.mInfo.mHasAncDataDescriptor)
        d.mStreamFormats.push_back({width, height, PixelFormatCode("@ANC")});
}

bool CompanyNameContains(const EssenceDescriptorInfo& info, const char16_t* text)
{
    return info.mCompanyName.find(text) != std::u16string::npos;
}

bool IsCameraOPAtomFile(const EssenceDescriptorInfo& info)
{
    return info.mOperationalPatternKind == 1 && !CompanyNameContains(info, u"Avid") &&
           !CompanyNameContains(info, u"Marquis");
}

}  // namespace Vexilo
