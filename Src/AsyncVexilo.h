#pragma once
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "AsyncImporter.h"
#include "Tevlon/IdentifiedDecodeQueue.h"
#include "brellcore/threads/AsyncThreadedExecutor.h"

namespace Vexilo {

class DecoderStateMXF;
class EssenceDescriptor;
class MediaFileDescriptor;
class PacketStreamReader;

// The asynchronous importer of one open file: each frame the host asks for
// becomes a decode request on the file's decode queue (a GOP request for
// long-GOP pictures, a frame request otherwise), answers which frames the
// host's cache holds, cancels, flushes, and offers the nearest I-frame while
// the host scrubs fast through long-GOP material. Reads of the requests run on
// a serial I/O executor of its own.
//
// Frames are clip frames in display order from 0 to the clip's last, the same
// the synchronous frame request serves and files.
class AsyncVexilo : public Importer::AsyncImporter {
public:
    AsyncVexilo(std::shared_ptr<DecoderStateMXF> decoderState, TVL::IdentifiedDecodeQueuePtr decodeQueue);
    // Flushes first: every request ends before the object goes.
    ~AsyncVexilo() override;

    std::int32_t OnInitiateAsyncIO(void* block) override;
    std::int32_t OnCancelAsyncIO(void* block) override;
    std::int32_t OnFlush() override;
    std::int32_t OnAliasRequest(void* record) override;
    std::int32_t OnGetCachedFrame(void* record) override;

    // The clip frame of a host time, inside the clip.
    std::int64_t ClampFrame(std::int64_t time) const;
    static bool IsFastScrub(std::uint32_t renderIntent, double rate);
    bool IsLongGOPCodec() const;
    // The 16 bytes that name a request of that time and stream format.
    TVL::DecodeIdentifier MakeFrameIdentifier(std::int64_t time, const void* format) const;

    // Objects alive in the process (tests).
    static std::size_t LiveCount();

    // While the host plays forwards frame after frame, each GOP request also asks
    // for the frame this many frames further on (0: never), so that GOPs beyond
    // the host's few requests in flight are read and decoded in time. The read
    // of a frame asked for ahead takes two GOPs where they are short.
    static constexpr std::int32_t kDefaultReadAheadFrames = 72;
    static constexpr std::int32_t kReadAheadGOPs = 2;
    // What the read-ahead falls back to once a frame decoded ahead has left the
    // host's frame cache before the host asked for it: a cache with too little
    // room for the frames read ahead.
    static constexpr std::int32_t kShortReadAheadFrames = 24;

private:
    // The GOP request of a frame some way past FRAME in sequential play: made
    // with the identifier the host's own request of that frame will have, so the
    // queue takes the two for one.
    void ReadAhead(std::int64_t frame, const void* format, std::uint32_t width, std::uint32_t height);
    // Whether FRAME, which the read-ahead of this run of sequential play covered
    // some time ago, is neither cached nor being read while later frames read
    // ahead are: the host's frame cache dropped it unused.
    bool DroppedFromCache(std::int64_t frame) const;
    // After such a drop: the read-ahead keeps to kShortReadAheadFrames and one
    // GOP a read for the rest of the object's life.
    void ShortenReadAhead(std::int64_t frame);
    // The file's long-GOP flag, kept for the file asked for last: reading it
    // from the file waits for the file's lock, which the read of a GOP holds
    // while it runs, and the flag does not change while the file is open.
    bool IsLongGOPFile(const std::shared_ptr<MediaFileDescriptor>& file);

    std::shared_ptr<DecoderStateMXF> mDecoderState;
    TVL::IdentifiedDecodeQueuePtr mDecodeQueue;
    brellcore::threads::ExecutorPtr mIOExecutor;
    // The readers of the "@ANC" and "@DVM" streams, one each, made on the
    // stream's first request.
    std::shared_ptr<PacketStreamReader> mAncillaryReader;
    std::shared_ptr<PacketStreamReader> mDolbyReader;
    const std::int32_t mReadAheadFrames;
    std::atomic<bool> mShortReadAhead{false};
    // The first and the last frame asked for ahead in this run of sequential
    // play (-1: none yet).
    std::atomic<std::int64_t> mReadAheadFrom{-1};
    std::atomic<std::int64_t> mReadAheadTo{-1};
    // The frame of the last picture request, to tell sequential play.
    std::atomic<std::int64_t> mLastFrame{std::numeric_limits<std::int64_t>::min()};
    std::mutex mLongGOPLock;
    std::shared_ptr<MediaFileDescriptor> mLongGOPFile;
    bool mLongGOPFlag = false;
};

}  // namespace Vexilo
