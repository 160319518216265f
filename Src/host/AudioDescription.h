#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UniversalLabel.h"
#include "file/MediaFileDescriptor.h"
#include "host/services/AudioInfo.h"
#include "host/services/TimecodeRecord.h"
#include "host/ClipInfoSteps.h"
#include "host/InfoOutcome.h"

namespace Vexilo {

class EssenceDescriptor;

// Describes the audio of one file for the file-information request: channels,
// rate, sample width and coding, length and where each accepted sound track lies.
// Tracks that disagree with the first accepted one are left out. For a file
// without video, timecode (when given) is filled from the file's timecode at the
// video rate the file declares. kSuccess; kAudioFileUnopened,
// kAudioMetadataUnusable (also for an MXF library exception, which is traced) or
// kAudioCodingUnsupported.
InfoOutcome GetAudioInfo(const MediaFileDescriptorPtr& file, const std::shared_ptr<EssenceDescriptor>& essence,
                         AudioInfo& info, TimecodeRecord* timecode, const ClipTiming& timing);

// For the NTSC family of rates, the cumulative sample counts at the starts of
// the first six edit units of the first track.
void MeasureAudioCadence(const MediaFileDescriptorPtr& file, const std::shared_ptr<EssenceDescriptor>& essence,
                         AudioInfo& info);

// What the sound descriptor's labels and width say about the samples.
struct SoundCoding {
    std::uint32_t mBitsPerSample = 0;  // as the samples are delivered: 16 or 24
    std::uint32_t mSampleType = AudioInfo::kNoSampleType;
    std::uint32_t mStoredBytes = 0;  // bytes of one stored sample of one channel
    bool mALaw = false;
    bool mCoded = false;
};

// kSuccess, or kAudioCodingUnsupported for a coding or width that is not
// supported. Labels are compared without their registry version byte.
InfoOutcome DescribeSoundCoding(const MXF::SDK::Types::UniversalLabel* container,
                                const MXF::SDK::Types::UniversalLabel* compression, std::uint32_t quantizationBits,
                                SoundCoding& coding);
bool IsDVDIFContainer(const MXF::SDK::Types::UniversalLabel& label);

// Samples per edit unit and samples of a sound track of a sequence duration at
// the track's edit rate; a duration of -1 (not known yet) takes the clip's
// length. False when no length can be worked out (the track is then left out).
bool ComputeSoundLength(std::int64_t sequenceDuration, const ClipTiming& timing, std::int32_t sampleRate,
                        const MXF::SDK::Types::Rational& editRate, std::int64_t& samplesPerEditUnit,
                        std::int64_t& sampleCount);

// Samples in one edit unit's sound element of LENGTH bytes; 0 when the element
// is too short to hold any or the layout gives no sample size.
std::uint32_t CadenceSamples(std::uint64_t length, bool d10Audio, std::uint32_t bitsPerSample,
                             std::uint32_t channelCount, std::size_t trackRows);

}  // namespace Vexilo
