#pragma once
#include <cstdint>
#include <filesystem>

#include "SparseBenchFile.h"

// A recording at 25 fps with a CEA-708 caption packet in every frame, as a
// sparse file complete with header metadata, a CBE index of its pictures in the
// footer and a Random Index Pack. Each picture is an intra MPEG-2 frame (under the long-GOP coding label) stuffed
// to 10 KB (the stuffing of all but the first pictures a hole), the caption
// packet a 436M element of one CDP with a CEA-608 pair. Made once per process and
// layout in a temporary folder, removed at exit.
class CaptionBenchFile {
public:
    enum class Layout {
        // The 436M track in an essence container of its own (body SID 3), its
        // elements one after the other behind the pictures. The pictures after
        // the first 250, which nothing reads, are one fill KLV over a hole.
        kOwnBodySID,
        // One content package an edit unit: the picture, then its 436M element.
        kFrameWrapped,
    };
    static constexpr std::uint32_t kPictureBytes = 10240;
    static constexpr std::int64_t kThreeHours = 3 * 3600 * 25;
    static constexpr std::int64_t kOneHour = 3600 * 25;

    static const CaptionBenchFile& Instance(Layout layout, std::int64_t editUnits = kThreeHours);
    const std::filesystem::path& Path() const { return mFile.Path(); }
    std::int64_t EditUnits() const { return mEditUnits; }
    std::uint64_t Size() const { return mSize; }

private:
    CaptionBenchFile(Layout layout, std::int64_t editUnits);
    SparseBenchFile mFile;
    std::int64_t mEditUnits;
    std::uint64_t mSize = 0;
};
