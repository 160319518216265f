/*
 * Writes a decoded FFmpeg frame into a host picture, either with its samples unchanged or through
 * a conversion. PlanSameSamples makes that choice: Write goes on to WriteSame, WriteSameRows or
 * Convert, while WriteRows places a range of frame rows and a later Write with row flags fills in
 * the others. Packed hosts are fed from 16-bit component rows unless the frame's planes can be
 * interleaved directly. Destination rows below the frame's are set to black. The scaler, scratch
 * frame, row buffer and chroma taps are kept between calls, so calls on one writer must not
 * overlap.
 */
#include "PictureWriter.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "HostLayouts.h"
#include "V211From420.h"
#include "Quenza/Status.h"

namespace Quenza {

namespace {

// What the write paths need to know of a frame's pixel format. A null desc means that FFmpeg has
// no description for it, and then the other fields keep their defaults.
struct SourceInfo {
    const AVPixFmtDescriptor* desc = nullptr;
    bool rgb = false;
    int components = 0;
    int depth = 0;
    int shiftX = 0;
    int shiftY = 0;
    // False when components differ in depth, as in RGB565 with 5, 6 and 5 bits; such a frame
    // cannot be kept as it is and goes through Convert.
    bool sameDepth = true;
};

SourceInfo DescribeSource(const AVFrame& frame)
{
    SourceInfo s;
    s.desc = FF().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (!s.desc)
        return s;
    const AVPixelFormat f = static_cast<AVPixelFormat>(frame.format);
    // XYZ samples are delivered as coded, like RGB ones: the caller maps them.
    s.rgb = (s.desc->flags & AV_PIX_FMT_FLAG_RGB) || f == AV_PIX_FMT_XYZ12LE || f == AV_PIX_FMT_XYZ12BE;
    s.components = s.desc->nb_components;
    // The first component's depth stands for all of them; sameDepth tells whether that holds.
    s.depth = s.desc->comp[0].depth;
    s.shiftX = s.desc->log2_chroma_w;
    s.shiftY = s.desc->log2_chroma_h;
    for (int k = 1; k < s.components; ++k)
        s.sameDepth = s.sameDepth && s.desc->comp[k].depth == s.depth;
    return s;
}

// Whether the host format holds the frame's samples unchanged.
bool KeepsSamples(const SourceInfo& s, const HostLayout& host)
{
    // Palette indexes, hardware surfaces and samples packed as a bit stream cannot be read as
    // plain component rows, so they are left to the conversion.
    if (!s.desc || (s.desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    // Fewer than three components means grey or grey with alpha, which has no chroma or colour
    // rows to hand to the packers.
    if (s.components < 3 || !s.sameDepth || s.rgb != host.row->rgb)
        return false;
    // Subsampling must match exactly, since the packers neither drop nor interpolate chroma.
    if (s.rgb ? (s.shiftX || s.shiftY) : (s.shiftX != host.row->chromaShiftX || s.shiftY != host.row->chromaShiftY))
        return false;
    // A 16-bit host takes shallower samples without scaling them: a 10-bit 1023 stays 1023 in its
    // word. BlackFor follows the same rule by using the source's depth for such hosts.
    if (host.row->bitsPerComponent == 16)
        return s.depth <= 16;
    return s.depth == host.row->bitsPerComponent;
}

// Width of component k of a frame in samples.
int ComponentWidth(const SourceInfo& s, int k, int width)
{
    const bool chroma = !s.rgb && (k == 1 || k == 2);
    // Negating before and after the shift rounds up instead of down: width 5 at shift 1 gives -(-5
    // >> 1) = 3, so the last odd pixel keeps its chroma sample.
    return chroma ? -((-width) >> s.shiftX) : width;
}

// One row of component k as 16-bit values.
void ReadComponentRow(const AVFrame& frame, const SourceInfo& s, int k, int y, int width, std::uint16_t* out)
{
    const AVComponentDescriptor& c = s.desc->comp[k];
    // Only little-endian samples that start at bit 0 and byte 0 may be copied directly; the step
    // tests below also rule out interleaved components.
    const bool plain = !(s.desc->flags & AV_PIX_FMT_FLAG_BE) && c.shift == 0 && c.offset == 0;
    const std::uint8_t* line = frame.data[c.plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[c.plane];
    if (plain && c.step == 1 && c.depth <= 8) {
        for (int x = 0; x < width; ++x)
            out[x] = line[x];
    } else if (plain && c.step == 2 && c.depth > 8) {
        std::memcpy(out, line, static_cast<std::size_t>(width) * 2);
    } else {
        // Big-endian, shifted and interleaved samples are unpacked by FFmpeg. The final 2 asks for
        // 16-bit output elements, and the 0 before it leaves palette indexes unresolved.
        const std::uint8_t* data[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
        FF().av_read_image_line2(out, data, frame.linesize, s.desc, 0, y, k, width, 0, 2);
    }
}

// Stores the low byte first whatever the machine's byte order, and needs no alignment of p.
inline void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Packs one row of 4:2:2 components (Y at full width, Cb and Cr at half).
void PackYUV422Row(const HostLayout& host, const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                   int width, std::uint8_t* out)
{
    // An odd width still produces a whole last pair, so the output row must have room for it:
    // width 5 gives 3 pairs, and the third repeats y[4] as its second luma sample.
    const int pairs = (width + 1) / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::uint16_t y0 = y[2 * i];
        const std::uint16_t y1 = 2 * i + 1 < width ? y[2 * i + 1] : y0;
        switch (host.layout) {
        case Layout::YUYV:
            out[4 * i] = static_cast<std::uint8_t>(y0);
            out[4 * i + 1] = static_cast<std::uint8_t>(cb[i]);
            out[4 * i + 2] = static_cast<std::uint8_t>(y1);
            out[4 * i + 3] = static_cast<std::uint8_t>(cr[i]);
            break;
        case Layout::UYVY:
            out[4 * i] = static_cast<std::uint8_t>(cb[i]);
            out[4 * i + 1] = static_cast<std::uint8_t>(y0);
            out[4 * i + 2] = static_cast<std::uint8_t>(cr[i]);
            out[4 * i + 3] = static_cast<std::uint8_t>(y1);
            break;
        default:  // V211: UYVY in 16-bit words
            Put16(out + 8 * i, cb[i]);
            Put16(out + 8 * i + 2, y0);
            Put16(out + 8 * i + 4, cr[i]);
            Put16(out + 8 * i + 6, y1);
            break;
        }
    }
}

// Packs one row of RGB(A) samples given per host slot (B, G, R, A).
void PackRGBRow(const HostLayout& host, const std::uint16_t* const slots[4], int width, std::uint8_t* out)
{
    // One pass per slot over the whole row, each writing every stride-th sample. With 4 samples of
    // 2 bytes the stride is 8, and a slot at position 3 starts at byte 6.
    const int stride = host.samples * host.bytes;
    for (int s = 0; s < 4; ++s) {
        // A negative position means that the host format has no place for this slot, such as alpha
        // in a three-sample layout.
        const int pos = host.positionOfSlot[s];
        if (pos < 0)
            continue;
        const std::uint16_t* v = slots[s];
        std::uint8_t* p = out + pos * host.bytes;
        if (host.bytes == 1)
            for (int x = 0; x < width; ++x, p += stride)
                *p = static_cast<std::uint8_t>(v[x]);
        else
            for (int x = 0; x < width; ++x, p += stride)
                Put16(p, v[x]);
    }
}

// Whether component k lies in its own plane, one sample per `bytes` bytes,
// little-endian and unshifted, so rows can be read in place.
bool PlainPlane(const SourceInfo& s, int k, int bytes)
{
    const AVComponentDescriptor& c = s.desc->comp[k];
    // Interleaved chroma fails on the step: the Cb and Cr of NV12 or NV16 lie 2 bytes apart where
    // one byte is asked for.
    return !(s.desc->flags & AV_PIX_FMT_FLAG_BE) && c.shift == 0 && c.offset == 0 && c.step == bytes;
}

// The first pairs of a row packed 8 (16-bit samples) or 16 (8-bit samples) at a
// time with SSE2 interleaves; the pairs done, which the scalar loops finish.
#ifdef __SSE2__
int PackYUV422Vectors(const HostLayout& host, const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                      int pairs, std::uint8_t* out)
{
    int i = 0;
    // Returning 0 leaves the whole row to the scalar loops of PackYUV422InPlace.
    if (host.layout != Layout::YUYV && host.layout != Layout::UYVY)
        return i;
    // YUYV leads each pair with luma, UYVY with chroma.
    const bool lumaFirst = host.layout == Layout::YUYV;
    // Rows of a host frame start aligned: they are written with stores that
    // bypass the caches (the caller fences), as the planar copies are.
    const bool aligned = (reinterpret_cast<std::uintptr_t>(out) & 15) == 0;
    // Each turn reads 16 luma and 8 + 8 chroma bytes and writes 32 bytes. An aligned row start
    // therefore stays aligned for every store, and the loop bound keeps the reads inside the row.
    for (; i + 8 <= pairs; i += 8) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * i));
        const __m128i chroma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + i)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + i)));
        const __m128i first = lumaFirst ? luma : chroma;
        const __m128i second = lumaFirst ? chroma : luma;
        __m128i* const at = reinterpret_cast<__m128i*>(out + 4 * i);
        if (aligned) {
            _mm_stream_si128(at, _mm_unpacklo_epi8(first, second));
            _mm_stream_si128(at + 1, _mm_unpackhi_epi8(first, second));
        } else {
            _mm_storeu_si128(at, _mm_unpacklo_epi8(first, second));
            _mm_storeu_si128(at + 1, _mm_unpackhi_epi8(first, second));
        }
    }
    return i;
}

int PackYUV422Vectors(const HostLayout& host, const std::uint16_t* y, const std::uint16_t* cb,
                      const std::uint16_t* cr, int pairs, std::uint8_t* out)
{
    int i = 0;
    // Four pairs at a time: 8 luma words and 4 + 4 chroma words become 32 bytes in the order Cb Y
    // Cr Y. Other layouts return 0 and are packed by the scalar code.
    if (host.layout == Layout::V211) {
        // Words in memory order, as Put16 writes them on this little-endian machine.
        for (; i + 4 <= pairs; i += 4) {
            const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * i));
            const __m128i chroma = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + i)),
                                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i), _mm_unpacklo_epi16(chroma, luma));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i + 16), _mm_unpackhi_epi16(chroma, luma));
        }
    }
    return i;
}
#else
// Without SSE2 no pair is done here, so the scalar loops start at pair 0 and pack the whole row.
template <typename Sample>
int PackYUV422Vectors(const HostLayout&, const Sample*, const Sample*, const Sample*, int, std::uint8_t*)
{
    return 0;
}
#endif

template <typename Sample>
void PackYUV422InPlace(const HostLayout& host, const Sample* y, const Sample* cb, const Sample* cr, int width,
                       std::uint8_t* out)
{
    // The width must be even, because a last odd pixel would be dropped here; PackYUV422Planes
    // refuses odd widths for that reason. The scalar loops start at the first pair the vector code
    // left.
    const int pairs = width / 2;
    const int packed = PackYUV422Vectors(host, y, cb, cr, pairs, out);
    if (host.layout == Layout::V211) {
        for (int i = packed; i < pairs; ++i) {
            Put16(out + 8 * i, cb[i]);
            Put16(out + 8 * i + 2, y[2 * i]);
            Put16(out + 8 * i + 4, cr[i]);
            Put16(out + 8 * i + 6, y[2 * i + 1]);
        }
    } else if (host.layout == Layout::UYVY) {
        for (int i = packed; i < pairs; ++i) {
            out[4 * i] = static_cast<std::uint8_t>(cb[i]);
            out[4 * i + 1] = static_cast<std::uint8_t>(y[2 * i]);
            out[4 * i + 2] = static_cast<std::uint8_t>(cr[i]);
            out[4 * i + 3] = static_cast<std::uint8_t>(y[2 * i + 1]);
        }
    } else {
        for (int i = packed; i < pairs; ++i) {
            out[4 * i] = static_cast<std::uint8_t>(y[2 * i]);
            out[4 * i + 1] = static_cast<std::uint8_t>(cb[i]);
            out[4 * i + 2] = static_cast<std::uint8_t>(y[2 * i + 1]);
            out[4 * i + 3] = static_cast<std::uint8_t>(cr[i]);
        }
    }
}

// The common case of a planar 4:2:2 frame of even width packed straight from
// its planes; false when the frame is laid out otherwise.
bool PackYUV422Planes(const AVFrame& frame, const SourceInfo& s, const HostLayout& host, const PictureBuffer& dst,
                      std::uint32_t cropTop, std::uint32_t first, std::uint32_t count)
{
    const int bytes = host.bytes;
    const int w = static_cast<int>(dst.width);
    // Refused frames fall back to unpacked component rows in WriteSameRows, where PackYUV422Row
    // also handles an odd width.
    if ((w & 1) || s.shiftY != 0 || !PlainPlane(s, 0, bytes) || !PlainPlane(s, 1, bytes) || !PlainPlane(s, 2, bytes))
        return false;
    // Luma and chroma use the same row number, which holds only because vertical subsampling was
    // ruled out above.
    auto line = [&](int k, std::uint32_t r) {
        const int plane = s.desc->comp[k].plane;
        return frame.data[plane] + static_cast<std::ptrdiff_t>(cropTop + r) * frame.linesize[plane];
    };
    for (std::uint32_t r = first; r < first + count; ++r) {
        std::uint8_t* out = dst.planes[0] + static_cast<std::ptrdiff_t>(r) * dst.rowBytes[0];
        if (bytes == 1)
            PackYUV422InPlace(host, line(0, r), line(1, r), line(2, r), w, out);
        else
            PackYUV422InPlace(host, reinterpret_cast<const std::uint16_t*>(line(0, r)),
                              reinterpret_cast<const std::uint16_t*>(line(1, r)),
                              reinterpret_cast<const std::uint16_t*>(line(2, r)), w, out);
    }
#ifdef __SSE2__
    // The vector code may have used streaming stores, which are weakly ordered; one fence after
    // the last row puts them before whatever the caller stores next.
    _mm_sfence();
#endif
    return true;
}

// Sample values of a black, opaque pixel at the depth the destination's samples have.
struct BlackLevels {
    std::uint16_t luma, chroma, alpha;
};

// Derives the levels by shifting the 8-bit ones up to the depth. At 10 bits in limited range, luma
// is 16 << 2 = 64, chroma 128 << 2 = 512 and alpha 1023; full range moves only luma, to 0.
BlackLevels BlackFor(const HostLayout& host, int depth, bool fullRange)
{
    // A 16-bit host holds samples at the source's own depth, so black must use that depth too. The
    // lower bound of 8 keeps the shifts by d - 8 from going negative.
    const int d = host.row->bitsPerComponent == 16 ? std::max(8, depth) : host.row->bitsPerComponent;
    BlackLevels b;
    b.alpha = static_cast<std::uint16_t>((1u << d) - 1);
    if (host.row->rgb) {
        b.luma = b.chroma = 0;
    } else {
        b.luma = fullRange ? 0 : static_cast<std::uint16_t>(16u << (d - 8));
        b.chroma = static_cast<std::uint16_t>(128u << (d - 8));
    }
    return b;
}

}  // namespace

// The scaler lives from one Convert to the next and is released only here or when
// sws_getCachedContext replaces it.
PictureWriter::~PictureWriter()
{
    if (mScaler)
        FF().sws_freeContext(mScaler);
}

// The destination's rows from `first` on are set to black.
static void FillBlack(const HostLayout& host, const PictureBuffer& dst, std::uint32_t first, const BlackLevels& black,
                      std::vector<std::uint16_t>& rows)
{
    // Nothing is left to fill when the frame covers the destination.
    if (first >= dst.height)
        return;
    const int w = static_cast<int>(dst.width);
    if (host.layout == Layout::Planar420) {
        for (int p = 0; p < 3; ++p) {
            // Rounds up so that a chroma row shared with the last picture row keeps its colour.
            // With first = 5, rows 4 and 5 share chroma row 2, so black starts at chroma row 3.
            const std::uint32_t from = p ? first / 2 + (first & 1) : first;
            const std::uint32_t count = p ? (dst.height + 1) / 2 : dst.height;
            const std::size_t bytes = p ? static_cast<std::size_t>((w + 1) / 2) : static_cast<std::size_t>(w);
            for (std::uint32_t r = from; r < count; ++r)
                std::memset(dst.planes[p] + static_cast<std::ptrdiff_t>(r) * dst.rowBytes[p], p ? black.chroma : black.luma,
                            bytes);
        }
        return;
    }
    // One black row is prepared as components and packed again for each destination row. This
    // overwrites the caller's row buffer, so nothing still needed may be in it.
    rows.assign(static_cast<std::size_t>(w) * 4, 0);
    std::uint16_t* a = rows.data();
    std::uint16_t* b = a + w;
    std::uint16_t* c = b + w;
    std::uint16_t* d = c + w;
    std::fill(a, a + w, black.luma);
    std::fill(b, b + w, black.chroma);
    std::fill(c, c + w, black.chroma);
    std::fill(d, d + w, black.alpha);
    // For RGB the three colour slots share the luma row, which BlackFor has set to 0, and the
    // alpha slot is opaque.
    const std::uint16_t* slots[4] = {a, a, a, d};
    for (std::uint32_t r = first; r < dst.height; ++r) {
        std::uint8_t* out = dst.planes[0] + static_cast<std::ptrdiff_t>(r) * dst.rowBytes[0];
        if (host.row->rgb)
            PackRGBRow(host, slots, w, out);
        else
            PackYUV422Row(host, a, b, c, w, out);
    }
}

// Rows [first, first + count) of a packed destination from the frame's rows
// cropTop + first on, whose sampling and depth the host format keeps.
static void WriteSameRows(const AVFrame& frame, const SourceInfo& s, const HostLayout& host, const PictureBuffer& dst,
                          std::uint32_t cropTop, const int slotOfComponent[4], std::uint32_t first, std::uint32_t count,
                          std::vector<std::uint16_t>& rows)
{
    // The direct path needs no row buffer; it declines before writing anything, so starting again
    // below is harmless.
    if (!host.row->rgb && PackYUV422Planes(frame, s, host, dst, cropTop, first, count))
        return;
    const int w = static_cast<int>(dst.width);
    // Room for four component rows and one opaque row, each as wide as the picture; subsampled
    // chroma uses only the start of its row.
    rows.assign(static_cast<std::size_t>(w) * 5, 0);
    std::uint16_t* comp[4] = {rows.data(), rows.data() + w, rows.data() + 2 * w, rows.data() + 3 * w};
    std::uint16_t* opaque = rows.data() + 4 * w;
    std::fill(opaque, opaque + w, BlackFor(host, s.depth, false).alpha);
    const int n = std::min(s.components, 4);
    for (std::uint32_t r = first; r < first + count; ++r) {
        const int y = static_cast<int>(cropTop + r);
        for (int k = 0; k < n; ++k)
            ReadComponentRow(frame, s, k, s.rgb || k == 0 || k == 3 ? y : y >> s.shiftY, ComponentWidth(s, k, w), comp[k]);
        std::uint8_t* out = dst.planes[0] + static_cast<std::ptrdiff_t>(r) * dst.rowBytes[0];
        if (host.row->rgb) {
            // Slots that no component claims stay at the highest value, so a frame without alpha
            // comes out opaque. A component whose slot lies outside 0 to 3 is left out.
            const std::uint16_t* slots[4] = {opaque, opaque, opaque, opaque};
            for (int k = 0; k < n; ++k)
                if (slotOfComponent[k] >= 0 && slotOfComponent[k] < 4)
                    slots[slotOfComponent[k]] = comp[k];
            PackRGBRow(host, slots, w, out);
        } else {
            PackYUV422Row(host, comp[0], comp[1], comp[2], w, out);
        }
    }
}

// Copies rows of a plane into a host frame. Host frames go to the host's cache
// and are read again only when shown or exported, long after the next
// pictures were decoded: stores that bypass the processor's caches leave the
// codec's reference pictures there and save reading each destination line
// before it is written.
static void CopyRowsToHost(std::uint8_t* out, std::ptrdiff_t outStride, const std::uint8_t* in,
                           std::ptrdiff_t inStride, std::size_t rowBytes, std::uint32_t rows)
{
#ifdef __SSE2__
    // Smaller copies use plain memcpy: a 128 by 96 plane has 12288 bytes and stays below the
    // limit, while a 1920 by 1080 one has 2073600 and can stream.
    constexpr std::size_t kStreamFrom = 16384;
    // Streaming stores fault on unaligned addresses. The start and the stride must both be
    // multiples of 16 so that every row begins aligned, not just the first.
    if (rowBytes * rows >= kStreamFrom && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0 && (outStride & 15) == 0) {
        const std::size_t vectors = rowBytes / 16;
        for (std::uint32_t r = 0; r < rows; ++r, in += inStride, out += outStride) {
            for (std::size_t v = 0; v < vectors; ++v)
                _mm_stream_si128(reinterpret_cast<__m128i*>(out) + v,
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + v));
            // The bytes after the last whole vector: a row of 100 bytes has 6 vectors and 4 bytes
            // left for memcpy.
            std::memcpy(out + vectors * 16, in + vectors * 16, rowBytes - vectors * 16);
        }
        _mm_sfence();
        return;
    }
#endif
    for (std::uint32_t r = 0; r < rows; ++r, in += inStride, out += outStride)
        std::memcpy(out, in, rowBytes);
}

// Copies the samples of a frame whose sampling and depth the host format keeps.
static void WriteSame(const AVFrame& frame, const SourceInfo& s, const HostLayout& host, const PictureBuffer& dst,
                      std::uint32_t cropTop, const int slotOfComponent[4], bool fullRange,
                      std::vector<std::uint16_t>& rows)
{
    const int w = static_cast<int>(dst.width);
    // A crop as large as the frame leaves 0 rows instead of wrapping around, and the destination
    // then becomes entirely black.
    const std::uint32_t frameRows = static_cast<std::uint32_t>(frame.height) > cropTop ? frame.height - cropTop : 0;
    const std::uint32_t count = std::min(dst.height, frameRows);
    const BlackLevels black = BlackFor(host, s.depth, fullRange);

    if (host.layout == Layout::Planar420) {
        for (int p = 0; p < 3; ++p) {
            const int pw = ComponentWidth(s, p, w);
            // Chroma rows round up to cover an odd last row. For a frame of 9 rows with cropTop 2
            // and a tall enough destination, count is 7, the chroma top is 1, and n and avail are
            // both 4.
            const std::uint32_t top = p ? cropTop >> 1 : cropTop;
            const std::uint32_t n = p ? (count + 1) / 2 : count;
            const std::uint32_t avail = p ? (static_cast<std::uint32_t>(frame.height) + 1) / 2 - top : frameRows;
            const std::uint32_t copy = std::min(n, avail);
            const AVComponentDescriptor& c = s.desc->comp[p];
            rows.resize(static_cast<std::size_t>(pw));
            // Planes with one byte per sample are copied whole; interleaved chroma such as NV12's
            // is separated row by row below.
            if (c.step == 1 && c.shift == 0 && c.offset == 0) {
                CopyRowsToHost(dst.planes[p], dst.rowBytes[p],
                               frame.data[c.plane] + static_cast<std::ptrdiff_t>(top) * frame.linesize[c.plane],
                               frame.linesize[c.plane], static_cast<std::size_t>(pw), copy);
                continue;
            }
            for (std::uint32_t r = 0; r < copy; ++r) {
                std::uint8_t* out = dst.planes[p] + static_cast<std::ptrdiff_t>(r) * dst.rowBytes[p];
                ReadComponentRow(frame, s, p, static_cast<int>(top + r), pw, rows.data());
                for (int x = 0; x < pw; ++x)
                    out[x] = static_cast<std::uint8_t>(rows[x]);
            }
        }
        FillBlack(host, dst, count, black, rows);
        return;
    }

    WriteSameRows(frame, s, host, dst, cropTop, slotOfComponent, 0, count, rows);
    FillBlack(host, dst, count, black, rows);
}

// Picks swscale's coefficients for the frame's colour space. Both BT.2020 variants share one set,
// and an unspecified or unlisted space gets the library's default.
static int MatrixOf(const AVFrame& frame)
{
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    default:
        return SWS_CS_DEFAULT;
    }
}

// Whether the frame's samples go into the destination unchanged; then its
// host layout, the frame's description and the host slot of each component.
static bool PlanSameSamples(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options,
                            const HostLayout*& host, SourceInfo& s, int slots[4])
{
    // Host and description are filled in before any return, so that Write can tell an unsupported
    // format (either one null) from a frame that merely needs converting. The slots are set only
    // when the result is true.
    host = FindHostLayout(destination.pixelFormat);
    s = DescribeSource(frame);
    if (!host || !s.desc)
        return false;
    // The crop must end on a whole chroma row: a 4:2:0 frame can lose 2 or 32 rows this way, but a
    // crop of 1 would split a chroma row and goes to Convert.
    const bool keepsRows = options.cropTop == 0 || (options.cropTop % (1u << s.shiftY)) == 0;
    if (static_cast<std::uint32_t>(frame.width) != destination.width || !keepsRows || !KeepsSamples(s, *host))
        return false;
    // Slots count B, G, R, A from 0, whereas the frame's components come as R, G, B, A.
    const int inPlace[4] = {2, 1, 0, 3};  // R, G, B, A in their places
    for (int k = 0; k < 4; ++k) {
        slots[k] = inPlace[k];
        if (options.hasComponentOrder) {
            // Byte k of the order, lowest first, is the slot of component k: 0x03000102 gives 2,
            // 1, 0, 3, the same as the default. Components the frame lacks get -1 and are skipped.
            const int slot = static_cast<int>((options.componentOrder >> (8 * k)) & 0xFF);
            slots[k] = k < s.components ? slot : -1;
        }
    }
    return true;
}

// The destination rows that the frame's rows fill, after the rows cropped at the top.
static std::uint32_t FilledRows(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options)
{
    // For example, 512 frame rows with cropTop 32 fill at most 480 destination rows.
    const std::uint32_t height = static_cast<std::uint32_t>(frame.height);
    return std::min(destination.height, height > options.cropTop ? height - options.cropTop : 0);
}

std::int32_t PictureWriter::Write(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options)
{
    // An empty list means that no row is in place yet, so the whole picture is written.
    static const std::vector<std::uint8_t> kNonePlaced;
    return Write(frame, destination, options, kNonePlaced);
}

// Tells beforehand whether WriteRows would write this frame's rows. It is false for planar 4:2:0
// hosts and for frames that need a conversion, both of which are written only as whole pictures.
bool PictureWriter::PlacesRows(const AVFrame& frame, const PictureBuffer& destination,
                               const WriteOptions& options) const
{
    const HostLayout* host = nullptr;
    SourceInfo s;
    int slots[4];
    return IsUsablePicture(destination) && frame.width > 0 && frame.height > 0 &&
           PlanSameSamples(frame, destination, options, host, s, slots) && host->layout != Layout::Planar420;
}

// Here first and count are rows of the frame, before cropping. The destination's planes and
// strides are not checked, so PlacesRows must have accepted the same frame, destination and
// options.
void PictureWriter::WriteRows(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options,
                              std::uint32_t first, std::uint32_t count)
{
    const HostLayout* host = nullptr;
    SourceInfo s;
    int slots[4];
    if (!PlanSameSamples(frame, destination, options, host, s, slots) || host->layout == Layout::Planar420)
        return;
    // Frame rows to destination rows, inside the rows the frame fills.
    const std::uint32_t filled = FilledRows(frame, destination, options);
    // Summed in 64 bits so that a large first or count cannot wrap. A 1088-row frame into 1080
    // rows without a crop, asked for 16 rows from 1072, ends at 1080 and writes 8.
    const std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t(first) + count, std::uint64_t(options.cropTop) + filled);
    // Rows in the cropped top are skipped: with cropTop 8, a request for rows 0 to 15 writes frame
    // rows 8 to 15 into destination rows 0 to 7.
    const std::uint32_t from = std::max(first, options.cropTop);
    if (end <= from)
        return;
    WriteSameRows(frame, s, *host, destination, options.cropTop, slots, from - options.cropTop,
                  static_cast<std::uint32_t>(end - from), mRows);
}

std::int32_t PictureWriter::Write(const AVFrame& frame, const PictureBuffer& destination, const WriteOptions& options,
                                  const std::vector<std::uint8_t>& placed)
{
    if (!IsUsablePicture(destination) || frame.width <= 0 || frame.height <= 0)
        return kStatusInvalidArgument;
    const HostLayout* host = nullptr;
    SourceInfo s;
    int slots[4];
    // A conversion ignores the placed flags and writes the whole picture again.
    if (!PlanSameSamples(frame, destination, options, host, s, slots)) {
        if (!host || !s.desc)
            return kStatusUnsupported;
        return Convert(frame, destination, options);
    }
    const bool full = options.fullRange || frame.color_range == AVCOL_RANGE_JPEG;
    // Planar 4:2:0 hosts ignore the flags as well, since PlacesRows never accepts them.
    if (host->layout == Layout::Planar420 || placed.empty()) {
        WriteSame(frame, s, *host, destination, options.cropTop, slots, full, mRows);
        return kStatusOK;
    }
    // The runs of rows not placed yet, then black below the frame's rows.
    const std::uint32_t filled = FilledRows(frame, destination, options);
    // Rows beyond the end of the flags count as not placed. With flags 1 1 0 0 1 and 6 filled
    // rows, one run covers rows 2 and 3 and a second one row 5.
    for (std::uint32_t r = 0; r < filled;) {
        if (r < placed.size() && placed[r]) {
            ++r;
            continue;
        }
        std::uint32_t end = r + 1;
        while (end < filled && !(end < placed.size() && placed[end]))
            ++end;
        WriteSameRows(frame, s, *host, destination, options.cropTop, slots, r, end - r, mRows);
        r = end;
    }
    FillBlack(*host, destination, filled, BlackFor(*host, s.depth, full), mRows);
    return kStatusOK;
}

// Handles frames whose size, sampling, depth or crop rules out an unchanged copy. Write must have
// checked the destination and both formats first, because the host layout is dereferenced without
// a test.
std::int32_t PictureWriter::Convert(const AVFrame& frame, const PictureBuffer& dst, const WriteOptions& options)
{
    const HostLayout& host = *FindHostLayout(dst.pixelFormat);
    const SourceInfo s = DescribeSource(frame);
    // At least one row is kept, so the scaler is not given an empty source.
    const std::uint32_t cropTop = std::min<std::uint32_t>(options.cropTop, static_cast<std::uint32_t>(frame.height) - 1);
    const int srcRows = frame.height - static_cast<int>(cropTop);
    const bool sameWidth = static_cast<std::uint32_t>(frame.width) == dst.width;
    const int tw = static_cast<int>(dst.width);
    // At equal width the picture is not stretched vertically: 1080 rows into 1088 leave 8 rows for
    // FillBlack. At any other width it is scaled to the destination's full height.
    const int th = sameWidth ? std::min(static_cast<int>(dst.height), srcRows) : static_cast<int>(dst.height);
    // Hosts that swscale can write itself are targeted directly; the others get an intermediate
    // format that WriteSame packs afterwards.
    const AVPixelFormat target = host.direct != AV_PIX_FMT_NONE ? host.direct : IntermediateFormat(host, s.depth);
    const bool full = options.fullRange || frame.color_range == AVCOL_RANGE_JPEG;

    // 8-bit 4:2:0 into "v211", every row kept: converted here, in one pass,
    // to the samples swscale gives (either range; the colour matrix does not enter into it).
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame.format);
    if (host.layout == Layout::V211 && (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) && sameWidth &&
        th == srcRows && frame.data[0] && frame.data[1] && frame.data[2]) {
        // When no taps can be made for this row count, the frame falls through to swscale.
        if (const ChromaTaps* taps = TapsFor(srcRows)) {
            Planes420 picture;
            for (int p = 0; p < 3; ++p) {
                picture.data[p] = frame.data[p];
                picture.stride[p] = frame.linesize[p];
            }
            picture.width = frame.width;
            picture.height = frame.height;
            WriteV211From420(picture, cropTop, *taps, dst.planes[0], dst.rowBytes[0], BestVectorSet());
            FillBlack(host, dst, static_cast<std::uint32_t>(th), BlackFor(host, 10, full), mRows);
            return kStatusOK;
        }
    }

    // Returns the same context while the parameters match, otherwise frees it and makes another,
    // so the old pointer must be overwritten even when the result is null. The source height
    // excludes the cropped rows, which the plane pointers skip below.
    mScaler = FF().sws_getCachedContext(mScaler, frame.width, srcRows, static_cast<AVPixelFormat>(frame.format), tw, th,
                                   target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!mScaler)
        return kStatusUnsupported;
    const int matrix = MatrixOf(frame);
    // The range stays the stream's for YUV results; RGB results use the full range.
    const int srcRange = s.rgb ? 1 : (full ? 1 : 0);
    const int dstRange = host.row->rgb ? 1 : srcRange;
    // Set for every frame, since a cached context keeps the previous frame's matrix and range. The
    // last three values are neutral: brightness 0, and contrast and saturation 1.0 in 16.16 fixed
    // point.
    FF().sws_setColorspaceDetails(mScaler, FF().sws_getCoefficients(matrix), srcRange, FF().sws_getCoefficients(matrix), dstRange, 0,
                             1 << 16, 1 << 16);

    const std::uint8_t* src[4] = {};
    int srcStride[4] = {};
    for (int p = 0; p < 4; ++p) {
        if (!frame.data[p])
            continue;
        // The crop is applied by moving each plane's start: for 4:2:0 and cropTop 32, luma and
        // alpha move 32 lines and chroma 16. In palette formats plane 1 is the colour table, not
        // picture rows, so it stays where it is.
        const bool chromaPlane = !s.rgb && (p == 1 || p == 2) && !(s.desc->flags & AV_PIX_FMT_FLAG_PAL);
        const std::uint32_t rows = chromaPlane ? cropTop >> s.shiftY : cropTop;
        src[p] = (s.desc->flags & AV_PIX_FMT_FLAG_PAL) && p == 1
                     ? frame.data[p]
                     : frame.data[p] + static_cast<std::ptrdiff_t>(rows) * frame.linesize[p];
        srcStride[p] = frame.linesize[p];
    }

    const BlackLevels black = BlackFor(host, s.depth, full);
    if (host.direct != AV_PIX_FMT_NONE) {
        std::uint8_t* out[4] = {dst.planes[0], dst.planes[1], dst.planes[2], nullptr};
        int outStride[4] = {dst.rowBytes[0], dst.rowBytes[1], dst.rowBytes[2], 0};
        // Packed hosts have a single plane; the other entries are cleared so that swscale sees
        // only that one.
        if (host.layout != Layout::Planar420) {
            out[1] = out[2] = nullptr;
            outStride[1] = outStride[2] = 0;
        }
        if (FF().sws_scale(mScaler, src, srcStride, 0, srcRows, out, outStride) <= 0)
            return kStatusDecodeFailed;
        FillBlack(host, dst, static_cast<std::uint32_t>(th), black, mRows);
        return kStatusOK;
    }

    // The intermediate frame is reused while its size and format stay the same, which saves an
    // allocation per picture.
    if (!mScratch || mScratch->width != tw || mScratch->height != th || mScratch->format != target) {
        mScratch = NewFrame();
        if (!mScratch)
            return kStatusOutOfMemory;
        mScratch->width = tw;
        mScratch->height = th;
        mScratch->format = target;
        if (FF().av_frame_get_buffer(mScratch.get(), 0) < 0) {
            // Dropped because a frame without buffers but with matching size and format would pass
            // the test above on the next call.
            mScratch.reset();
            return kStatusOutOfMemory;
        }
    }
    if (FF().sws_scale(mScaler, src, srcStride, 0, srcRows, mScratch->data, mScratch->linesize) <= 0)
        return kStatusDecodeFailed;
    mScratch->color_range = dstRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    const SourceInfo scratch = DescribeSource(*mScratch);
    const int slots[4] = {2, 1, 0, 3};
    // The crop is 0 here because the scaler's input already began below the cropped rows.
    // WriteSame also blackens the destination rows below th.
    WriteSame(*mScratch, scratch, host, dst, 0, slots, full, mRows);
    return kStatusOK;
}

// Remembers the last row count tried, including a failed one, so a picture size without taps is
// not worked out again for each frame. The pointer leads to a member and its contents change when
// another row count is asked for.
const ChromaTaps* PictureWriter::TapsFor(int rows)
{
    if (rows != mTapsTried) {
        mTapsTried = rows;
        mTapsMade = MakeChromaTaps(rows, mTaps);
    }
    return mTapsMade ? &mTaps : nullptr;
}

}  // namespace Quenza
