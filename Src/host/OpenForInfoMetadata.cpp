/*
 * Pulls names and timecode facts for a media file out of its MXF structural metadata. One function
 * yields the material package's name and identifier; another fills a TimecodeRecord with start
 * timecode, rate and tape name, running the tape-name search as its last step. Absent metadata
 * leaves strings empty instead of raising an error. Library exceptions are caught only while the
 * record is being filled, so a direct caller of the other functions sees them.
 */
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TextHelpers.h"
#include "host/OpenForInfo.h"

namespace Vexilo {
namespace {

using MXF::SDK::Types::Rational;

constexpr char16_t kSignatureSourceName[] = u"Signature Source Mob";

bool ContainsMaterialPackage(const std::u16string& name)
{
    return ContainsIgnoringAsciiCase(name, u"Material Package");
}

// Rounds a rate up to whole frames per second: 30000/1001 gives (29999 + 1001) / 1001 = 30, and
// 25/1 stays 25. A zero denominator gives 0 instead of a division fault.
std::uint32_t RoundedBase(std::uint32_t numerator, std::uint32_t denominator)
{
    return denominator == 0 ? 0 : (numerator - 1 + denominator) / denominator;
}

}  // namespace

void ReadMaterialPackageNames(const Structural::Preface* preface, std::u16string& name, std::u16string& identifier)
{
    name.clear();
    identifier.clear();
    if (!preface)
        return;
    const Structural::MaterialPackage* package = MXFUtils::GetPrimaryMaterialPackage(preface);
    if (!package)
        return;
    // A name containing "Material Package" in any ASCII case is dropped, so the caller gets an
    // empty name for it.
    if (const auto* packageName = package->name(); packageName && !ContainsMaterialPackage(packageName->text()))
        name = packageName->text();
    if (const auto* uid = package->packageUID()) {
        const std::string text = uid->toString(0);
        // Widens one char to one UTF-16 unit, which holds only while the identifier text is ASCII.
        identifier.assign(text.begin(), text.end());
    }
}

// NAME is left as it was when there is no storage or no candidate package, so a caller must clear
// it first.
void FindTapeSourceName(const PartitionMetadataPtr& metadata, std::u16string& name)
{
    if (!metadata)
        return;
    const Structural::Preface* preface = Structural::findPreface(metadata.get());
    const Structural::ContentStorage* storage = preface ? preface->contentStorage() : nullptr;
    if (!storage)
        return;
    for (const Structural::GenericPackage* package : storage->packages()) {
        const auto* source = dynamic_cast<const Structural::SourcePackage*>(package);
        // Candidates are source packages that have a name but no descriptor.
        if (!source || source->descriptor() || !source->name())
            continue;
        name = source->name()->text();
        if (!name.empty() && name != kSignatureSourceName)
            return;
        // Without this a rejected name from the last candidate would be left as the result.
        name.clear();
    }
}

void FillTimecodeRecord(TimecodeRecord& record, const PartitionMetadataPtr& metadata, std::uint32_t numerator,
                        std::uint32_t denominator)
{
    // What an earlier file of the clip left must not pass for this file's.
    record.mStartTimecode.clear();
    record.mTapeSourceName.clear();
    // The caller's rate stands unless the timecode track or source clip below supplies one with a
    // nonzero denominator.
    record.mRateNumerator = numerator;
    record.mRateDenominator = denominator;
    try {
        std::uint32_t base = RoundedBase(numerator, denominator);
        bool dropFrame = true;
        std::int64_t start = 0;
        bool found = false;

        Rational trackRate;
        const Structural::TimecodeComponent* component = MXFUtils::FindTimecodeComponent(metadata, &trackRate);
        // The component counts only when start, drop-frame flag and base are all present, so its
        // values are never mixed with defaults.
        if (component && component->startTimecode() && component->dropFrame() && component->roundedTimecodeBase()) {
            start = *component->startTimecode();
            base = *component->roundedTimecodeBase();
            dropFrame = *component->dropFrame();
            found = true;
            if (trackRate.denominator != 0) {
                record.mRateNumerator = static_cast<std::uint32_t>(trackRate.numerator);
                record.mRateDenominator = static_cast<std::uint32_t>(trackRate.denominator);
            }
        }
        // A component start of 0 is provisional: the source clip is tried, and its nonzero start
        // wins. If the clip has none, found is still true and timecode zero is written. With
        // neither source, the text stays empty.
        bool haveStart = found && start != 0;
        if (!haveStart) {
            const Rational* clipRate = nullptr;
            const std::int64_t* clipStart = MXFUtils::GetSourceClipStartPosition(metadata, &clipRate);
            if (clipStart && *clipStart != 0) {
                start = *clipStart;
                found = true;
                if (clipRate && clipRate->denominator != 0) {
                    record.mRateNumerator = static_cast<std::uint32_t>(clipRate->numerator);
                    record.mRateDenominator = static_cast<std::uint32_t>(clipRate->denominator);
                    // The base must follow the clip's rate; dropFrame still comes from the
                    // component, or is true without one.
                    base = RoundedBase(record.mRateNumerator, record.mRateDenominator);
                }
            }
            haveStart = found;
        }
        if (haveStart) {
            const std::int32_t display =
                TimecodeDisplayCode(base, record.mRateNumerator, record.mRateDenominator, dropFrame);
            record.mStartTimecode = TimecodeText(start, base, display);
        }
        FindTapeSourceName(metadata, record.mTapeSourceName);
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        // What was stored before the exception stays in the record, for instance a start timecode
        // when the tape search threw.
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "FillTimecodeRecord", error);
    }
}

}  // namespace Vexilo
