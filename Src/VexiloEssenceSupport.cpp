// The importer's answers to an essence descriptor that analyses the clip's
// primary file. Data-track packets and the HDR and P2 metadata come with the
// frame reads of the media file descriptor; until then those answer "nothing".
#include "MXF/SDK/KLV/Packet.h"
#include "Vexilo.h"
#include "essence/GuardedFrameInfo.h"
#include "file/MediaFileDescriptorFrames.h"

namespace Vexilo {
namespace {

// The guarded frame lookup's view of a media file.
struct FrameLookup {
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
    std::unique_ptr<FrameLookup> lookup = file ? std::make_unique<FrameLookup>(FrameLookup{*file}) : nullptr;
    return GetFrameInfoTraced(lookup, frame, size, offset);
}

bool Vexilo::RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset)
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    return file && file->RawMediaRead(buffer, count, offset) == kFrameFound;
}

void Vexilo::ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t editUnit)
{
    packet.reset();
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    if (file && editUnit >= 0)
        file->ReadDataTrackPacket(packet, static_cast<std::uint64_t>(editUnit));
}

void Vexilo::GetMediaFilePath(std::u16string& path)
{
    path.clear();
    if (const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr)
        path = file->GetPath();
}

std::uint32_t Vexilo::GetEditUnitByteCount()
{
    const MediaFileDescriptorPtr file = mContainer ? mContainer->GetPrimaryDescriptor() : nullptr;
    return file ? file->GetCBRBytesPerEditUnit() : 0;
}

bool Vexilo::LocateP2DescriptiveMetadata(std::string&) { return false; }

bool Vexilo::LocateGlobalHDRData() { return false; }

bool Vexilo::GetHDRMasterData(std::uint8_t&, float[6], float[2]) { return false; }

}  // namespace Vexilo
