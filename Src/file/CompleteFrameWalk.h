#pragma once
#include <cstdint>
#include <mutex>

#include "MXF/SDK/DataIO/DataSource.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// Counts the complete picture elements of a frame-wrapped track by walking the
// file's KLVs, and remembers where it stopped: a file still being written is
// walked once in all, each walk going on from the end of the one before,
// instead of from its start on every request.
//
// The walk starts at the key of one content package inside a body of the
// track's body SID; the frames before it are given as a base. It follows the
// KLVs through later partitions (counting only in bodies of that body SID) and
// stops, to go on there next time, where the data ends, at a KLV cut off by the
// end of the file, and at bytes that begin no KLV key (a file whose tail is not
// written yet, or zeros). A Random Index Pack ends it for good.
class CompleteFrameWalk {
public:
    // PICTURE: the key of the track's picture elements; START: the key offset of
    // the content package holding frame BASE.
    CompleteFrameWalk(const MXF::SDK::Types::UniversalLabel& picture, std::uint32_t bodySID, std::int64_t base,
                      std::uint64_t start);

    // Walks on; answers base plus the complete picture elements met so far.
    // Errors of the source (I/O, the fail-safe deadline) pass to the caller; what
    // was counted before them stays, and the next call goes on from there.
    std::int64_t Continue(MXF::SDK::DataIO::RandomAccessDataSource& source);

    std::int64_t Frames() const;
    std::int64_t Base() const { return mBase; }

private:
    const MXF::SDK::Types::UniversalLabel mPicture;
    const std::uint32_t mBodySID;
    const std::int64_t mBase;
    mutable std::mutex mLock;
    std::uint64_t mNext;
    std::int64_t mCounted = 0;
    bool mInBody = true;
    bool mFinished = false;
};

}  // namespace Vexilo
