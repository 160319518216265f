/*
 * Makes one audio import request after another on the same record: the constructor allocates a
 * float buffer per channel, Ask fills in the record and calls the plug-in, and Fill overwrites the
 * buffers with one value.
 */
#include "testhost/AudioRequest.h"

#include <algorithm>

#include "hostsdk/AudioRecords.h"
#include "hostsdk/Selectors.h"

namespace VexiloHost {

AudioRequest::AudioRequest(std::uint32_t channels, std::uint32_t capacityFrames)
    : mCapacity(capacityFrames), mBuffers(channels, std::vector<float>(capacityFrames)),
      mRecord(hostsdk::AudioRequestRecord::kMinSize)
{
    // The record is given these raw pointers, so the buffers must never be resized after this.
    for (std::vector<float>& buffer : mBuffers)
        mPointers.push_back(buffer.data());
}

std::int32_t AudioRequest::Ask(TestHost& host, void* importer, std::int64_t position, std::uint32_t frames)
{
    namespace Record = hostsdk::AudioRequestRecord;
    mRecord.Write<std::int64_t>(Record::kPosition, position);
    // With a capacity of 1024, asking for 4096 frames requests 1024.
    mRecord.Write<std::uint32_t>(Record::kFrameCount, std::min(frames, mCapacity));
    mRecord.Write<float* const*>(Record::kChannels, mPointers.empty() ? nullptr : mPointers.data());
    mRecord.Write<void*>(Record::kImporter, importer);
    return host.Call(hostsdk::kSelectorImportAudio, 0, mRecord.Argument());
}

void AudioRequest::Fill(float value)
{
    for (std::vector<float>& buffer : mBuffers)
        std::fill(buffer.begin(), buffer.end(), value);
}

}  // namespace VexiloHost
