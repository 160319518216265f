/*
 * Decodes single intra frames with one libavcodec decoder and writes each picture into the
 * caller's buffer. Initialize must come first; each decode then checks its arguments, opens the
 * codec if needed, runs DecodeOne and hands the frame to the picture writer. Two JPEG 2000 field
 * codestreams are decoded separately and woven into one frame, while DNxHD rows may reach the
 * destination during the decode itself. One mutex guards all the state, and Release drops the
 * codec objects until Initialize is called again.
 */
#include "IntraDecompressor.h"

#include <algorithm>
#include <cstring>

#include "NalUnits.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/DecoderParameters.h"

namespace Quenza {

namespace {

// The four flags follow the order of IntraCodec's fields: shared resource, dropped top lines,
// field codestreams, macroblock row jobs. The array has static storage, so pointers from
// FindIntraCodec stay valid for the life of the process.
constexpr IntraCodec kIntraCodecs[] = {
    {kCodecDNxHD, AV_CODEC_ID_DNXHD, false, false, false, true},
    {kCodecAVCIntra, AV_CODEC_ID_H264, true, false, false, false},
    {kCodecMPEG2Intra, AV_CODEC_ID_MPEG2VIDEO, false, true, false, false},
    {kCodecJPEG2000, AV_CODEC_ID_JPEG2000, false, false, true, false},
    {kCodecMPEG4Studio, AV_CODEC_ID_MPEG4, false, false, false, false},
};

// Start of a JPEG 2000 codestream: SOC followed by SIZ.
bool IsCodestreamStart(const std::uint8_t* p) { return p[0] == 0xFF && p[1] == 0x4F && p[2] == 0xFF && p[3] == 0x51; }

// Where the second codestream of a field-coded frame starts; 0 when there is
// none. The first may sit in JP2 boxes; the bytes before the second belong to
// the first field.
std::size_t SecondCodestream(const std::uint8_t* data, std::size_t size)
{
    bool first = false;
    // Written as p + 4 <= size so that input shorter than a marker pair skips the loop without an
    // unsigned underflow. With starts at 85 and 5000, the first only sets the flag and 5000 is
    // returned; 0 can't be a real answer, since a first start must come before it.
    for (std::size_t p = 0; p + 4 <= size; ++p) {
        if (!IsCodestreamStart(data + p))
            continue;
        if (first)
            return p;
        first = true;
    }
    return 0;
}

// Interleaves two fields into one frame; `firstOnTop`: the first field gives the even rows.
bool Weave(const AVFrame& first, const AVFrame& second, bool firstOnTop, AVFrame& out)
{
    if (first.format != second.format || first.width != second.width || first.height != second.height)
        return false;
    // Drops the previous picture's buffer; av_frame_get_buffer then allocates from the format and
    // the doubled height set below.
    FF().av_frame_unref(&out);
    out.format = first.format;
    out.width = first.width;
    out.height = first.height * 2;
    if (FF().av_frame_get_buffer(&out, 0) < 0)
        return false;
    FF().av_frame_copy_props(&out, &first);
    const AVPixFmtDescriptor* desc = FF().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(first.format));
    int rowBytes[4] = {};
    // The visible bytes per row are needed because the line sizes include padding and may differ
    // between the three frames.
    if (!desc || FF().av_image_fill_linesizes(rowBytes, static_cast<AVPixelFormat>(first.format), first.width) < 0)
        return false;
    for (int p = 0; p < 4 && first.data[p]; ++p) {
        const int shift = (p == 1 || p == 2) ? desc->log2_chroma_h : 0;
        // Negating before and after the shift rounds up, so an odd height keeps its last chroma
        // row: height 5 with shift 1 gives 3 rows, not 2.
        const int rows = -((-first.height) >> shift);
        const AVFrame& top = firstOnTop ? first : second;
        const AVFrame& bottom = firstOnTop ? second : first;
        for (int r = 0; r < rows; ++r) {
            // Row r of the top field goes to frame row 2r and row r of the bottom field to 2r + 1.
            std::memcpy(out.data[p] + std::ptrdiff_t(2 * r) * out.linesize[p], top.data[p] + std::ptrdiff_t(r) * top.linesize[p],
                        static_cast<std::size_t>(rowBytes[p]));
            std::memcpy(out.data[p] + std::ptrdiff_t(2 * r + 1) * out.linesize[p],
                        bottom.data[p] + std::ptrdiff_t(r) * bottom.linesize[p], static_cast<std::size_t>(rowBytes[p]));
        }
    }
    return true;
}

}  // namespace

const IntraCodec* FindIntraCodec(std::uint32_t codecType)
{
    for (const IntraCodec& c : kIntraCodecs)
        if (c.type == codecType)
            return &c;
    return nullptr;
}

// The context's opaque pointer refers to mRowPlacer, which is declared after mContext and so would
// be destroyed before it. Release closes the codec while the placer still exists.
IntraDecompressor::~IntraDecompressor() { Release(); }

std::int32_t IntraDecompressor::Initialize(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                           const CodecParams& codecParams,
                                           const brellcore::proplist::PropList& decoderParameters)
{
    (void)codecParams;  // the codec reads the compression ID and sizes from each frame
    std::lock_guard<std::mutex> hold(mLock);
    if (width == 0 || height == 0 || width > 65536 || height > 65536)
        return kStatusInvalidArgument;
    mWidth = width;
    mHeight = height;
    mPixelFormat = pixelFormat;
    // Starts from defaults so that nothing from an earlier Initialize carries over.
    mOptions = WriteOptions();
    mOptions.fullRange = decoderParameters.GetBool(kDecodeToFullRange).value_or(false);
    if (const auto order = decoderParameters.GetInt(kJp2kComponentOrder)) {
        // The flag tells a missing key from a component order of 0.
        mOptions.hasComponentOrder = true;
        mOptions.componentOrder = static_cast<std::uint32_t>(*order);
    }
    mFieldType = decoderParameters.GetInt(kJp2kFieldType).value_or(0);
    mInitialized = true;
    // Makes an object usable again after Release; the next decode then opens a new context.
    mReleased = false;
    return kStatusOK;
}

void IntraDecompressor::SetSharedResource(std::shared_ptr<brellcore::utility::RecycledMemory> resource)
{
    std::lock_guard<std::mutex> hold(mLock);
    // Cleared first, so a null or empty resource also removes the earlier parameter sets.
    mParameterSets.clear();
    if (resource && resource->Buffer())
        mParameterSets = ExtractParameterSets(resource->Buffer(), resource->Size());
}

std::int32_t IntraDecompressor::Check(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination) const
{
    if (!mInitialized || mReleased)
        return kStatusNotInitialized;
    // The largest accepted input is 1 GiB, that limit included.
    if (!data || size == 0 || size > (std::size_t(1) << 30) || !IsUsablePicture(destination))
        return kStatusInvalidArgument;
    return kStatusOK;
}

std::int32_t IntraDecompressor::Open()
{
    // The open context is reused for later frames until Release.
    if (mContext)
        return kStatusOK;
    if (!LoadFFmpeg())
        return kStatusUnsupported;
    const AVCodec* codec = FF().avcodec_find_decoder(mCodec.codec);
    if (!codec)
        return kStatusUnsupported;
    CodecContextPtr context(FF().avcodec_alloc_context3(codec));
    mPacket.reset(FF().av_packet_alloc());
    mFrame = NewFrame();
    if (!context || !mPacket || !mFrame)
        return kStatusOutOfMemory;
    // With one thread the codec's jobs and buffer callback run on the calling thread, under mLock,
    // so the row placer's state needs no locking of its own.
    context->thread_count = 1;
    // Intra pictures need no reordering; every coded picture is shown.
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    // The buffer callback and thread type must be set before avcodec_open2, while the job runner
    // is replaced only after it.
    if (mCodec.macroblockRowJobs)
        mRowPlacer.PrepareContext(*context);
    if (FF().avcodec_open2(context.get(), codec, nullptr) < 0)
        return kStatusUnsupported;
    if (mCodec.macroblockRowJobs)
        mRowPlacer.ContextOpened(*context);
    // Stored only once opening has succeeded; after a failure the local pointer frees the context
    // and the next decode tries again.
    mContext = std::move(context);
    return kStatusOK;
}

std::int32_t IntraDecompressor::DecodeOne(const std::uint8_t* data, std::size_t size, AVFrame* into)
{
    // NAL type 7 is the H.264 sequence parameter set. A frame that lacks one gets the stored sets
    // in front, since the decoder can't interpret its slices without them.
    const bool addParameterSets =
        mCodec.codec == AV_CODEC_ID_H264 && !mParameterSets.empty() && !HasNalType(data, size, 7);
    const std::size_t prefix = addParameterSets ? mParameterSets.size() : 0;
    // The packet size is an int, so the whole input with its padding must fit in one.
    if (size + prefix > std::size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return kStatusInvalidArgument;
    try {
        mInput.resize(prefix + size + AV_INPUT_BUFFER_PADDING_SIZE);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    if (prefix)
        std::memcpy(mInput.data(), mParameterSets.data(), prefix);
    std::memcpy(mInput.data() + prefix, data, size);
    // libavcodec's bitstream readers may read past the end of the data, so the padding must be
    // there and be zero.
    std::memset(mInput.data() + prefix + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    FF().av_packet_unref(mPacket.get());
    mPacket->data = mInput.data();
    mPacket->size = static_cast<int>(prefix + size);
    mPacket->flags = AV_PKT_FLAG_KEY;
    FF().av_frame_unref(into);
    int sent = FF().avcodec_send_packet(mContext.get(), mPacket.get());
    // The packet only borrowed mInput, which the next call may reallocate, so no pointer to it is
    // left behind.
    mPacket->data = nullptr;
    mPacket->size = 0;
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        FF().avcodec_flush_buffers(mContext.get());
        return kStatusDecodeFailed;
    }
    int got = FF().avcodec_receive_frame(mContext.get(), into);
    if (got == AVERROR(EAGAIN)) {
        // A decoder that holds the picture back gives it when drained.
        FF().avcodec_send_packet(mContext.get(), nullptr);
        got = FF().avcodec_receive_frame(mContext.get(), into);
        // Draining puts the decoder in an end-of-stream state in which it takes no more packets;
        // the flush readies it for the next frame.
        FF().avcodec_flush_buffers(mContext.get());
    }
    if (got < 0)
        return kStatusDecodeFailed;
    return kStatusOK;
}

// The caller must hold mLock.
std::int32_t IntraDecompressor::DecodeLocked(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination)
{
    std::int32_t status = Check(data, size, destination);
    if (status != kStatusOK)
        return status;
    status = Open();
    if (status != kStatusOK)
        return status;

    const AVFrame* picture = mFrame.get();
    const std::size_t second = mCodec.fieldCodestreams && mFieldType != 0 ? SecondCodestream(data, size) : 0;
    if (second) {
        if (!mSecondField)
            mSecondField = NewFrame();
        if (!mWoven)
            mWoven = NewFrame();
        if (!mSecondField || !mWoven)
            return kStatusOutOfMemory;
        // Each field needs its own frame, because DecodeOne unreferences its target before
        // decoding.
        if ((status = DecodeOne(data, second, mFrame.get())) != kStatusOK ||
            (status = DecodeOne(data + second, size - second, mSecondField.get())) != kStatusOK)
            return status;
        // Field type 2 puts the first codestream on the odd rows; other nonzero types put it on
        // the even rows.
        if (!Weave(*mFrame, *mSecondField, mFieldType != 2, *mWoven))
            return kStatusDecodeFailed;
        picture = mWoven.get();
    } else {
        // A DNxHD picture's rows are placed as the codec decodes them.
        mRowPlacer.Begin(mCodec.macroblockRowJobs && !mCodec.dropsTopLines ? &destination : nullptr, mOptions);
        status = DecodeOne(data, size, mFrame.get());
        // Redirected jobs leave their samples in the band buffer, not in the frame. If the rows
        // can't count as placed, the frame is incomplete, and a second decode without a
        // destination fills it.
        if (status == kStatusOK && mRowPlacer.MustDecodeAgain(*mFrame)) {
            mRowPlacer.Begin(nullptr, mOptions);
            status = DecodeOne(data, size, mFrame.get());
        }
        // End clears the destination and frame pointers but keeps the placement record, which
        // Placed reads below.
        mRowPlacer.End();
        if (status != kStatusOK)
            return status;
    }

    WriteOptions options = mOptions;
    // D-10 pictures carry VBI lines above the active picture: a caller asking
    // for fewer lines gets the bottom ones.
    if (mCodec.dropsTopLines && destination.width == static_cast<std::uint32_t>(picture->width) &&
        destination.height < static_cast<std::uint32_t>(picture->height))
        options.cropTop = static_cast<std::uint32_t>(picture->height) - destination.height;
    // When the placement holds, the writer also gets the flags of the destination rows already
    // written.
    status = mRowPlacer.Placed(*picture, options)
                 ? mWriter.Write(*picture, destination, options, mRowPlacer.PlacedRows())
                 : mWriter.Write(*picture, destination, options);
    // Comes after the write because picture may point to this frame.
    FF().av_frame_unref(mFrame.get());
    return status;
}

std::int32_t IntraDecompressor::Decompress(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination)
{
    std::lock_guard<std::mutex> hold(mLock);
    return DecodeLocked(data, size, destination);
}

std::int32_t IntraDecompressor::DecompressSynchronous(const std::uint8_t* data, std::size_t size,
                                                      const PictureBuffer& destination)
{
    return Decompress(data, size, destination);
}

std::int32_t IntraDecompressor::DecompressAsync(const std::uint8_t* data, std::size_t size,
                                                const PictureBuffer& destination, DecodeCompletion completion)
{
    // The decode finishes before this returns, so the caller's bytes are never
    // read afterwards; the completion reports its result.
    std::int32_t status;
    {
        std::lock_guard<std::mutex> hold(mLock);
        // Argument and state errors are returned directly, without calling the completion.
        status = Check(data, size, destination);
        if (status != kStatusOK)
            return status;
        // Calls DecodeLocked rather than Decompress, which would lock the non-recursive mutex a
        // second time.
        status = DecodeLocked(data, size, destination);
    }
    // Runs after the lock is dropped, so the completion may call back into this object.
    if (completion)
        completion(status);
    // Means only that the request was accepted; a failed decode is reported through the completion
    // alone.
    return kStatusOK;
}

void IntraDecompressor::Release()
{
    std::lock_guard<std::mutex> hold(mLock);
    mReleased = true;
    mContext.reset();
    mPacket.reset();
    mFrame.reset();
    mSecondField.reset();
    mWoven.reset();
    // Assigning a new vector gives the memory back, whereas clear would keep the capacity.
    mInput = std::vector<std::uint8_t>();
}

}  // namespace Quenza
