/*
 * Passes on another reader's records, correcting the prediction flags of some from the MPEG-2
 * picture header in their packet. Checking ends for good at the first record flagged backward
 * predicted, or the first forward-only one whose headers cannot be read; after that records pass
 * through untouched.
 */
#include "index/ElementReadersPictureType.h"

#include <utility>

#include "index/MPEG2PictureHeaders.h"

namespace Vexilo {
namespace {

constexpr std::uint8_t kRandomAccess = 0x80;
constexpr std::uint8_t kForwardPrediction = 0x20;
constexpr std::uint8_t kBackwardPrediction = 0x10;
constexpr std::uint8_t kPrediction = kForwardPrediction | kBackwardPrediction;

}  // namespace

PictureTypeElementReader::PictureTypeElementReader(std::unique_ptr<MXF::SDK::MXFIO::ElementReader> inner)
    : mInner(std::move(inner))
{
}

PictureTypeElementReader::~PictureTypeElementReader() = default;

bool PictureTypeElementReader::nextEditUnit(std::uint64_t valueLimit, MXF::SDK::MXFIO::ElementRecord& record)
{
    const bool found = mInner->nextEditUnit(valueLimit, record);
    if (mState != State::kChecking || !record.packet)
        return found;
    if (record.flags & kBackwardPrediction) {
        mState = State::kIndexTrusted;
        return found;
    }
    // Backward prediction has returned above, so this lets through units flagged with no
    // prediction at all.
    if ((record.flags & kPrediction) != kForwardPrediction)
        return found;
    MPEG2PictureHeaders headers;
    if (!ReadMPEG2PictureHeaders(*record.packet, headers)) {
        mState = State::kNotMPEG2;
        return found;
    }
    record.temporalReference = headers.temporalReference;
    // Without a GOP header in the packet, the inner reader's value stays.
    if (headers.gopHeader)
        record.closedGOP = headers.closedGOP;
    // From flags 0x20, a B picture gets 0x30 and an intra picture 0x80; others keep 0x20.
    switch (headers.codingType) {
    case MPEG2PictureHeaders::kBidirectional:
        record.flags |= kPrediction;
        break;
    case MPEG2PictureHeaders::kIntra:
        record.flags = static_cast<std::uint8_t>((record.flags & ~kPrediction) | kRandomAccess);
        break;
    default:
        break;
    }
    return found;
}

}  // namespace Vexilo
