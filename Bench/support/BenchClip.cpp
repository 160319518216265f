/*
 * Gives the benchmarks two ways to get pictures from a file: through the plug-in, by sending
 * selectors to the shared test host, and straight from libavcodec. The plug-in side opens the
 * file, asks for its information with the importer it got, and then requests frames by time. The
 * libav side either keeps packets in memory with ReadPackets and decodes them repeatedly, or reads
 * and decodes as it goes. Both ways of reading advance the same demuxer, so Decode continues where
 * earlier reads stopped.
 */
#include "BenchClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "BenchHost.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/Selectors.h"
#include "hostsdk/VrastSuite.h"
#include "testhost/RecordBuilders.h"
#include "testhost/VrastSuiteHost.h"

namespace {
VexiloHost::TestHost& Host() { return BenchHost(); }
}  // namespace

BenchClip::BenchClip(const std::filesystem::path& file) : mPath(std::filesystem::absolute(file).u16string())
{
    VexiloHost::OpenRequest open(mPath);
    if (Host().Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()) != 0)
        return;
    // Kept before the information request, so the destructor still closes the file if that request
    // fails.
    mImporter = open.Importer();
    VexiloHost::InfoRequest info(mPath);
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, mImporter);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    if (Host().Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()) != 0)
        return;
    mWidth = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageWidth);
    mHeight = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageHeight);
    const auto numerator = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateNumerator);
    const auto denominator = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateDenominator);
    // Ticks per frame: 25/1 gives 10160640000 and 30000/1001 gives 8475667200. Multiplying before
    // dividing keeps these exact. A zero numerator leaves 0, which Ready() reports as not ready.
    mTicks = numerator ? 254016000000LL * denominator / numerator : 0;
}

BenchClip::~BenchClip()
{
    if (!mImporter)
        return;
    Host().Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(mImporter));
    Host().Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(mImporter));
}

bool BenchClip::Frame(std::int64_t frame)
{
    std::uint8_t format[hostsdk::FrameFormatRecord::kMinSize] = {};
    hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kWidth, mWidth);
    hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kHeight, mHeight);
    hostsdk::VrastHandle buffer = nullptr;
    std::uint8_t record[hostsdk::FrameRequestRecord::kMinSize] = {};
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kImporter, mImporter);
    hostsdk::WriteField<std::int64_t>(record, hostsdk::FrameRequestRecord::kTime, frame * mTicks);
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kFormat, format);
    hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kResultHandle, &buffer);
    const std::int32_t answer = Host().Call(hostsdk::kSelectorGetSourceVideo, 0, hostsdk::AsArgument(record));
    // Disposed whatever the answer, so a buffer handed over along with an error is not leaked.
    if (buffer)
        VexiloHost::VrastSuiteHost::Table()->dispose(buffer);
    return answer == 0 && buffer;
}

BenchLibavDecoder::BenchLibavDecoder(const std::filesystem::path& file)
{
    // An early return leaves mReady false and the later pointers null, which the libav free calls
    // in the destructor accept.
    if (avformat_open_input(&mFormat, file.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(mFormat, nullptr) < 0)
        return;
    mStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (mStream < 0)
        return;
    const AVCodecParameters* parameters = mFormat->streams[mStream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    mCodec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(mCodec, parameters);
    mCodec->thread_count = 1;
    if (avcodec_open2(mCodec, codec, nullptr) < 0)
        return;
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    mReady = true;
}

BenchLibavDecoder::~BenchLibavDecoder()
{
    for (AVPacket*& packet : mPackets)
        av_packet_free(&packet);
    av_frame_free(&mFrame);
    av_packet_free(&mPacket);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormat);
}

void BenchLibavDecoder::ReadPackets(std::int64_t count)
{
    // Packets come in decode order, so four more than asked for leave room for reordered pictures.
    // The size covers earlier calls too: repeating the same count reads nothing more.
    while (static_cast<std::int64_t>(mPackets.size()) < count + 4 && av_read_frame(mFormat, mPacket) >= 0) {
        if (mPacket->stream_index == mStream)
            mPackets.push_back(av_packet_clone(mPacket));
        av_packet_unref(mPacket);
    }
}

std::int64_t BenchLibavDecoder::DecodePackets()
{
    // Clears what the previous pass left in the codec, so the same packets can be sent again. No
    // drain follows, so pictures still held at the end are not counted.
    avcodec_flush_buffers(mCodec);
    std::int64_t decoded = 0;
    for (AVPacket* packet : mPackets)
        if (avcodec_send_packet(mCodec, packet) >= 0)
            while (avcodec_receive_frame(mCodec, mFrame) >= 0)
                ++decoded;
    return decoded;
}

// Takes the packets from one key frame to the next as a unit. For I0 P3 B1 B2 I6 B4 B5 P9,
// numbered by display time, the first unit sends I0 P3 B1 B2 I6 B4 B5; the second starts at I6,
// leaves out B4 and B5, and goes on with P9 if another key frame follows. The last key frame
// starts no unit, so fewer than two key frames give 0.
std::int64_t BenchLibavDecoder::DecodePacketsAsGOPs()
{
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < mPackets.size(); ++i)
        if (mPackets[i]->flags & AV_PKT_FLAG_KEY)
            keys.push_back(i);
    const auto shownBefore = [&](std::size_t i, std::size_t key) {
        return mPackets[i]->pts != AV_NOPTS_VALUE && mPackets[key]->pts != AV_NOPTS_VALUE &&
               mPackets[i]->pts < mPackets[key]->pts;
    };
    std::int64_t decoded = 0;
    for (std::size_t g = 0; g + 1 < keys.size(); ++g) {
        avcodec_flush_buffers(mCodec);
        const std::size_t key = keys[g];
        const std::size_t next = keys[g + 1];
        std::vector<std::size_t> order{key};
        for (std::size_t i = key + 1; i < next; ++i)
            if (!shownBefore(i, key))
                order.push_back(i);
        order.push_back(next);
        for (std::size_t i = next + 1; i < mPackets.size() && shownBefore(i, next); ++i)
            order.push_back(i);
        for (const std::size_t i : order)
            if (avcodec_send_packet(mCodec, mPackets[i]) >= 0)
                while (avcodec_receive_frame(mCodec, mFrame) >= 0)
                    ++decoded;
        // A null packet drains the codec, which then takes no more input until the flush at the
        // top of the loop.
        avcodec_send_packet(mCodec, nullptr);
        while (avcodec_receive_frame(mCodec, mFrame) >= 0)
            ++decoded;
    }
    return decoded;
}

std::int64_t BenchLibavDecoder::Decode(std::int64_t count, std::int64_t untilPts)
{
    std::int64_t decoded = 0;
    // The count is tested between packets, so a packet that yields several pictures can take the
    // result past it.
    while (decoded < count && av_read_frame(mFormat, mPacket) >= 0) {
        if (mPacket->stream_index == mStream && avcodec_send_packet(mCodec, mPacket) >= 0) {
            while (avcodec_receive_frame(mCodec, mFrame) >= 0) {
                ++decoded;
                if (untilPts >= 0 && mFrame->pts >= untilPts) {
                    av_packet_unref(mPacket);
                    return decoded;
                }
            }
        }
        av_packet_unref(mPacket);
    }
    return decoded;
}

bool BenchLibavDecoder::DecodeTo(std::int64_t frame)
{
    const AVStream* stream = mFormat->streams[mStream];
    // Converts a frame number to stream time: at 25 frames a second and a time base of 1/12800,
    // frame 10 becomes 5120.
    const std::int64_t pts = av_rescale_q(frame, av_inv_q(stream->r_frame_rate), stream->time_base);
    // The target is also the upper bound, so the seek cannot land after it.
    if (avformat_seek_file(mFormat, mStream, INT64_MIN, pts, pts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(mCodec);
    return Decode(1 << 20, pts) > 0;
}
