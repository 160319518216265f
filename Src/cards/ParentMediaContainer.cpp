/*
 * Turns a path into the ordered segments of a clip and then maps host frames and audio sample
 * positions onto them. BuildSegmentList reads the file's own header to choose how the list is
 * filled, and InitSegmentList opens what is on it; the lookups answer from that list alone, so it
 * has to be ready first. In a clip of several segments a lookup by frame also makes the others
 * give up their handles. The essence descriptor arrives separately, under its own lock, and
 * decides how frames convert to edit units.
 */
#include "cards/ParentMediaContainer.h"

#include <utility>

#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "brellcore/text/Unicode.h"
#include "cards/CardClipRecognisers.h"
#include "essence/EssenceDescriptor.h"
#include "file/mxf/DataSourceFactory.h"
#include "file/mxf/MXFDictionaries.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/OperationalPattern.h"
#include "index/CustomReader.h"

namespace Vexilo {
namespace {

namespace Structural = MXF::SDK::Metadata::Structural;

constexpr std::uint32_t kRecognitionBlockSize = 65536;

// The clip's frame-to-edit-unit mapping and duration come from its essence
// descriptor; without one a frame is an edit unit and nothing is known of the
// duration.
std::int64_t FrameToEditUnit(const std::shared_ptr<EssenceDescriptor>& descriptor, std::int64_t frame)
{
    return descriptor ? descriptor->FrameToEditUnit(frame) : frame;
}

std::int64_t DescriptorDuration(const std::shared_ptr<EssenceDescriptor>& descriptor)
{
    return descriptor ? descriptor->mDuration : 0;
}

// What the header metadata of the file's header partition says about its
// origin; false when it cannot tell (no header partition, Preface or
// Identification set). Exceptions of the MXF library pass.
bool ReadClipOrigin(const std::u16string& path, ClipOrigin& origin)
{
    const auto source = CreateCustomFileDataSource(path, kRecognitionBlockSize);
    if (!source)
        return false;
    const MXFUtils::FailSafeScope failSafe(source.get());
    const MXFUtils::DictionaryPtr dictionary = MXFUtils::GetDictionary(0);
    // The deleter frees nothing. It holds a copy of the dictionary pointer for as long as the
    // reader's shared pointer lives, and letting go of the dictionary is left to that copy.
    CustomReader reader(*source,
                        std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary>(
                            dictionary.get(), [dictionary](MXF::SDK::MetaMetadata::Dictionary*) {}),
                        kRecognitionBlockSize);
    const MXF::SDK::MXFIO::Partition* header = reader.headerPartition();
    if (!header)
        return false;
    // The Preface and the Identification set are raw pointers reached through this metadata, so it
    // has to stay in scope until their texts are copied into ORIGIN.
    const PartitionMetadataPtr metadata = ReadPartitionMetadata(header, reader);
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    const Structural::Identification* identification = preface ? preface->identification(0) : nullptr;
    if (!identification)
        return false;
    // An absent company, product or pattern leaves its field at the default, and the answer is
    // still true.
    if (const auto* company = identification->companyName())
        origin.mCompanyName = company->text();
    if (const auto* product = identification->productName())
        origin.mProductName = product->text();
    if (const MXF::SDK::Types::UniversalLabel* pattern = preface->operationalPattern()) {
        origin.mOperationalPatternLabel = brellcore::text::UTF8to16(pattern->toString(0));
        origin.mOperationalPatternKind = GetOperationalPatternKind(*pattern);
    }
    return true;
}

constexpr char16_t kCanonCompanyName[] = u"CANON";

}  // namespace

ParentMediaContainer::~ParentMediaContainer() = default;

void ParentMediaContainer::BuildSegmentList(const std::u16string& path)
{
    if (!mSegments.empty())
        return;
    ClipOrigin origin;
    if (ReadClipOrigin(path, origin)) {
        // The comparison is exact and case-sensitive: the same name in mixed case goes on to the
        // spanned-clip test.
        if (origin.mCompanyName == kCanonCompanyName)
            ReadCanonClipInfo(path, mSegments);
        else if (IsSpannedClipCandidate(origin))
            CollectSpannedP2Segments(path, mSegments);
    }
    // The length of 0 is never used for a lookup: with a single segment the lookups return it
    // without asking Holds, and GetDuration asks the essence descriptor.
    if (mSegments.empty())
        mSegments.push_back(std::make_shared<MediaSegment>(path, 0, 0));
}

bool ParentMediaContainer::InitSegmentList(const std::u16string& path)
{
    BuildSegmentList(path);
    mTotalDuration.store(0);
    if (mSegments.empty())
        return false;
    std::int64_t total = 0;
    for (const MediaSegmentPtr& segment : mSegments) {
        total += segment->GetSegmentDuration();
        // Stored as the sum grows, so after a failure it includes the segment that did not open:
        // lengths 100, 50 and 25 with the second failing leave 150.
        mTotalDuration.store(total);
        if (!segment->Open(segment->GetPath()))
            return false;
    }
    return true;
}

void ParentMediaContainer::CloseAll()
{
    if (mSegments.size() > 1)
        ReleaseFileHandlesExcept(nullptr);
    else if (mSegments.size() == 1)
        mSegments.front()->CloseFiles();
}

MediaFileDescriptorPtr ParentMediaContainer::FileForFrame(std::int64_t frame)
{
    const MediaSegmentPtr segment = SegmentForFrame(frame);
    return segment ? segment->GetPrimary() : nullptr;
}

MediaSegmentPtr ParentMediaContainer::SegmentForFrame(std::int64_t frame)
{
    if (mSegments.empty())
        return nullptr;
    if (mSegments.size() == 1)
        return mSegments.front();
    const std::int64_t editUnit = FrameToEditUnit(GetEssenceDescriptor(), frame);
    MediaSegmentPtr found;
    for (const MediaSegmentPtr& segment : mSegments) {
        if (segment->Holds(editUnit)) {
            found = segment;
            break;
        }
    }
    // With segments over edit units 0 to 99 and 120 to 199, unit 110 gives the first and 250 the
    // second. Unit -1 precedes both and returns the front one early, without releasing handles. Of
    // two segments with the same start, the later in the list wins.
    if (!found) {
        // Outside every segment: a frame past the end of a segment (the last one,
        // or one before a gap) belongs with that segment, never with the first.
        for (const MediaSegmentPtr& segment : mSegments)
            if (segment->GetStartPosition() <= editUnit &&
                (!found || segment->GetStartPosition() >= found->GetStartPosition()))
                found = segment;
        if (!found)
            return mSegments.front();
    }
    ReleaseFileHandlesExcept(found);
    return found;
}

MediaSegmentPtr ParentMediaContainer::SegmentForPosition(std::int64_t& position)
{
    if (mSegments.empty())
        return nullptr;
    if (mSegments.size() == 1)
        return mSegments.front();
    // Sample counts are added up in list order. With two files of 48000 samples, position 50000 is
    // past the first, BASE becomes 48000, and the second is returned with position 2000. A segment
    // without a file 0 is passed over and adds nothing.
    std::int64_t base = 0;
    for (const MediaSegmentPtr& segment : mSegments) {
        const MediaFileDescriptorPtr file = segment->GetFile(0);
        if (!file)
            continue;
        const std::int64_t samples = file->GetAudioInfo().mSampleCount;
        if (base <= position && position < base + samples) {
            position -= base;
            return segment;
        }
        base += samples;
    }
    return mSegments.front();
}

void ParentMediaContainer::ReleaseFileHandlesExcept(const MediaSegmentPtr& kept)
{
    for (const MediaSegmentPtr& segment : mSegments)
        if (segment != kept)
            segment->ReleaseFileHandles();
}

std::int64_t ParentMediaContainer::GetDuration() const
{
    const std::shared_ptr<EssenceDescriptor> descriptor = GetEssenceDescriptor();
    if (mSegments.size() <= 1)
        return DescriptorDuration(descriptor);
    const std::int64_t total = mTotalDuration.load();
    // Segment lengths are in edit units. When frame 1 falls on edit unit 2, a frame spans two of
    // them and the total is halved, rounding down: 1001 units give 500 frames.
    return FrameToEditUnit(descriptor, 1) == 2 ? total / 2 : total;
}

MediaFileDescriptorPtr ParentMediaContainer::GetPrimaryDescriptor() const
{
    return mSegments.empty() ? nullptr : mSegments.front()->GetPrimary();
}

std::uint32_t ParentMediaContainer::CountOpenFiles() const
{
    return mSegments.empty() ? 0 : mSegments.front()->CountOpenFiles();
}

void ParentMediaContainer::SetEssenceDescriptor(std::shared_ptr<EssenceDescriptor> descriptor)
{
    std::lock_guard<std::mutex> lock(mDescriptorLock);
    mEssenceDescriptor = std::move(descriptor);
}

// The caller gets a reference of its own, so a descriptor that is replaced meanwhile lives on
// until its last reader drops it.
std::shared_ptr<EssenceDescriptor> ParentMediaContainer::GetEssenceDescriptor() const
{
    std::lock_guard<std::mutex> lock(mDescriptorLock);
    return mEssenceDescriptor;
}

}  // namespace Vexilo
