#include "Quenza/StreamDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "BitstreamDecoder.h"
#include "NalUnits.h"
#include "PictureWriter.h"
#include "Quenza/CodecFactory.h"

namespace Quenza {

namespace {

constexpr std::uint32_t kMPEG2 = FourCC("mpg2");
constexpr std::uint32_t kH264 = FourCC("avc ");
constexpr std::uint32_t kMPEG4 = FourCC("mpg4");

// Pictures decoded ahead of the one asked for in stored order, before that one
// counts as lost: more than any decoder holds back for reordering.
constexpr std::size_t kMaxHeldPictures = 16;

// Pictures given to the codecs of every stream decoder.
std::atomic<std::uint64_t> sPicturesSent{0};

// Whether the bytes hold the stream's sequence-level header.
bool HoldsSequenceHeader(std::uint32_t tag, const std::uint8_t* data, std::size_t size)
{
    StartCodeScanner scanner(data, size);
    for (StartCodeUnit u; scanner.Next(u);) {
        if (u.payload >= u.end)
            continue;
        const std::uint8_t code = data[u.payload];
        if ((tag == kMPEG2 && code == 0xB3) || (tag == kH264 && (code & 0x1F) == 7) ||
            (tag == kMPEG4 && code >= 0x20 && code <= 0x2F))
            return true;
    }
    return false;
}

}  // namespace

struct StreamDecoder::State {
    std::uint32_t tag = 0;
    std::int32_t id = 0;
    std::uint64_t generation = 0;
    std::unique_ptr<BitstreamDecoder> codec;
    std::int32_t chromaFormat = 0;
    bool spoofing = false;

    std::shared_ptr<brellcore::utility::RecycledMemory> buffer;
    const std::uint8_t* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
    std::vector<std::uint8_t> spsData;

    std::vector<CodedPicture> pictures;
    std::vector<std::int32_t> gopOfPicture;  // GOP headers up to and including each picture
    std::int32_t wanted = -1;  // pictures the caller will ask for; -1 all
    std::size_t sendLimit = 0;  // pictures of the buffer given to the codec
    bool split = false;
    bool prefixHeaders = false;  // the first packet gets the kept headers in front
    std::size_t nextInput = 0;
    bool draining = false;
    bool finished = false;
    std::set<std::int64_t> failed;  // pictures the codec refused

    // MPEG-2: packet times go on from buffer to buffer, so that a picture sent
    // with the buffer before (carried on) is told apart and placed.
    std::int64_t firstTime = 0;                   // packet time of picture 0
    std::map<std::int64_t, std::int64_t> carried;  // packet time -> position in this buffer
    bool sequential = false;  // the buffer begins where the codec's last one ended
    std::size_t givenOut = 0;  // pictures of this buffer the codec gave out
    FramePtr lastKey;          // the picture of the last key frame given out
    std::int64_t lastKeyIndex = -1;

    std::deque<FramePtr> displayQueue;         // without spoofing: in output order
    std::map<std::int64_t, FramePtr> held;     // with spoofing: by stored position
    std::int64_t nextStored = 0;
    std::int32_t lastGOP = -1;
    std::int32_t lastIndex = -1;
    FramePtr lastPicture;  // repeated for an MPEG-4 VOP that gave no picture

    PictureBuffer destination;
    bool hasDestination = false;
    FramePtr spare;  // receives the codec's next picture
    PacketPtr packet;
    // The bytes of the picture being sent, with the codec's padding behind
    // them. Counted references, so that the codec takes the packet without
    // copying it again; used again for the next picture once the codec has
    // let go of it.
    AVBufferRef* input = nullptr;

    ~State()
    {
        if (input)
            FF().av_buffer_unref(&input);
    }

    // Room for `bytes` bytes and the padding; null when memory runs out.
    std::uint8_t* InputRoom(std::size_t bytes)
    {
        const std::size_t need = bytes + AV_INPUT_BUFFER_PADDING_SIZE;
        if (input && (FF().av_buffer_is_writable(input) == 0 || static_cast<std::size_t>(input->size) < need))
            FF().av_buffer_unref(&input);
        if (!input)
            input = FF().av_buffer_alloc(std::max<std::size_t>(need, 64 * 1024));
        return input ? input->data : nullptr;
    }

    void ResetBuffer()
    {
        pictures.clear();
        gopOfPicture.clear();
        split = false;
        prefixHeaders = false;
        nextInput = 0;
        draining = finished = false;
        failed.clear();
        displayQueue.clear();
        held.clear();
        nextStored = 0;
        lastGOP = lastIndex = -1;
        lastPicture.reset();
        firstTime = 0;
        carried.clear();
        sequential = false;
        givenOut = 0;
        lastKey.reset();
        lastKeyIndex = -1;
    }

    bool Carries() const { return tag == kMPEG2 && !spoofing; }

    // Before the buffer goes: notes its end with the codec, so that the next
    // buffer of a sequential read can carry on from it.
    void Retire()
    {
        if (split && Carries() && codec)
            NoteEnd(codec->Carry());
        ResetBuffer();
    }

    void NoteEnd(StreamCarry& carry)
    {
        carry.Clear();
        std::size_t key = pictures.size();
        for (std::size_t i = pictures.size(); i-- > 0;)
            if (pictures[i].codingType == 1) {
                key = i;
                break;
            }
        if (key == pictures.size())
            return;
        // The next read begins at the key frame and leaves out the B pictures
        // after it that come before its first P picture.
        bool sawP = false;
        std::vector<std::size_t> head{key};
        for (std::size_t i = key + 1; i < pictures.size(); ++i) {
            const std::int32_t type = pictures[i].codingType;
            if (type == 3 && !sawP)
                continue;
            sawP = sawP || type == 2;
            head.push_back(i);
        }
        for (const std::size_t i : head) {
            carry.head.emplace_back(data + pictures[i].begin, data + pictures[i].end);
            carry.headTimes.push_back(firstTime + static_cast<std::int64_t>(i));
        }
        carry.recorded = true;
        // The codec can carry on when it holds exactly the key frame, given out,
        // and the reference picture that ends the buffer, sent but not given out
        // (an MPEG-2 decoder gives a reference picture out once the next one is
        // decoded): every picture sent, none refused, the codec not drained, the
        // caller took every picture given out.
        const std::size_t last = pictures.size() - 1;
        const std::int32_t lastType = pictures[last].codingType;
        carry.continuable = head.size() == 2 && head[1] == last && (lastType == 1 || lastType == 2) &&
                            nextInput == pictures.size() && !draining && !finished && failed.empty() &&
                            displayQueue.empty() && givenOut == last && lastKeyIndex == static_cast<std::int64_t>(key) &&
                            lastKey;
        if (carry.continuable)
            carry.key = std::move(lastKey);
    }

    // A new buffer: carries on with the codec when the buffer begins with the
    // pictures the last one ended with and the codec still holds them, else
    // flushes the codec.
    void Begin()
    {
        StreamCarry& carry = codec->Carry();
        firstTime = carry.nextTime;
        carry.nextTime += static_cast<std::int64_t>(pictures.size()) + 1;
        sequential = carry.BeginsWith(data, pictures);
        if (sequential && carry.continuable && carry.key) {
            // The key frame was given out already: it comes first again (a read
            // that begins at a key frame shows it first) without being decoded.
            FramePtr key = std::move(carry.key);
            key->pts = firstTime;
            displayQueue.push_back(std::move(key));
            givenOut = 1;
            for (std::size_t i = 1; i < carry.headTimes.size(); ++i)
                carried[carry.headTimes[i]] = static_cast<std::int64_t>(i);
            nextInput = carry.head.size();
            carry.Clear();
            carry.continuable = false;
            return;
        }
        carry.Clear();
        codec->Flush();
    }

    void Split()
    {
        if (split)
            return;
        split = true;
        pictures = codec->Split(data, size);
        std::int32_t gop = 0;
        gopOfPicture.reserve(pictures.size());
        for (const CodedPicture& p : pictures) {
            gop += p.gopHeader ? 1 : 0;
            gopOfPicture.push_back(gop);
        }
        if (Carries())
            Begin();
        sendLimit = SendLimit();
    }

    // The pictures the codec needs to give out the first `wanted` ones: in
    // stored order those, and in display order too when the picture after them
    // is a reference picture, since every picture stored before a reference
    // is shown before every picture stored from it on. The pictures after them
    // are not decoded: the end of the buffer gives out what the codec holds.
    std::size_t SendLimit() const
    {
        const std::size_t all = pictures.size();
        if (wanted < 0 || static_cast<std::size_t>(wanted) >= all)
            return all;
        const std::size_t first = static_cast<std::size_t>(wanted);
        if (spoofing)
            return first;
        // In a sequential read the next buffer begins with that reference
        // picture: decoding it now gives the pictures before it out without
        // draining the codec, which the next buffer then carries on with.
        const std::int32_t type = pictures[first].codingType;
        return tag == kMPEG2 && (type == 1 || type == 2) && !sequential ? first : all;
    }

    // Sends the next picture, or the end of the buffer once all are sent.
    bool SendNext()
    {
        AVCodecContext* context = codec->Context();
        if (nextInput < sendLimit) {
            const CodedPicture& p = pictures[nextInput];
            const std::vector<std::uint8_t>& headers = codec->Headers();
            const std::size_t prefix = prefixHeaders && nextInput == 0 ? headers.size() : 0;
            const std::size_t bytes = p.end - p.begin;
            if (bytes + prefix > std::size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
                failed.insert(static_cast<std::int64_t>(nextInput++));
                return true;
            }
            std::uint8_t* const room = InputRoom(prefix + bytes);
            if (!room) {
                failed.insert(static_cast<std::int64_t>(nextInput++));
                return true;
            }
            if (prefix)
                std::memcpy(room, headers.data(), prefix);
            std::memcpy(room + prefix, data + p.begin, bytes);
            std::memset(room + prefix + bytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            FF().av_packet_unref(packet.get());
            packet->buf = FF().av_buffer_ref(input);
            if (!packet->buf) {
                failed.insert(static_cast<std::int64_t>(nextInput++));
                return true;
            }
            packet->data = room;
            packet->size = static_cast<int>(prefix + bytes);
            packet->pts = firstTime + static_cast<std::int64_t>(nextInput);
            packet->dts = AV_NOPTS_VALUE;
            const int sent = FF().avcodec_send_packet(context, packet.get());
            FF().av_packet_unref(packet.get());
            if (sent == AVERROR(EAGAIN))
                return true;  // output first; the same picture goes again
            if (sent < 0)
                failed.insert(static_cast<std::int64_t>(nextInput));
            else
                sPicturesSent.fetch_add(1, std::memory_order_relaxed);
            ++nextInput;
            return true;
        }
        if (!draining) {
            draining = true;
            FF().avcodec_send_packet(context, nullptr);
            return true;
        }
        return false;
    }

    // Decodes until one more picture comes out; false when the buffer is done.
    bool Produce()
    {
        if (finished || !codec->Context())
            return false;
        for (;;) {
            // One frame waits for the codec's next picture; most calls find
            // none yet and keep it for the next.
            if (!spare)
                spare = NewFrame();
            if (!spare)
                return false;
            const int got = FF().avcodec_receive_frame(codec->Context(), spare.get());
            if (got == 0) {
                FramePtr out = std::move(spare);
                const auto wasCarried = carried.find(out->pts);
                if (wasCarried != carried.end()) {
                    out->pts = firstTime + wasCarried->second;
                    carried.erase(wasCarried);
                }
                ++givenOut;
                const std::int64_t at = out->pts - firstTime;
                if (!spoofing)
                    displayQueue.push_back(std::move(out));
                else if (at >= nextStored && at < static_cast<std::int64_t>(pictures.size()))
                    held[at] = std::move(out);
                return true;
            }
            if (got != AVERROR(EAGAIN) || !SendNext()) {
                finished = true;
                return false;
            }
        }
    }

    // The next picture for GetNextPicture; null when there is none. `index` is
    // its stored position.
    FramePtr NextFrame(std::int64_t& index, bool& repeated)
    {
        repeated = false;
        if (!spoofing) {
            if (displayQueue.empty())
                Produce();
            if (displayQueue.empty())
                return nullptr;
            FramePtr f = std::move(displayQueue.front());
            displayQueue.pop_front();
            index = f->pts - firstTime;
            return f;
        }
        if (nextStored >= static_cast<std::int64_t>(pictures.size()))
            return nullptr;
        const std::int64_t want = nextStored;
        for (;;) {
            auto it = held.find(want);
            if (it != held.end()) {
                FramePtr f = std::move(it->second);
                held.erase(it);
                ++nextStored;
                index = want;
                return f;
            }
            const bool lost = failed.count(want) || finished || held.size() > kMaxHeldPictures;
            if (lost) {
                ++nextStored;
                index = want;
                // An MPEG-4 VOP that was accepted but gave no picture is not coded:
                // it shows the picture before it again.
                if (tag == kMPEG4 && !failed.count(want) && lastPicture) {
                    FramePtr again = NewFrame();
                    if (again && FF().av_frame_ref(again.get(), lastPicture.get()) == 0) {
                        repeated = true;
                        return again;
                    }
                }
                return nullptr;
            }
            Produce();
        }
    }
};

std::shared_ptr<StreamDecoder> StreamDecoder::Create(std::uint32_t codecTag, std::uint32_t cacheImporterID)
{
    if (codecTag != kMPEG2 && codecTag != kH264 && codecTag != kMPEG4)
        return nullptr;
    const std::int32_t id = static_cast<std::int32_t>(cacheImporterID);
    std::uint64_t generation = 0;
    std::unique_ptr<BitstreamDecoder> codec = DecoderPool::Instance().Take(id, codecTag, generation);
    if (!codec)
        return nullptr;
    std::shared_ptr<StreamDecoder> decoder(new StreamDecoder(codecTag, cacheImporterID, std::move(codec)));
    decoder->mState->generation = generation;
    return decoder;
}

void StreamDecoder::PurgePoolByID(std::int32_t cacheImporterID) { DecoderPool::Instance().Purge(cacheImporterID); }

std::size_t StreamDecoder::PooledCount(std::int32_t cacheImporterID)
{
    return DecoderPool::Instance().IdleCount(cacheImporterID);
}

StreamDecoder::StreamDecoder(std::uint32_t codecTag, std::uint32_t cacheImporterID,
                             std::unique_ptr<BitstreamDecoder> codec)
    : mState(std::make_unique<State>())
{
    mState->tag = codecTag;
    mState->id = static_cast<std::int32_t>(cacheImporterID);
    mState->codec = std::move(codec);
    mState->spoofing = codecTag != kMPEG2;
    mState->chromaFormat = codecTag == kH264 ? 2 : (codecTag == kMPEG4 ? 2 : 1);
}

StreamDecoder::~StreamDecoder()
{
    mState->Retire();
    DecoderPool::Instance().Give(mState->id, mState->generation, std::move(mState->codec));
}

std::uint32_t StreamDecoder::GetCodecTag() const { return mState->tag; }

void StreamDecoder::SetChromaFormat(std::int32_t chromaFormat) { mState->chromaFormat = chromaFormat; }

void StreamDecoder::SetUseFrameSpoofing(bool on) { mState->spoofing = on; }

void StreamDecoder::SetCompressedBuffer(std::shared_ptr<brellcore::utility::RecycledMemory> buffer)
{
    State& s = *mState;
    s.Retire();
    s.buffer = std::move(buffer);
    s.wanted = -1;
    s.data = s.buffer ? s.buffer->Buffer() : nullptr;
    s.capacity = s.data ? s.buffer->Size() : 0;
    s.size = std::min(s.size, s.capacity);
}

void StreamDecoder::SetCompressedBuffer(const std::uint8_t* data, std::size_t size)
{
    State& s = *mState;
    s.Retire();
    s.buffer.reset();
    s.wanted = -1;
    s.data = data;
    s.capacity = data ? size : 0;
    s.size = s.capacity;
}

void StreamDecoder::SetInfo(std::uint64_t size)
{
    State& s = *mState;
    s.Retire();
    s.size = static_cast<std::size_t>(std::min<std::uint64_t>(size, s.capacity));
}

void StreamDecoder::SetPicturesWanted(std::int32_t count)
{
    mState->wanted = count < 0 ? -1 : count;
    if (mState->split)
        mState->sendLimit = mState->SendLimit();
}

void StreamDecoder::FlushCache()
{
    State& s = *mState;
    s.Retire();
    // MPEG-2 decides when the next buffer comes: one that begins where the
    // codec's last buffer ended carries on with it, any other flushes it.
    if (!s.Carries())
        s.codec->Flush();
}

void StreamDecoder::SetSPSData(const std::uint8_t* data, std::size_t size)
{
    if (data && size)
        mState->spsData.assign(data, data + size);
    else
        mState->spsData.clear();
}

bool StreamDecoder::FindSequenceHeader()
{
    State& s = *mState;
    if (s.data && s.size && HoldsSequenceHeader(s.tag, s.data, s.size))
        return true;
    if (!s.spsData.empty() && HoldsSequenceHeader(s.tag, s.spsData.data(), s.spsData.size()))
        return true;
    return !s.codec->Headers().empty();
}

bool StreamDecoder::ProcessSequenceHeader()
{
    State& s = *mState;
    if (!s.data || !s.size)
        return false;
    s.Split();
    if (s.pictures.empty())
        return false;

    // Keep the stream's headers for buffers that come without them.
    std::vector<std::uint8_t>& headers = s.codec->Headers();
    const CodedPicture& first = s.pictures.front();
    const std::uint8_t* firstBytes = s.data + first.begin;
    const std::size_t firstSize = first.end - first.begin;
    const bool own = HoldsSequenceHeader(s.tag, firstBytes, firstSize);
    if (s.tag == kH264 && own) {
        headers = ExtractParameterSets(firstBytes, firstSize);
    } else if (s.tag == kMPEG4) {
        if (own)
            headers = FindMPEG4Headers(firstBytes, firstSize);
        else if (!s.spsData.empty() && headers.empty())
            headers = FindMPEG4Headers(s.spsData.data(), s.spsData.size());
    } else if (s.tag == kMPEG2 && own) {
        headers = FindMPEG2SequenceHeader(firstBytes, firstSize);
    }
    if (!own && headers.empty())
        return false;

    const bool fresh = !s.codec->Context();
    if (!s.codec->Open())
        return false;
    if (!s.packet)
        s.packet.reset(FF().av_packet_alloc());
    if (!s.packet)
        return false;
    s.prefixHeaders = !own && fresh;

    // The first picture tells the codec the picture size (a pooled codec may
    // still hold the size of an earlier stream).
    AVCodecContext* context = s.codec->Context();
    if (s.nextInput == 0)
        s.SendNext();
    return context->width > 0 && context->height > 0;
}

std::uint32_t StreamDecoder::GetWidth() const
{
    const AVCodecContext* c = mState->codec->Context();
    return c && c->width > 0 ? static_cast<std::uint32_t>(c->width) : 0;
}

std::uint32_t StreamDecoder::GetHeight() const
{
    const AVCodecContext* c = mState->codec->Context();
    return c && c->height > 0 ? static_cast<std::uint32_t>(c->height) : 0;
}

bool StreamDecoder::SetDestinationBuffer(const PictureBuffer& destination)
{
    mState->hasDestination = IsUsablePicture(destination);
    mState->destination = destination;
    return mState->hasDestination;
}

bool StreamDecoder::SetDestinationBuffer(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                         std::uint8_t* const planes[3], const std::int32_t rowBytes[3])
{
    return SetDestinationBuffer(MakePlanarPicture(pixelFormat, width, height, planes, rowBytes));
}

bool StreamDecoder::SetDestinationBuffer(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                         std::uint8_t* pixels, std::int32_t rowBytes)
{
    return SetDestinationBuffer(MakePackedPicture(pixelFormat, width, height, pixels, rowBytes));
}

bool StreamDecoder::GetNextPicture(std::int32_t& temporalReference, std::int32_t& newGOP)
{
    State& s = *mState;
    temporalReference = 0;
    newGOP = 0;
    if (!s.split || !s.codec->Context())
        return false;
    std::int64_t index = -1;
    bool repeated = false;
    FramePtr frame = s.NextFrame(index, repeated);
    if (!frame)
        return false;
    if (index < 0 || index >= static_cast<std::int64_t>(s.pictures.size()))
        return false;  // a picture of no packet of this buffer

    s.lastIndex = static_cast<std::int32_t>(index);
    if (s.tag == kMPEG2 && !s.spoofing) {
        temporalReference = s.pictures[index].temporalReference;
        const std::int32_t gop = s.gopOfPicture[index];
        newGOP = gop != s.lastGOP ? 1 : 0;
        s.lastGOP = gop;
    } else {
        temporalReference = static_cast<std::int32_t>(index);
        newGOP = index == 0 ? 1 : 0;
    }
    if (s.Carries() && s.pictures[index].codingType == 1) {
        // Kept in case the next buffer begins with this key frame.
        s.lastKey = NewFrame();
        s.lastKeyIndex = index;
        if (s.lastKey && FF().av_frame_ref(s.lastKey.get(), frame.get()) < 0)
            s.lastKey.reset();
    }
    if (s.tag == kMPEG4 && !repeated) {
        s.lastPicture = NewFrame();
        if (s.lastPicture && FF().av_frame_ref(s.lastPicture.get(), frame.get()) < 0)
            s.lastPicture.reset();
    }
    if (!s.hasDestination)
        return false;
    WriteOptions options;
    options.fullRange = s.tag == kH264 && s.chromaFormat == 100;
    return s.codec->Writer().Write(*frame, s.destination, options) == 0;
}

std::int32_t StreamDecoder::GetLastPictureIndex() const { return mState->lastIndex; }

std::uint64_t StreamDecoder::PicturesDecoded() { return sPicturesSent.load(std::memory_order_relaxed); }

}  // namespace Quenza
