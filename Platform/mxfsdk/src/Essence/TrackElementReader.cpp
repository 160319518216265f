/*
 * Holds what track readers share: the current position, the track description, the essence stream
 * and the optional index and profile. The helpers work out limits, index data and sample counts
 * for an edit unit, and they check index and profile for null before use. The stream keeps a
 * reference to the Reader, which therefore has to outlive this object.
 */
#include "MXF/SDK/Essence/TrackElementReader.h"

#include "EssenceStream.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

TrackElementReader::TrackElementReader(Reader& reader, const EssenceTrack& track,
                                       std::shared_ptr<const IndexTables::IndexTable> index,
                                       std::shared_ptr<ContentStorageProfile> profile)
    : mReader(reader),
      mTrack(track),
      mIndex(std::move(index)),
      mProfile(std::move(profile)),
      mStream(std::make_unique<EssenceStream>(reader, track.bodySID))
{
}

// Deleting the stream through its unique_ptr needs the complete EssenceStream type, which is
// included here.
TrackElementReader::~TrackElementReader() = default;

std::int64_t TrackElementReader::duration() const
{
    // The profile can overrule the declared duration, and -1 is then reported in its place.
    if (mProfile && mProfile->ignoresDeclaredDuration())
        return -1;
    return mTrack.duration;
}

void TrackElementReader::restart()
{
    // Partitions already found stay in the stream, so starting again does not repeat that search.
    mPosition = 0;
    mAtEnd = false;
}

std::uint64_t TrackElementReader::memoryLimit(std::uint64_t valueLimit) const
{
    // 0 means no limit on either side, so the smaller value counts only when both are set: 0 and
    // 500 give 500, as do 800 and 500.
    const std::uint64_t profileLimit = mProfile ? mProfile->maximumElementSize() : 0;
    if (valueLimit == 0)
        return profileLimit;
    if (profileLimit == 0)
        return valueLimit;
    return valueLimit < profileLimit ? valueLimit : profileLimit;
}

void TrackElementReader::fillFromIndex(std::uint64_t editUnit, ElementRecord& record) const
{
    record.position = editUnit;
    record.trackNumber = mTrack.trackNumber;
    IndexTables::EditUnitLocation where;
    // If the index does not locate the unit, the offsets and flags keep what the record held
    // before, so callers reset it first.
    if (mIndex && editUnit <= static_cast<std::uint64_t>(INT64_MAX) &&
        mIndex->locate(static_cast<Types::Position>(editUnit), where)) {
        record.temporalOffset = where.temporalOffset;
        record.keyFrameOffset = where.keyFrameOffset;
        record.flags = where.flags;
    }
}

// Rounds down the samples that precede a unit. At 48000/1 samples and 30000/1001 units per second,
// one unit gives 1601 (from 1601.6) and two give 3203.
bool TrackElementReader::samplesBefore(std::uint64_t editUnit, std::uint64_t& samples) const
{
    const Types::Rational& sr = mTrack.sampleRate;
    const Types::Rational& er = mTrack.editRate;
    // Positive terms keep the divisor from being zero and make the unsigned casts below exact.
    if (sr.numerator <= 0 || sr.denominator <= 0 || er.numerator <= 0 || er.denominator <= 0)
        return false;
    // 128 bits: no file-controlled rate can overflow the product.
    const unsigned __int128 num =
        static_cast<unsigned __int128>(editUnit) * std::uint64_t(sr.numerator) * std::uint64_t(er.denominator);
    const unsigned __int128 den = static_cast<unsigned __int128>(std::uint64_t(sr.denominator)) * std::uint64_t(er.numerator);
    const unsigned __int128 q = num / den;
    if (q > UINT64_MAX)
        return false;
    samples = static_cast<std::uint64_t>(q);
    return true;
}

// 48000 samples at 25 units per second give 1920 per unit, which with a block align of 6 is 11520
// bytes. A result of 0 means the size varies or is unknown.
std::uint64_t TrackElementReader::constantSoundBytesPerEditUnit() const
{
    std::uint64_t one = 0, two = 0;
    if (mTrack.kind != EssenceTrack::Kind::Sound || mTrack.blockAlign == 0 || !samplesBefore(1, one) ||
        !samplesBefore(2, two) || two != 2 * one)
        return 0;
    // Exact only when the rate ratio is a whole number.
    const Types::Rational& sr = mTrack.sampleRate;
    const Types::Rational& er = mTrack.editRate;
    // The doubling test above misses small fractions: 1920.25 rounds to 1920 and 3840 and passes,
    // but leaves a remainder here.
    if ((std::uint64_t(sr.numerator) * std::uint64_t(er.denominator)) %
            (std::uint64_t(sr.denominator) * std::uint64_t(er.numerator)) !=
        0)
        return 0;
    return one * mTrack.blockAlign;
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
