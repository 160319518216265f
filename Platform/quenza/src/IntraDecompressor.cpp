#include "IntraDecompressor.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <mmintrin.h>
#endif

#include "NalUnits.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/DecoderParameters.h"

namespace Quenza {

namespace {

constexpr IntraCodec kIntraCodecs[] = {
    {kCodecDNxHD, AV_CODEC_ID_DNXHD, false, false, false, true},
    {kCodecAVCIntra, AV_CODEC_ID_H264, true, false, false, false},
    {kCodecMPEG2Intra, AV_CODEC_ID_MPEG2VIDEO, false, true, false, false},
    {kCodecJPEG2000, AV_CODEC_ID_JPEG2000, false, false, true, false},
    {kCodecMPEG4Studio, AV_CODEC_ID_MPEG4, false, false, false, false},
};

constexpr int kMacroblockRows = 16;
constexpr std::uintptr_t kBandAlignment = 64;
// Rows of each plane in the band buffer: a macroblock row, twice over, so that
// even the rows of a field (every other row from the first or second) fit.
constexpr int kBandRows = 2 * kMacroblockRows;

// Leaves the processor's MMX state clear for floating-point code, as
// libavcodec's own job runner does after a codec's jobs.
inline void ClearMMXState()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_empty();
#endif
}

// Start of a JPEG 2000 codestream: SOC followed by SIZ.
bool IsCodestreamStart(const std::uint8_t* p) { return p[0] == 0xFF && p[1] == 0x4F && p[2] == 0xFF && p[3] == 0x51; }

// Where the second codestream of a field-coded frame starts; 0 when there is
// none. The first may sit in JP2 boxes; the bytes before the second belong to
// the first field.
std::size_t SecondCodestream(const std::uint8_t* data, std::size_t size)
{
    bool first = false;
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
    FF().av_frame_unref(&out);
    out.format = first.format;
    out.width = first.width;
    out.height = first.height * 2;
    if (FF().av_frame_get_buffer(&out, 0) < 0)
        return false;
    FF().av_frame_copy_props(&out, &first);
    const AVPixFmtDescriptor* desc = FF().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(first.format));
    int rowBytes[4] = {};
    if (!desc || FF().av_image_fill_linesizes(rowBytes, static_cast<AVPixelFormat>(first.format), first.width) < 0)
        return false;
    for (int p = 0; p < 4 && first.data[p]; ++p) {
        const int shift = (p == 1 || p == 2) ? desc->log2_chroma_h : 0;
        const int rows = -((-first.height) >> shift);
        const AVFrame& top = firstOnTop ? first : second;
        const AVFrame& bottom = firstOnTop ? second : first;
        for (int r = 0; r < rows; ++r) {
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
    mOptions = WriteOptions();
    mOptions.fullRange = decoderParameters.GetBool(kDecodeToFullRange).value_or(false);
    if (const auto order = decoderParameters.GetInt(kJp2kComponentOrder)) {
        mOptions.hasComponentOrder = true;
        mOptions.componentOrder = static_cast<std::uint32_t>(*order);
    }
    mFieldType = decoderParameters.GetInt(kJp2kFieldType).value_or(0);
    mInitialized = true;
    mReleased = false;
    return kStatusOK;
}

void IntraDecompressor::SetSharedResource(std::shared_ptr<brellcore::utility::RecycledMemory> resource)
{
    std::lock_guard<std::mutex> hold(mLock);
    mParameterSets.clear();
    if (resource && resource->Buffer())
        mParameterSets = ExtractParameterSets(resource->Buffer(), resource->Size());
}

std::int32_t IntraDecompressor::Check(const std::uint8_t* data, std::size_t size, const PictureBuffer& destination) const
{
    if (!mInitialized || mReleased)
        return kStatusNotInitialized;
    if (!data || size == 0 || size > (std::size_t(1) << 30) || !IsUsablePicture(destination))
        return kStatusInvalidArgument;
    return kStatusOK;
}

std::int32_t IntraDecompressor::Open()
{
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
    context->thread_count = 1;
    // Intra pictures need no reordering; every coded picture is shown.
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    if (mCodec.macroblockRowJobs) {
        context->opaque = this;
        context->get_buffer2 = &IntraDecompressor::GetBuffer;
        // No frame threads (there is one thread), which a buffer callback
        // that is not thread-safe would have to be declared for.
        context->thread_type = FF_THREAD_SLICE;
    }
    if (FF().avcodec_open2(context.get(), codec, nullptr) < 0)
        return kStatusUnsupported;
    // The codec's jobs run here, one after the other on the calling thread as
    // libavcodec runs them with one thread, each followed by its rows.
    if (mCodec.macroblockRowJobs)
        context->execute2 = &IntraDecompressor::RunJobs;
    mContext = std::move(context);
    return kStatusOK;
}

int IntraDecompressor::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* self = static_cast<IntraDecompressor*>(context->opaque);
    self->mRows.frame = frame;
    self->mRows.passes = 0;
    self->mRows.placing = self->mRows.redirected = false;
    return FF().avcodec_default_get_buffer2(context, frame, flags);
}

int IntraDecompressor::RunJobs(AVCodecContext* context, int (*job)(AVCodecContext*, void*, int, int), void* argument,
                               int* results, int count)
{
    auto* self = static_cast<IntraDecompressor*>(context->opaque);
    const int pass = self->mRows.passes++;
    for (int n = 0; n < count; ++n) {
        self->JobStarts(pass, n, count);
        const int result = job(context, argument, n, 0);
        if (results)
            results[n] = result;
        self->JobDone(pass, n, result >= 0);
    }
    self->EndRedirect();
    ClearMMXState();
    return 0;
}

void IntraDecompressor::JobStarts(int pass, int job, int count)
{
    RowPlacement& rows = mRows;
    if (!rows.destination || !rows.frame)
        return;
    AVFrame& f = *rows.frame;
    if (job == 0 && pass == 0) {
        // The rows are placed only when the jobs are the picture's macroblock
        // rows (or each field's) and its samples go to the destination as they are.
        const bool interlaced = f.interlaced_frame != 0;
        const int lines = interlaced ? (f.height + 1) / 2 : f.height;
        rows.placing = f.height > 0 && count == (lines + kMacroblockRows - 1) / kMacroblockRows &&
                       mWriter.PlacesRows(f, *rows.destination, mOptions);
        for (int p = 0; p < 3; ++p) {
            rows.data[p] = f.data[p];
            rows.linesize[p] = f.linesize[p];
        }
        rows.width = f.width;
        rows.height = f.height;
        rows.format = f.format;
        rows.interlaced = interlaced;
        if (rows.placing)
            rows.placed.assign(rows.destination->height, 0);
        // A progressive picture's rows are needed only until they are placed,
        // so every job writes into the same small band buffer, which stays in
        // the processor's caches, instead of its own rows of the picture.
        rows.redirected = false;
        if (rows.placing && !interlaced && !f.data[3] && f.linesize[0] > 0 && f.linesize[1] > 0 && f.linesize[2] > 0) {
            std::size_t bytes = 0;
            for (int p = 0; p < 3; ++p)
                bytes += static_cast<std::size_t>(f.linesize[p]) * kBandRows;
            try {
                if (rows.band.size() < bytes + kBandAlignment)
                    rows.band.resize(bytes + kBandAlignment);
                rows.redirected = true;
            } catch (const std::bad_alloc&) {
                rows.redirected = false;
            }
        }
    }
    if (!rows.redirected || pass != 0)
        return;
    // The picture's planes as seen from job n: its row 16n at the band's first row.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(rows.band.data());
    std::uintptr_t plane = (start + kBandAlignment - 1) / kBandAlignment * kBandAlignment;
    for (int p = 0; p < 3; ++p) {
        const std::uintptr_t above = static_cast<std::uintptr_t>(job) * kMacroblockRows * static_cast<std::uintptr_t>(f.linesize[p]);
        f.data[p] = reinterpret_cast<std::uint8_t*>(plane - above);
        plane += static_cast<std::uintptr_t>(f.linesize[p]) * kBandRows;
    }
}

void IntraDecompressor::JobDone(int pass, int job, bool succeeded)
{
    RowPlacement& rows = mRows;
    if (!rows.destination || !rows.frame || !rows.placing)
        return;
    const AVFrame& f = *rows.frame;
    if (!succeeded || pass > (rows.interlaced ? 1 : 0) || (f.interlaced_frame != 0) != rows.interlaced ||
        f.width != rows.width || f.height != rows.height || f.format != rows.format ||
        (!rows.redirected && f.data[0] != rows.data[0])) {
        rows.placing = false;
        return;
    }
    // A progressive picture's job n fills rows 16n to 16n + 15. An interlaced
    // one's fields come one after the other: once job n of the second has run,
    // both fields have their row n, frame rows 32n to 32n + 31.
    if (rows.interlaced && pass == 0)
        return;
    const int band = rows.interlaced ? 2 * kMacroblockRows : kMacroblockRows;
    const std::uint32_t first = static_cast<std::uint32_t>(job) * static_cast<std::uint32_t>(band);
    if (first >= static_cast<std::uint32_t>(f.height))
        return;
    const std::uint32_t n =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(band), static_cast<std::uint32_t>(f.height) - first);
    ClearMMXState();
    mWriter.WriteRows(f, *rows.destination, mOptions, first, n);
    const std::uint32_t end = std::min<std::uint32_t>(first + n, static_cast<std::uint32_t>(rows.placed.size()));
    for (std::uint32_t r = first; r < end; ++r)
        rows.placed[r] = 1;
}

void IntraDecompressor::EndRedirect()
{
    RowPlacement& rows = mRows;
    if (!rows.redirected || !rows.frame)
        return;
    for (int p = 0; p < 3; ++p)
        rows.frame->data[p] = rows.data[p];
}

bool IntraDecompressor::PlacedFrom(const AVFrame& picture, const WriteOptions& options) const
{
    const RowPlacement& rows = mRows;
    if (!rows.placing || options.cropTop != mOptions.cropTop || picture.width != rows.width ||
        picture.height != rows.height || picture.format != rows.format)
        return false;
    for (int p = 0; p < 3; ++p)
        if (picture.data[p] != rows.data[p] || picture.linesize[p] != rows.linesize[p])
            return false;
    return picture.decode_error_flags == 0 && !(picture.flags & AV_FRAME_FLAG_CORRUPT);
}

std::int32_t IntraDecompressor::DecodeOne(const std::uint8_t* data, std::size_t size, AVFrame* into)
{
    const bool addParameterSets =
        mCodec.codec == AV_CODEC_ID_H264 && !mParameterSets.empty() && !HasNalType(data, size, 7);
    const std::size_t prefix = addParameterSets ? mParameterSets.size() : 0;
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
    std::memset(mInput.data() + prefix + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    FF().av_packet_unref(mPacket.get());
    mPacket->data = mInput.data();
    mPacket->size = static_cast<int>(prefix + size);
    mPacket->flags = AV_PKT_FLAG_KEY;
    FF().av_frame_unref(into);
    int sent = FF().avcodec_send_packet(mContext.get(), mPacket.get());
    mPacket->data = nullptr;
    mPacket->size = 0;
    mRows.frame = nullptr;  // the codec is done with the picture's buffer
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        FF().avcodec_flush_buffers(mContext.get());
        return kStatusDecodeFailed;
    }
    int got = FF().avcodec_receive_frame(mContext.get(), into);
    if (got == AVERROR(EAGAIN)) {
        // A decoder that holds the picture back gives it when drained.
        FF().avcodec_send_packet(mContext.get(), nullptr);
        got = FF().avcodec_receive_frame(mContext.get(), into);
        FF().avcodec_flush_buffers(mContext.get());
    }
    if (got < 0)
        return kStatusDecodeFailed;
    return kStatusOK;
}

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
        if ((status = DecodeOne(data, second, mFrame.get())) != kStatusOK ||
            (status = DecodeOne(data + second, size - second, mSecondField.get())) != kStatusOK)
            return status;
        if (!Weave(*mFrame, *mSecondField, mFieldType != 2, *mWoven))
            return kStatusDecodeFailed;
        picture = mWoven.get();
    } else {
        // The rows of the decoded picture that the codec's jobs placed already.
        mRows.destination = mCodec.macroblockRowJobs && !mCodec.dropsTopLines ? &destination : nullptr;
        mRows.placing = mRows.redirected = false;
        status = DecodeOne(data, size, mFrame.get());
        if (status == kStatusOK && mRows.redirected && !PlacedFrom(*mFrame, mOptions)) {
            // The jobs wrote into the band buffer, not the picture's own rows,
            // and the band's rows did not all reach the destination: the
            // picture is decoded again, into its own rows.
            mRows.destination = nullptr;
            status = DecodeOne(data, size, mFrame.get());
        }
        mRows.destination = nullptr;
        if (status != kStatusOK)
            return status;
    }

    WriteOptions options = mOptions;
    // D-10 pictures carry VBI lines above the active picture: a caller asking
    // for fewer lines gets the bottom ones.
    if (mCodec.dropsTopLines && destination.width == static_cast<std::uint32_t>(picture->width) &&
        destination.height < static_cast<std::uint32_t>(picture->height))
        options.cropTop = static_cast<std::uint32_t>(picture->height) - destination.height;
    status = PlacedFrom(*picture, options) ? mWriter.Write(*picture, destination, options, mRows.placed)
                                           : mWriter.Write(*picture, destination, options);
    mRows.placing = mRows.redirected = false;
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
        status = Check(data, size, destination);
        if (status != kStatusOK)
            return status;
        status = DecodeLocked(data, size, destination);
    }
    if (completion)
        completion(status);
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
    mInput = std::vector<std::uint8_t>();
}

}  // namespace Quenza
