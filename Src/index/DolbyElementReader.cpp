#include "index/DolbyElementReader.h"

#include <numeric>
#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/TraceLine.h"
#include "index/DolbyMetadataLabels.h"
#include "index/DolbyProfile.h"

namespace Vexilo {
namespace {

namespace MXFIO = MXF::SDK::MXFIO;
using MXF::SDK::Types::Rational;

// Fill a writer aligns its content packages with may stand between the last
// element of an edit unit and the metadata.
constexpr int kFillsSkipped = 4;

std::uint32_t NonNegative(std::int32_t value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0; }

}  // namespace

DolbyElementReader::DolbyElementReader(std::shared_ptr<CustomReader> reader, const Structural::Preface* preface,
                                       std::uint32_t, const Rational& editRate)
    : CustomElementReader(reader),
      mPreface(preface),
      mEditRateNumerator(NonNegative(editRate.numerator)),
      mEditRateDenominator(NonNegative(editRate.denominator))
{
    const Structural::MaterialPackage* package = MXFUtils::GetPrimaryMaterialPackage(preface);
    if (!package || !reader)
        return;
    mEssenceReader = std::make_shared<MXFIO::EssenceReader>(*reader, preface, package, true, true, nullptr);
    mEssenceReader->setContentStorageProfile(std::make_shared<DolbyProfile>(reader, preface));
    TraceEssenceReader();
}

DolbyElementReader::~DolbyElementReader() = default;

bool DolbyElementReader::nextEditUnit(std::uint64_t valueLimit, ElementRecord& record)
{
    if (!mEssenceReader || !mEssenceReader->nextElementEditUnit(valueLimit))
        return false;
    for (const ElementRecord& other : mEssenceReader->records())
        if (other.packet)
            other.packet->value().discard();
    const std::uint64_t unit = mPosition++;
    // The essence reader leaves the file's KLV reader after the edit unit's
    // elements. What follows is read with a bound: it may be a picture of any
    // size rather than metadata.
    MXF::SDK::KLV::Reader& klv = mReader->klvReader();
    std::unique_ptr<MXF::SDK::KLV::Packet> packet;
    try {
        for (int fill = 0; fill <= kFillsSkipped; ++fill) {
            std::uint64_t consumed = 0;
            packet = klv.nextKLV(consumed, kDolbyMetadataLimit);
            if (!packet || !MXF::SDK::KLV::isFill(packet->key()))
                break;
            klv.source().seek(packet->endAbsoluteOffset());
            packet.reset();
        }
    } catch (const MXF::SDK::Exceptions::NotEnoughData&) {
        packet.reset();  // the file ends inside the next KLV
    } catch (const MXF::SDK::Exceptions::InvalidFormat&) {
        packet.reset();  // no KLV follows
    }
    if (packet && IsDolbyMetadataKey(packet->key()) && packet->length() <= kDolbyMetadataLimit) {
        record.packet = std::move(packet);
        record.position = unit;
    }
    return true;
}

bool DolbyElementReader::seek(std::uint64_t editUnit)
{
    mPosition = editUnit;
    if (!mEssenceReader || mEditRateNumerator == 0)
        return false;
    // The time of the edit unit, u x denominator / numerator seconds, in lowest
    // terms as the essence reader takes it.
    const unsigned __int128 numerator = static_cast<unsigned __int128>(editUnit) * mEditRateDenominator;
    std::uint64_t n = 0;
    std::uint64_t d = mEditRateNumerator;
    if (numerator > UINT64_MAX)
        return false;
    n = static_cast<std::uint64_t>(numerator);
    const std::uint64_t divisor = std::gcd(n, d);
    if (divisor > 1) {
        n /= divisor;
        d /= divisor;
    }
    if (n > static_cast<std::uint64_t>(INT32_MAX) || d > static_cast<std::uint64_t>(INT32_MAX))
        return false;
    return mEssenceReader->seek(Rational(static_cast<std::int32_t>(n), static_cast<std::int32_t>(d)));
}

void DolbyElementReader::TraceEssenceReader() const
{
    static TraceSite site(kTraceDolbyMetadata, 6);
    if (!mEssenceReader || !site.Enabled())
        return;
    const Rational duration = mEssenceReader->duration();
    const Rational position = mEssenceReader->position();
    TraceLine(site) << "Material Package Info: " << TraceEnd;
    TraceLine(site) << " Duration (seconds): " << duration.numerator << "/" << duration.denominator << TraceEnd;
    TraceLine(site) << " Number of Essence Tracks: " << mEssenceReader->trackCount() << TraceEnd;
    for (const std::uint32_t id : mEssenceReader->trackIDs())
        TraceLine(site) << "      track ID: " << id << TraceEnd;
    TraceLine(site) << "Current position in the container: " << position.numerator << "/" << position.denominator
                    << TraceEnd;
}

}  // namespace Vexilo
