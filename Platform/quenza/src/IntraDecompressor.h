#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "FFmpeg.h"
#include "MacroblockRows.h"
#include "PictureWriter.h"
#include "Quenza/DecompressorBase.h"

namespace Quenza {

// What distinguishes the frame-by-frame codecs.
struct IntraCodec {
    std::uint32_t type;
    AVCodecID codec;
    bool wantsSharedResource;  // AVC-Intra: the stream's parameter sets
    bool dropsTopLines;        // MPEG-2 intra (D-10): VBI lines above the picture
    bool fieldCodestreams;     // JPEG 2000: an interlaced frame holds two field codestreams
    // DNxHD: the codec decodes a picture (each field of an interlaced one) in
    // jobs of one 16-line macroblock row, job n for row n.
    bool macroblockRowJobs;
};

// The row of a codec type; null when the library does not decode it.
const IntraCodec* FindIntraCodec(std::uint32_t codecType);

// A decompressor over one libavcodec decoder, opened on the first decode.
class IntraDecompressor final : public DecompressorBase {
public:
    explicit IntraDecompressor(const IntraCodec& codec) : mCodec(codec) {}
    ~IntraDecompressor() override;

    bool WantsSharedResource() const override { return mCodec.wantsSharedResource; }
    std::int32_t Initialize(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                            const CodecParams& codecParams,
                            const brellcore::proplist::PropList& decoderParameters) override;
    void SetSharedResource(std::shared_ptr<brellcore::utility::RecycledMemory> resource) override;
    std::int32_t Decompress(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination) override;
    std::int32_t DecompressSynchronous(const std::uint8_t* data, std::size_t size,
                                       const PictureBuffer& destination) override;
    std::int32_t DecompressAsync(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination,
                                 DecodeCompletion completion) override;
    void Release() override;

private:
    std::int32_t Check(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination) const;
    std::int32_t DecodeLocked(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination);
    std::int32_t Open();
    // Decodes one codestream or frame into mFrame (or `into`).
    std::int32_t DecodeOne(const std::uint8_t* data, std::size_t size, AVFrame* into);

    const IntraCodec& mCodec;
    std::mutex mLock;
    bool mInitialized = false;
    bool mReleased = false;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mPixelFormat = 0;
    WriteOptions mOptions;
    std::int32_t mFieldType = 0;
    std::vector<std::uint8_t> mParameterSets;  // SPS and PPS units of the shared resource
    CodecContextPtr mContext;
    PacketPtr mPacket;
    FramePtr mFrame;
    FramePtr mSecondField;
    FramePtr mWoven;
    std::vector<std::uint8_t> mInput;
    PictureWriter mWriter;
    MacroblockRowPlacer mRowPlacer{mWriter};
};

}  // namespace Quenza
