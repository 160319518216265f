// The audio handler's blocks: a run of raw frames read through the reader,
// normalised to floats, kept in the host's frame cache when it is full so that
// a later request for the same block finds it, and copied out into the host's
// channel buffers.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "brellcore/debug/CodeProfiler.h"
#include "brellcore/utility/Guid.h"
#include "brellcore/utility/MixHash.h"
#include "essence/FourCharCode.h"
#include "host/AudioHandler.h"
#include "host/AudioSampleConversion.h"
#include "hostsdk/VrastCacheSuite.h"
#include "hostsdk/VrastCreatorSuite.h"
#include "hostsdk/VrastSuite.h"

namespace Vexilo {
namespace {

// Goes into every cache key ahead of the block's own values, so a changed text means that blocks
// filed under the old one are no longer found.
constexpr char kCacheKeyText[] = "AudioHandler Cached Normalized AudioBuffer";
constexpr std::uint32_t kAudioStreamCode = PixelFormatCode("@aud");
constexpr std::int32_t kBufferKind = 2;
// Answer of the reader when there is none to call.
constexpr std::int32_t kNoReader = 5;

// The handler keeps its suites as untyped pointers, so its header needs no host SDK include. These
// casts let null through; callers check for it, directly or through IsCacheUsable.
const hostsdk::VrastSuite* Vrast(const void* suite) { return static_cast<const hostsdk::VrastSuite*>(suite); }
const hostsdk::VrastCreatorSuite* Creator(const void* suite)
{
    return static_cast<const hostsdk::VrastCreatorSuite*>(suite);
}
const hostsdk::VrastCacheSuite* Cache(const void* suite) { return static_cast<const hostsdk::VrastCacheSuite*>(suite); }

// The profile log of a transfer, made once per process.
brellcore::debug::ProfileDataLog* TransferLog(const char* name, std::once_flag& once,
                                              brellcore::debug::ProfileDataLog*& log)
{
    std::call_once(once, [&] { log = brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog(name); });
    return log;
}

// Mixes the raw bytes of the object, so T must be a plain value without padding, or equal values
// could give different keys.
template <class T>
void MixPiece(brellcore::utility::MixHash& hash, const T& piece)
{
    hash.AddToByteCount(sizeof piece);
    hash.MixInData(&piece, sizeof piece);
}

}  // namespace

AudioHandler::~AudioHandler() { ReleaseCachedBuffer(); }

bool AudioHandler::IsCacheUsable() const
{
    // With more output than block channels the cache is bypassed altogether and each block lives
    // in the local buffer.
    return mCacheEnabled && mVrastSuite && mVrastCreatorSuite && mVrastCacheSuite &&
           mOutputChannels <= mBlockChannels;
}

void AudioHandler::ReleaseCachedBuffer()
{
    if (!mCachedBuffer)
        return;
    // Dispose goes through the host's suite, also from the destructor, so the suite has to outlive
    // the handler. Clearing the handle afterwards makes a second call do nothing.
    if (const hostsdk::VrastSuite* vrast = Vrast(mVrastSuite); vrast && vrast->dispose)
        vrast->dispose(static_cast<hostsdk::VrastHandle>(mCachedBuffer));
    mCachedBuffer = nullptr;
}

float* AudioHandler::BlockData(std::int32_t access)
{
    // A cached buffer and a local block in use exclude each other. If the host gives no pixels for
    // the cached buffer, the answer is therefore null and not stale samples of an earlier local
    // block.
    if (IsCacheUsable() && mCachedBuffer) {
        const hostsdk::VrastSuite* vrast = Vrast(mVrastSuite);
        void* pixels = nullptr;
        if (vrast->getPixels &&
            vrast->getPixels(static_cast<hostsdk::VrastHandle>(mCachedBuffer), access, &pixels) == hostsdk::kVrastOK &&
            pixels)
            return static_cast<float*>(pixels);
    }
    return mLocalBlockInUse && !mLocalBlock.empty() ? mLocalBlock.data() : nullptr;
}

AudioHandler::CacheIdentity AudioHandler::MakeCacheKey(std::int64_t position) const
{
    // Lookup and filing both build their key here, so they agree as long as the pieces and their
    // order stay the same. The capacity is part of the key, so blocks of different sizes at one
    // position are kept apart.
    brellcore::utility::MixHash hash;
    constexpr std::size_t kTextBytes = sizeof kCacheKeyText - 1;
    hash.SetByteCount(kTextBytes);
    hash.AddToByteCount(kTextBytes);
    hash.MixInData(kCacheKeyText, kTextBytes);
    MixPiece(hash, position);
    MixPiece(hash, mBlockCapacity);
    hash.AddToByteCount(mCacheIdentity.size());
    hash.MixInData(mCacheIdentity.data(), mCacheIdentity.size());
    MixPiece(hash, mCacheTag);
    const std::array<std::uint8_t, 16> h = hash.Value().Bytes();
    // Reads the hash as four little-endian 32-bit words and lays each out high byte first. Hash
    // bytes 0, 1, 2 up to 15 give 0x03020100, 0x0706, 0x0504, then 11, 10, 9, 8, 15, 14, 13, 12.
    const std::uint32_t first = std::uint32_t(h[0]) | (std::uint32_t(h[1]) << 8) | (std::uint32_t(h[2]) << 16) |
                                (std::uint32_t(h[3]) << 24);
    const std::uint16_t second = static_cast<std::uint16_t>(h[6] | (h[7] << 8));
    const std::uint16_t third = static_cast<std::uint16_t>(h[4] | (h[5] << 8));
    const brellcore::utility::Guid guid(first, second, third, {h[11], h[10], h[9], h[8], h[15], h[14], h[13], h[12]});
    const std::string text = guid.AsUTF8String();
    CacheIdentity key{};
    // std::string::copy writes no terminator; the zeroed array and the limit of 36 characters
    // leave the last byte as the NUL.
    text.copy(key.data(), key.size() - 1);
    return key;
}

bool AudioHandler::LookupCachedBlock(std::int64_t position)
{
    if (!IsCacheUsable())
        return false;
    // The old block goes before the search, so after a miss no samples are current. After a hit
    // the found handle is held until ReleaseCachedBuffer disposes of it. Block start and frame
    // count are left for the caller to set.
    ReleaseCachedBuffer();
    mLocalBlockInUse = false;
    const hostsdk::VrastCacheSuite* cache = Cache(mVrastCacheSuite);
    if (!cache->findByKey)
        return false;
    const CacheIdentity key = MakeCacheKey(position);
    hostsdk::VrastHandle found = nullptr;
    if (cache->findByKey(key.data(), &found) != hostsdk::kVrastOK || !found)
        return false;
    mCachedBuffer = found;
    return true;
}

void AudioHandler::PrepareBlock(bool full)
{
    ReleaseCachedBuffer();
    mLocalBlockInUse = false;
    // The capacity is -1 until SetBlockBytes has run, which must not turn into a huge unsigned
    // size.
    const std::size_t samples = mBlockCapacity > 0 ? static_cast<std::size_t>(mBlockCapacity) : 0;
    // Only a full block is ever filed; a shorter one needs no host buffer.
    if (full && IsCacheUsable()) {
        const hostsdk::VrastCreatorSuite* creator = Creator(mVrastCreatorSuite);
        hostsdk::VrastHandle made = nullptr;
        // The size is in bytes: 24000 samples ask for 96000. If the host makes no buffer, the
        // local block below takes over and the samples are simply not filed.
        if (creator->createTypedRawBuffer &&
            creator->createTypedRawBuffer(&made, kBufferKind, kAudioStreamCode, 1, 1, 1, 1,
                                          static_cast<std::uint32_t>(samples * sizeof(float))) == hostsdk::kVrastOK)
            mCachedBuffer = made;
    }
    if (!mCachedBuffer) {
        // Every sample a block holds is written before it is read: no need to
        // clear what the last block left.
        if (mLocalBlock.size() != samples)
            mLocalBlock.resize(samples);
        mLocalBlockInUse = true;
    }
}

void AudioHandler::StoreBlock()
{
    // Full means that frames times channels equals the capacity, as 12000 stereo frames do for
    // 24000 samples. A short read, such as at the clip's end, is not filed, because a cache hit is
    // taken to be a full block.
    if (!IsCacheUsable() || !mCachedBuffer ||
        static_cast<std::int64_t>(mBlockCapacity) != static_cast<std::int64_t>(mBlockFrames) * mBlockChannels)
        return;
    const hostsdk::VrastCacheSuite* cache = Cache(mVrastCacheSuite);
    if (!cache->fileByKey)
        return;
    const CacheIdentity key = MakeCacheKey(mBlockStart);
    cache->fileByKey(key.data(), static_cast<hostsdk::VrastHandle>(mCachedBuffer));
}

void AudioHandler::TransferFromAudioBuffer(float* const* channels, std::int64_t& position, std::uint32_t& framesLeft,
                                           std::uint32_t& framesWritten)
{
    static std::once_flag once;
    static brellcore::debug::ProfileDataLog* log = nullptr;
    brellcore::debug::CodeProfiler profile(TransferLog("AudioHandler::TransferFromAudioBuffer", once, log));
    // The block start may be the sentinel far below every position: compare
    // without a subtraction that could overflow.
    if (mBlockFrames <= 0 || mBlockChannels == 0 || position < mBlockStart || position >= mBlockStart + mBlockFrames)
        return;
    const std::int64_t offset = position - mBlockStart;
    // Stops at the block's end. With a block of 12000 frames from 12000, a request for 6000 at
    // 20000 copies 4000 and leaves 2000 at position 24000, where the next block has to start.
    const std::uint32_t n = static_cast<std::uint32_t>(
        std::min<std::int64_t>(framesLeft, static_cast<std::int64_t>(mBlockFrames) - offset));
    const float* block = BlockData(kReadAccess);
    // A block that holds fewer samples than its frames say is no block.
    const bool local = block && mLocalBlockInUse && block == mLocalBlock.data();
    if (!block || (local && mLocalBlock.size() < static_cast<std::size_t>(offset + n) * mBlockChannels))
        return;
    const float* source = block + static_cast<std::size_t>(offset) * mBlockChannels;
    // A channel without a host buffer is skipped, yet the counters still advance. Output channels
    // beyond the block's own are filled with silence.
    for (std::uint32_t c = 0; c < mOutputChannels; ++c) {
        float* out = channels ? channels[c] : nullptr;
        if (!out)
            continue;
        out += framesWritten;
        if (c >= mBlockChannels) {
            std::fill(out, out + n, 0.0f);
        } else if (mBlockChannels == 1) {
            std::memcpy(out, source, n * sizeof(float));
        } else {
            // Picks one channel out of the interleaved samples: channel 1 of a stereo block reads
            // samples 1, 3, 5 and so on.
            const float* from = source + c;
            for (std::uint32_t i = 0; i < n; ++i)
                out[i] = from[static_cast<std::size_t>(i) * mBlockChannels];
        }
    }
    framesLeft -= n;
    position += n;
    framesWritten += n;
}

std::int32_t AudioHandler::TransferToAudioBuffer(std::int64_t position, Vexilo* importer, std::uint32_t framesNeeded)
{
    static std::once_flag once;
    static brellcore::debug::ProfileDataLog* log = nullptr;
    brellcore::debug::CodeProfiler profile(TransferLog("AudioHandler::TransferToAudioBuffer", once, log));
    // Set before anything is read, because StoreBlock makes its key from it. With the frame count
    // at 0, a failure further down leaves a block from which TransferFromAudioBuffer copies
    // nothing.
    mBlockStart = position;
    // Until the new block is there, the old one's samples are gone.
    mBlockFrames = 0;
    // Also guards the divisions by the channel count below.
    if (mBlockChannels == 0 || mBlockCapacity <= 0)
        return kNoMoreData;
    // Only full blocks are filed, so the frame count follows from the capacity.
    if (LookupCachedBlock(position)) {
        mBlockFrames = mBlockCapacity / static_cast<std::int32_t>(mBlockChannels);
        return 0;
    }
    const std::uint32_t blockFrames = static_cast<std::uint32_t>(mBlockCapacity) / mBlockChannels;
    // With blocks of 12000 frames, a need of 500 reads 500 into the local block; a need of 0, or
    // of 12000 and more, reads a full block that may be filed.
    const std::uint32_t wanted = framesNeeded != 0 ? std::min(framesNeeded, blockFrames) : blockFrames;
    PrepareBlock(wanted == blockFrames);
    if (!mReader)
        return kNoReader;
    std::uint32_t got = 0;
    const std::int32_t code = mReader(importer, *this, position, wanted, mRawBuffer.data(), got);
    if (code != 0)
        return code;
    // A reader that reports more frames than it was asked for must not make the conversion write
    // past the destination.
    got = std::min(got, wanted);
    if (got == 0)
        return kNoMoreData;
    float* destination = BlockData(kReadWriteAccess);
    if (!destination)
        return kNoMoreData;
    std::size_t samples = static_cast<std::size_t>(got) * mBlockChannels;
    // The raw block was sized for the sample width set with it.
    const std::uint32_t sampleBytes = RawSampleBytes(mSampleType);
    // Keeps the conversion inside the raw block when the sample type is wider than the block was
    // sized for: 48000 raw bytes hold 12000 four-byte samples at most.
    if (sampleBytes != 0 && samples * sampleBytes > mRawBuffer.size())
        samples = mRawBuffer.size() / sampleBytes;
    ConvertAudioSamples(mSampleType, mRawBuffer.data(), destination, samples);
    // Set only after the conversion, and before StoreBlock, which compares it with the capacity.
    // The division drops an incomplete last frame.
    mBlockFrames = static_cast<std::int32_t>(samples / mBlockChannels);
    StoreBlock();
    return 0;
}

std::int64_t AudioHandler::ResolvePosition(std::int64_t requested)
{
    // With the low bit set, as in the default mode, the host's position counts only when it is 0,
    // which restarts the clip; a request for 5000 while the current position is 24000 continues at
    // 24000. Without the bit, only a negative position continues.
    if (mPositionMode & 1u) {
        if (requested == 0) {
            mCurrentPosition = 0;
            return 0;
        }
        return mCurrentPosition;
    }
    return requested < 0 ? mCurrentPosition : requested;
}

std::uint32_t AudioHandler::CutToClipEnd(std::int64_t position, std::uint32_t frames, bool& reachesEnd) const
{
    reachesEnd = false;
    // Ending exactly at the clip's end counts as reaching it. In a clip of 100000 frames, 4000
    // from 96000 are all granted with reachesEnd set, and 6000 are cut to 4000.
    if (position + static_cast<std::int64_t>(frames) < mTotalFrames)
        return frames;
    reachesEnd = true;
    const std::int64_t left = mTotalFrames - position;
    // A position at or past the end, or a clip length still at -1, leaves 0 frames.
    return left > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(left, frames)) : 0;
}

}  // namespace Vexilo
