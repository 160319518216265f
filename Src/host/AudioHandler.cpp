/*
 * Configures an AudioHandler: stores the channel counts, block size, sample type and host cache
 * settings that its block transfers later work from. SetBlockBytes and SetSampleFormat both read
 * the bytes per sample, and SetBlockBytes also reads the block channels, so those must be set
 * first. Changing either value afterwards does not recompute the block's frame count or the sample
 * type.
 */
#include "host/AudioHandler.h"

namespace Vexilo {

void AudioHandler::SetChannels(std::uint32_t blockChannels, std::uint32_t outputChannels)
{
    mBlockChannels = blockChannels;
    mOutputChannels = outputChannels;
    mChannelMap.assign(outputChannels, -1);
    mMapEnabled = false;
}

void AudioHandler::SetBlockBytes(std::uint32_t bytes)
{
    mRawBuffer.resize(bytes);
    mLocalBlockInUse = false;
    mBlockStart = kNoBlockStart;
    mCurrentPosition = -1;
    // Without a sample layout there is no frame to hold; an empty block is safer
    // than a division by zero.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(mBytesPerSample) * mBlockChannels;
    // Bytes short of a whole frame are not counted: 48002 bytes of 2-byte stereo give 12000 frames
    // and a capacity of 24000 samples.
    const std::uint64_t frames = frameBytes == 0 ? 0 : bytes / frameBytes;
    mBlockFrames = static_cast<std::int32_t>(frames);
    mBlockCapacity = static_cast<std::int32_t>(frames * mBlockChannels);
}

std::uint32_t AudioHandler::SetSampleFormat(std::uint32_t sampleClass)
{
    std::uint32_t type = kNoSampleType;
    switch (sampleClass) {
    case kLittleEndianIntegers:
        // Relies on the enum order: 1 to 4 bytes give 2 to 5, kUnsigned8 to kSigned32.
        if (mBytesPerSample >= 1 && mBytesPerSample <= 4)
            type = kUnsigned8 + (mBytesPerSample - 1);
        break;
    case kFloats:
        if (mBytesPerSample == 4)
            type = kFloat32;
        else if (mBytesPerSample == 8)
            type = kFloat64;
        break;
    case kClass2:
        type = kSampleType12;
        break;
    case kBigEndianIntegers:
        // Single bytes are signed here, unlike in the little-endian class; 2 to 4 bytes give 8 to
        // 10.
        if (mBytesPerSample == 1)
            type = kSigned8;
        else if (mBytesPerSample >= 2 && mBytesPerSample <= 4)
            type = kSigned16BigEndian + (mBytesPerSample - 2);
        break;
    case kBigEndianFloats:
        if (mBytesPerSample == 4)
            type = kFloat32BigEndian;
        break;
    default:
        break;
    }
    if (type != kNoSampleType)
        mSampleType = type;
    return type;
}

void AudioHandler::EnableHostCache(const void* vrastSuite, const void* vrastCreatorSuite, const void* vrastCacheSuite,
                                   const CacheIdentity& identity, std::int32_t tag)
{
    mVrastSuite = vrastSuite;
    mVrastCreatorSuite = vrastCreatorSuite;
    mVrastCacheSuite = vrastCacheSuite;
    mCacheIdentity = identity;
    mCacheTag = tag;
    mCacheEnabled = true;
}

}  // namespace Vexilo
