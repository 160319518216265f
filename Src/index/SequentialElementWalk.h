#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ElementRecord.h"
#include "MXF/SDK/Types/UniversalLabel.h"
#include "index/CustomReader.h"

namespace Vexilo {

// Steps from one element of a frame-wrapped track to the element of the next
// edit unit by reading the keys and lengths of the KLVs in between through the
// data source's read buffer, as the library's reader finds content packages
// without an index: a package begins at each KLV with the key that begins the
// body SID's first one. Fill and index segments are stepped over, and a
// partition pack leads on to the next partition of the body SID. Nothing of the
// file's size is asked, so a scan of a long track costs little more than its
// bytes. Knows nothing of edit-unit numbers: its user counts the steps.
class SequentialElementWalk {
public:
    enum class Step {
        kElement,    // the next edit unit's element, in the record
        kNoElement,  // the next edit unit has no element of the track
        kEnd,        // no further edit unit in the data there is
        kCannot,     // what follows is left to the library's reader
    };

    SequentialElementWalk(std::shared_ptr<CustomReader> reader, std::uint32_t bodySID);

    // Goes on after an element of the track: its key, and the file offset after it.
    void Resume(const MXF::SDK::Types::UniversalLabel& elementKey, std::uint64_t offsetAfter);
    // Forgets where it was; Next answers kCannot until the next Resume.
    void Stop() { mReady = false; }
    bool Ready() const { return mReady; }

    Step Next(MXF::SDK::MXFIO::ElementRecord& record);

private:
    struct Header {
        MXF::SDK::Types::UniversalLabel key;
        std::uint8_t berSize = 0;
        std::uint64_t length = 0;
        std::uint64_t valueOffset = 0;
        std::uint64_t end = 0;
    };
    // The KLV header at an offset; false when the data ends or holds no KLV there.
    bool ReadHeader(std::uint64_t offset, Header& header);
    // The body offset of the partition after the one whose pack is at OFFSET
    // that carries the body SID (that one itself when it does); false for none.
    bool NextBody(std::uint64_t packOffset, std::uint64_t& bodyOffset);
    bool FindLeadKey();

    std::shared_ptr<CustomReader> mReader;
    std::uint32_t mBodySID;
    MXF::SDK::Types::UniversalLabel mElementKey;
    MXF::SDK::Types::UniversalLabel mLeadKey;
    bool mLeadKnown = false;
    bool mLeadSearched = false;
    bool mReady = false;
    std::uint64_t mOffset = 0;
};

}  // namespace Vexilo
