#include "MacroblockRows.h"

#include <algorithm>
#include <new>
#if defined(__x86_64__) || defined(__i386__)
#include <mmintrin.h>
#endif

namespace Quenza {

namespace {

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

}  // namespace

void MacroblockRowPlacer::PrepareContext(AVCodecContext& context)
{
    context.opaque = this;
    context.get_buffer2 = &MacroblockRowPlacer::GetBuffer;
    // No frame threads (there is one thread), which a buffer callback that is
    // not thread-safe would have to be declared for.
    context.thread_type = FF_THREAD_SLICE;
}

void MacroblockRowPlacer::ContextOpened(AVCodecContext& context)
{
    // The codec's jobs run here, one after the other on the calling thread as
    // libavcodec runs them with one thread, each followed by its rows.
    context.execute2 = &MacroblockRowPlacer::RunJobs;
}

void MacroblockRowPlacer::Begin(const PictureBuffer* destination, const WriteOptions& options)
{
    mRows.destination = destination;
    mRows.frame = nullptr;
    mRows.placing = mRows.redirected = false;
    mOptions = options;
}

void MacroblockRowPlacer::End()
{
    // The codec is done with the picture's buffer and the destination.
    mRows.destination = nullptr;
    mRows.frame = nullptr;
}

bool MacroblockRowPlacer::MustDecodeAgain(const AVFrame& picture) const
{
    return mRows.redirected && !Placed(picture, mOptions);
}

int MacroblockRowPlacer::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* self = static_cast<MacroblockRowPlacer*>(context->opaque);
    self->mRows.frame = frame;
    self->mRows.passes = 0;
    self->mRows.placing = self->mRows.redirected = false;
    return FF().avcodec_default_get_buffer2(context, frame, flags);
}

int MacroblockRowPlacer::RunJobs(AVCodecContext* context, int (*job)(AVCodecContext*, void*, int, int),
                                 void* argument, int* results, int count)
{
    auto* self = static_cast<MacroblockRowPlacer*>(context->opaque);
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

void MacroblockRowPlacer::JobStarts(int pass, int job, int count)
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
        const std::uintptr_t above =
            static_cast<std::uintptr_t>(job) * kMacroblockRows * static_cast<std::uintptr_t>(f.linesize[p]);
        f.data[p] = reinterpret_cast<std::uint8_t*>(plane - above);
        plane += static_cast<std::uintptr_t>(f.linesize[p]) * kBandRows;
    }
}

void MacroblockRowPlacer::JobDone(int pass, int job, bool succeeded)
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
    // The flags are per destination row: frame row r went to row r - cropTop.
    const std::uint32_t crop = mOptions.cropTop;
    if (first + n <= crop)
        return;
    const std::uint32_t from = std::max(first, crop) - crop;
    const std::uint32_t end = std::min<std::uint32_t>(first + n - crop, static_cast<std::uint32_t>(rows.placed.size()));
    for (std::uint32_t r = from; r < end; ++r)
        rows.placed[r] = 1;
}

void MacroblockRowPlacer::EndRedirect()
{
    RowPlacement& rows = mRows;
    if (!rows.redirected || !rows.frame)
        return;
    for (int p = 0; p < 3; ++p)
        rows.frame->data[p] = rows.data[p];
}

bool MacroblockRowPlacer::Placed(const AVFrame& picture, const WriteOptions& options) const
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

}  // namespace Quenza
