/*
 * Cuts buffers of MPEG-2, H.264 and MPEG-4 video into coded pictures and copies out the stream
 * headers. Each function walks the units from FindStartCodeUnits in order and tells a unit's role
 * from the byte after its start code. The splitters share one scheme: headers open the range of
 * the picture after them, slice or VOP data makes it a picture worth returning, and the next
 * header or picture start closes it. Splitters return offsets into the caller's buffer, while the
 * header finders return copies.
 */
#include "CodedPictures.h"

#include "NalUnits.h"

namespace Quenza {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// MPEG-2 start codes.
constexpr std::uint8_t kPictureStart = 0x00;
constexpr std::uint8_t kSliceFirst = 0x01;
constexpr std::uint8_t kSliceLast = 0xAF;
constexpr std::uint8_t kSequenceHeader = 0xB3;
constexpr std::uint8_t kExtension = 0xB5;
constexpr std::uint8_t kGroupOfPictures = 0xB8;
constexpr std::uint8_t kPictureCodingExtension = 8;
constexpr int kFramePicture = 3;

// True for the codes that may stand in front of a VOP: video object, video object layer (0x20 to
// 0x2F), visual object sequence, user data, GOV and visual object. The VOP code 0xB6 is left out,
// as callers handle it themselves.
bool IsMPEG4Header(std::uint8_t code)
{
    return code <= 0x2F || code == 0xB0 || code == 0xB2 || code == 0xB3 || code == 0xB5;
}

}  // namespace

std::vector<CodedPicture> SplitMPEG2Pictures(const std::uint8_t* data, std::size_t size)
{
    std::vector<CodedPicture> pictures;
    const std::vector<StartCodeUnit> units = FindStartCodeUnits(data, size);
    CodedPicture current;
    bool open = false;        // a picture header has been seen for `current`
    bool sawSlice = false;    // ... and slices after it
    int structure = kFramePicture;
    bool paired = false;      // a frame's second field joined it
    std::size_t pending = kNone;  // start of headers waiting for their picture
    bool pendingGOP = false, pendingSequence = false;

    // Ends the current picture at offset `at`. A picture header without slices after it is
    // dropped, not pushed.
    auto close = [&](std::size_t at) {
        if (open && sawSlice) {
            current.end = at;
            pictures.push_back(current);
        }
        open = false;
        sawSlice = false;
    };

    for (const StartCodeUnit& u : units) {
        // A start code with nothing after it has no code byte to read.
        if (u.payload >= u.end)
            continue;
        // An MPEG-2 start code is three bytes: a zero byte before it is the end
        // of the last slice before, which its picture needs whole.
        const std::size_t startCode = u.payload - 3;
        const std::uint8_t code = data[u.payload];
        if (code == kSequenceHeader || code == kGroupOfPictures) {
            if (open && sawSlice)
                close(startCode);
            // Only the first header of a run sets the start, so a sequence header and the GOP
            // header after it both land in the next picture.
            if (pending == kNone)
                pending = startCode;
            pendingSequence = pendingSequence || code == kSequenceHeader;
            pendingGOP = pendingGOP || code == kGroupOfPictures;
        } else if (code == kPictureStart) {
            // A picture start joins the current picture only if that one is a field, has its
            // slices, has no partner yet and no headers came in between. A third field therefore
            // starts a new picture.
            if (open && sawSlice && pending == kNone && structure != kFramePicture && !paired) {
                paired = true;  // the second field of the frame
                // The second field has to bring slices of its own before close will push the
                // frame.
                sawSlice = false;
                continue;
            }
            if (open && sawSlice)
                close(startCode);
            current = CodedPicture();
            current.begin = pending == kNone ? startCode : pending;
            current.gopHeader = pendingGOP;
            current.sequenceHeader = pendingSequence;
            if (u.payload + 2 < u.end) {
                // The temporal reference is 10 bits across two bytes, with the coding type in the
                // 3 bits after it: bytes 0x01 0x50 give (1 << 2) | 1 = 5 and type 2, a P picture.
                current.temporalReference = (data[u.payload + 1] << 2) | (data[u.payload + 2] >> 6);
                current.codingType = (data[u.payload + 2] >> 3) & 7;
            }
            pending = kNone;
            pendingGOP = pendingSequence = false;
            open = true;
            sawSlice = false;
            structure = kFramePicture;
            paired = false;
        } else if (code == kExtension) {
            // The high 4 bits of the byte after the code identify the extension, and the low 2
            // bits of the third byte hold the picture structure: 3 is a whole frame, 1 or 2 a
            // single field.
            if (open && !sawSlice && u.payload + 3 < u.end && (data[u.payload + 1] >> 4) == kPictureCodingExtension)
                structure = data[u.payload + 3] & 3;
        } else if (code >= kSliceFirst && code <= kSliceLast) {
            // Slices ahead of the first picture header do not count, as no picture is open for
            // them.
            sawSlice = sawSlice || open;
        }
    }
    close(size);
    return pictures;
}

std::vector<CodedPicture> SplitH264Pictures(const std::uint8_t* data, std::size_t size)
{
    std::vector<CodedPicture> pictures;
    std::size_t begin = kNone;
    bool sawSlice = false;
    bool sequence = false;
    auto push = [&](std::size_t end) {
        CodedPicture p;
        p.begin = begin;
        p.end = end;
        p.sequenceHeader = sequence;
        pictures.push_back(p);
        sequence = false;
    };
    for (const StartCodeUnit& u : FindStartCodeUnits(data, size)) {
        if (u.payload >= u.end)
            continue;
        // The low 5 bits are the NAL unit type: 0x67 gives 7 (SPS), 0x65 gives 5 (IDR slice).
        const int type = data[u.payload] & 0x1F;
        const bool slice = type >= 1 && type <= 5;
        if (slice) {
            // first_mb_in_slice 0 (a single 1 bit) starts a new picture.
            const bool firstSlice = u.payload + 1 < u.end && (data[u.payload + 1] & 0x80);
            if (begin == kNone) {
                begin = u.begin;
            } else if (sawSlice && firstSlice) {
                // No parameter sets or delimiter stood between the two pictures, so the slice
                // itself is the border.
                push(u.begin);
                begin = u.begin;
            }
            sawSlice = true;
        } else if (type == 9 || type == 7 || type == 8 || type == 6 || (type >= 14 && type <= 18)) {
            // Units that come before the first slice of an access unit.
            if (begin != kNone && sawSlice) {
                push(u.begin);
                begin = kNone;
                sawSlice = false;
            }
            if (begin == kNone)
                begin = u.begin;
            // Has to follow the push above, which clears the flag: an SPS counts for the picture
            // after it, not the one it ends.
            sequence = sequence || type == 7;
        }
    }
    // Headers at the end of the buffer with no slice after them yield no picture.
    if (begin != kNone && sawSlice)
        push(size);
    return pictures;
}

std::vector<CodedPicture> SplitMPEG4Pictures(const std::uint8_t* data, std::size_t size)
{
    std::vector<CodedPicture> pictures;
    std::size_t begin = kNone;
    bool sawVOP = false;
    bool sequence = false;
    auto push = [&](std::size_t end) {
        CodedPicture p;
        p.begin = begin;
        p.end = end;
        p.sequenceHeader = sequence;
        pictures.push_back(p);
        sequence = false;
    };
    for (const StartCodeUnit& u : FindStartCodeUnits(data, size)) {
        if (u.payload >= u.end)
            continue;
        const std::uint8_t code = data[u.payload];
        if (code == 0xB6) {
            if (begin == kNone) {
                begin = u.begin;
            } else if (sawVOP) {
                // Each VOP is a whole picture, so a second one directly after the first closes it,
                // with no first-slice test as in H.264.
                push(u.begin);
                begin = u.begin;
            }
            sawVOP = true;
        } else if (IsMPEG4Header(code)) {
            if (begin != kNone && sawVOP) {
                push(u.begin);
                begin = kNone;
                sawVOP = false;
            }
            if (begin == kNone)
                begin = u.begin;
            // Only a video object layer header sets the flag; a GOV or user data merely extends
            // the range.
            sequence = sequence || (code >= 0x20 && code <= 0x2F);
        }
    }
    if (begin != kNone && sawVOP)
        push(size);
    return pictures;
}

std::vector<std::uint8_t> FindMPEG2SequenceHeader(const std::uint8_t* data, std::size_t size)
{
    std::size_t begin = kNone;
    for (const StartCodeUnit& u : FindStartCodeUnits(data, size)) {
        if (u.payload >= u.end)
            continue;
        const std::uint8_t code = data[u.payload];
        if (begin == kNone) {
            if (code == kSequenceHeader)
                begin = u.begin;
        } else if (code != kExtension && code != 0xB2) {
            // Extensions and user data (0xB2) stay with the header, and the first other unit ends
            // it. If no such unit follows, the result is empty.
            return std::vector<std::uint8_t>(data + begin, data + u.begin);
        }
    }
    return {};
}

std::vector<std::uint8_t> FindMPEG4Headers(const std::uint8_t* data, std::size_t size)
{
    std::size_t begin = kNone, end = kNone;
    bool layer = false;
    for (const StartCodeUnit& u : FindStartCodeUnits(data, size)) {
        if (u.payload >= u.end)
            continue;
        const std::uint8_t code = data[u.payload];
        if (code == 0xB6 || code == 0xB3) {
            if (begin != kNone) {
                // The copy runs up to the GOV or VOP. Without one it ends with the last header
                // unit seen.
                end = u.begin;
                break;
            }
            continue;
        }
        // User data may sit among the headers but cannot be the first of them.
        if (!IsMPEG4Header(code) || (begin == kNone && code == 0xB2))
            continue;
        if (begin == kNone)
            begin = u.begin;
        layer = layer || (code >= 0x20 && code <= 0x2F);
        end = u.end;
    }
    // Headers without a video object layer are rejected as a whole.
    if (!layer || begin == kNone)
        return {};
    return std::vector<std::uint8_t>(data + begin, data + end);
}

}  // namespace Quenza
