#include "host/ClosedCaptions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/PacketReaders.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "host/CaptionOutcome.h"
#include "host/HandlerSteps.h"
#include "host/PacketStreamReader.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "hostsdk/CaptionRecords.h"
#include "hostsdk/Records.h"
#include "index/ANCPackets.h"

namespace Vexilo {
namespace {

namespace StartRecord = hostsdk::CaptionScanStartRecord;
namespace PacketRecord = hostsdk::CaptionPacketRecord;
namespace EndRecord = hostsdk::CaptionScanEndRecord;
using hostsdk::ReadField;
using hostsdk::WriteField;

// What the probe of a track reads of one element.
constexpr std::uint64_t kProbeBytes = 65536;
// No element of one edit unit's ancillary data comes near this; a value that
// claims more is read only this far.
constexpr std::uint64_t kLargestElementRead = 16u << 20;

// Reads up to LIMIT bytes of the packet's value into BUFFER; its size is what
// was read.
void ReadValue(MXF::SDK::KLV::Packet& packet, std::uint64_t limit, std::vector<std::uint8_t>& buffer)
{
    ReadPacketBytes(packet, std::min(limit, kLargestElementRead), buffer);
}

// Whether the edit unit at P holds a caption packet; false at the end of the
// track. SEQUENTIAL reads on from the last edit unit read.
bool ReadsCaptionAt(ANCPacketReader& scanner, std::int64_t p, std::vector<std::uint8_t>& buffer,
                    std::vector<ANCPacket>& packets, bool& ended)
{
    MXF::SDK::MXFIO::ElementRecord element;
    const bool sequential = scanner.Position() == static_cast<std::uint64_t>(p) && p != 0;
    if (!scanner.ReadPacketAt(element, sequential ? -1 : p)) {
        ended = true;
        return false;
    }
    if (!element.packet)
        return false;
    ReadValue(*element.packet, kProbeBytes, buffer);
    return !buffer.empty() && ParseANCPackets(buffer.data(), buffer.size(), packets) && FindCaptionPacket(packets);
}

// Probes the track from its first edit unit: with a step of 1 or more every
// step-th edit unit, otherwise every one, until a caption packet, the duration
// or the end of the track.
bool ProbeForCaptions(ANCPacketReader& scanner, std::int64_t duration, std::int32_t step)
{
    std::vector<std::uint8_t> buffer;
    buffer.reserve(kProbeBytes);
    std::vector<ANCPacket> packets;
    const std::int64_t stride = step >= 1 ? step : 1;
    bool ended = false;
    for (std::int64_t p = 0; p < duration && !ended; p += stride)
        if (ReadsCaptionAt(scanner, p, buffer, packets, ended))
            return true;
    return false;
}

struct ScanStartState {
    CaptionScanRequest& mRequest;
    void* mRecord;
    MediaFileDescriptorPtr mPrimary{};
    PartitionMetadataPtr mMetadata{};
    const Structural::Preface* mPreface = nullptr;
    std::unique_ptr<ANCPacketReader> mScanner{};
};

CaptionOutcome FindPrimaryFile(ScanStartState& s)
{
    s.mPrimary = s.mRequest.mContainer ? s.mRequest.mContainer->GetPrimaryDescriptor() : nullptr;
    return s.mPrimary ? CaptionOutcome::kSuccess : CaptionOutcome::kNoPrimaryFile;
}

// A file still being written has no end to scan to.
CaptionOutcome RefuseGrowingFile(ScanStartState& s)
{
    return s.mPrimary->IsGrowing() ? CaptionOutcome::kFileGrowing : CaptionOutcome::kSuccess;
}

CaptionOutcome FindPreface(ScanStartState& s)
{
    s.mMetadata = s.mPrimary->GetPartitionMetadata();
    s.mPreface = s.mMetadata ? Structural::findPreface(s.mMetadata.get()) : nullptr;
    return s.mPreface ? CaptionOutcome::kSuccess : CaptionOutcome::kNoPreface;
}

// The first essence container whose package has an ancillary-data track that
// carries caption packets in the edit units probed. Each container is paired
// with the data track of its own package.
CaptionOutcome FindCaptionTrack(ScanStartState& s)
{
    const std::int32_t step = GetDebugInt(kSettingCaptionScanStepWidth, 0);
    const std::int64_t duration = s.mPrimary->GetVideoInfo().mDuration;
    for (std::uint32_t i = 0;; ++i) {
        const Structural::EssenceContainerData* container = GetEssenceContainerData(i, s.mPreface);
        if (!container)
            return CaptionOutcome::kNoCaptionTrack;
        const Structural::TimelineTrack* track = MXFUtils::FindDataTrack(container->linkedPackage());
        if (!track || !dynamic_cast<Structural::ANCPacketsDescriptor*>(FindDataEssenceDescriptor(container)))
            continue;
        std::unique_ptr<ANCPacketReader> scanner = MakeANCPacketReader(s.mPrimary, i, track);
        if (scanner && ProbeForCaptions(*scanner, duration, step)) {
            s.mScanner = std::move(scanner);
            return CaptionOutcome::kSuccess;
        }
    }
}

CaptionOutcome HandScannerToHost(ScanStartState& s)
{
    s.mScanner->Rewind();
    const VideoInfo video = s.mPrimary->GetVideoInfo();
    void* handle = s.mRequest.mScans.Add(std::move(s.mScanner));
    WriteField<void*>(s.mRecord, StartRecord::kScanner, handle);
    WriteField<std::int64_t>(s.mRecord, StartRecord::kRateNumerator, video.mEditRateNumerator);
    WriteField<std::int64_t>(s.mRecord, StartRecord::kRateDenominator, video.mEditRateDenominator);
    WriteField<std::int64_t>(s.mRecord, StartRecord::kDuration, video.mDuration);
    return CaptionOutcome::kSuccess;
}

using ScanStartStep = CaptionOutcome (*)(ScanStartState&);
constexpr ScanStartStep kScanStartSteps[] = {
    &FindPrimaryFile,
    &RefuseGrowingFile,
    &FindPreface,
    &FindCaptionTrack,
    &HandScannerToHost,
};

struct NextCaptionState {
    CaptionScans& mScans;
    void* mRecord;
    std::shared_ptr<ANCPacketReader> mScanner{};
    std::vector<std::uint8_t> mValue{};
    std::vector<ANCPacket> mPackets{};
    const ANCPacket* mCaption = nullptr;
    std::uint64_t mEditUnit = 0;
};

CaptionOutcome FindScanner(NextCaptionState& s)
{
    s.mScanner = s.mScans.Find(ReadField<void*>(s.mRecord, PacketRecord::kScanner));
    return s.mScanner ? CaptionOutcome::kSuccess : CaptionOutcome::kNoScanner;
}

// Reads on to the next edit unit with a caption packet, each element cut to
// the host's capacity.
CaptionOutcome ReadNextCaption(NextCaptionState& s)
{
    const bool hasBuffer = ReadField<void*>(s.mRecord, PacketRecord::kBuffer) != nullptr;
    const std::uint64_t capacity = hasBuffer ? ReadField<std::uint64_t>(s.mRecord, PacketRecord::kBufferBytes) : 0;
    for (;;) {
        MXF::SDK::MXFIO::ElementRecord element;
        if (!s.mScanner->ReadPacketAt(element, -1))
            return CaptionOutcome::kEndOfTrack;
        if (!element.packet)
            continue;
        ReadValue(*element.packet, capacity, s.mValue);
        if (!ParseANCPackets(s.mValue.data(), s.mValue.size(), s.mPackets))
            continue;
        s.mCaption = FindCaptionPacket(s.mPackets);
        if (s.mCaption) {
            s.mEditUnit = element.position;
            return CaptionOutcome::kSuccess;
        }
    }
}

CaptionOutcome DeliverCaption(NextCaptionState& s)
{
    void* record = s.mRecord;
    // The packet lies inside what was read, which the capacity bounds.
    const std::vector<std::uint8_t>& bytes = s.mCaption->mPayload;
    std::memcpy(ReadField<void*>(record, PacketRecord::kBuffer), bytes.data(), bytes.size());
    WriteField<std::uint64_t>(record, PacketRecord::kBufferBytes, bytes.size());
    WriteField<std::uint32_t>(record, PacketRecord::kCaptionFormat, hostsdk::kCaptionFormatCEA708);
    const MXF::SDK::Types::Rational rate = s.mScanner->GetEditRate();
    WriteField<std::int64_t>(record, PacketRecord::kRateDenominator, rate.denominator);
    WriteField<std::int64_t>(record, PacketRecord::kRateNumerator, rate.numerator);
    WriteField<std::int64_t>(record, PacketRecord::kEditUnit, static_cast<std::int64_t>(s.mEditUnit));
    if (const std::uint64_t count = s.mScanner->GetPacketCount())
        WriteField<float>(record, PacketRecord::kProgress,
                          static_cast<float>(static_cast<double>(s.mEditUnit + 1) / static_cast<double>(count)));
    return CaptionOutcome::kSuccess;
}

using NextCaptionStep = CaptionOutcome (*)(NextCaptionState&);
constexpr NextCaptionStep kNextCaptionSteps[] = {
    &FindScanner,
    &ReadNextCaption,
    &DeliverCaption,
};

}  // namespace

std::int32_t StartCaptionScan(CaptionScanRequest& request, void* record)
{
    ScanStartState state{request, record};
    return CaptionAnswer(RunSteps(kScanStartSteps, state, CaptionOutcome::kSuccess));
}

std::int32_t GetNextClosedCaption(CaptionScans& scans, void* record)
{
    NextCaptionState state{scans, record};
    return CaptionAnswer(RunSteps(kNextCaptionSteps, state, CaptionOutcome::kSuccess));
}

std::int32_t CompleteCaptionScan(CaptionScans& scans, void* record)
{
    const bool ended = scans.Remove(ReadField<void*>(record, EndRecord::kScanner));
    if (ended)
        WriteField<void*>(record, EndRecord::kScanner, nullptr);
    WriteField<std::uint32_t>(record, EndRecord::kDone, ended ? 1 : 0);
    return CaptionAnswer(ended ? CaptionOutcome::kSuccess : CaptionOutcome::kNoScanner);
}

}  // namespace Vexilo
