#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace MXF {
namespace SDK {
namespace KLV {
class Packet;
}
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {

// What an essence descriptor may ask of the opened file while it analyses it.
// The importer object implements it over the clip's primary media file; every
// operation answers "nothing" (false, empty or 0) when the clip has no open file.
class IEssenceDescriptorSupport {
public:
    virtual ~IEssenceDescriptorSupport() = default;

    // Byte size and absolute file offset of the essence of one edit unit; for
    // clip-wrapped essence the whole essence element. Runs under the data
    // source's fail-safe deadline.
    virtual bool GetFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset) = 0;
    // Reads exactly count bytes at the file offset.
    virtual bool RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset) = 0;
    // The KLV packet of the file's first data track at that edit unit; empty when none.
    virtual void ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::int64_t editUnit) = 0;
    // Path of the file, empty when none.
    virtual void GetMediaFilePath(std::u16string& path) = 0;
    // Constant edit-unit byte count of the first index table segment, 0 when none.
    virtual std::uint32_t GetEditUnitByteCount() = 0;
    // The P2 descriptive-metadata XML carried in the file.
    virtual bool LocateP2DescriptiveMetadata(std::string& xml) = 0;
    // Finds and loads the file's global HDR metadata; true when found.
    virtual bool LocateGlobalHDRData() = 0;
    // The PQ flag of the loaded HDR master data; when it is set, also the
    // primaries (red x, red y, blue x, blue y, green x, green y) and the white
    // point (x, y), and true.
    virtual bool GetHDRMasterData(std::uint8_t& pqFlag, float primaries[6], float whitePoint[2]) = 0;
};

}  // namespace Vexilo
