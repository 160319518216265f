#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// A clip opened and described through the benchmarks' test host, whose frames
// are asked for with selector 47 at the clip's own size and format; it is
// quieted and closed with the object.
class BenchClip {
public:
    explicit BenchClip(const std::filesystem::path& file);
    ~BenchClip();
    BenchClip(const BenchClip&) = delete;
    BenchClip& operator=(const BenchClip&) = delete;

    bool Ready() const { return mTicks > 0; }
    void* Importer() const { return mImporter; }
    std::int64_t Ticks() const { return mTicks; }
    std::uint32_t Width() const { return mWidth; }
    std::uint32_t Height() const { return mHeight; }

    // One frame, disposed at once; false when none came.
    bool Frame(std::int64_t frame);

private:
    std::u16string mPath;
    void* mImporter = nullptr;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::int64_t mTicks = 0;
};

// libavcodec on the video packets of a file, one thread, no conversion: the
// peer the decode benchmarks measure the plug-in against.
class BenchLibavDecoder {
public:
    explicit BenchLibavDecoder(const std::filesystem::path& file);
    ~BenchLibavDecoder();
    BenchLibavDecoder(const BenchLibavDecoder&) = delete;
    BenchLibavDecoder& operator=(const BenchLibavDecoder&) = delete;
    bool Ready() const { return mReady; }

    // Reads the video packets that hold the first COUNT pictures, so that a
    // decode of them measures the codec alone.
    void ReadPackets(std::int64_t count);
    // Decodes the packets read (from the codec's start); the pictures it gave.
    std::int64_t DecodePackets();
    // Decodes the packets read as the plug-in's GOP decodes take them: each GOP
    // from its key frame without the B pictures shown before it, then the next
    // key frame and the B pictures shown before that one, the codec drained at
    // the end of each. The pictures given; each GOP's key frame is decoded twice.
    std::int64_t DecodePacketsAsGOPs();
    // Decodes from where the file stands until a picture of UNTILPTS.
    std::int64_t Decode(std::int64_t count, std::int64_t untilPts = -1);
    // Seeks to the key frame at or before FRAME and decodes up to it.
    bool DecodeTo(std::int64_t frame);

private:
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    int mStream = -1;
    bool mReady = false;
    std::vector<AVPacket*> mPackets;
};
