#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file/MediaFileDescriptor.h"

namespace Vexilo {

// One file of a clip: where it starts within the clip and how long it is, in
// edit units of the clip's video, the descriptor that reads it and further
// descriptors of the same segment (separate audio files of the clip, say).
class MediaSegment {
public:
    MediaSegment() = default;
    MediaSegment(std::u16string path, std::int64_t startPosition, std::int64_t duration);
    MediaSegment(const MediaSegment&) = delete;
    MediaSegment& operator=(const MediaSegment&) = delete;

    // Opens the segment's descriptors, making the primary one on the first call.
    bool Open(const std::u16string& path);
    // Closes every descriptor of the segment; always true.
    bool CloseFiles();
    void ReleaseFileHandles();
    void AddFile(MediaFileDescriptorPtr file);
    // Without further files, index 0 is the primary file; otherwise index i is the
    // i-th further file. Anything else is empty.
    MediaFileDescriptorPtr GetFile(std::int32_t index) const;
    MediaFileDescriptorPtr GetPrimary() const;
    std::uint32_t CountOpenFiles() const;

    const std::u16string& GetPath() const { return mPath; }
    std::int64_t GetStartPosition() const { return mStartPosition; }
    std::int64_t GetSegmentDuration() const { return mSegmentDuration; }
    bool Holds(std::int64_t editUnit) const
    {
        return mStartPosition <= editUnit && editUnit < mStartPosition + mSegmentDuration;
    }

private:
    std::vector<MediaFileDescriptorPtr> FilesCopy() const;

    std::u16string mPath;
    std::int64_t mStartPosition = 0;
    std::int64_t mSegmentDuration = 0;
    // The descriptors are added on the selector threads while decode threads
    // read them, so they are kept under a lock of their own; the descriptors'
    // own operations run outside it.
    mutable std::mutex mFilesLock;
    MediaFileDescriptorPtr mPrimaryFile;
    std::vector<MediaFileDescriptorPtr> mFiles;
};

using MediaSegmentPtr = std::shared_ptr<MediaSegment>;
using MediaSegmentList = std::vector<MediaSegmentPtr>;

}  // namespace Vexilo
