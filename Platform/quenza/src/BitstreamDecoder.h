#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CodedPictures.h"
#include "FFmpeg.h"
#include "PictureWriter.h"
#include "StreamCarry.h"

namespace Quenza {

// The pooled part of a stream decoder: one libavcodec decoder (opened on first
// use), the stream headers it has seen, the writer of its pictures (whose
// scaler and scratch frames a conversion sets up once) and the end of its last
// buffer, kept between the GOPs of one file.
class BitstreamDecoder {
public:
    using Splitter = std::vector<CodedPicture> (*)(const std::uint8_t*, std::size_t);

    BitstreamDecoder(std::uint32_t codecTag, AVCodecID codec, Splitter splitter)
        : mCodecTag(codecTag), mCodec(codec), mSplitter(splitter)
    {
    }

    std::uint32_t CodecTag() const { return mCodecTag; }
    AVCodecID Codec() const { return mCodec; }
    std::vector<CodedPicture> Split(const std::uint8_t* data, std::size_t size) const { return mSplitter(data, size); }

    // Opens the codec when it is not open yet; false when it cannot be opened.
    bool Open();
    AVCodecContext* Context() const { return mContext.get(); }
    // Drops the pictures the codec still holds (and with them the end of the
    // last buffer that a following one could carry on from).
    void Flush();

    // The stream's headers (sequence header, parameter sets, VOL), given to a
    // buffer that lacks them; empty until seen.
    std::vector<std::uint8_t>& Headers() { return mHeaders; }

    PictureWriter& Writer() { return mWriter; }

    // The end of the last buffer, for a buffer that carries on from it.
    StreamCarry& Carry() { return mCarry; }

private:
    std::uint32_t mCodecTag;
    AVCodecID mCodec;
    Splitter mSplitter;
    CodecContextPtr mContext;
    std::vector<std::uint8_t> mHeaders;
    PictureWriter mWriter;
    StreamCarry mCarry;
};

struct MPEG2Decoder {
    static std::unique_ptr<BitstreamDecoder> CreateDecoder();
};
struct H264Decoder {
    static std::unique_ptr<BitstreamDecoder> CreateDecoder();
};
struct MPEG4Decoder {
    static std::unique_ptr<BitstreamDecoder> CreateDecoder();
};

// A new codec object for the tag ('mpg2', 'avc ', 'mpg4'); null for another.
std::unique_ptr<BitstreamDecoder> CreateBitstreamDecoder(std::uint32_t codecTag);

// The idle codec objects of each cache importer identifier. Objects taken out
// come back when their decoder ends, unless the identifier was purged since.
class DecoderPool {
public:
    static DecoderPool& Instance();
    // An idle object for the tag, or a new one; `generation` tells Give whether
    // the pool was purged meanwhile.
    std::unique_ptr<BitstreamDecoder> Take(std::int32_t id, std::uint32_t codecTag, std::uint64_t& generation);
    void Give(std::int32_t id, std::uint64_t generation, std::unique_ptr<BitstreamDecoder> decoder);
    void Purge(std::int32_t id);
    std::size_t IdleCount(std::int32_t id);
};

}  // namespace Quenza
