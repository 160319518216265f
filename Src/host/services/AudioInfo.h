#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Vexilo {

// Where one accepted audio track of a file lies.
struct AudioTrackRow {
    std::uint32_t mContainerIndex = 0;  // essence container data of the Preface
    std::uint32_t mTrackIndex = 0;      // within that container; also the sound element number
    std::int32_t mTrackKind = 0;        // kind of its container: 0 mixed, 1 picture, 2 sound
    std::uint32_t mChannelCount = 0;
    // Raw audio data of a clip-wrapped track; 0 when the track is read through an
    // element reader.
    std::int64_t mRawDataOffset = 0;
    std::int64_t mRawSampleCount = 0;
};

// The audio description of one media file: filled by the file-information
// request and kept by the file's media file descriptor for the audio reads.
struct AudioInfo {
    // The host's sample-type code when the file has no usable audio.
    static constexpr std::uint32_t kNoSampleType = 15;

    std::uint32_t mChannelCount = 0;
    std::int32_t mSampleRate = 0;
    std::int64_t mSampleCount = 0;
    std::uint32_t mBitsPerSample = 0;
    std::uint32_t mSampleType = kNoSampleType;
    std::uint32_t mBitRate = 0;
    std::int32_t mEditRateNumerator = 0;
    std::int32_t mEditRateDenominator = 1;
    std::int64_t mSamplesPerEditUnit = 1;
    std::vector<AudioTrackRow> mTracks;
    std::u16string mClipName;
    std::u16string mPackageIdentifier;
    // Cumulative sample counts at the starts of the first edit units.
    std::vector<std::uint32_t> mSampleCadence;
    std::uint32_t mAudioCoding = 0;  // 1 D-10 AES3, 2 proxy A-law, 0 other
    std::int64_t mStartOffset = 0;
};

}  // namespace Vexilo
