#pragma once
#include <cstdint>

#include "MXF/SDK/Essence/ElementRecord.h"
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

// Hands out the essence element of one track, one edit unit after the other.
// The order of the virtual operations is part of the interface: readers of the
// plug-in derive from this class and override some of them.
class MXFSDK_API ElementReader {
public:
    // 1
    virtual ~ElementReader();
    // 2: the sound descriptor of the track, when it is a sound track.
    virtual const Metadata::Structural::GenericSoundEssenceDescriptor* soundDescriptor() const { return nullptr; }
    // 3, 4
    virtual std::uint32_t trackID() const { return 0; }
    virtual std::uint32_t trackNumber() const { return 0; }
    // 5
    virtual Types::Rational editRate() const { return {1, 1}; }
    // 6: edit units of the track as far as known; -1 unknown.
    virtual std::int64_t duration() const { return 0; }
    // 7: edit unit that nextEditUnit reads next.
    virtual std::uint64_t position() const { return 0; }
    // 8
    virtual bool isFrameWrapped() const { return true; }
    // 9: true once nextEditUnit has found the end of the essence.
    virtual bool atEnd() const { return false; }
    // 10: the element of the edit unit at position(), then position() + 1. The value
    // is not read; valueLimit caps what the packet's value may later hold in memory
    // (0: no cap of its own). Answers false, with an empty record, at the end of the
    // essence that is there (a file cut or still being written ends cleanly). Throws
    // Exceptions::KeyNotFound when the edit unit exists but has no element of the
    // track. The file's KLV reader stands right after the element afterwards.
    virtual bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) = 0;
    // 11: back to the first edit unit.
    virtual void restart() {}
    // 12: answers false when the edit unit is known not to be there.
    virtual bool seek(std::uint64_t editUnit) = 0;
    // 13
    virtual bool canSeek() const { return true; }
    // 14: seek with options (none defined yet); forwards to seek(editUnit).
    virtual bool seek(std::uint64_t editUnit, std::uint32_t options)
    {
        (void)options;
        return seek(editUnit);
    }
    // 15
    virtual std::uint32_t bodySID() const { return 0; }
    // 16: bytes of the track's element in every edit unit, when that is constant and
    // known (sound, or constant-size essence); 0 otherwise.
    virtual std::uint64_t elementBytesPerEditUnit() const { return 0; }
    // 17: told that someone else moved the shared data source.
    virtual void sourceMoved() {}
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
