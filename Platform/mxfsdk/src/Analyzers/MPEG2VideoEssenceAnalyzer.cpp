/*
 * Finds the first MPEG-2 video sequence header in a byte buffer or in slices pulled from a source,
 * and decodes it together with the sequence extension that may follow. preload() gathers the bytes
 * and hands them to parse(), which first strips packet headers with extractPESPayload() when the
 * data is packetised, then lets parseSequenceHeader() read the bit fields. Each parse() starts
 * over on the whole buffer and resets mFound and mInfo, so both reflect the latest attempt.
 */
#include "MXF/SDK/Analyzers/MPEG2VideoEssenceAnalyzer.h"

namespace MXF {
namespace SDK {
namespace Analyzers {

namespace {

constexpr std::uint8_t kSequenceHeader = 0xB3;
constexpr std::uint8_t kExtension = 0xB5;
constexpr std::uint8_t kPackHeader = 0xBA;

// Asks for four bytes, not three, because callers read the code in p[3] straight after.
bool isStartCode(const std::uint8_t* p, std::size_t left)
{
    return left >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1;
}

// Stream ids of program-stream packets that carry a 16-bit length after the code.
bool isPacketWithLength(std::uint8_t code) { return code >= 0xBB; }

}  // namespace

MPEG2VideoEssenceAnalyzer::MPEG2VideoEssenceAnalyzer(const std::uint8_t* data, std::size_t size, bool isPES,
                                                     std::uint8_t streamID)
    : mData(data, data + size), mIsPES(isPES), mStreamID(streamID)
{
}

// Keeps only the address of the source, which must therefore outlive the call of preload().
MPEG2VideoEssenceAnalyzer::MPEG2VideoEssenceAnalyzer(DataIO::SliceSource& source, bool isPES, std::uint8_t streamID)
    : mSource(&source), mIsPES(isPES), mStreamID(streamID)
{
}

bool MPEG2VideoEssenceAnalyzer::preload()
{
    if (!mSource)
        return parse();
    // Take slices until a sequence header shows up, within the bound.
    while (mData.size() < kMaximumBytes) {
        std::unique_ptr<DataIO::Slice> slice = mSource->nextSlice();
        if (!slice)
            break;
        const std::size_t room = kMaximumBytes - mData.size();
        const std::size_t n = slice->length() < room ? static_cast<std::size_t>(slice->length()) : room;
        mData.insert(mData.end(), slice->data(), slice->data() + n);
        // A header alone does not end the loop: its extension may still lie in the next slice, so
        // reading goes on until parse() reports the result as settled.
        bool settled = false;
        if (parse(&settled) && settled)
            return true;
    }
    // The source ran dry or the bound was reached, so a header without a settled extension is now
    // accepted too.
    return parse();
}

bool MPEG2VideoEssenceAnalyzer::parse(bool* settled)
{
    mFound = false;
    mInfo = MPEG2SequenceInfo();
    const std::uint8_t* p = mData.data();
    const std::size_t n = mData.size();
    // A stream that opens with a pack header or a PES start code is a packetised one.
    const bool packetised = mIsPES || (isStartCode(p, n) && (p[3] == kPackHeader || p[3] == mStreamID));
    if (packetised) {
        const std::vector<std::uint8_t> es = extractPESPayload(p, n, mStreamID);
        mFound = parseSequenceHeader(es.data(), es.size(), mInfo, settled);
    } else {
        mFound = parseSequenceHeader(p, n, mInfo, settled);
    }
    return mFound;
}

std::vector<std::uint8_t> MPEG2VideoEssenceAnalyzer::extractPESPayload(const std::uint8_t* data, std::size_t size,
                                                                       std::uint8_t streamID)
{
    std::vector<std::uint8_t> es;
    std::size_t at = 0;
    while (at < size) {
        if (!isStartCode(data + at, size - at)) {
            ++at;  // resynchronise on the next start code
            continue;
        }
        const std::uint8_t code = data[at + 3];
        if (code == kPackHeader) {
            // MPEG-2 pack header: 14 bytes plus stuffing; MPEG-1: 12 bytes.
            if (size - at < 14)
                break;
            if ((data[at + 4] & 0xC0) == 0x40)
                at += 14 + (data[at + 13] & 0x07);
            else
                at += 12;
            continue;
        }
        // These codes have no length field, so only the four code bytes are skipped and the scan
        // resumes behind them.
        if (!isPacketWithLength(code)) {
            at += 4;
            continue;
        }
        // Also keeps size - bodyStart below from wrapping round, as bodyStart is at most size.
        if (size - at < 6)
            break;
        const std::size_t length = (std::size_t(data[at + 4]) << 8) | data[at + 5];
        const std::size_t bodyStart = at + 6;
        // Length 0 (allowed for video) runs to the end of the data.
        const std::size_t bodyEnd = length == 0 || length > size - bodyStart ? size : bodyStart + length;
        if (code == streamID) {
            std::size_t payload = bodyStart;
            if (bodyEnd - bodyStart >= 3 && (data[bodyStart] & 0xC0) == 0x80) {
                // The third header byte counts the optional bytes after it: with 5, the payload
                // starts 8 bytes into the body.
                payload = bodyStart + 3 + data[bodyStart + 2];  // MPEG-2 PES header
            } else {
                // MPEG-1 packet header: stuffing, optional buffer size, time stamps.
                while (payload < bodyEnd && data[payload] == 0xFF)
                    ++payload;
                if (payload < bodyEnd && (data[payload] & 0xC0) == 0x40)
                    payload += 2;
                if (payload < bodyEnd && (data[payload] & 0xF0) == 0x20)
                    payload += 5;
                else if (payload < bodyEnd && (data[payload] & 0xF0) == 0x30)
                    payload += 10;
                else if (payload < bodyEnd)
                    payload += 1;
            }
            // Header lengths come from the data and may point past the packet; such a packet adds
            // nothing.
            if (payload < bodyEnd)
                es.insert(es.end(), data + payload, data + bodyEnd);
        }
        // Jumping over the whole body keeps start codes inside a payload from being taken for
        // packets.
        at = bodyEnd;
    }
    return es;
}

bool MPEG2VideoEssenceAnalyzer::parseSequenceHeader(const std::uint8_t* es, std::size_t size, MPEG2SequenceInfo& out,
                                                    bool* settled)
{
    if (settled)
        *settled = false;
    for (std::size_t i = 0; i + 4 <= size; ++i) {
        if (!isStartCode(es + i, size - i) || es[i + 3] != kSequenceHeader)
            continue;
        if (size - i < 4 + 8)
            return false;
        const std::uint8_t* b = es + i + 4;
        out = MPEG2SequenceInfo();
        // Two 12-bit sizes share three bytes: 78 04 38 gives 0x780 = 1920 wide and 0x438 = 1080
        // high.
        out.horizontalSize = (std::uint32_t(b[0]) << 4) | (b[1] >> 4);
        out.verticalSize = ((std::uint32_t(b[1]) & 0x0F) << 8) | b[2];
        out.aspectRatioCode = b[3] >> 4;
        out.frameRateCode = b[3] & 0x0F;
        out.bitRateValue = (std::uint32_t(b[4]) << 10) | (std::uint32_t(b[5]) << 2) | (b[6] >> 6);
        // The sequence extension, when present, follows before the next GOP or picture.
        for (std::size_t j = i + 12; j + 4 <= size; ++j) {
            // Stepping bytewise to the next start code also passes over any quantiser matrices
            // behind the fixed 8 bytes.
            if (!isStartCode(es + j, size - j))
                continue;
            const std::uint8_t code = es[j + 3];
            if (code == kExtension && size - j < 4 + 6)
                break;  // the extension is cut off: not settled yet
            // The upper nibble is the extension's identifier; extensions other than 1 are passed
            // over and the search continues.
            if (code == kExtension && (es[j + 4] >> 4) == 1) {
                const std::uint8_t* x = es + j + 4;
                out.hasExtension = true;
                // Bytes 14 82 give profile and level 0x48, progressiveSequence false and
                // chromaFormat 1 (4:2:0).
                out.profileAndLevel = static_cast<std::uint8_t>(((x[0] & 0x0F) << 4) | (x[1] >> 4));
                out.progressiveSequence = ((x[1] >> 3) & 1) != 0;
                out.chromaFormat = (x[1] >> 1) & 3;
                // The extension holds bits 12 and 13 of each size, so a value of 1 here adds 4096
                // to the width.
                out.horizontalSize |= ((std::uint32_t(x[1] & 1) << 1) | (x[2] >> 7)) << 12;
                out.verticalSize |= std::uint32_t((x[2] >> 5) & 3) << 12;
                out.bitRateExtension = (std::uint32_t(x[2] & 0x1F) << 7) | (x[3] >> 1);
                out.lowDelay = (x[5] >> 7) != 0;
                if (settled)
                    *settled = true;
                break;
            }
            // A GOP, picture or further sequence header shows that no extension is coming, so more
            // data would change nothing.
            if (code == 0xB8 || code == 0x00 || code == kSequenceHeader) {
                if (settled)
                    *settled = true;
                break;
            }
        }
        // True even when unsettled: the basic fields are valid, while hasExtension tells whether
        // the extension's fields were read.
        return true;
    }
    return false;
}

}  // namespace Analyzers
}  // namespace SDK
}  // namespace MXF
