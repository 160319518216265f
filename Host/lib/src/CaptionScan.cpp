/*
 * Drives a plug-in's closed-caption scan through host selector calls: Start opens it, Next fetches
 * one packet per call and End closes it. Each call builds a fresh guarded record, and the scanner
 * that Start reads back is passed to Next and End, so Start has to succeed first. mGuarded gathers
 * the memory checks of these calls; once one fails, nothing here sets it back to true.
 */
#include "testhost/CaptionScan.h"

#include "hostsdk/CaptionRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

namespace VexiloHost {

namespace StartRecord = hostsdk::CaptionScanStartRecord;
namespace PacketRecord = hostsdk::CaptionPacketRecord;
namespace EndRecord = hostsdk::CaptionScanEndRecord;

CaptionScan::CaptionScan(TestHost& host, void* importer) : mHost(host), mImporter(importer) {}

CaptionScan::~CaptionScan() = default;

std::int32_t CaptionScan::Start()
{
    GuardedRecord record(StartRecord::kMinSize);
    record.Write<void*>(StartRecord::kImporter, mImporter);
    const std::int32_t answer = mHost.Call(hostsdk::kSelectorInitiateAsyncClosedCaptionScan, 0, record.Argument());
    mGuarded = mGuarded && record.GuardsIntact();
    if (answer == hostsdk::kResultSuccess) {
        mScanner = record.Read<void*>(StartRecord::kScanner);
        mRateNumerator = record.Read<std::int64_t>(StartRecord::kRateNumerator);
        mRateDenominator = record.Read<std::int64_t>(StartRecord::kRateDenominator);
        mDuration = record.Read<std::int64_t>(StartRecord::kDuration);
    } else {
        // A refused start must leave the record as it was, so a single changed byte clears
        // mGuarded even when the guards hold.
        mGuarded = mGuarded && record.ChangedBytes().empty();
    }
    return answer;
}

std::int32_t CaptionScan::Next(CaptionPacket& packet, std::size_t capacity)
{
    GuardedRecord record(PacketRecord::kMinSize);
    // The buffer is kept between calls and rebuilt only for a new capacity, so bytes of an earlier
    // packet can remain behind the current one.
    if (mBuffer.Size() != capacity)
        mBuffer = GuardedRecord(capacity);
    GuardedRecord& buffer = mBuffer;
    record.Write<void*>(PacketRecord::kImporter, mImporter);
    record.Write<void*>(PacketRecord::kScanner, mScanner);
    record.Write<void*>(PacketRecord::kBuffer, buffer.Data());
    record.Write<std::uint64_t>(PacketRecord::kBufferBytes, capacity);
    const std::int32_t answer = mHost.Call(hostsdk::kSelectorGetNextClosedCaption, 0, record.Argument());
    mGuarded = mGuarded && record.GuardsIntact() && buffer.GuardsIntact();
    // Emptied before the answer is checked, so a failed call cannot leave the previous packet's
    // data with the caller.
    packet = CaptionPacket();
    if (answer != hostsdk::kResultSuccess)
        return answer;
    packet.editUnit = record.Read<std::int64_t>(PacketRecord::kEditUnit);
    packet.progress = record.Read<float>(PacketRecord::kProgress);
    packet.rateNumerator = record.Read<std::int64_t>(PacketRecord::kRateNumerator);
    packet.rateDenominator = record.Read<std::int64_t>(PacketRecord::kRateDenominator);
    packet.format = record.Read<std::uint32_t>(PacketRecord::kCaptionFormat);
    const std::uint64_t written = record.Read<std::uint64_t>(PacketRecord::kBufferBytes);
    // The size field goes in as the capacity and comes back as the bytes written. With a capacity
    // of 256 and 300 reported, copying would read past the buffer, so the packet stays without
    // bytes.
    if (written > capacity) {
        mGuarded = false;
        return answer;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer.Data());
    packet.bytes.assign(bytes, bytes + written);
    return answer;
}

std::int32_t CaptionScan::End(std::uint32_t* done)
{
    GuardedRecord record(EndRecord::kMinSize);
    record.Write<void*>(EndRecord::kImporter, mImporter);
    record.Write<void*>(EndRecord::kScanner, mScanner);
    const std::int32_t answer = mHost.Call(hostsdk::kSelectorCompleteAsyncClosedCaptionScan, 0, record.Argument());
    mGuarded = mGuarded && record.GuardsIntact();
    if (done)
        *done = record.Read<std::uint32_t>(EndRecord::kDone);
    mScanner = record.Read<void*>(EndRecord::kScanner);
    return answer;
}

}  // namespace VexiloHost
