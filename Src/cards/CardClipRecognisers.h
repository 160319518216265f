#pragma once
#include <cstdint>
#include <string>

#include "cards/MediaSegment.h"

namespace Vexilo {

// What the first Identification set and the Preface of a file say about the
// kind of clip it belongs to.
struct ClipOrigin {
    std::u16string mCompanyName;
    std::u16string mProductName;
    // The operational-pattern label as dotted text, and its kind (1 OP-Atom).
    std::u16string mOperationalPatternLabel;
    std::uint32_t mOperationalPatternKind = 0;
};

// Whether a file may be one clip of a P2 clip chain: a P2 product, or a file of
// the maker's own company in OP-Atom or in the maker's own pattern.
bool IsSpannedClipCandidate(const ClipOrigin& origin);

// Appends one segment per file that the clip information file beside
// MEDIAPATH lists. Clip information files are not read yet: nothing is
// appended, so the file is opened as a clip of its own.
void ReadCanonClipInfo(const std::u16string& mediaPath, MediaSegmentList& segments);

// Appends one segment per file of the P2 clip chain MEDIAPATH belongs to. P2
// card folders are not read yet: nothing is appended, so the file is opened
// as a clip of its own.
void CollectSpannedP2Segments(const std::u16string& mediaPath, MediaSegmentList& segments);

}  // namespace Vexilo
