#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vexilo {

class Vexilo;
class AudioHandler;

// Fetches raw PCM for the handler: frames from a clip position into the buffer,
// interleaved by the handler's block channels; answers 0 or a read failure code.
using AudioReaderFunction = std::int32_t (*)(Vexilo* importer, AudioHandler& handler, std::int64_t position,
                                             std::uint32_t frames, std::uint8_t* buffer, std::uint32_t& framesRead);

// Serves the host's audio requests in blocks of normalised samples. The
// file-information request configures it once the clip's audio is known.
class AudioHandler {
public:
    // Raw sample encodings, each turned into a 32-bit float.
    enum SampleType : std::uint32_t {
        kSigned8 = 1,
        kUnsigned8 = 2,
        kSigned16 = 3,
        kSigned24 = 4,
        kSigned32 = 5,
        kFloat32 = 6,
        kFloat64 = 7,
        kSigned16BigEndian = 8,
        kSigned24BigEndian = 9,
        kSigned32BigEndian = 10,
        kFloat32BigEndian = 11,
        kSampleType12 = 12,
    };
    // Encoding classes of SetSampleFormat.
    enum SampleClass : std::uint32_t {
        kLittleEndianIntegers = 0,
        kFloats = 1,
        kClass2 = 2,
        kBigEndianIntegers = 3,
        kBigEndianFloats = 4,
    };
    // Answer of SetSampleFormat for a class and size it has no type for.
    static constexpr std::uint32_t kNoSampleType = 14;
    // Block start after SetBlockBytes: no block is current yet. It lies before
    // every position a clip has, so no position is taken for one in the block.
    static constexpr std::int64_t kNoBlockStart = std::numeric_limits<std::int64_t>::min();
    // Answer of TransferToAudioBuffer when the reader has no more frames.
    static constexpr std::int32_t kNoMoreData = 38;
    // The host's access to a cached buffer's samples.
    static constexpr std::int32_t kReadAccess = 0;
    static constexpr std::int32_t kReadWriteAccess = 2;
    static constexpr std::size_t kCacheIdentityBytes = 37;
    using CacheIdentity = std::array<char, kCacheIdentityBytes>;

    AudioHandler() = default;
    // Gives the host its cached buffer back.
    ~AudioHandler();
    AudioHandler(const AudioHandler&) = delete;
    AudioHandler& operator=(const AudioHandler&) = delete;

    void SetDuration(std::int64_t frames) { mTotalFrames = frames; }
    // Both channel counts; the channel map gets one unused entry per output channel.
    void SetChannels(std::uint32_t blockChannels, std::uint32_t outputChannels);
    void SetBytesPerSample(std::uint32_t bytes) { mBytesPerSample = bytes; }
    // Sizes the raw block; no block is current afterwards.
    void SetBlockBytes(std::uint32_t bytes);
    // The sample type for the class and the bytes per sample set before; answers
    // kNoSampleType and keeps the type for a pair without one.
    std::uint32_t SetSampleFormat(std::uint32_t sampleClass);
    void SetReader(AudioReaderFunction reader) { mReader = reader; }
    void EnableHostCache(const void* vrastSuite, const void* vrastCreatorSuite, const void* vrastCacheSuite,
                         const CacheIdentity& identity, std::int32_t tag);
    void SetPositionMode(std::uint32_t mode) { mPositionMode = mode; }

    // The blocks (AudioHandlerBlocks.cpp).

    // Copies what the current block holds of a request into the host's channel
    // buffers from frames written on, and moves position, frames left and frames
    // written on by what it copied.
    void TransferFromAudioBuffer(float* const* channels, std::int64_t& position, std::uint32_t& framesLeft,
                                 std::uint32_t& framesWritten);
    // Makes the block that starts at position current: from the host cache, or
    // read through the reader and normalised. 0, kNoMoreData, or the reader's code.
    // FRAMES NEEDED, when not 0 and less than a block, is all the caller wants of
    // it: a block that is not in the cache is then read only that far (and, not
    // being full, is not filed), so that a short request somewhere new does not
    // read a whole block.
    std::int32_t TransferToAudioBuffer(std::int64_t position, Vexilo* importer, std::uint32_t framesNeeded = 0);
    // The host-cache key of the block that starts at position: 36 characters and a NUL.
    CacheIdentity MakeCacheKey(std::int64_t position) const;
    // Whether the host cache holds the full block that starts at position; it is
    // then the current block.
    bool LookupCachedBlock(std::int64_t position);
    // Drops the current block's samples and makes room for new ones: a host
    // buffer when the block can be filed in the host cache (FULL), else the
    // local block.
    void PrepareBlock(bool full = true);
    // Files the current block in the host cache when it is full.
    void StoreBlock();
    bool IsCacheUsable() const;
    // The current block's normalised samples, interleaved by block channels.
    float* BlockData(std::int32_t access);
    // Gives the cached buffer back to the host.
    void ReleaseCachedBuffer();
    // The position a request starts at, by the position mode; may be the current
    // position, which is -1 when there is nothing to continue.
    std::int64_t ResolvePosition(std::int64_t requested);
    // The frames of a request that the clip still holds from position on; sets
    // reachesEnd when the request runs to the clip's end or beyond.
    std::uint32_t CutToClipEnd(std::int64_t position, std::uint32_t frames, bool& reachesEnd) const;
    void SetCurrentPosition(std::int64_t position) { mCurrentPosition = position; }

    std::int64_t TotalFrames() const { return mTotalFrames; }
    std::uint32_t BlockChannels() const { return mBlockChannels; }
    std::uint32_t OutputChannels() const { return mOutputChannels; }
    std::uint32_t BytesPerSample() const { return mBytesPerSample; }
    std::uint32_t GetSampleType() const { return mSampleType; }
    std::uint32_t PositionMode() const { return mPositionMode; }
    std::int32_t BlockFrames() const { return mBlockFrames; }
    std::int32_t BlockCapacity() const { return mBlockCapacity; }
    std::int64_t BlockStart() const { return mBlockStart; }
    std::int64_t CurrentPosition() const { return mCurrentPosition; }
    const std::vector<std::int32_t>& ChannelMap() const { return mChannelMap; }
    bool IsChannelMapEnabled() const { return mMapEnabled; }
    AudioReaderFunction Reader() const { return mReader; }
    std::size_t RawBufferBytes() const { return mRawBuffer.size(); }
    bool IsCacheEnabled() const { return mCacheEnabled; }
    const CacheIdentity& GetCacheIdentity() const { return mCacheIdentity; }
    std::int32_t CacheTag() const { return mCacheTag; }
    const void* VrastSuite() const { return mVrastSuite; }
    const void* VrastCreatorSuite() const { return mVrastCreatorSuite; }
    const void* VrastCacheSuite() const { return mVrastCacheSuite; }

private:
    std::int64_t mTotalFrames = -1;
    std::uint32_t mBlockChannels = 0;
    std::uint32_t mOutputChannels = 0;
    std::uint32_t mBytesPerSample = 2;
    std::uint32_t mSampleType = kSigned16;
    std::uint32_t mPositionMode = 0xFFFFFFFF;
    std::int32_t mBlockFrames = -1;
    std::int32_t mBlockCapacity = -1;
    std::int64_t mBlockStart = -1;
    std::int64_t mCurrentPosition = -1;
    std::vector<std::int32_t> mChannelMap;
    bool mMapEnabled = false;
    AudioReaderFunction mReader = nullptr;
    std::vector<std::uint8_t> mRawBuffer;
    // Kept at its size between blocks (so that it is not cleared for each one);
    // mLocalBlockInUse says whether it holds the current block.
    std::vector<float> mLocalBlock;
    bool mLocalBlockInUse = false;
    const void* mVrastSuite = nullptr;
    const void* mVrastCreatorSuite = nullptr;
    const void* mVrastCacheSuite = nullptr;
    void* mCachedBuffer = nullptr;
    CacheIdentity mCacheIdentity{};
    bool mCacheEnabled = false;
    std::int32_t mCacheTag = -1;
};

}  // namespace Vexilo
