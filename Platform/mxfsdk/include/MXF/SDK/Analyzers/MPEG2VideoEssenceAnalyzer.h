#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/SliceSource.h"
#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Analyzers {

// What a sequence header and its extension say about an MPEG-2 video stream.
struct MXFSDK_API MPEG2SequenceInfo {
    std::uint32_t horizontalSize = 0;
    std::uint32_t verticalSize = 0;
    std::uint8_t aspectRatioCode = 0;
    std::uint8_t frameRateCode = 0;
    std::uint32_t bitRateValue = 0;      // 18 bits, units of 400 bit/s
    bool hasExtension = false;
    std::uint8_t profileAndLevel = 0;
    bool progressiveSequence = false;
    std::uint8_t chromaFormat = 0;
    std::uint32_t bitRateExtension = 0;  // 12 bits
    bool lowDelay = false;
    // (extension << 18 | value) * 400.
    std::uint64_t bitRate() const { return ((std::uint64_t(bitRateExtension) << 18) | bitRateValue) * 400u; }
};

// Reads the sequence header (and the sequence extension after it) of an MPEG-2
// video stream held in memory: an elementary stream, or a PES / program stream
// whose packets of one stream id carry it.
class MXFSDK_API MPEG2VideoEssenceAnalyzer {
public:
    // The bytes are copied; isPES false means: decide from the first start code.
    MPEG2VideoEssenceAnalyzer(const std::uint8_t* data, std::size_t size, bool isPES = false,
                              std::uint8_t streamID = 0xE0);

    // Over the slices a source hands out (typically one slice holding a frame). The
    // source must outlive preload(); at most kMaximumBytes are taken from it.
    MPEG2VideoEssenceAnalyzer(DataIO::SliceSource& source, bool isPES = false, std::uint8_t streamID = 0xE0);
    static constexpr std::size_t kMaximumBytes = 16u << 20;

    // Finds and parses the sequence header; true when there is one.
    bool preload();
    // Bits per second; 0 before a successful preload.
    std::uint64_t bitRate() const { return mFound ? mInfo.bitRate() : 0; }
    const MPEG2SequenceInfo& sequenceInfo() const { return mInfo; }

    // The elementary-stream bytes of the packets with the stream id (PES packets
    // inside program-stream packs included).
    static std::vector<std::uint8_t> extractPESPayload(const std::uint8_t* data, std::size_t size, std::uint8_t streamID);
    // Parses the first sequence header of an elementary stream. `settled` (when given)
    // tells whether the bytes also reach far enough to know about its extension: the
    // extension itself or the next GOP or picture start code.
    static bool parseSequenceHeader(const std::uint8_t* es, std::size_t size, MPEG2SequenceInfo& out,
                                    bool* settled = nullptr);

private:
    bool parse(bool* settled = nullptr);

    DataIO::SliceSource* mSource = nullptr;
    std::vector<std::uint8_t> mData;
    bool mIsPES;
    std::uint8_t mStreamID;
    bool mFound = false;
    MPEG2SequenceInfo mInfo;
};

}  // namespace Analyzers
}  // namespace SDK
}  // namespace MXF
