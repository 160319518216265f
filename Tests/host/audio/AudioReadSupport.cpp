/*
 * Gives the audio read tests a described file, a way to pull its samples out and the bytes to
 * compare them with. The audio info that DescribeAudio stores in the file must be there before
 * ReadFrames runs, which takes the frame size from it. RandomRunsAgree reads through ReadFrames,
 * and InterleavedTracks builds expected bytes from the fixture's samples alone, without touching
 * the file.
 */
#include <gtest/gtest.h>

#include "AudioReadSupport.h"

#include <algorithm>
#include <random>

#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "host/AudioDescription.h"
#include "host/InfoOutcome.h"

namespace VexiloTest {

Vexilo::MediaFileDescriptorPtr DescribeAudio(const std::filesystem::path& path,
                                             const std::shared_ptr<Vexilo::EssenceDescriptor>& essence,
                                             std::int32_t& answer)
{
    auto file = std::make_shared<Vexilo::MediaFileDescriptor>(Utf16Path(path), 0);
    Vexilo::AudioInfo info;
    answer = Vexilo::InfoAnswer(Vexilo::GetAudioInfo(file, essence, info, nullptr, Vexilo::ClipTiming()));
    // On any other answer the file is still returned, but without this audio info, so callers
    // check the answer before reading.
    if (answer == kAudioDescribed)
        file->SetAudioInfo(info);
    return file;
}

std::vector<std::uint8_t> ReadFrames(Vexilo::MediaFileDescriptor& file, std::int64_t from, std::int64_t count,
                                     std::uint32_t run, std::int64_t& delivered)
{
    const Vexilo::AudioInfo info = file.GetAudioInfo();
    // Bits are rounded up to whole bytes per sample: 24 bits in 2 channels make 6 bytes a frame.
    const std::size_t frameBytes = static_cast<std::size_t>((info.mBitsPerSample + 7) / 8) * info.mChannelCount;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * frameBytes);
    delivered = 0;
    while (delivered < count) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(run, count - delivered));
        std::int32_t got = 0;
        // A call that succeeds with no frames also ends the loop, which would otherwise never
        // advance.
        if (file.ReadAudio(0, from + delivered, n, out.data() + delivered * frameBytes, got) != 0 || got <= 0)
            break;
        delivered += got;
    }
    // Cut to what arrived, so a short read shows in the size and not as trailing zeros.
    out.resize(static_cast<std::size_t>(delivered) * frameBytes);
    return out;
}

::testing::AssertionResult RandomRunsAgree(Vexilo::MediaFileDescriptor& file, const std::vector<std::uint8_t>& expected,
                                           std::uint64_t frameBytes, unsigned seed, int runs)
{
    const std::int64_t total = static_cast<std::int64_t>(expected.size() / frameBytes);
    std::mt19937 random(seed);
    for (int r = 0; r < runs; ++r) {
        // Needs at least one expected frame, as the range 0 to total - 1 must not be empty.
        const std::int64_t from = std::uniform_int_distribution<std::int64_t>(0, total - 1)(random);
        const std::int64_t count = std::uniform_int_distribution<std::int64_t>(1, std::min<std::int64_t>(total - from, 6000))(random);
        std::int64_t delivered = 0;
        const std::vector<std::uint8_t> got = ReadFrames(file, from, count, 100000, delivered);
        // Checked before the bytes, since a short run could still match as a prefix.
        if (delivered != count)
            return ::testing::AssertionFailure() << count << " frames from " << from << ": " << delivered << " delivered";
        if (!std::equal(got.begin(), got.end(), expected.begin() + from * frameBytes))
            return ::testing::AssertionFailure() << count << " frames from " << from << " differ";
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::uint8_t> InterleavedTracks(const VexiloFixtures::FixtureLayout& layout,
                                            const std::vector<std::uint32_t>& trackFrameBytes)
{
    std::vector<std::uint8_t> out;
    // The first track sets the frame count, so the others must hold at least as many frames.
    const std::size_t frames = layout.soundSamples.front().size() / trackFrameBytes.front();
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t t = 0; t < trackFrameBytes.size(); ++t) {
            const std::uint8_t* at = layout.soundSamples[t].data() + f * trackFrameBytes[t];
            out.insert(out.end(), at, at + trackFrameBytes[t]);
        }
    return out;
}

}  // namespace VexiloTest
