/*
 * Serves packets of one metadata stream by edit unit. Prepare builds the reader for the stream's
 * kind, and ReadPacketValue then fetches a packet through it and copies a bounded part of its
 * value. One mutex guards both the reader's creation and its use, so Prepare has to come first;
 * until it has produced a reader, reads return false.
 */
#include "host/PacketStreamReader.h"

#include <algorithm>
#include <exception>

#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/PacketReaders.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"

namespace Vexilo {
namespace {

// The ancillary-data reader of the first essence container whose own package
// has a data track described as 436M packets.
std::unique_ptr<CustomPacketReader> MakeAncillaryReader(const MediaFileDescriptorPtr& file)
{
    VEXILO_TRACE(kTraceAsyncDecodeRequest, 7) << "Entering SetupCaptioningReader" << TraceEnd;
    const auto metadata = file->GetPartitionMetadata();
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    if (!preface)
        return nullptr;
    // The loop ends at the first index without a container. The same index goes to the packet
    // reader, so it must stay the container's position in the Preface.
    for (std::uint32_t i = 0;; ++i) {
        const Structural::EssenceContainerData* container = GetEssenceContainerData(i, preface);
        if (!container)
            return nullptr;
        const Structural::TimelineTrack* track = MXFUtils::FindDataTrack(container->linkedPackage());
        if (track && dynamic_cast<Structural::ANCPacketsDescriptor*>(FindDataEssenceDescriptor(container)))
            return MakeANCPacketReader(file, i, track);
    }
}

}  // namespace

void ReadPacketBytes(MXF::SDK::KLV::Packet& packet, std::uint64_t limit, std::vector<std::uint8_t>& value)
{
    const std::uint64_t wanted = std::min(packet.length(), limit);
    // The buffer is sized before the read because the bytes go straight into it. A 100000-byte
    // packet with a limit of 65536 asks for 65536.
    value.resize(static_cast<std::size_t>(wanted));
    MXF::SDK::KLV::Value& bytes = packet.value();
    bytes.setPosition(0);
    const std::uint64_t read = wanted ? bytes.read(value.data(), wanted) : 0;
    // A short read trims the buffer, so no zero padding passes for packet data.
    value.resize(static_cast<std::size_t>(read));
}

std::unique_ptr<CustomPacketReader> PacketStreamReader::MakeReader(const MediaFileDescriptorPtr& file) const
{
    if (!file)
        return nullptr;
    try {
        if (mKind == Kind::kDolbyMetadata)
            return MakeDolbyMetadataReader(file);
        return MakeAncillaryReader(file);
    } catch (const std::exception& e) {
        // Exceptions end here as a null reader, which Prepare then treats like a file without the
        // track.
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceCaughtException(site, "SetupCaptioningReader", e);
    } catch (...) {
        static TraceSite site(kTraceAsyncDecodeRequest, 5);
        TraceUnknownException(site, "SetupCaptioningReader");
    }
    return nullptr;
}

bool PacketStreamReader::Prepare(const MediaFileDescriptorPtr& file)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!mPrepared) {
        mReader = MakeReader(file);
        // Set even when no reader was made, so a failed search is not repeated, and a different
        // FILE passed later is ignored.
        mPrepared = true;
    }
    return static_cast<bool>(mReader);
}

bool PacketStreamReader::ReadPacketValue(std::uint64_t editUnit, std::vector<std::uint8_t>& value)
{
    // Cleared before any exit, so bytes of an earlier packet never survive a false return.
    value.clear();
    std::lock_guard<std::mutex> lock(mLock);
    if (!mReader)
        return false;
    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
    mReader->ReadPacket(packet, editUnit);
    if (packet)
        ReadPacketBytes(*packet, kLargestPacket, value);
    // A missing packet still counts as success; the caller tells it by the empty value.
    return true;
}

}  // namespace Vexilo
