#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Vexilo {

// The clip's rate and length as the file-information request settles them:
// handed to the audio description and the clip-file scan.
struct ClipTiming {
    std::uint32_t mEditRateNumerator = 0;
    std::uint32_t mEditRateDenominator = 1;
    std::int64_t mDuration = 0;  // frames
};

// Audio samples that cover the clip's frames at a sample rate; 0 when the rate
// of the clip is unknown (a zero numerator or denominator).
std::int64_t AudioSamplesForDuration(const ClipTiming& timing, std::int32_t sampleRate);

// The text of the usage report of a PQ file. The primaries come in the order red,
// blue, green (x then y each); the text names green before blue.
std::u16string BuildHDRReportText(const float primaries[6], const float whitePoint[2]);

// What the size estimate of a file without a usable index works from.
struct FileDataLayout {
    std::uint64_t mBitRate = 0;  // audio and video, bits per second
    std::uint32_t mEditRateNumerator = 0;
    std::uint32_t mEditRateDenominator = 1;
    std::uint32_t mConstantEditUnitBytes = 0;  // 0 when the edit units vary
    std::uint64_t mFirstFrameOffset = 0;
    // File offset of the second frame, when it could be located.
    std::optional<std::uint64_t> mSecondFrameOffset;
    std::uint64_t mFileSize = 0;
    bool mGrowing = false;
};

// Frames the file's bytes hold, less a margin for a last frame still being
// written (five seconds of frames while the file grows, one otherwise), at least 1
// once any frame fits. 0 when the rate or the frame size cannot be known.
std::int64_t EstimateFramesFromFileSize(const FileDataLayout& layout);

// Writes text with a terminating NUL into a UTF-16 field of a host record that
// holds capacity units, NUL included; a longer text is cut to fit. Answers
// whether the whole text fitted.
bool WriteRecordText(void* record, std::size_t offset, std::size_t capacity, std::u16string_view text);
// The NUL-terminated UTF-16 text of a record field, read no further than capacity units.
std::u16string ReadRecordText(const void* record, std::size_t offset, std::size_t capacity);

}  // namespace Vexilo
