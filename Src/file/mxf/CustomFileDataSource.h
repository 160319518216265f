#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MXF/SDK/DataIO/DataSource.h"

namespace MXFUtils {

// The random-access source through which the plug-in's MXF readers read a file.
// On top of a plain read-only handle it keeps a read buffer, can give its
// handle back at any time and reopen transparently at the same position, and
// can carry a wall-clock deadline after which reads fail, so that parsing a
// damaged or endless file cannot run for ever.
//
// Other writers may keep appending to the file while it is read: the size is
// taken afresh on every question.
class CustomFileDataSource : public MXF::SDK::DataIO::RandomAccessDataSource {
public:
    // Read buffers outside this range are refused in favour of the nearest bound.
    static constexpr std::uint32_t kMinBufferSize = 4096;
    static constexpr std::uint32_t kMaxBufferSize = 64u * 1024u * 1024u;
    static std::uint32_t BoundedBufferSize(std::uint32_t requested);
    // Bytes fetched into the buffer by a read that does not carry on from the
    // last one; reads that carry on fetch as much, and twice as much after every
    // kFillsBeforeGrowing fills, up to the whole buffer.
    static constexpr std::uint32_t kFirstFillSize = 64u * 1024u;
    static constexpr std::uint32_t kFillsBeforeGrowing = 4;

    // The deadline clock: seconds since 1970-01-01 UTC.
    using WallClock = std::int64_t (*)();
    static std::int64_t SystemWallClock();

    // Opens the file at once; throws IOError "Cannot access file" when it cannot.
    CustomFileDataSource(const std::wstring& path, std::uint32_t bufferSize);
    CustomFileDataSource(const std::u16string& path, std::uint32_t bufferSize);
    ~CustomFileDataSource() override;
    CustomFileDataSource(const CustomFileDataSource&) = delete;
    CustomFileDataSource& operator=(const CustomFileDataSource&) = delete;

    // Gives the operating-system handle back; the position is kept and the next
    // access reopens the file there. Nothing when already closed.
    virtual void CloseFile();
    // Reopens a closed file at its position; nothing when open.
    void EnsureOpen();
    bool IsFileOpen() const;

    // After DEADLINE (seconds since 1970, 0 = none) a read fails with IOError
    // "File parsing operation exceeded failsafe timeout". The clock is read on
    // every 102nd read only.
    void SetFailSafeDeadline(std::int64_t deadline);
    // The deadline a guarded lookup starting now gets: the current time plus the
    // "Vexilo.FailSafeTimeoutInSeconds" setting (12 by default).
    static std::int64_t FailSafeDeadlineFromNow();
    void SetWallClock(WallClock clock);

    // The file's size now; 0 when it cannot be had.
    std::uint64_t SizeOnDisk() const;
    // Between HoldSize and its ReleaseSize (they nest), the size that remaining,
    // endOfStream and discard go by is taken once and kept: one operation that
    // walks many small elements sees the file as it was when it began, without
    // asking the system for the size at every element. Reads still deliver what
    // the file holds.
    void HoldSize();
    void ReleaseSize();
    const std::u16string& GetPath() const { return mPath; }
    std::uint32_t GetBufferSize() const { return mBufferSize; }
    // Bytes fetched from the file itself, read-ahead included, and the read
    // calls that fetched them.
    std::uint64_t BytesReadFromFile() const;
    std::uint64_t ReadCallsOnFile() const;

    // The random-access data-source interface of the MXF library.
    std::uint64_t absoluteOffset() override;
    bool endOfStream() override;
    // Bytes read, fewer only at the end of the file. Throws IOError when the
    // file cannot be read or the deadline has passed.
    std::uint64_t read(std::uint8_t* buffer, std::uint64_t count) override;
    // Moves forward; answers the count, or throws IOError when the position
    // would leave the range a file can have.
    std::uint64_t skip(std::uint64_t count) override;
    // Bytes from the position to the end of the file as it is now; 0 at or
    // beyond the end.
    std::uint64_t remaining() override;
    // Moves to the end of the file: the rest of it is skipped.
    void discard() override;
    // Moves to POSITION; answers it, or throws IOError when a file cannot have it.
    std::uint64_t seek(std::uint64_t position) override;

private:
    void OpenLocked();
    void EnsureOpenLocked();
    // The size remaining and its kin go by: held or taken now.
    std::uint64_t SizeLocked() const;
    std::uint64_t SizeNowLocked() const;
    std::uint64_t ReadLocked(std::uint8_t* buffer, std::uint64_t count);
    // Bytes to fetch into the buffer for a read of WANTED bytes at POSITION.
    std::uint64_t FillSizeLocked(std::uint64_t position, std::uint64_t wanted);
    std::uint64_t ReadFromFile(std::uint8_t* buffer, std::uint64_t count, std::uint64_t offset);
    // One block of the file kept in memory.
    struct Window {
        // Not cleared when made: only the bytes read into it are ever used.
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t capacity = 0;
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::size_t requested = 0;  // bytes asked of the file; fewer came only at its end
        std::uint64_t lastUse = 0;
    };
    Window* WindowHolding(std::uint64_t position);
    // Reads the block that holds POSITION into the window used longest ago; null
    // when the file has no byte there now.
    Window* FillWindow(std::uint64_t position, std::uint64_t wanted);
    void DropWindows();
    void CheckDeadline();
    void SetPositionLocked(std::uint64_t position);

    // The owner serialises its calls, but another thread may release the handle
    // at any moment (a clip keeps only the file it reads open); the lock keeps
    // that from pulling the handle from under a read.
    mutable std::mutex mLock;
    const std::u16string mPath;
    const std::string mFileSystemPath;
    int mFile = -1;
    std::uint32_t mBufferSize;
    std::int64_t mDeadline = 0;
    std::int32_t mReadCounter = 0;
    WallClock mWallClock;
    // Kept while the handle is given back, so a reopen continues here.
    std::uint64_t mPosition = 0;
    // A few blocks of the file, so that a reader going back and forth between the
    // header partition, the footer and the Random Index Pack, or between a
    // partition pack and the index segments after it, reads each of them once.
    // A read in the last 64 KiB of the file reads those 64 KiB (at most a
    // buffer): the footer, the Random Index Pack and its length come in one
    // read. A read where the last block ended fills a whole buffer, a read
    // elsewhere 64 KiB (at most a buffer), so that a walk from pack to pack does
    // not read the essence between them. A file whose size changed keeps none of
    // its blocks.
    static constexpr std::size_t kWindows = 3;
    Window mWindows[kWindows];
    std::uint64_t mUses = 0;
    std::uint64_t mSizeAtLastFill = 0;
    std::uint64_t mLastFillEnd = UINT64_MAX;
    std::uint64_t mFillSize = 0;
    std::uint32_t mOnwardFills = 0;  // fills at mFillSize since it last changed
    std::int32_t mSizeHolds = 0;
    mutable bool mHeldSizeKnown = false;
    mutable std::uint64_t mHeldSize = 0;
    std::uint64_t mBytesReadFromFile = 0;
    std::uint64_t mReadCalls = 0;
};

// Arms a data source's fail-safe deadline for one parsing operation over it and
// switches it off again at the end, so that no walk of a damaged or endless
// file through that handle runs for ever.
class FailSafeScope {
public:
    explicit FailSafeScope(CustomFileDataSource* source) : mSource(source)
    {
        if (mSource)
            mSource->SetFailSafeDeadline(CustomFileDataSource::FailSafeDeadlineFromNow());
    }
    ~FailSafeScope()
    {
        if (mSource)
            mSource->SetFailSafeDeadline(0);
    }
    FailSafeScope(const FailSafeScope&) = delete;
    FailSafeScope& operator=(const FailSafeScope&) = delete;

private:
    CustomFileDataSource* mSource;
};

// Holds a data source's size for one operation over it (HoldSize above).
class HeldSizeScope {
public:
    explicit HeldSizeScope(CustomFileDataSource* source) : mSource(source)
    {
        if (mSource)
            mSource->HoldSize();
    }
    ~HeldSizeScope()
    {
        if (mSource)
            mSource->ReleaseSize();
    }
    HeldSizeScope(const HeldSizeScope&) = delete;
    HeldSizeScope& operator=(const HeldSizeScope&) = delete;

private:
    CustomFileDataSource* mSource;
};

}  // namespace MXFUtils
