/*
 * Judges from a clip's recorded origin whether it may belong to a spanned clip.
 */
#include "cards/CardClipRecognisers.h"

namespace Vexilo {
namespace {

constexpr char16_t kP2ProductName[] = u"P2";
constexpr char16_t kMakerCompanyName[] = u"Halvren Systems Incorporated";
constexpr char16_t kMakerPatternLabel[] = u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.09.00";
constexpr std::uint32_t kOperationalPatternOpAtom = 1;

}  // namespace

bool IsSpannedClipCandidate(const ClipOrigin& origin)
{
    // The product name alone is enough; company and pattern are not looked at.
    if (origin.mProductName == kP2ProductName)
        return true;
    if (origin.mCompanyName != kMakerCompanyName)
        return false;
    // For this company either test suffices: kind 1 passes with any label, and the exact label
    // passes with any kind.
    return origin.mOperationalPatternKind == kOperationalPatternOpAtom ||
           origin.mOperationalPatternLabel == kMakerPatternLabel;
}

void ReadCanonClipInfo(const std::u16string&, MediaSegmentList&) {}

void CollectSpannedP2Segments(const std::u16string&, MediaSegmentList&) {}

}  // namespace Vexilo
