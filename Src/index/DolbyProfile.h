#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ContentStorageProfile.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "index/CustomReader.h"

namespace Vexilo {

// Hands the Dolby metadata track of a container to the plug-in's own reader
// and keeps it out of the library's essence reading; every other query of the
// library is answered neutrally. Its factory makes a DolbyElementReader on the
// profile's file and Preface.
class DolbyProfile : public MXF::SDK::MXFIO::ContentStorageProfile,
                     public MXF::SDK::MXFIO::CustomElementReaderFactory {
public:
    DolbyProfile(std::shared_ptr<CustomReader> reader, const MXF::SDK::Metadata::Structural::Preface* preface);
    ~DolbyProfile() override;

    std::uint32_t preloadEditUnits() const override { return 0; }
    std::uint32_t readBufferSize() const override { return 0; }
    int declaredDuration(std::int64_t& duration) const override;
    std::uint64_t maximumElementSize() const override { return 0; }
    MXF::SDK::MXFIO::CustomElementReaderFactory* customElementReaderFactory() override { return this; }
    int isEssenceDataDefinition(const MXF::SDK::Types::UniversalLabel& dataDefinition, bool& known) const override;
    int readsToEndOfData(bool& value) const override;

    bool create(std::unique_ptr<MXF::SDK::MXFIO::ElementReader>& reader, std::uint32_t trackID,
                const MXF::SDK::Types::Rational& editRate) override;

private:
    std::shared_ptr<CustomReader> mReader;
    const MXF::SDK::Metadata::Structural::Preface* mPreface;
};

}  // namespace Vexilo
