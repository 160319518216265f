/*
 * Steps through a file one KLV at a time, counting packets that bear the picture key while the
 * current partition is one whose essence is wanted. Position, count and partition state live in
 * the object under one lock, so callers on several threads take turns and add to a single total.
 */
#include "file/CompleteFrameWalk.h"

#include <memory>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;

CompleteFrameWalk::CompleteFrameWalk(const MXF::SDK::Types::UniversalLabel& picture, std::uint32_t bodySID,
                                     std::int64_t base, std::uint64_t start)
    : mPicture(picture), mBodySID(bodySID), mBase(base), mNext(start)
{
}

std::int64_t CompleteFrameWalk::Frames() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mBase + mCounted;
}

std::int64_t CompleteFrameWalk::Continue(MXF::SDK::DataIO::RandomAccessDataSource& source)
{
    std::lock_guard<std::mutex> lock(mLock);
    MXF::SDK::KLV::Reader klvReader(source);
    // Lets a packet with a cut-off value come back marked as truncated, which the test below
    // relies on.
    klvReader.setTruncatedValuesAllowed(true);
    while (!mFinished) {
        std::unique_ptr<MXF::SDK::KLV::Packet> klv;
        try {
            klv = klvReader.readKLVAt(mNext);
        } catch (const Exceptions::NotEnoughData&) {
            break;  // the key or the length is not all written yet
        } catch (const Exceptions::InvalidFormat&) {
            break;
        } catch (const Exceptions::InvalidLength&) {
            break;
        }
        if (!klv || !klv->key().isSMPTELabel())
            break;
        // A KLV cut off by the end of the file is looked at again once it is whole.
        if (klv->isTruncated())
            break;
        const MXF::SDK::Types::UniversalLabel& key = klv->key();
        if (MXF::SDK::Packs::isRandomIndexPack(key)) {
            mFinished = true;
            break;
        }
        if (MXF::SDK::Packs::isPartitionPack(key)) {
            try {
                const MXF::SDK::Packs::PartitionPack pack(*klv);
                // A body SID of 0 counts in every partition; with 1, a partition of body SID 2
                // switches counting off until the next one with 1.
                mInBody = mBodySID == 0 || pack.bodySID == mBodySID;
            } catch (const Exceptions::BaseException&) {
                break;
            }
        } else if (mInBody && key == mPicture) {
            ++mCounted;
        }
        // Moves on only after the packet is handled; an earlier break leaves the position on it,
        // uncounted.
        mNext = klv->endAbsoluteOffset();
    }
    return mBase + mCounted;
}

}  // namespace Vexilo
