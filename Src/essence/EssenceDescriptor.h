#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UniversalLabel.h"
#include "brellcore/proplist/PropList.h"
#include "brellcore/utility/RecycledMemory.h"
#include "essence/CodingLabels.h"
#include "essence/EssenceDescriptorInfo.h"
#include "essence/FourCharCode.h"
#include "essence/IRawFrameIndex.h"
#include "essence/ImageInfoRecord.h"

namespace Vexilo {

class IEssenceDescriptorSupport;

// Behaviour bits of a descriptor (mFlags).
constexpr std::uint32_t kLongGOP = 0x1;         // decoded GOP by GOP through the index table
constexpr std::uint32_t kDVFrames = 0x2;
constexpr std::uint32_t kProxy = 0x4;
constexpr std::uint32_t kIndexedIntra = 0x200;  // index table loaded at file information
constexpr std::uint32_t kD10Audio = 0x1000;     // sound inside the D-10 picture element

// A picture size with a pixel-format or stream-format code.
struct StreamFormat {
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mFormat = 0;
    bool operator==(const StreamFormat& other) const
    {
        return mWidth == other.mWidth && mHeight == other.mHeight && mFormat == other.mFormat;
    }
};

// One kind of video coding: whether it handles a picture-coding label, and, for
// a descriptor created for a file, what the analysis of that file found. A
// prototype of each kind is built for every selection; the selection creates a
// fresh descriptor from the first prototype that accepts the label and lets it
// analyse the file. After its analysis a descriptor is only read (also from
// decode threads), so its fields are plain public values.
class EssenceDescriptor {
public:
    using Pointer = std::shared_ptr<EssenceDescriptor>;

    virtual ~EssenceDescriptor();
    // Examines the file, fills the fields and the image-information record;
    // false declines the file.
    virtual bool Analyze() = 0;
    // Replaces a stored height that exceeds the display height.
    virtual void ApplyDisplayHeight();
    // Whether this kind handles the picture essence coding label.
    virtual bool IsSupported(const MXF::SDK::Types::UniversalLabel& label) const;
    // A descriptor of the same kind bound to a file, for its analysis; empty when
    // this kind cannot analyse files yet.
    virtual Pointer Create(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                           IEssenceDescriptorSupport* support) const = 0;
    // Host frame number to edit unit of the file.
    virtual std::int64_t FrameToEditUnit(std::int64_t frame) const { return frame; }

    // The name of the kind, for traces and tests.
    virtual const char* KindName() const = 0;

    std::int64_t GetFirstFrameOffset() const { return mStartOffset; }
    std::shared_ptr<brellcore::utility::RecycledMemory> GetHeaderBuffer() const { return mHeaderBuffer; }
    bool IsLegacyMatroxFile() const { return mLegacyMatrox; }
    const std::shared_ptr<IRawFrameIndex>& GetRawFrameIndex() const { return mRawFrameIndex; }
    const MXF::SDK::Types::Rational& GetEditRate() const { return mEditRate; }
    std::uint32_t GetOpAtomKind() const { return mOpAtomKind; }
    std::uint32_t GetFlags() const { return mFlags; }
    bool IsLongGOP() const { return (mFlags & kLongGOP) != 0; }
    bool HasDVFrames() const { return (mFlags & kDVFrames) != 0; }
    bool IsProxy() const { return (mFlags & kProxy) != 0; }
    bool HasD10Audio() const { return (mFlags & kD10Audio) != 0; }

    EssenceDescriptorInfo mInfo;
    IEssenceDescriptorSupport* mSupport = nullptr;
    std::u16string mCodingLabel;
    std::vector<std::uint8_t> mCodingLabelBytes;
    // The kind's label table; null for kinds that list no labels.
    const CodingLabels* mLabels = nullptr;
    ImageInfoRecord mImageInfo;
    std::uint32_t mPixelFormat = kPixelFormatBad;
    std::int64_t mStartOffset = 0;
    std::int64_t mDuration = 0;
    std::shared_ptr<IRawFrameIndex> mRawFrameIndex;
    MXF::SDK::Types::Rational mEditRate{1, 1};
    MXF::SDK::Types::Rational mAspectRatio{1, 1};
    std::uint64_t mBitRate = 0;
    std::uint64_t mFirstFrameFileOffset = 0;
    std::uint32_t mCodecTag = kCodecTagUnknown;
    std::u16string mAnalysisText;
    std::vector<StreamFormat> mStreamFormats;
    brellcore::proplist::PropList mDecoderParameters;
    std::uint32_t mFlags = 0;
    std::uint32_t mOpAtomKind = 0;
    std::u16string mClipName;
    std::int64_t mAvcBitstreamKind = 0;
    std::int64_t mAvcClass = 0;
    std::shared_ptr<brellcore::utility::RecycledMemory> mHeaderBuffer;
    bool mLegacyMatrox = false;

protected:
    // A prototype: the kind's labels and nothing else.
    explicit EssenceDescriptor(const CodingLabels* labels);
    // A descriptor bound to one file for its analysis.
    EssenceDescriptor(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo, IEssenceDescriptorSupport* support);

    // Whether mLabels names the label (register version byte left out).
    bool IsListedLabel(const MXF::SDK::Types::UniversalLabel& label) const;
    // Appends the looked-up text of a localisation key to mAnalysisText.
    void AppendAnalysisText(const char* key);
    // Appends the text of the row of LABELS that names the file's picture coding,
    // and answers that row (null when no row names it).
    const CodingLabelRow* AppendLabelText(const CodingLabels& labels);
};

// Create() of every kind that analyses files: a fresh descriptor of the derived
// class made with its analysis constructor.
template <class Derived>
class EssenceDescriptorKind : public EssenceDescriptor {
public:
    Pointer Create(const EssenceDescriptorInfo& info, ImageInfoRecord imageInfo,
                   IEssenceDescriptorSupport* support) const override
    {
        return std::make_shared<Derived>(info, imageInfo, support);
    }

protected:
    using EssenceDescriptor::EssenceDescriptor;
};

}  // namespace Vexilo
