#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/EssenceReader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Types/Rational.h"
#include "index/CustomReader.h"
#include "index/ElementReaders.h"

namespace Vexilo {

// The most a Dolby metadata packet may hold; a longer KLV after an edit unit
// is some other element and is never loaded.
constexpr std::uint64_t kDolbyMetadataLimit = 1u << 20;

// Reads the Dolby metadata of a file edit unit by edit unit: the library's
// essence reader steps over every other essence track of the primary material
// package, and the KLV that follows the elements of an edit unit is the
// metadata when its key is a Dolby metadata key. Seeks go by time.
class DolbyElementReader : public CustomElementReader {
public:
    DolbyElementReader(std::shared_ptr<CustomReader> reader, const MXF::SDK::Metadata::Structural::Preface* preface,
                       std::uint32_t trackID, const MXF::SDK::Types::Rational& editRate);
    ~DolbyElementReader() override;

    // The metadata packet of the edit unit at the reader's position, in a record
    // of the caller's left reset when the edit unit has none; false at the end
    // of the essence.
    bool nextEditUnit(std::uint64_t valueLimit, ElementRecord& record) override;
    bool seek(std::uint64_t editUnit) override;
    using CustomElementReader::seek;

    // The essence reader at category "DolbyMetadata", level 6.
    void TraceEssenceReader() const;

private:
    std::shared_ptr<MXF::SDK::MXFIO::EssenceReader> mEssenceReader;
    const MXF::SDK::Metadata::Structural::Preface* mPreface;
    std::uint32_t mEditRateNumerator = 0;
    std::uint32_t mEditRateDenominator = 0;
};

}  // namespace Vexilo
