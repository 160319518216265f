#pragma once
#include <cstdint>
#include <vector>

#include "testhost/GuardedRecord.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// An audio request (selector 25) as a host makes it: the request record and one
// float buffer per channel that the record points at, each holding up to a
// capacity of sample frames.
class AudioRequest {
public:
    AudioRequest(std::uint32_t channels, std::uint32_t capacityFrames);
    AudioRequest(const AudioRequest&) = delete;
    AudioRequest& operator=(const AudioRequest&) = delete;

    // Asks the importer for FRAMES (at most the capacity) from POSITION and
    // answers the plug-in's answer.
    std::int32_t Ask(TestHost& host, void* importer, std::int64_t position, std::uint32_t frames);
    // Sets every sample of every buffer, so that a test sees what was written.
    void Fill(float value);

    const float* Channel(std::uint32_t channel) const { return mBuffers[channel].data(); }
    std::uint32_t Channels() const { return static_cast<std::uint32_t>(mBuffers.size()); }
    std::uint32_t Capacity() const { return mCapacity; }
    GuardedRecord& Record() { return mRecord; }

private:
    std::uint32_t mCapacity;
    std::vector<std::vector<float>> mBuffers;
    std::vector<float*> mPointers;
    GuardedRecord mRecord;
};

}  // namespace VexiloHost
