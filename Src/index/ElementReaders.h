#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/Essence/ElementRecord.h"
#include "MXF/SDK/MXFIO/Reader.h"

namespace Vexilo {

using ElementRecord = MXF::SDK::MXFIO::ElementRecord;

// Base of the plug-in's element readers: readers for files that the library's
// own readers do not serve well, handed out by the media file descriptor and
// called like any library element reader. Each holds the file's reader for its
// whole life; seek only sets the edit unit the next nextEditUnit reads.
class CustomElementReader : public MXF::SDK::MXFIO::ElementReader {
public:
    using ReaderPointer = std::shared_ptr<MXF::SDK::MXFIO::Reader2>;

    explicit CustomElementReader(ReaderPointer reader);
    ~CustomElementReader() override;
    CustomElementReader(const CustomElementReader&) = delete;
    CustomElementReader& operator=(const CustomElementReader&) = delete;

    // Fills the caller's record for the edit unit at the reader's position and
    // moves on by one; an empty record (no packet, answer false) means no element.
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override = 0;
    bool seek(std::uint64_t editUnit) override;
    using MXF::SDK::MXFIO::ElementReader::seek;

    // The edit unit the next nextEditUnit reads.
    std::uint64_t Position() const { return mPosition; }

protected:
    // Hands the own record to the caller (the caller owns its packet afterwards)
    // and leaves the own record reset; answers whether there was a packet.
    bool GiveRecord(ElementRecord& record);

    ReaderPointer mReader;
    std::uint64_t mPosition = 0;
    ElementRecord mRecord;
};

// The second base of the audio readers: which sound element (track) they read.
class CustomAudioElementReader {
public:
    virtual ~CustomAudioElementReader() = default;
    virtual void SetElementNumber(std::uint32_t number) { mElementNumber = number; }
    std::uint32_t ElementNumber() const { return mElementNumber; }

protected:
    std::uint32_t mElementNumber = 0;
};

}  // namespace Vexilo
