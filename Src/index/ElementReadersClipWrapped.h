#pragma once
#include <cstdint>

#include "MXF/SDK/MXFIO/Partition.h"
#include "index/ElementReaders.h"

namespace Vexilo {

// Reads a file without a footer whose edit units all have the same layout: the
// layout of the first edit unit is measured once, at construction, and every
// element is then found by multiplication instead of an index. A file that
// changes later keeps the measured layout.
class CustomClipWrappedElementReader : public CustomElementReader {
public:
    // Writers that leave the first edit unit this much longer than the others.
    static constexpr std::uint64_t kFirstEditUnitExtra = 512;
    // Value bytes kept in memory while the layout is measured.
    static constexpr std::uint64_t kMeasureValueLimit = 65536;
    // Edit units looked at to tell whether the essence keeps the layout.
    static constexpr std::uint64_t kLayoutCheckUnits = 4;

    // essenceBodySID: the body SID of the file's essence, where the header
    // partition holds none (0 when it is not known).
    CustomClipWrappedElementReader(ReaderPointer reader, std::uint32_t essenceBodySID);

    std::uint64_t EditUnitSize() const { return mEditUnitSize; }
    std::uint64_t SoundElementOffset() const { return mSoundElementOffset; }
    std::uint64_t SoundElementStride() const { return mSoundElementStride; }
    bool HasLongerFirstEditUnit() const { return mLongerFirstEditUnit; }
    bool HasLayout() const { return mPartition != nullptr; }
    // Whether the essence follows the measured layout over its first few edit
    // units: false for essence whose edit units differ in size.
    bool LayoutHolds();

protected:
    // Seeks the partition's body to a position counted from its first byte.
    bool GotoBodyPosition(std::uint64_t position);
    // start + unit x the edit unit size + extra, the body position of an element
    // of that edit unit; false when it does not fit in 64 bits (a unit far past
    // any file, or a measured size no file can hold).
    bool UnitBodyPosition(std::uint64_t start, std::uint64_t unit, std::uint64_t extra,
                          std::uint64_t& position) const;

    std::uint64_t mEditUnitSize = 0;
    std::uint64_t mSoundElementOffset = 0;
    std::uint64_t mSoundElementStride = 0;
    // Where the first edit unit begins, counted from the body's first byte, and
    // the key of its first element.
    std::uint64_t mFirstElementOffset = 0;
    MXF::SDK::Types::UniversalLabel mFirstKey{};
    MXF::SDK::MXFIO::Partition* mPartition = nullptr;
    std::uint32_t mBodySID = 0;
    bool mLongerFirstEditUnit = false;
    // Sound element 0 comes before the picture in an edit unit.
    bool mSoundBeforePicture = false;

private:
    void MeasureLayout(std::uint32_t essenceBodySID);
};

// The picture element of each edit unit.
class CustomClipWrappedVideoElementReader : public CustomClipWrappedElementReader {
public:
    explicit CustomClipWrappedVideoElementReader(ReaderPointer reader, std::uint32_t essenceBodySID = 0);
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;
};

// The sound element of the chosen track in each edit unit.
class CustomClipWrappedAudioElementReader : public CustomClipWrappedElementReader, public CustomAudioElementReader {
public:
    explicit CustomClipWrappedAudioElementReader(ReaderPointer reader, std::uint32_t essenceBodySID = 0);
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;
};

}  // namespace Vexilo
