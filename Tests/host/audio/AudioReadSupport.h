#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "essence/EssenceDescriptor.h"
#include "file/MediaFileDescriptor.h"
#include "fixtures/FixtureLayout.h"

namespace VexiloTest {

// The audio description's answer for a file it described.
constexpr std::int32_t kAudioDescribed = 0;

// An essence descriptor with nothing but behaviour flags, standing for the
// clip's descriptor where the audio description asks for one (D-10 audio, say).
class FlagsOnlyDescriptor : public Vexilo::EssenceDescriptor {
public:
    explicit FlagsOnlyDescriptor(std::uint32_t flags) : EssenceDescriptor({}) { mFlags = flags; }
    bool Analyze() override { return true; }
    const char* KindName() const override { return "flags only"; }
    Pointer Create(const Vexilo::EssenceDescriptorInfo&, Vexilo::ImageInfoRecord, Vexilo::IEssenceDescriptorSupport*) const override
    {
        return nullptr;
    }
};

// A media file opened and described as the file-information request does it for
// the audio (with ESSENCE as the clip's descriptor, when given). The answer of the
// description goes to ANSWER.
Vexilo::MediaFileDescriptorPtr DescribeAudio(const std::filesystem::path& path,
                                             const std::shared_ptr<Vexilo::EssenceDescriptor>& essence,
                                             std::int32_t& answer);

// Reads frames [from, from + count) of a described file in runs of at most RUN
// frames; what the reads delivered, and the frames in DELIVERED.
std::vector<std::uint8_t> ReadFrames(Vexilo::MediaFileDescriptor& file, std::int64_t from, std::int64_t count,
                                     std::uint32_t run, std::int64_t& delivered);

// Reads the whole file's audio in runs of random sizes at random positions (fixed
// seed) and checks each run against the same frames of EXPECTED.
::testing::AssertionResult RandomRunsAgree(Vexilo::MediaFileDescriptor& file, const std::vector<std::uint8_t>& expected,
                                           std::uint64_t frameBytes, unsigned seed, int runs = 60);

// The frames of a fixture's sound tracks as one file's frames: each frame holds
// the tracks' frames in track order.
std::vector<std::uint8_t> InterleavedTracks(const VexiloFixtures::FixtureLayout& layout,
                                            const std::vector<std::uint32_t>& trackFrameBytes);

}  // namespace VexiloTest
