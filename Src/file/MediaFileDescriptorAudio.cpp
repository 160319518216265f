// The audio reads of a media file descriptor: a sample position becomes an edit
// unit and an offset into it, every audio track of the file is read through its
// element reader (or straight from the file when its samples lie in one known
// place), and the tracks' samples are interleaved in the file's own format: PCM
// as stored, AES3 subframes cut to 16 or 24 bits, or A-law expanded to 16 bits.
//
// Every count here comes from the audio description the file information
// accepted; what a file says again (element lengths, headers) only limits what is
// read, never the size of what is written.
#include <algorithm>
#include <cstring>
#include <limits>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "Zendrel/DecodeALaw.h"
#include "brellcore/debug/CodeProfiler.h"
#include "file/MediaFileDescriptor.h"
#include "file/MediaFileDescriptorFrames.h"
#include "file/mxf/ByteUtils.h"
#include "file/mxf/MXFHelpers.h"
#include "host/services/ExceptionTrace.h"
#include "index/ElementReadersAVCAudio.h"
#include "index/ElementReadersClipWrapped.h"
#include "index/ElementReadersIndexBased.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

using brellcore::threads::RecursiveMutexLock;
namespace MXFIO = MXF::SDK::MXFIO;

constexpr std::int32_t kAudioRead = 0;
constexpr std::int32_t kNoAudio = -1;
constexpr std::int32_t kAudioReadFailed = -4;

// Audio coding of the description.
constexpr std::uint32_t kCodingAES3 = 1;
constexpr std::uint32_t kCodingALaw = 2;

// SMPTE 331M: a 4-byte element header, then per sample eight 32-bit
// little-endian subframes, one per channel, the sample in bits 4 to 27.
constexpr std::uint32_t kAES3HeaderBytes = 4;
constexpr std::uint32_t kAES3Subframes = 8;
constexpr std::uint32_t kAES3SubframeBytes = 4;
constexpr std::uint32_t kAES3SampleBytes = kAES3Subframes * kAES3SubframeBytes;

// The cadence of the description: cumulative counts of five edit units and the
// sequence total.
constexpr std::size_t kCadenceEntries = 6;
constexpr std::size_t kCadenceUnits = 5;

constexpr std::uint32_t kAVCByteStreamKind = 18;
constexpr std::uint32_t kAVCNALUnitsKind = 19;

brellcore::debug::ProfileDataLog* ProfilePoint(const char* name, int volume)
{
    return brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog(name, volume);
}

std::uint32_t BytesPerSample(const AudioInfo& info) { return (info.mBitsPerSample + 7) / 8; }

// The next edit unit's element into RECORD; false (and an empty record) when
// there is none.
bool NextElement(MXFIO::ElementReader& reader, MXFIO::ElementRecord& record)
{
    record.reset();
    return reader.nextEditUnit(0, record) && record.packet != nullptr;
}

// Moves to the element that holds byte OFFSET of the track's bytes from the
// reader's position on, and into it; false when the elements end first.
bool EnterElementAt(MXFIO::ElementReader& reader, std::uint64_t offset, MXFIO::ElementRecord& record)
{
    for (;;) {
        if (!NextElement(reader, record))
            return false;
        const std::uint64_t length = record.packet->length();
        if (length > offset) {
            record.packet->value().skip(offset);
            return true;
        }
        offset -= length;
    }
}

bool IsEssencePacket(const MXFIO::ElementRecord& record)
{
    return record.packet && MXF::SDK::KLV::isEssence(record.packet->key());
}

// One AES3 subframe's sample as BYTES little-endian bytes (2: the top 16 of the
// 24 bits; otherwise all 24).
void WriteSubframe(std::uint32_t subframe, std::uint32_t bytes, std::uint8_t* out)
{
    if (bytes == 2) {
        const std::uint16_t sample = static_cast<std::uint16_t>(subframe >> 12);
        out[0] = static_cast<std::uint8_t>(sample);
        out[1] = static_cast<std::uint8_t>(sample >> 8);
        return;
    }
    const std::uint32_t sample = (subframe >> 4) & 0xffffff;
    out[0] = static_cast<std::uint8_t>(sample);
    out[1] = static_cast<std::uint8_t>(sample >> 8);
    out[2] = static_cast<std::uint8_t>(sample >> 16);
}

std::uint32_t ReadLE32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[3]) << 24);
}

}  // namespace

std::int32_t MediaFileDescriptor::ReadAudio(std::uint64_t, std::int64_t position, std::uint32_t count,
                                            std::uint8_t* buffer, std::int32_t& samplesRead)
{
    samplesRead = 0;
    // No sample lies before the file's first; a negative position reads nothing
    // rather than the bytes in front of the audio.
    if (count == 0 || position < 0 || !buffer)
        return kAudioRead;
    RecursiveMutexLock lock(mLock, "ReadAudio");
    // One read walks an element or more per edit unit: the file's size is taken
    // once for all of them.
    const MXFUtils::HeldSizeScope heldSize(mDataSource.get());
    std::int64_t editUnit = 0;
    std::int64_t offset = 0;
    GetAudioSamplePosition(position, editUnit, offset);
    const std::int32_t result = ReadSDKAudio(editUnit, offset, count, buffer, samplesRead);
    if (samplesRead < 0) {
        samplesRead = 0;
        return kNoAudio;
    }
    // Edit units that the index does not reach yet (a file cut short or still being
    // written, whose index segments come later or never) are read by the library's
    // readers, which walk the essence that is there.
    const std::uint32_t read = static_cast<std::uint32_t>(samplesRead);
    if (result == kAudioRead && read < count && mAudioElementReaderKind == AudioReaderKind::kIndexBased) {
        const std::uint64_t frameBytes = static_cast<std::uint64_t>(BytesPerSample(mAudioInfo)) * mAudioInfo.mChannelCount;
        GetAudioSamplePosition(position + read, editUnit, offset);
        mAudioLibraryReadersOnly = true;
        std::int32_t more = 0;
        const std::int32_t rest = ReadSDKAudio(editUnit, offset, count - read, buffer + frameBytes * read, more);
        mAudioLibraryReadersOnly = false;
        if (rest == kAudioRead && more > 0)
            samplesRead += more;
    }
    return result;
}

std::int32_t MediaFileDescriptor::GetAudioSamplePosition(std::int64_t position, std::int64_t& editUnit,
                                                         std::int64_t& offset)
{
    editUnit = 0;
    offset = 0;
    RecursiveMutexLock lock(mLock, "GetAudioSamplePosition");
    const AudioInfo& info = mAudioInfo;
    const std::vector<std::uint32_t>& cadence = info.mSampleCadence;
    const std::int64_t total = cadence.size() >= kCadenceEntries ? cadence[kCadenceUnits] : 0;
    // A cadence that could not be measured (a total of 0) says nothing; the
    // samples per edit unit place the position instead of sending every position
    // to the first sample.
    if (total > 0) {
        const std::int64_t sequences = position / total;
        const std::int64_t rest = position % total;
        std::size_t unit = 0;
        for (std::size_t k = 1; k < kCadenceUnits; ++k)
            if (cadence[k] <= rest)
                unit = k;
        editUnit = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequences * kCadenceUnits + unit));
        offset = rest - cadence[unit];
        return kAudioRead;
    }
    if (IsP2File() && mAudioElementReader) {
        // The camera reader knows the bytes of one edit unit; without them the
        // byte position cannot be divided and the general rule applies.
        const std::uint64_t unitBytes = mAudioElementReader->elementBytesPerEditUnit();
        if (unitBytes != 0 && unitBytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            editUnit = static_cast<std::int64_t>(BytesPerSample(info)) * position / static_cast<std::int64_t>(unitBytes);
            offset = position;
            return kAudioRead;
        }
    }
    if (!IsP2File() && info.mSamplesPerEditUnit > 1) {
        editUnit = position / info.mSamplesPerEditUnit;
        offset = position % info.mSamplesPerEditUnit;
        return kAudioRead;
    }
    offset = position;
    return kAudioRead;
}

std::int32_t MediaFileDescriptor::ReadSDKAudio(std::int64_t editUnit, std::int64_t offset, std::uint32_t count,
                                               std::uint8_t* buffer, std::int32_t& samplesRead)
{
    samplesRead = 0;
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::ReadAudio", 6);
    static brellcore::debug::ProfileDataLog* const sSeekProfile = ProfilePoint("Vexilo::ReadAudio::Seek", 8);
    brellcore::debug::CodeProfiler profile(sProfile);
    RecursiveMutexLock lock(mLock, "ReadSDKAudio");
    const AudioInfo& info = mAudioInfo;
    if (info.mChannelCount < 1 || info.mTracks.empty())
        return kNoAudio;
    if (count == 0 || !buffer || offset < 0)
        return kAudioRead;
    try {
        const std::uint32_t bytesPerSample = BytesPerSample(info);
        const std::uint64_t fileFrameBytes = static_cast<std::uint64_t>(bytesPerSample) * info.mChannelCount;
        const bool severalTracks = info.mTracks.size() > 1;
        std::uint32_t n = count;
        std::uint32_t smallest = n;
        std::uint64_t trackPosition = 0;  // of the current track's bytes within a frame of the file
        for (std::size_t i = 0; i < info.mTracks.size(); ++i) {
            const AudioTrackRow& row = info.mTracks[i];
            const std::uint32_t trackFrameBytes = bytesPerSample * row.mChannelCount;
            // A track that does not fit the file's frame (a damaged description)
            // has no place to go.
            const bool fits = trackFrameBytes != 0 && trackPosition + trackFrameBytes <= fileFrameBytes;
            std::uint32_t delivered = 0;
            if (fits && n > 0) {
                std::uint8_t* destination = buffer;
                if (severalTracks) {
                    mAudioTrackScratch.resize(static_cast<std::size_t>(n) * trackFrameBytes);
                    destination = mAudioTrackScratch.data();
                }
                if (row.mRawDataOffset != 0) {
                    // Samples that lie in one place of the file are read straight;
                    // what lies past the track's samples is not there.
                    const std::int64_t available = row.mRawSampleCount - offset;
                    if (available < static_cast<std::int64_t>(n))
                        n = available > 0 ? static_cast<std::uint32_t>(available) : 0;
                    if (n > 0) {
                        const std::uint64_t byteOffset = static_cast<std::uint64_t>(row.mRawDataOffset) +
                                                         static_cast<std::uint64_t>(trackFrameBytes) *
                                                             static_cast<std::uint64_t>(offset);
                        if (RawMediaRead(destination, static_cast<std::uint64_t>(n) * trackFrameBytes, byteOffset) ==
                            kFrameFound)
                            delivered = n;
                    }
                } else if (MXFIO::ElementReader* reader = GetAudioElementReader(static_cast<std::int32_t>(i))) {
                    if (auto* audio = dynamic_cast<CustomAudioElementReader*>(reader))
                        audio->SetElementNumber(row.mTrackIndex);
                    {
                        brellcore::debug::CodeProfiler seekProfile(sSeekProfile);
                        reader->seek(static_cast<std::uint64_t>(editUnit));
                    }
                    if (info.mAudioCoding == kCodingAES3)
                        delivered = ReadMultiChannelAES3Audio(reader, n, row.mChannelCount, offset, destination);
                    else if (info.mAudioCoding == kCodingALaw)
                        delivered = ReadMultiChannelALawAudio(reader, n, row.mChannelCount, offset, destination);
                    else
                        delivered = ReadAudioDataIntoBuffer(reader, n, trackFrameBytes, offset, destination,
                                                            static_cast<std::int32_t>(i));
                }
                delivered = std::min(delivered, n);
            }
            smallest = std::min(smallest, delivered);
            if (severalTracks && fits) {
                CopyPlane(mAudioTrackScratch.data(), buffer + trackPosition, trackFrameBytes,
                          static_cast<std::uint32_t>(fileFrameBytes), delivered);
                trackPosition += trackFrameBytes;
            }
        }
        samplesRead = static_cast<std::int32_t>(std::min<std::uint32_t>(smallest, std::numeric_limits<std::int32_t>::max()));
        return kAudioRead;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadSDKAudio", error);
    } catch (const std::exception& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadSDKAudio", error);
    } catch (...) {
        static TraceSite site(kTraceVexilo, 5);
        TraceUnknownException(site, "ReadSDKAudio");
    }
    samplesRead = 0;
    return kAudioReadFailed;
}

MXFIO::ElementReader* MediaFileDescriptor::GetAudioElementReader(std::int32_t row)
{
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::GetAudioElementReader", 8);
    brellcore::debug::CodeProfiler profile(sProfile);
    RecursiveMutexLock lock(mLock, "GetAudioElementReader");
    const SharedPartitionMetadata metadata = GetPartitionMetadata();
    if (!metadata)
        return mAudioElementReader.get();
    if (!mAudioReadersMetadata)
        mAudioReadersMetadata = metadata;

    // The plug-in's own readers serve every row; the choice follows what the
    // file is now (an index may have become usable since the last read).
    AudioReaderKind kind = AudioReaderKind::kNone;
    if (mAudioLibraryReadersOnly)
        kind = AudioReaderKind::kNone;
    else if (CanUseIndexTable() && GetIndexTable())
        kind = AudioReaderKind::kIndexBased;
    else if (!HasFooter() && (GetEssenceContainerKind() == kAVCByteStreamKind ||
                              GetEssenceContainerKind() == kAVCNALUnitsKind))
        kind = AudioReaderKind::kClipWrapped;
    else if (IsP2File())
        kind = AudioReaderKind::kCamera;
    if (kind != AudioReaderKind::kNone) {
        if (kind != mAudioElementReaderKind || !mAudioElementReader) {
            mAudioElementReader.reset();
            const ReaderPtr reader = GetReader();
            if (!reader)
                return nullptr;
            switch (kind) {
            case AudioReaderKind::kIndexBased:
                mAudioElementReader = std::make_unique<CustomIndexBasedAudioElementReader>(
                    reader, GetIndexTable(), static_cast<std::uint64_t>(std::max<std::int64_t>(mAudioInfo.mStartOffset, 0)));
                break;
            case AudioReaderKind::kClipWrapped: {
                // Long-GOP AVC has edit units of different sizes: the library's
                // readers walk it instead.
                auto clipWrapped = std::make_unique<CustomClipWrappedAudioElementReader>(reader);
                if (clipWrapped->LayoutHolds())
                    mAudioElementReader = std::move(clipWrapped);
                break;
            }
            default:
                mAudioElementReader = std::make_unique<CustomAVCAudioElementReader>(reader, mAudioReadersMetadata);
                break;
            }
            mAudioElementReaderKind = kind;
        }
        if (mAudioElementReader)
            return mAudioElementReader.get();
    }

    // The library's reader of the row's track, made once per row.
    if (row < 0 || static_cast<std::size_t>(row) >= mAudioInfo.mTracks.size())
        return nullptr;
    const AudioTrackRow& track = mAudioInfo.mTracks[static_cast<std::size_t>(row)];
    if (mTrackAudioReaders.size() != mAudioInfo.mTracks.size()) {
        mTrackAudioReaders.clear();
        mTrackAudioReaders.resize(mAudioInfo.mTracks.size());
    }
    TrackAudioReader& entry = mTrackAudioReaders[static_cast<std::size_t>(row)];
    if (entry.mReader && entry.mContainerIndex == track.mContainerIndex && entry.mTrackIndex == track.mTrackIndex)
        return entry.mReader.get();
    entry.mReader.reset();
    entry.mContainerIndex = track.mContainerIndex;
    entry.mTrackIndex = track.mTrackIndex;
    const MXF::SDK::Types::Rational rate =
        MXF::SDK::Types::Rational(mAudioInfo.mEditRateNumerator, mAudioInfo.mEditRateDenominator).normalised();
    std::shared_ptr<MXFIO::ContentStorageReader> storage;
    GetContentStorageReader(storage, track.mContainerIndex);
    if (storage) {
        const Structural::Preface* preface = Structural::findPreface(mAudioReadersMetadata.get());
        const Structural::EssenceContainerData* container =
            preface ? GetEssenceContainerData(track.mContainerIndex, preface) : nullptr;
        const Structural::TimelineTrack* timeline =
            container ? FindEssenceTrack(track.mTrackIndex, container, track.mTrackKind) : nullptr;
        if (timeline && timeline->trackID())
            entry.mReader = storage->elementReader(*timeline->trackID(), 0, -1, rate);
    }
    if (!entry.mReader)
        entry.mReader = MakeSoundElementReader(*this, track, rate);
    return entry.mReader.get();
}

std::uint32_t MediaFileDescriptor::ReadAudioDataIntoBuffer(MXFIO::ElementReader* reader, std::uint32_t count,
                                                           std::uint32_t frameBytes, std::int64_t offset,
                                                           std::uint8_t* out, std::int32_t row)
{
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::ReadAudioDataIntoBuffer", 7);
    brellcore::debug::CodeProfiler profile(sProfile);
    if (!reader || frameBytes == 0 || count == 0)
        return 0;
    std::uint64_t byteOffset = static_cast<std::uint64_t>(frameBytes) * static_cast<std::uint64_t>(offset);
    if (IsP2File()) {
        if (auto* audio = dynamic_cast<CustomAudioElementReader*>(reader))
            audio->SetElementNumber(static_cast<std::uint32_t>(row));
        const std::uint64_t unitBytes = reader->elementBytesPerEditUnit();
        if (unitBytes == 0)
            return 0;
        byteOffset %= unitBytes;
    }
    MXFIO::ElementRecord record;
    if (!EnterElementAt(*reader, byteOffset, record))
        return 0;
    const std::uint64_t wanted = static_cast<std::uint64_t>(count) * frameBytes;
    std::uint64_t written = 0;
    while (written < wanted && record.packet) {
        if (IsEssencePacket(record)) {
            MXF::SDK::KLV::Value& value = record.packet->value();
            if (value.endOfStream())
                break;
            const std::uint64_t take = std::min(wanted - written, value.remaining());
            const std::uint64_t got = value.read(out + written, take);
            written += got;
            if (got < take)
                break;
        }
        if (written < wanted && !NextElement(*reader, record))
            break;
    }
    return static_cast<std::uint32_t>(written / frameBytes);
}

std::uint32_t MediaFileDescriptor::ReadMultiChannelAES3Audio(MXFIO::ElementReader* reader, std::uint32_t count,
                                                             std::uint32_t channels, std::int64_t offset,
                                                             std::uint8_t* out)
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::ReadMultiChannelAES3Audio");
    if (!reader || count == 0 || channels == 0)
        return 0;
    const std::uint32_t bytesPerSample = BytesPerSample(mAudioInfo) == 2 ? 2 : 3;
    // The element carries eight channels; channels beyond them are silent.
    const std::uint32_t carried = std::min(channels, kAES3Subframes);
    const std::uint64_t outFrameBytes = static_cast<std::uint64_t>(bytesPerSample) * channels;
    try {
        MXFIO::ElementRecord record;
        if (!NextElement(*reader, record))
            return 0;
        record.packet->value().skip(kAES3SampleBytes * static_cast<std::uint64_t>(offset) + kAES3HeaderBytes);
        std::uint32_t converted = 0;
        while (converted < count && record.packet) {
            if (IsEssencePacket(record) && !record.packet->value().endOfStream()) {
                MXF::SDK::KLV::Value& value = record.packet->value();
                // Whole samples only: a damaged element's odd bytes are left.
                const std::uint64_t samples =
                    std::min<std::uint64_t>(count - converted, value.remaining() / kAES3SampleBytes);
                mAudioCodedScratch.resize(static_cast<std::size_t>(samples) * kAES3SampleBytes);
                const std::uint64_t got = value.read(mAudioCodedScratch.data(), mAudioCodedScratch.size());
                const std::uint64_t whole = got / kAES3SampleBytes;
                for (std::uint64_t s = 0; s < whole; ++s) {
                    const std::uint8_t* sample = mAudioCodedScratch.data() + s * kAES3SampleBytes;
                    std::uint8_t* frame = out + (converted + s) * outFrameBytes;
                    for (std::uint32_t c = 0; c < carried; ++c)
                        WriteSubframe(ReadLE32(sample + c * kAES3SubframeBytes), bytesPerSample,
                                      frame + c * bytesPerSample);
                    if (carried < channels)
                        std::memset(frame + carried * bytesPerSample, 0, (channels - carried) * bytesPerSample);
                }
                converted += static_cast<std::uint32_t>(whole);
                if (whole < samples)
                    break;
            }
            if (converted >= count)
                break;
            if (!NextElement(*reader, record))
                break;
            if (record.packet->value().remaining() >= kAES3HeaderBytes)
                record.packet->value().skip(kAES3HeaderBytes);
        }
        // Samples of each channel, as the other readers count.
        return converted;
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        return 0;
    }
}

std::uint32_t MediaFileDescriptor::ReadMultiChannelALawAudio(MXFIO::ElementReader* reader, std::uint32_t count,
                                                             std::uint32_t channels, std::int64_t offset,
                                                             std::uint8_t* out)
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::ReadMultiChannelALawAudio");
    if (!reader || count == 0 || channels == 0)
        return 0;
    try {
        MXFIO::ElementRecord record;
        if (!EnterElementAt(*reader, static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(offset), record))
            return 0;
        const std::uint64_t wanted = static_cast<std::uint64_t>(count) * channels;
        std::uint64_t decoded = 0;
        // Decoded samples of one element, kept for the next.
        std::vector<std::int16_t> linear;
        while (decoded < wanted && record.packet) {
            if (IsEssencePacket(record) && !record.packet->value().endOfStream()) {
                MXF::SDK::KLV::Value& value = record.packet->value();
                const std::uint64_t take = std::min(wanted - decoded, value.remaining());
                mAudioCodedScratch.resize(static_cast<std::size_t>(take));
                const std::uint64_t got = value.read(mAudioCodedScratch.data(), take);
                linear.resize(static_cast<std::size_t>(got));
                ZDR_DecodeALawTo16Bit(mAudioCodedScratch.data(), linear.data(), static_cast<std::uint32_t>(got));
                std::memcpy(out + decoded * 2, linear.data(), static_cast<std::size_t>(got) * 2);
                decoded += got;
                if (got < take)
                    break;
            }
            if (decoded < wanted && !NextElement(*reader, record))
                break;
        }
        return static_cast<std::uint32_t>(decoded / channels);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        return 0;
    }
}

void MediaFileDescriptor::DropAudioReadersLocked()
{
    mAudioElementReader.reset();
    mAudioElementReaderKind = AudioReaderKind::kNone;
    mTrackAudioReaders.clear();
    mAudioReadersMetadata = SharedPartitionMetadata();
    mAudioTrackScratch.clear();
    mAudioTrackScratch.shrink_to_fit();
    mAudioCodedScratch.clear();
    mAudioCodedScratch.shrink_to_fit();
}

}  // namespace Vexilo
