/*
 * Keeps the descriptors of one clip segment behind one mutex: the first Open makes the primary,
 * and further ones come in through AddFile. Work on the descriptors themselves runs on a shared
 * pointer or a copy of the list taken under the lock, so slow file work does not hold up readers
 * and a descriptor stays alive while it is in use.
 */
#include "cards/MediaSegment.h"

#include <utility>

namespace Vexilo {

MediaSegment::MediaSegment(std::u16string path, std::int64_t startPosition, std::int64_t duration)
    : mPath(std::move(path)), mStartPosition(startPosition), mSegmentDuration(duration)
{
}

bool MediaSegment::Open(const std::u16string& path)
{
    // InitSegmentList passes GetPath(), which is mPath itself; just a different string is copied.
    if (&path != &mPath)
        mPath = path;
    MediaFileDescriptorPtr primary;
    bool made = false;
    {
        std::lock_guard<std::mutex> lock(mFilesLock);
        if (!mPrimaryFile) {
            mPrimaryFile = std::make_shared<MediaFileDescriptor>(mPath, static_cast<std::uint64_t>(mStartPosition));
            made = true;
        }
        primary = mPrimaryFile;
    }
    // The call that made the primary opens that file alone. Later calls open the further files as
    // well and stop at the first that fails.
    if (made)
        return primary->OpenFile();
    if (!primary->OpenFile())
        return false;
    for (const MediaFileDescriptorPtr& file : FilesCopy())
        if (file && !file->OpenFile())
            return false;
    return true;
}

bool MediaSegment::CloseFiles()
{
    if (const MediaFileDescriptorPtr primary = GetPrimary())
        primary->CloseFile();
    for (const MediaFileDescriptorPtr& file : FilesCopy())
        if (file)
            file->CloseFile();
    return true;
}

void MediaSegment::ReleaseFileHandles()
{
    if (const MediaFileDescriptorPtr primary = GetPrimary())
        primary->ReleaseFileHandles();
    for (const MediaFileDescriptorPtr& file : FilesCopy())
        if (file)
            file->ReleaseFileHandles();
}

void MediaSegment::AddFile(MediaFileDescriptorPtr file)
{
    std::lock_guard<std::mutex> lock(mFilesLock);
    mFiles.push_back(std::move(file));
}

MediaFileDescriptorPtr MediaSegment::GetFile(std::int32_t index) const
{
    std::lock_guard<std::mutex> lock(mFilesLock);
    if (mFiles.empty())
        return index == 0 ? mPrimaryFile : nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= mFiles.size())
        return nullptr;
    return mFiles[static_cast<std::size_t>(index)];
}

MediaFileDescriptorPtr MediaSegment::GetPrimary() const
{
    std::lock_guard<std::mutex> lock(mFilesLock);
    return mPrimaryFile;
}

std::uint32_t MediaSegment::CountOpenFiles() const
{
    std::lock_guard<std::mutex> lock(mFilesLock);
    // Counts descriptors held without asking about their handles: a primary and two further files
    // give 3, an empty pointer adds nothing.
    std::uint32_t count = mPrimaryFile ? 1 : 0;
    for (const MediaFileDescriptorPtr& file : mFiles)
        count += file ? 1 : 0;
    return count;
}

std::vector<MediaFileDescriptorPtr> MediaSegment::FilesCopy() const
{
    std::lock_guard<std::mutex> lock(mFilesLock);
    return mFiles;
}

}  // namespace Vexilo
