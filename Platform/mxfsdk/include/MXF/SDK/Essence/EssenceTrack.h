#pragma once
#include <cstdint>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/Rational.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {
class GenericSoundEssenceDescriptor;
}
}
namespace MXFIO {

// What an element reader needs to know about the track it reads; the
// content-storage reader fills it from the header metadata.
struct MXFSDK_API EssenceTrack {
    enum class Kind { Picture, Sound, Data, Other };

    std::uint32_t trackID = 0;
    // The file package track's number: the last four bytes of its element keys.
    std::uint32_t trackNumber = 0;
    Kind kind = Kind::Picture;
    // For a sound track: its place among the package's sound tracks (0 first). The
    // k-th distinct sound element number of a content package belongs to it, whether
    // a writer numbers sound elements from 0 or from 1.
    std::uint32_t soundOrdinal = 0;
    std::uint32_t bodySID = 0;
    std::uint32_t indexSID = 0;
    Types::Rational editRate{0, 0};
    // Edit units as the header metadata declares them; -1 unknown.
    std::int64_t duration = -1;
    bool clipWrapped = false;
    // Sound layout, so that a clip-wrapped sound element without an index can be
    // entered at any edit unit: bytes of one sample of all channels, and the rate.
    std::uint32_t blockAlign = 0;
    Types::Rational sampleRate{0, 0};
    const Metadata::Structural::GenericSoundEssenceDescriptor* soundDescriptor = nullptr;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
