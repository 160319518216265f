/*
 * Supplies both sides of the codec tests: compressed pictures cut out of MXF files, and MD5s of
 * decoded pictures to hold against the reference json. ReadPictureFrames uses the MXF readers only
 * to find where each picture lies, then reads the bytes through a plain file stream. A decoder
 * writes into a HostPicture, whose buffer points into its own vectors, and HashAs undoes the
 * host's packing before hashing. HashDecoded does the same for a frame straight from libavcodec,
 * so the two strings can be compared. Unusable files and unsupported formats throw instead of
 * giving a result.
 */
#include "MediaFrames.h"

#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
}

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
#include "hostsdk/PixelFormats.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

namespace QuenzaTest {

namespace MXFIO = MXF::SDK::MXFIO;
namespace Structural = MXF::SDK::Metadata::Structural;

// Works in two passes, places first and bytes second, because the size of a clip-wrapped picture
// is known only when the next one is found. A file with no picture track gives an empty list, not
// an exception.
std::vector<std::vector<std::uint8_t>> ReadPictureFrames(const std::string& relative)
{
    const std::string path = VexiloTest::MediaPath(relative).string();
    MXF::SDK::DataIO::File::FileDataSource source(path);
    MXFIO::Reader2 reader(source, {});
    MXFIO::Partition* partition = reader.backwardFirstPartitionWithFinalMetadata();
    // The header partition is the fallback when the search gives no partition or one without
    // header metadata.
    if (!partition || !partition->hasHeaderMetadata())
        partition = reader.headerPartition();
    auto metadata = MXF::SDK::Metadata::readHeaderMetadata(*partition, {});
    const Structural::Preface* preface = metadata ? Structural::findPreface(*metadata) : nullptr;
    if (!preface || !preface->contentStorage())
        throw std::runtime_error("no content storage in " + relative);

    struct Place {
        std::uint64_t offset, size;
    };
    std::vector<Place> places;
    for (const Structural::EssenceContainerData* container : preface->contentStorage()->essenceContainerDataList()) {
        MXFIO::ContentStorageReader storage(reader, container);
        if (!storage.package())
            continue;
        for (const Structural::GenericTrack* track : storage.package()->tracks()) {
            // The track ID is optional and is dereferenced below, so tracks without one are
            // skipped here.
            if (!track || !track->trackID() ||
                MXFIO::ContentStorageReader::kindOf(*track) != MXFIO::EssenceTrack::Kind::Picture)
                continue;
            auto element = storage.elementReader(*track->trackID());
            if (!element)
                continue;
            MXFIO::ElementRecord record;
            std::uint64_t clipEnd = 0;
            // The edit units are walked until the reader has no more; the limit on `places` keeps
            // the loop finite in any case.
            while (element->nextEditUnit(0, record) && places.size() < 100000) {
                const std::uint64_t at = record.packet->valueAbsoluteOffset();
                const std::uint64_t available = record.packet->value().availableLength();
                // In a clip-wrapped track a unit's size is the distance to the next unit. With
                // units at 1000, 1400 and 1900 and the clip ending at 2500, the available lengths
                // are 1500, 1100 and 600, and the sizes become 400, 500 and 600.
                if (!element->isFrameWrapped()) {
                    // Each edit unit's packet runs to the end of the clip.
                    if (!places.empty())
                        places.back().size = at - places.back().offset;
                    clipEnd = at + available;
                }
                places.push_back({at, available});
            }
            // The last unit has no successor to cut it, so it ends where the clip ends.
            if (!element->isFrameWrapped() && !places.empty())
                places.back().size = clipEnd - places.back().offset;
            // Only the first picture track with an element reader is used. `places` is thus still
            // empty when a track is begun, and the cutting above never touches another track's
            // units.
            break;
        }
        if (!places.empty())
            break;
    }

    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::uint8_t>> frames;
    for (const Place& p : places) {
        std::vector<std::uint8_t> bytes(p.size);
        in.seekg(static_cast<std::streamoff>(p.offset));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(p.size));
        // A read that meets the end of the file sets the fail state, so a truncated picture never
        // reaches a decoder.
        if (!in)
            throw std::runtime_error("short read in " + relative);
        frames.push_back(std::move(bytes));
    }
    return frames;
}

nlohmann::json ReferenceFor(const std::string& relative) { return VexiloTest::LoadReference(relative); }

std::vector<std::string> ReferenceMD5s(const std::string& relative, const std::string& list)
{
    std::vector<std::string> out;
    // Held in a variable because the loop walks references into it. The list must be in the json:
    // operator[] on a const object does not add a missing key.
    const nlohmann::json reference = ReferenceFor(relative);
    for (const auto& f : reference["video_framemd5"][list]["frames"])
        out.push_back(f["md5"].get<std::string>());
    return out;
}

// The planes point into `memory`, so the buffer is good only as long as this object lives, and a
// copy would still point at the vectors of the original.
HostPicture::HostPicture(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height)
{
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(pixelFormat);
    if (!row)
        throw std::invalid_argument("unknown pixel format");
    buffer.pixelFormat = pixelFormat;
    buffer.width = width;
    buffer.height = height;
    if (row->kind == hostsdk::PixelFormatClass::Planar) {
        for (int p = 0; p < 3; ++p) {
            // Adding 1 before the shift rounds halved chroma up, so a width of 5 gets 3 samples.
            // For 320 x 240 in 4:2:0 with one byte per component the rows are 352 and 192 bytes
            // long, padding included.
            const std::uint32_t w = p ? (width + 1) >> row->chromaShiftX : width;
            const std::uint32_t h = p ? (height + 1) >> row->chromaShiftY : height;
            // A little row padding, so writers that ignore row bytes show up.
            buffer.rowBytes[p] = static_cast<std::int32_t>(w * row->bytesPerComponent + 32);
            // The 0xAB fill makes samples the decoder never wrote change the hash.
            memory[p].assign(std::size_t(buffer.rowBytes[p]) * h, 0xAB);
            buffer.planes[p] = memory[p].data();
        }
    } else {
        // Pixels that share chroma are stored in pairs, so an odd width needs room for one more: 5
        // becomes 6.
        const std::uint32_t w = row->chromaShiftX ? (width + 1) & ~1u : width;
        buffer.rowBytes[0] = static_cast<std::int32_t>(w * row->components * row->bytesPerComponent + 64);
        memory[0].assign(std::size_t(buffer.rowBytes[0]) * height, 0xAB);
        buffer.planes[0] = memory[0].data();
    }
}

namespace {

// Little-endian whatever the machine: the bytes 34 12 give 0x1234.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Put(std::vector<std::uint8_t>& out, std::uint16_t v, int bytes)
{
    out.push_back(static_cast<std::uint8_t>(v));
    if (bytes == 2)
        out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

// Collects the samples in `out` in the order FFmpeg stores them and hashes them in one go. The
// picture's format must be in the host's table, as it is for each HostPicture.
std::string HashAs(const Quenza::PictureBuffer& picture, const std::string& pixFmt, std::uint32_t rows)
{
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(picture.pixelFormat);
    const std::uint32_t w = picture.width;
    // Chroma heights below follow from this one, so limiting a 256-row picture to 240 rows also
    // limits 4:2:0 chroma to 120.
    const std::uint32_t h = rows ? std::min(rows, picture.height) : picture.height;
    const std::string host = row->name;
    std::vector<std::uint8_t> out;
    auto line = [&](int p, std::uint32_t y) { return picture.planes[p] + std::ptrdiff_t(y) * picture.rowBytes[p]; };

    if ((host == "yv17" || host == "yvi7") && pixFmt == "yuv420p") {
        for (int p = 0; p < 3; ++p) {
            const std::uint32_t pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
            for (std::uint32_t y = 0; y < ph; ++y)
                out.insert(out.end(), line(p, y), line(p, y) + pw);
        }
    } else if ((host == "uyv7" || host == "yuy2" || host == "yuy3" || host == "v211") &&
               (pixFmt == "yuv422p" || pixFmt == "yuv422p10le")) {
        const int bytes = host == "v211" ? 2 : 1;
        const bool uyvy = host != "yuy2" && host != "yuy3";
        // Sample positions in a pair of pixels: Y0, Cb, Y1, Cr.
        const int pos[4] = {uyvy ? 1 : 0, uyvy ? 0 : 1, uyvy ? 3 : 2, uyvy ? 2 : 3};
        // Planar order: all luma first, then all Cb, then all Cr, each taken from the same
        // interleaved rows.
        for (int plane = 0; plane < 3; ++plane)
            for (std::uint32_t y = 0; y < h; ++y) {
                const std::uint8_t* l = line(0, y);
                for (std::uint32_t x = 0; x < (plane ? (w + 1) / 2 : w); ++x) {
                    // A pair of pixels takes four samples, and chroma has one sample per pair.
                    // Luma x = 5 in uyv7 is in pair 2 at position 3, so it is read at byte 2 * 4 +
                    // 3 = 11; in v211 all offsets double to 22.
                    const std::uint32_t pair = plane ? x : x / 2;
                    const int at = plane == 0 ? pos[(x & 1) ? 2 : 0] : pos[plane == 1 ? 1 : 3];
                    const std::uint8_t* s = l + (pair * 4 + at) * bytes;
                    Put(out, bytes == 2 ? Get16(s) : *s, bytes);
                }
            }
    } else if ((host == "BGra" || host == "BGrx") && (pixFmt == "rgba64le" || pixFmt == "rgb48le")) {
        const bool alpha = pixFmt == "rgba64le";
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* s = line(0, y) + x * 8;
                // The host keeps blue, green, red and alpha as 16-bit values in 8 bytes, while the
                // reference layout starts with red, so the offsets run 4, 2, 0 and then 6 for
                // alpha.
                Put(out, Get16(s + 4), 2);
                Put(out, Get16(s + 2), 2);
                Put(out, Get16(s), 2);
                if (alpha)
                    Put(out, Get16(s + 6), 2);
            }
    } else if (host == "bgra" && pixFmt == "bgra") {
        for (std::uint32_t y = 0; y < h; ++y)
            out.insert(out.end(), line(0, y), line(0, y) + w * 4);
    } else {
        // An unknown pair throws, so that a new table row cannot quietly be compared with the hash
        // of no data.
        throw std::invalid_argument("no unpacking of " + host + " into " + pixFmt);
    }

    std::uint8_t digest[16];
    av_md5_sum(digest, out.data(), static_cast<int>(out.size()));
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// Feeds the MD5 row by row, which gives the same digest as hashing one joined buffer. It expects
// three planes with one component each.
std::string HashDecoded(const AVFrame& frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (!desc)
        return {};
    // Samples deeper than 8 bits take two bytes in memory, so a 10-bit row hashes twice its width.
    const int bytes = desc->comp[0].depth > 8 ? 2 : 1;
    AVMD5* md5 = av_md5_alloc();
    av_md5_init(md5);
    for (int p = 0; p < 3; ++p) {
        // Negating before and after the shift rounds up: width 5 with a shift of 1 gives -5 >> 1 =
        // -3, hence 3 samples, where a plain shift would drop the last.
        const int w = p ? -((-frame.width) >> desc->log2_chroma_w) : frame.width;
        const int h = p ? -((-frame.height) >> desc->log2_chroma_h) : frame.height;
        for (int y = 0; y < h; ++y)
            av_md5_update(md5, frame.data[p] + y * frame.linesize[p], w * bytes);
    }
    std::uint8_t digest[16];
    av_md5_final(md5, digest);
    av_free(md5);
    static const char kHex[] = "0123456789abcdef";
    std::string hash;
    for (const std::uint8_t b : digest) {
        hash += kHex[b >> 4];
        hash += kHex[b & 15];
    }
    return hash;
}

}  // namespace QuenzaTest
