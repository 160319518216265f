#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Quenza/Export.h"
#include "Quenza/PictureBuffer.h"
#include "brellcore/utility/RecycledMemory.h"

namespace Quenza {

class BitstreamDecoder;

// Decodes one buffer of long-GOP pictures: MPEG-2 ('mpg2'), H.264 ('avc ') or
// MPEG-4 Visual ('mpg4'). The buffer holds whole coded pictures one after the
// other in stored order (MPEG-2 with its sequence and GOP headers, H.264 as an
// Annex B byte stream, MPEG-4 as VOPs with their headers).
//
// Use: Create, SetCompressedBuffer and SetInfo, (SetPicturesWanted),
// FlushCache, (SetSPSData), FindSequenceHeader, ProcessSequenceHeader, then per
// picture SetDestinationBuffer and GetNextPicture until it answers false.
//
// Pictures come out
// - for 'mpg2' in display order, each with its temporal_reference and a flag
//   set at the first picture of each GOP of the buffer (in display order, so
//   an open GOP's leading B pictures carry it);
// - with frame spoofing on ('avc ', 'mpg4' by default) one answer per stored
//   picture in stored order: the n-th call of GetNextPicture belongs to the n-th
//   picture of the buffer and answers false when that one did not decode.
//
// The codec objects are pooled per cache importer identifier: a decoder takes
// an idle one of its pool when made and gives it back when destroyed, so a
// codec keeps its state (parameter sets) between the GOPs of one file. One
// StreamDecoder is used by one thread at a time.
//
// Sequential reads of MPEG-2: a buffer that begins with the key frame and the
// reference picture that the codec's last buffer ended with (the next GOP, its
// leading B pictures left out) carries on with the codec as it stands: the key
// frame's picture comes again without being decoded, the reference picture is
// not decoded again, and the codec is not flushed. Such a buffer also decodes
// its own last reference picture, instead of draining the codec, so that the
// next one can carry on in turn. Any other buffer flushes the codec first.
class QUENZA_API StreamDecoder {
public:
    // A decoder for the codec tag ('mpg2', 'avc ', 'mpg4'); empty for another
    // tag. Frame spoofing is on for 'avc ' and 'mpg4'.
    static std::shared_ptr<StreamDecoder> Create(std::uint32_t codecTag, std::uint32_t cacheImporterID);
    // Frees the idle codec objects of the identifier's pool; those in use are
    // freed instead of pooled when their decoders end.
    static void PurgePoolByID(std::int32_t cacheImporterID);
    // Idle codec objects pooled for the identifier (for tests).
    static std::size_t PooledCount(std::int32_t cacheImporterID);
    // Pictures given to the codecs of every stream decoder so far (for tests
    // and benchmarks).
    static std::uint64_t PicturesDecoded();

    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    std::uint32_t GetCodecTag() const;

    // Chroma arrangement the caller will ask for: 'mpg2' 2 packed, 1 planar;
    // 'avc ' 100 full-range decoding, 2 video range; 'mpg4' 2. Converting into
    // an RGB format takes the stream's range, or full range when 100 is set.
    void SetChromaFormat(std::int32_t chromaFormat);
    void SetUseFrameSpoofing(bool on);

    // The compressed pictures (kept by reference) and the bytes of it in use.
    void SetCompressedBuffer(std::shared_ptr<brellcore::utility::RecycledMemory> buffer);
    void SetCompressedBuffer(const std::uint8_t* data, std::size_t size);  // not copied; must outlive the decode
    void SetInfo(std::uint64_t size);
    // The number of pictures the caller will ask for (GetNextPicture calls);
    // -1, the default after SetCompressedBuffer, for all of the buffer. Pictures
    // of the buffer that none of those needs are not decoded, such as a last
    // picture that is there only to complete the ones before it.
    void SetPicturesWanted(std::int32_t count);
    // Forgets the pictures of an earlier buffer still held in the codec.
    void FlushCache();
    // Bytes that hold the stream's headers when the buffer may lack them
    // ('mpg4' proxies: the start of the file); copied.
    void SetSPSData(const std::uint8_t* data, std::size_t size);

    // Whether the stream's sequence header (MPEG-2 sequence header, H.264
    // sequence parameter set, MPEG-4 VOL header) is in the buffer, in the SPS
    // data, or was seen by this codec object before.
    bool FindSequenceHeader();
    // Reads the sequence header and opens the codec. False on failure.
    bool ProcessSequenceHeader();
    // Picture size of the stream (after ProcessSequenceHeader): the decoded
    // picture's, which may exceed the size the file declares.
    std::uint32_t GetWidth() const;
    std::uint32_t GetHeight() const;

    // The destination of the next picture. A destination of the decoded width
    // gets the decoded rows it has room for (rows it has beyond them are
    // black); another width is scaled. False for an unusable destination.
    bool SetDestinationBuffer(const PictureBuffer& destination);
    bool SetDestinationBuffer(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                              std::uint8_t* const planes[3], const std::int32_t rowBytes[3]);
    bool SetDestinationBuffer(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                              std::uint8_t* pixels, std::int32_t rowBytes);

    // Writes the next picture into the destination. temporalReference gets the
    // picture's temporal_reference ('mpg2'; for the others its position in the
    // buffer), newGOP 1 at the first picture of a GOP, else 0. False when there
    // is no picture; also when the picture could not be written (no usable
    // destination), which still uses it up, so the numbering goes on.
    bool GetNextPicture(std::int32_t& temporalReference, std::int32_t& newGOP);

    // Position in the buffer (0-based, stored order) of the picture the last
    // GetNextPicture gave; -1 before.
    std::int32_t GetLastPictureIndex() const;

private:
    StreamDecoder(std::uint32_t codecTag, std::uint32_t cacheImporterID, std::unique_ptr<BitstreamDecoder> codec);
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace Quenza
