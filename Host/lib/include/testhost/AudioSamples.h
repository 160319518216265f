#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace VexiloHost {

// How a clip's samples were stored, from the sample type of its file
// information: the float samples the host receives turn back into these
// integers exactly.
enum class SampleWidth { k16Bits, k24Bits, kFloat };
SampleWidth SampleWidthOfType(std::uint32_t sampleType);

// Interleaved bytes of frames of several channels, as the reference lists of
// the test media take them: 16-bit samples as s16le, 24-bit ones as s32le with
// the sample in the upper 24 bits, floats as f32le. CHANNELS holds one pointer
// per channel, FRAMES samples each.
void AppendReferenceBytes(const std::vector<const float*>& channels, std::uint32_t frames, SampleWidth width,
                          std::vector<std::uint8_t>& out);

// Writes a WAV file of the channels: PCM 16 or 24 bits, or 32-bit float.
class WavWriter {
public:
    // Opens PATH and writes the header for TOTAL_FRAMES frames (the sizes are
    // known in advance, so the file is never sought: /dev/null does).
    WavWriter(const std::string& path, std::uint32_t channels, std::uint32_t sampleRate, SampleWidth width,
              std::uint64_t totalFrames);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool IsOpen() const { return mFile != nullptr; }
    // Appends frames of the channels; false when writing failed.
    bool Write(const std::vector<const float*>& channels, std::uint32_t frames);
    // Closes the file; false when anything failed.
    bool Finish();

private:
    std::FILE* mFile = nullptr;
    SampleWidth mWidth;
    bool mFailed = false;
    std::vector<std::uint8_t> mBytes;
    std::vector<std::int16_t> mSamples16;
};

}  // namespace VexiloHost
