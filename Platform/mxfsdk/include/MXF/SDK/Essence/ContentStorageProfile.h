#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

class ElementReader;

// Makes element readers for tracks the library does not read itself.
class MXFSDK_API CustomElementReaderFactory {
public:
    virtual ~CustomElementReaderFactory();
    // Answers true with a new reader for the track, or false to let the library read it.
    virtual bool create(std::unique_ptr<ElementReader>& reader, std::uint32_t trackID,
                        const Types::Rational& editRate) = 0;
};

// Lets a caller steer how a content-storage reader reads a container. The slot order
// is part of the interface. Each query answers kDefault to leave the library's choice,
// or kAnswered after writing its out value.
class MXFSDK_API ContentStorageProfile {
public:
    enum Answer : int { kDefault = 0, kAnswered = 2 };

    // 0
    virtual ~ContentStorageProfile();
    // 1: edit units to read ahead when an edit unit is asked for (0: none).
    virtual std::uint32_t preloadEditUnits() const { return 0; }
    // 2: size of the read buffer for essence (0: the library's own).
    virtual std::uint32_t readBufferSize() const { return 0; }
    // 3: the duration to use instead of the one the header metadata declares;
    // answering with 0 means "unknown: read as far as the essence reaches".
    virtual int declaredDuration(std::int64_t& duration) const
    {
        (void)duration;
        return kDefault;
    }
    // 4: largest element the readers accept (0: no limit of the profile's own).
    virtual std::uint64_t maximumElementSize() const { return 0; }
    // 5: the factory of readers for tracks the profile reads itself; null: none.
    virtual CustomElementReaderFactory* customElementReaderFactory() { return nullptr; }
    // 6: whether a data definition is one the profile knows; a known one is left to
    // the profile's factory and out of the library's own essence reading.
    virtual int isEssenceDataDefinition(const Types::UniversalLabel& dataDefinition, bool& known) const
    {
        (void)dataDefinition;
        (void)known;
        return kDefault;
    }
    // 7: true when the file may still be growing: lengths of clip KLVs and of the
    // last partition are not trusted and the essence is read as far as it reaches.
    virtual int readsToEndOfData(bool& value) const
    {
        (void)value;
        return kDefault;
    }

    // The answers of slots 3 and 7 with the library's defaults filled in.
    bool ignoresDeclaredDuration() const;
    bool readsToEndOfDataOrDefault() const;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
