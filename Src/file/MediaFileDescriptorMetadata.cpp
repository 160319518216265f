// The file-level metadata of a media file that its header metadata does not
// model: the HDR mastering display of a generic-stream partition before the
// footer, and the P2 descriptive metadata of a camera file's header partition.
#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "cards/xml/XmlDom.h"
#include "file/MediaFileDescriptor.h"
#include "host/services/ExceptionTrace.h"

namespace Vexilo {
namespace {

using brellcore::threads::RecursiveMutexLock;
namespace MXFIO = MXF::SDK::MXFIO;

// The value bytes the body reader may hold of the HDR packet at once.
constexpr std::uint64_t kHDRPacketMemoryLimit = 65536;
// The value bytes the P2 search may hold of one KLV at once.
constexpr std::uint64_t kP2PacketMemoryLimit = 16384;

const MXF::SDK::Types::UniversalLabel kP2DescriptiveMetadataKey{
    0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x09, 0x0e, 0x0e, 0x01, 0x01, 0x11, 0x01, 0x01, 0x00};

// Both documents are XML; neither may be larger than a document the XML layer
// parses, whatever length the file declares.
bool FitsADocument(std::uint64_t length) { return length <= XmlDom::kMaxDocumentBytes; }

TraceSite sMetadataSearchTrace(kTraceVexilo, 1);

}  // namespace

bool MediaFileDescriptor::LocateGlobalHDRData()
{
    std::string document;
    bool found = false;
    {
        RecursiveMutexLock lock(mLock, "LocateGlobalHDRData");
        try {
            MXFIO::Partition* footer = mReader ? mReader->footerPartition() : nullptr;
            MXFIO::Partition* stream = footer ? mReader->previousPartition(footer) : nullptr;
            if (stream && stream->pack().isBody() && stream->pack().isGenericStream()) {
                stream->rewind();
                std::unique_ptr<MXF::SDK::KLV::Packet> packet = stream->nextBodyKLV(kHDRPacketMemoryLimit);
                // The reader hands out only packets whose value the file holds.
                if (packet && !packet->isTruncated() && FitsADocument(packet->length())) {
                    document.resize(static_cast<std::size_t>(packet->length()));
                    packet->value().readValue(reinterpret_cast<std::uint8_t*>(document.data()), document.size());
                    found = true;
                } else if (packet) {
                    VEXILO_TRACE(kTraceVexilo, 1) << "HDR metadata of " << packet->length()
                                                  << " bytes is not read" << TraceEnd;
                }
            }
        } catch (const MXF::SDK::Exceptions::BaseException& error) {
            TraceCaughtException(sMetadataSearchTrace, "LocateGlobalHDRData", error);
            found = false;
        }
    }
    if (!found)
        return false;

    std::shared_ptr<const HDRMasterData> read;
    if (!ReadHDRMetadataDocument(document, GetHDRMasterData(), read))
        return false;
    if (read) {
        RecursiveMutexLock lock(mLock, "LocateGlobalHDRData");
        mHDRMasterData = std::move(read);
    }
    return true;
}

std::shared_ptr<const HDRMasterData> MediaFileDescriptor::GetHDRMasterData() const
{
    RecursiveMutexLock lock(mLock, "GetHDRMasterData");
    return mHDRMasterData;
}

bool MediaFileDescriptor::GetHDRPrimaries(float primaries[6]) const
{
    const std::shared_ptr<const HDRMasterData> data = GetHDRMasterData();
    if (!data)
        return false;
    CopyPrimaries(*data, primaries);
    return true;
}

bool MediaFileDescriptor::GetHDRWhitePoint(float whitePoint[2]) const
{
    const std::shared_ptr<const HDRMasterData> data = GetHDRMasterData();
    if (!data)
        return false;
    whitePoint[0] = data->mWhitePoint[0];
    whitePoint[1] = data->mWhitePoint[1];
    return true;
}

bool MediaFileDescriptor::IsHDRTransferPQ() const
{
    const std::shared_ptr<const HDRMasterData> data = GetHDRMasterData();
    return data && data->mPQ;
}

bool MediaFileDescriptor::LocateP2DescriptiveMetadata(std::string& metadata)
{
    // The walk moves the data source that every read of the file shares.
    RecursiveMutexLock lock(mLock, "LocateP2DescriptiveMetadata");
    try {
        MXFIO::Partition* header = mReader ? mReader->headerPartition() : nullptr;
        MXFIO::Partition* body = header ? mReader->nextPartition(header) : nullptr;
        if (!body)
            return false;
        const std::uint64_t limit = body->bodyAbsoluteOffset();
        // Camera files put the set well inside the header partition; the walk
        // goes there from the partition's first KLV, KLV by KLV, so that every
        // key it reads starts a KLV. Values are skipped, not read.
        MXF::SDK::KLV::Reader& klv = mReader->klvReader();
        std::uint64_t offset = header->partitionAbsoluteOffset();
        while (offset < limit) {
            std::unique_ptr<MXF::SDK::KLV::Packet> packet = klv.readKLVAt(offset, kP2PacketMemoryLimit);
            if (!packet || packet->endAbsoluteOffset() > limit)
                return false;
            if (MXF::SDK::Types::matches(packet->key(), kP2DescriptiveMetadataKey)) {
                if (!FitsADocument(packet->length()))
                    return false;
                metadata.resize(static_cast<std::size_t>(packet->length()));
                packet->value().readValue(reinterpret_cast<std::uint8_t*>(metadata.data()), metadata.size());
                return true;
            }
            if (packet->endAbsoluteOffset() <= offset)
                return false;
            offset = packet->endAbsoluteOffset();
        }
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        TraceCaughtException(sMetadataSearchTrace, "LocateP2DescriptiveMetadata", error);
    }
    return false;
}

}  // namespace Vexilo
