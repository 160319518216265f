#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UniversalLabel.h"
#include "MXF/SDK/Utils/TimeCode.h"

namespace MXF {
namespace SDK {
namespace GenericContainer {
namespace Multiplexer {

// Makes the system item that opens each content package: the system metadata pack
// (SMPTE 385M) with the content package rate, a continuity count, the essence
// container label and the edit unit's SMPTE 12M time code as user time stamp.
class MXFSDK_API SystemItemGenerator {
public:
    SystemItemGenerator(const Types::Rational& editRate, const Utils::TimeCode& start,
                        const Types::UniversalLabel& essenceContainerLabel);

    // The complete KLV of edit unit n.
    std::vector<std::uint8_t> systemItem(std::uint64_t editUnit) const;
    static const Types::UniversalLabel& systemMetadataPackKey();

    // The 385M rate code: the rate's number (24, 25, 30, 48, 50, 60...) in bits 5-1,
    // bit 0 for the 1000/1001 rates; 0 for a rate 385M has no code for.
    static std::uint8_t contentPackageRate(const Types::Rational& editRate);

private:
    Types::Rational mEditRate;
    Utils::TimeCode mStart;
    Types::UniversalLabel mLabel;
};

// Puts content packages together: the system item when a generator was added, then
// the elements in the order given.
class MXFSDK_API Mux {
public:
    // `systemItem` true: the generator's item opens every package; `order` is kept
    // for callers that add several generators (lower first).
    void addAnalyzer(std::shared_ptr<SystemItemGenerator> generator, bool systemItem, std::uint32_t order);
    // One content package: key and value of each element (4-byte BER lengths).
    std::vector<std::uint8_t> contentPackage(
        std::uint64_t editUnit, const std::vector<std::pair<Types::UniversalLabel, std::vector<std::uint8_t>>>& elements) const;

private:
    std::vector<std::pair<std::uint32_t, std::shared_ptr<SystemItemGenerator>>> mGenerators;
};

}  // namespace Multiplexer
}  // namespace GenericContainer
}  // namespace SDK
}  // namespace MXF
