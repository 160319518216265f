/*
 * Opens libavcodec decoders and lends them out per identifier, so that one already set up can
 * serve the next GOP. Take hands over an idle object or builds a new one, Open readies its codec
 * on first use, and Give returns it with the generation that Take reported. Purge raises that
 * generation, which makes Give free the objects lent out before the purge. One mutex guards the
 * shared map; flushing and freeing codecs happen outside it.
 */
#include "BitstreamDecoder.h"

#include <atomic>
#include <map>
#include <mutex>

#include "Quenza/CodecFactory.h"

namespace Quenza {

bool BitstreamDecoder::Open()
{
    if (mContext)
        return true;
    if (!LoadFFmpeg())
        return false;
    const AVCodec* codec = FF().avcodec_find_decoder(mCodec);
    if (!codec)
        return false;
    CodecContextPtr context(FF().avcodec_alloc_context3(codec));
    if (!context)
        return false;
    // Has to be set before avcodec_open2. One thread rules out frame threading, which would hold
    // pictures back by extra frames.
    context->thread_count = 1;
    if (FF().avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;
    // Stored only once the codec is open, so a failed attempt leaves mContext null and the next
    // call tries again.
    mContext = std::move(context);
    return true;
}

void BitstreamDecoder::Flush()
{
    if (mContext)
        FF().avcodec_flush_buffers(mContext.get());
    // After a flush the codec has lost the pictures a following buffer would refer to, so the
    // carry has to go with them.
    mCarry.key.reset();
    mCarry.continuable = false;
}

std::unique_ptr<BitstreamDecoder> MPEG2Decoder::CreateDecoder()
{
    return std::make_unique<BitstreamDecoder>(FourCC("mpg2"), AV_CODEC_ID_MPEG2VIDEO, &SplitMPEG2Pictures);
}

std::unique_ptr<BitstreamDecoder> H264Decoder::CreateDecoder()
{
    return std::make_unique<BitstreamDecoder>(FourCC("avc "), AV_CODEC_ID_H264, &SplitH264Pictures);
}

std::unique_ptr<BitstreamDecoder> MPEG4Decoder::CreateDecoder()
{
    return std::make_unique<BitstreamDecoder>(FourCC("mpg4"), AV_CODEC_ID_MPEG4, &SplitMPEG4Pictures);
}

std::unique_ptr<BitstreamDecoder> CreateBitstreamDecoder(std::uint32_t codecTag)
{
    switch (codecTag) {
    case FourCC("mpg2"):
        return MPEG2Decoder::CreateDecoder();
    case FourCC("avc "):
        return H264Decoder::CreateDecoder();
    case FourCC("mpg4"):
        return MPEG4Decoder::CreateDecoder();
    default:
        return nullptr;
    }
}

namespace {

// Idle objects kept per identifier; a burst of concurrent decodes beyond this
// frees its extra objects afterwards.
constexpr std::size_t kMaxIdlePerID = 16;

struct PoolEntry {
    std::uint64_t generation = 0;
    std::vector<std::unique_ptr<BitstreamDecoder>> idle;
};

// The pool's storage. It goes when the library is unloaded; a decoder that
// ends after that frees its object instead of pooling it.
struct PoolState {
    std::mutex lock;
    std::map<std::int32_t, PoolEntry> entries;
    static std::atomic<bool> gone;
    ~PoolState() { gone = true; }
};
std::atomic<bool> PoolState::gone{false};

PoolState* State()
{
    static PoolState state;
    // The flag lives outside the object and has a trivial destructor, so it can still be read
    // after the destructor of state has run.
    return PoolState::gone ? nullptr : &state;
}

}  // namespace

DecoderPool& DecoderPool::Instance()
{
    static DecoderPool pool;
    return pool;
}

std::unique_ptr<BitstreamDecoder> DecoderPool::Take(std::int32_t id, std::uint32_t codecTag, std::uint64_t& generation)
{
    generation = 0;
    if (PoolState* state = State()) {
        std::lock_guard<std::mutex> hold(state->lock);
        // Creates the entry on the first Take, so that a Purge while the object is out finds a
        // generation to raise.
        PoolEntry& entry = state->entries[id];
        generation = entry.generation;
        for (auto it = entry.idle.begin(); it != entry.idle.end(); ++it) {
            if ((*it)->CodecTag() == codecTag) {
                std::unique_ptr<BitstreamDecoder> found = std::move(*it);
                entry.idle.erase(it);
                return found;
            }
        }
    }
    // Reached with the lock released, when no idle object matches or the pool's storage is gone;
    // null for an unknown tag.
    return CreateBitstreamDecoder(codecTag);
}

void DecoderPool::Give(std::int32_t id, std::uint64_t generation, std::unique_ptr<BitstreamDecoder> decoder)
{
    PoolState* state = State();
    if (!decoder || !state)
        return;
    // A codec that the next GOP of its file can carry on with keeps its state.
    if (!decoder->Carry().continuable)
        decoder->Flush();
    std::unique_ptr<BitstreamDecoder> drop;
    std::lock_guard<std::mutex> hold(state->lock);
    PoolEntry& entry = state->entries[id];
    // An object taken at generation 3 is freed if a purge has made it 4. The size limit counts the
    // objects of all tags under the identifier together.
    if (entry.generation != generation || entry.idle.size() >= kMaxIdlePerID)
        drop = std::move(decoder);  // freed after the lock is released
    else
        entry.idle.push_back(std::move(decoder));
}

void DecoderPool::Purge(std::int32_t id)
{
    std::vector<std::unique_ptr<BitstreamDecoder>> freed;  // freed after the lock is released
    PoolState* state = State();
    if (!state)
        return;
    std::lock_guard<std::mutex> hold(state->lock);
    auto it = state->entries.find(id);
    if (it == state->entries.end())
        return;
    // The entry itself stays in the map; erasing it would restart the count at 0 and let old
    // objects match again.
    ++it->second.generation;
    freed.swap(it->second.idle);
}

std::size_t DecoderPool::IdleCount(std::int32_t id)
{
    PoolState* state = State();
    if (!state)
        return 0;
    std::lock_guard<std::mutex> hold(state->lock);
    auto it = state->entries.find(id);
    return it == state->entries.end() ? 0 : it->second.idle.size();
}

}  // namespace Quenza
