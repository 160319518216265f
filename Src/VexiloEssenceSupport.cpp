// The importer's answers to an essence descriptor that analyses the clip's
// primary file. Frame location, frame reads, data-track packets and the HDR and
// P2 metadata come with the frame reads of the media file descriptor; until
// then those answer "nothing".
#include "MXF/SDK/KLV/Packet.h"
#include "Vexilo.h"

namespace Vexilo {

bool Vexilo::GetFrameInfo(std::int64_t, std::uint64_t& size, std::uint64_t& offset)
{
    size = 0;
    offset = 0;
    return false;
}

bool Vexilo::RawMediaRead(void*, std::uint64_t, std::uint64_t) { return false; }

void Vexilo::ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t)
{
    packet.reset();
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
