#include "host/ClipAudioReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "file/mxf/ByteUtils.h"

namespace Vexilo {

std::int32_t ReadClipAudio(ParentMediaContainer& container, AudioHandler& handler, std::int64_t position,
                           std::uint32_t frames, std::uint8_t* buffer, std::uint32_t& framesRead)
{
    framesRead = 0;
    if (!buffer || position < 0)
        return 0;
    std::uint32_t n = frames;
    const std::int64_t left = handler.TotalFrames() - position;
    if (left <= 0)
        return 0;
    if (left < static_cast<std::int64_t>(n))
        n = static_cast<std::uint32_t>(left);

    // The frame layout is the handler's, as the file information accepted it.
    const std::uint32_t bytesPerSample = handler.BytesPerSample();
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(bytesPerSample) * handler.BlockChannels();
    if (frameBytes == 0 || n == 0)
        return 0;
    MediaSegmentPtr segment = container.SegmentForPosition(position);
    if (!segment)
        return 0;
    std::uint64_t writtenOffset = 0;
    std::vector<std::uint8_t> scratch;
    bool zeroed = false;
    for (std::int32_t i = 0;; ++i) {
        const MediaFileDescriptorPtr file = segment->GetFile(i);
        if (!file) {
            // A segment without a single file has no audio to give.
            framesRead = i == 0 ? 0 : n;
            return 0;
        }
        const AudioInfo audio = file->GetAudioInfo();
        const std::uint32_t fileSampleBytes = (audio.mBitsPerSample + 7) / 8;
        const std::uint64_t chunk = static_cast<std::uint64_t>(fileSampleBytes) * audio.mChannelCount;
        // A file whose frames are not the block's frames is read aside and put at
        // its place, when its samples are as wide as the block's and fit.
        const bool direct = audio.mChannelCount == handler.BlockChannels() && fileSampleBytes == bytesPerSample;
        if (!direct && !zeroed) {
            // Channels that no file fills are silent.
            std::memset(buffer, 0, static_cast<std::size_t>(frameBytes * n));
            zeroed = true;
        }
        if (!direct && (chunk == 0 || fileSampleBytes != bytesPerSample || writtenOffset + chunk > frameBytes))
            continue;
        if (!file->IsOpen() && !file->OpenFile())
            return kClipAudioUnreadable;
        std::uint8_t* destination = buffer;
        if (!direct) {
            scratch.resize(static_cast<std::size_t>(chunk * n));
            destination = scratch.data();
        }
        std::int32_t got = 0;
        const std::int32_t code = file->ReadAudio(0, position, n, destination, got);
        if (code != 0)
            return code;
        n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(std::max<std::int32_t>(got, 0)));
        if (!direct) {
            CopyPlane(scratch.data(), buffer + writtenOffset, static_cast<std::uint32_t>(chunk),
                      static_cast<std::uint32_t>(frameBytes), n);
            writtenOffset += chunk;
        }
    }
}

}  // namespace Vexilo
