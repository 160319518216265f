// The importer's answers to an essence descriptor that analyses the clip's
// primary file, each from the clip's primary media file descriptor.
#include "MXF/SDK/KLV/Packet.h"
#include "Vexilo.h"
#include "essence/GuardedFrameInfo.h"
#include "file/MediaFileDescriptorFrames.h"

namespace Vexilo {
namespace {

// The guarded frame lookup's view of a media file.
struct FrameLookup {
    // A plain reference, so a lookup must not outlive the file. GetFrameInfo ensures this by
    // holding its own shared pointer to the file until the call is over.
    MediaFileDescriptor& mFile;
    void StartFailSafeTimer() { mFile.StartFailSafeTimer(); }
    void StopFailSafeTimer() { mFile.StopFailSafeTimer(); }
    int GetSDKFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset)
    {
        return mFile.GetSDKFrameInfo(frame, size, offset);
    }
};

}  // namespace

bool Vexilo::GetFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset)
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    // Without a file the lookup is null and is still passed on, so GetFrameInfoTraced is what
    // answers that case.
    std::unique_ptr<FrameLookup> lookup = file ? std::make_unique<FrameLookup>(FrameLookup{*file}) : nullptr;
    return GetFrameInfoTraced(lookup, frame, size, offset);
}

bool Vexilo::RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset)
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    // The file answers with a code, and only kFrameFound counts as success; every other code
    // becomes false.
    return file && file->RawMediaRead(buffer, count, offset) == kFrameFound;
}

void Vexilo::ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t editUnit)
{
    // Emptied first, so that a caller reusing its pointer never takes the packet of an earlier
    // edit unit for this one.
    packet.reset();
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    // Negative edit units are turned away before the cast, which would make -1 into
    // 18446744073709551615.
    if (file && editUnit >= 0)
        file->ReadDataTrackPacket(packet, static_cast<std::uint64_t>(editUnit));
}

void Vexilo::GetMediaFilePath(std::u16string& path)
{
    // Cleared first, so a clip without a file gives an empty path rather than whatever the caller
    // passed in.
    path.clear();
    if (const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr)
        path = file->GetPath();
}

std::uint32_t Vexilo::GetEditUnitByteCount()
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    // Zero is the answer without a file, so a caller has to check for it before dividing by the
    // result.
    return file ? file->GetCBRBytesPerEditUnit() : 0;
}

bool Vexilo::LocateP2DescriptiveMetadata(std::string& metadata)
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    return file && file->LocateP2DescriptiveMetadata(metadata);
}

bool Vexilo::LocateGlobalHDRData()
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    return file && file->LocateGlobalHDRData();
}

bool Vexilo::GetHDRMasterData(std::uint8_t& pqFlag, float primaries[6], float whitePoint[2])
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    // Returns with all three outputs untouched, so callers must go by the return value and not by
    // pqFlag alone.
    if (!file)
        return false;
    // One record for the three answers, so that a search that replaces it
    // meanwhile cannot mix two.
    const std::shared_ptr<const HDRMasterData> data = file->GetHDRMasterData();
    // Missing data and data without the PQ mark both give 0 and end the call with false. The
    // primaries and the white point are written only when the result is true, so the caller's
    // arrays otherwise keep their old contents.
    pqFlag = data && data->mPQ ? 1 : 0;
    if (!pqFlag)
        return false;
    CopyPrimaries(*data, primaries);
    whitePoint[0] = data->mWhitePoint[0];
    whitePoint[1] = data->mWhitePoint[1];
    return true;
}

}  // namespace Vexilo
