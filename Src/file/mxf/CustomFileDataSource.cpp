#include "file/mxf/CustomFileDataSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "brellcore/filesupport/PathText.h"
#include "brellcore/text/Unicode.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"

namespace MXFUtils {

namespace {

constexpr const char* kSourceName = "CustomFileDataSource";
constexpr const char* kCannotAccess = "Cannot access file";
constexpr const char* kBadPosition = "Cannot move to that position in the file";
constexpr const char* kTimeoutExceeded = "File parsing operation exceeded failsafe timeout";
// The clock is looked at when the count of reads since the last look exceeds this.
constexpr std::int32_t kReadsBetweenClockChecks = 100;
constexpr std::int32_t kDefaultFailSafeTimeoutSeconds = 12;
// Largest position a file can have.
constexpr std::uint64_t kMaxPosition = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
// Bytes of the block read when a read falls this close to the end of the file.
constexpr std::uint64_t kTailBlockBytes = 65536;

[[noreturn]] void ThrowIOError(const char* message, int line)
{
    throw MXF::SDK::Exceptions::IOError(message, kSourceName, line);
}

}  // namespace

std::uint32_t CustomFileDataSource::BoundedBufferSize(std::uint32_t requested)
{
    return std::clamp(requested, kMinBufferSize, kMaxBufferSize);
}

std::int64_t CustomFileDataSource::SystemWallClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

CustomFileDataSource::CustomFileDataSource(const std::wstring& path, std::uint32_t bufferSize)
    : CustomFileDataSource(brellcore::text::WcharToUTF16(path), bufferSize)
{
}

CustomFileDataSource::CustomFileDataSource(const std::u16string& path, std::uint32_t bufferSize)
    : mPath(path),
      mFileSystemPath(brellcore::filesupport::ToNativePath(path)),
      mBufferSize(BoundedBufferSize(bufferSize)),
      mWallClock(&SystemWallClock)
{
    std::lock_guard<std::mutex> lock(mLock);
    OpenLocked();
}

CustomFileDataSource::~CustomFileDataSource()
{
    if (mFile >= 0)
        ::close(mFile);
}

void CustomFileDataSource::OpenLocked()
{
    if (mFile >= 0) {
        ::close(mFile);
        mFile = -1;
    }
    // A plain read-only open takes no lock on the file, so the program that
    // writes a growing file can keep writing it. It does not wait either: a
    // named pipe or a device would hold the open until a writer came, and only
    // regular files are media files.
    int file;
    do {
        file = ::open(mFileSystemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (file < 0 && errno == EINTR);
    if (file < 0)
        ThrowIOError(kCannotAccess, __LINE__);
    struct stat info {};
    const int flags = ::fcntl(file, F_GETFL);
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(file);
        ThrowIOError(kCannotAccess, __LINE__);
    }
    mFile = file;
    // What was buffered before the handle went back may have been rewritten
    // since (writers patch their header partition when they finish).
    DropWindows();
}

void CustomFileDataSource::DropWindows()
{
    for (Window& window : mWindows)
        window.length = 0;
}

void CustomFileDataSource::EnsureOpenLocked()
{
    if (mFile < 0)
        OpenLocked();
}

void CustomFileDataSource::EnsureOpen()
{
    std::lock_guard<std::mutex> lock(mLock);
    EnsureOpenLocked();
}

bool CustomFileDataSource::IsFileOpen() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mFile >= 0;
}

void CustomFileDataSource::CloseFile()
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mFile < 0)
        return;
    ::close(mFile);
    mFile = -1;
    DropWindows();
}

void CustomFileDataSource::SetFailSafeDeadline(std::int64_t deadline)
{
    std::lock_guard<std::mutex> lock(mLock);
    mDeadline = deadline;
    mReadCounter = 0;
}

std::int64_t CustomFileDataSource::FailSafeDeadlineFromNow()
{
    return SystemWallClock() + Vexilo::GetDebugInt(Vexilo::kSettingFailSafeTimeout, kDefaultFailSafeTimeoutSeconds);
}

void CustomFileDataSource::SetWallClock(WallClock clock)
{
    std::lock_guard<std::mutex> lock(mLock);
    mWallClock = clock ? clock : &SystemWallClock;
}

void CustomFileDataSource::HoldSize()
{
    std::lock_guard<std::mutex> lock(mLock);
    ++mSizeHolds;
}

void CustomFileDataSource::ReleaseSize()
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mSizeHolds > 0 && --mSizeHolds == 0)
        mHeldSizeKnown = false;
}

std::uint64_t CustomFileDataSource::SizeLocked() const
{
    if (mSizeHolds > 0 && mHeldSizeKnown)
        return mHeldSize;
    const std::uint64_t size = SizeNowLocked();
    if (mSizeHolds > 0) {
        mHeldSize = size;
        mHeldSizeKnown = true;
    }
    return size;
}

std::uint64_t CustomFileDataSource::SizeNowLocked() const
{
    struct stat info {};
    // While the handle is given back the size comes from the path, so a reader
    // asking how much is left sees the file, not a premature end.
    const int result = mFile >= 0 ? ::fstat(mFile, &info) : ::stat(mFileSystemPath.c_str(), &info);
    if (result != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t CustomFileDataSource::SizeOnDisk() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return SizeNowLocked();
}

std::uint64_t CustomFileDataSource::BytesReadFromFile() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mBytesReadFromFile;
}

std::uint64_t CustomFileDataSource::ReadCallsOnFile() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mReadCalls;
}

std::uint64_t CustomFileDataSource::absoluteOffset()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mPosition;
}

std::uint64_t CustomFileDataSource::remaining()
{
    std::lock_guard<std::mutex> lock(mLock);
    const std::uint64_t size = SizeLocked();
    return size > mPosition ? size - mPosition : 0;
}

bool CustomFileDataSource::endOfStream() { return remaining() == 0; }

std::uint64_t CustomFileDataSource::ReadFromFile(std::uint8_t* buffer, std::uint64_t count, std::uint64_t offset)
{
    std::uint64_t done = 0;
    while (done < count) {
        if (offset + done > kMaxPosition)
            break;
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, 1u << 30));
        const ssize_t got = ::pread(mFile, buffer + done, chunk, static_cast<off_t>(offset + done));
        ++mReadCalls;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowIOError(kCannotAccess, __LINE__);
        }
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
        // A short read of a regular file ends at its end; another read there would
        // only answer 0. Only when the file has more by now is it read on.
        if (static_cast<std::size_t>(got) < chunk && offset + done >= SizeNowLocked())
            break;
    }
    mBytesReadFromFile += done;
    return done;
}

std::uint64_t CustomFileDataSource::FillSizeLocked(std::uint64_t position, std::uint64_t wanted)
{
    // A read anywhere new fetches a small block, so that reading a few scattered
    // bytes (a walk from one partition pack to the next, short random reads)
    // does not cost a whole buffer each. Reads that carry on where the last
    // block ended, or land a little past it (a reader stepping over what it does
    // not want), keep fetching that much, and twice as much after every few
    // fills, up to the whole buffer: a long run of reads ends up in large
    // fills, a short one wastes at most one small fill.
    const bool onward =
        mLastFillEnd != UINT64_MAX && position >= mLastFillEnd && position - mLastFillEnd < mBufferSize;
    const std::uint64_t first = std::min<std::uint64_t>(mBufferSize, kFirstFillSize);
    if (!onward || mFillSize < first) {
        mFillSize = first;
        mOnwardFills = 0;
    } else if (++mOnwardFills >= kFillsBeforeGrowing) {
        mFillSize = std::min<std::uint64_t>(mBufferSize, mFillSize * 2);
        mOnwardFills = 0;
    }
    return std::min<std::uint64_t>(mBufferSize, std::max(mFillSize, wanted));
}

CustomFileDataSource::Window* CustomFileDataSource::WindowHolding(std::uint64_t position)
{
    for (Window& window : mWindows) {
        if (window.length != 0 && position >= window.start && position - window.start < window.length) {
            window.lastUse = ++mUses;
            return &window;
        }
    }
    return nullptr;
}

CustomFileDataSource::Window* CustomFileDataSource::FillWindow(std::uint64_t position, std::uint64_t wanted)
{
    const std::uint64_t size = SizeNowLocked();
    // A file that changed size may have changed anywhere (a writer that finishes
    // patches its header partition): only fresh reads count from now on.
    if (size != mSizeAtLastFill)
        DropWindows();
    mSizeAtLastFill = size;
    if (position >= size)
        return nullptr;
    Window* oldest = &mWindows[0];
    for (Window& window : mWindows)
        if (window.lastUse < oldest->lastUse)
            oldest = &window;
    Window& window = *oldest;
    if (window.capacity != mBufferSize) {
        window.bytes.reset(new std::uint8_t[mBufferSize]);
        window.capacity = mBufferSize;
    }
    // Close to the end of the file the block ends at the end, so it also holds
    // what lies before the position (a footer before its Random Index Pack).
    const std::uint64_t tail = std::min<std::uint64_t>(mBufferSize, kTailBlockBytes);
    std::uint64_t start = position;
    if (size - position < tail)
        start = size > tail ? size - tail : 0;
    const std::size_t fill = static_cast<std::size_t>(FillSizeLocked(position, wanted));
    window.length = 0;
    window.start = start;
    window.requested = std::max<std::size_t>(fill, static_cast<std::size_t>(std::min<std::uint64_t>(tail, size - start)));
    window.length = static_cast<std::size_t>(ReadFromFile(window.bytes.get(), window.requested, start));
    window.lastUse = ++mUses;
    mLastFillEnd = start + window.length;
    if (position - start >= window.length) {
        window.length = 0;  // the file was cut short meanwhile
        return nullptr;
    }
    return &window;
}

std::uint64_t CustomFileDataSource::ReadLocked(std::uint8_t* buffer, std::uint64_t count)
{
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t position = mPosition + done;
        Window* window = WindowHolding(position);
        if (!window) {
            const std::uint64_t left = count - done;
            if (left >= mBufferSize) {
                const std::uint64_t got = ReadFromFile(buffer + done, left, position);
                mLastFillEnd = position + got;
                done += got;
                break;
            }
            window = FillWindow(position, left);
            if (!window)
                break;
        }
        const std::uint64_t inWindow = window->start + window->length - position;
        const std::uint64_t take = std::min(inWindow, count - done);
        std::memcpy(buffer + done, window->bytes.get() + (position - window->start), static_cast<std::size_t>(take));
        done += take;
        // A block that came back shorter than asked ended at the end of the file:
        // the rest is read only when the file has grown since.
        if (take == inWindow && window->length < window->requested && done < count) {
            if (position + take >= SizeNowLocked())
                break;
        }
    }
    mPosition += done;
    return done;
}

void CustomFileDataSource::CheckDeadline()
{
    if (mDeadline == 0)
        return;
    const std::int32_t previousCount = mReadCounter++;
    if (previousCount <= kReadsBetweenClockChecks)
        return;
    mReadCounter = 0;
    if (mWallClock() > mDeadline) {
        mDeadline = 0;
        ThrowIOError(kTimeoutExceeded, __LINE__);
    }
}

std::uint64_t CustomFileDataSource::read(std::uint8_t* buffer, std::uint64_t count)
{
    std::lock_guard<std::mutex> lock(mLock);
    EnsureOpenLocked();
    const std::uint64_t done = ReadLocked(buffer, count);
    CheckDeadline();
    return done;
}

void CustomFileDataSource::SetPositionLocked(std::uint64_t position)
{
    if (position > kMaxPosition)
        ThrowIOError(kBadPosition, __LINE__);
    mPosition = position;
}

std::uint64_t CustomFileDataSource::seek(std::uint64_t position)
{
    std::lock_guard<std::mutex> lock(mLock);
    EnsureOpenLocked();
    SetPositionLocked(position);
    return mPosition;
}

std::uint64_t CustomFileDataSource::skip(std::uint64_t count)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (count == 0)
        return 0;
    EnsureOpenLocked();
    if (count > kMaxPosition - std::min(mPosition, kMaxPosition))
        ThrowIOError(kBadPosition, __LINE__);
    SetPositionLocked(mPosition + count);
    return count;
}

void CustomFileDataSource::discard()
{
    std::lock_guard<std::mutex> lock(mLock);
    EnsureOpenLocked();
    SetPositionLocked(SizeLocked());
}

}  // namespace MXFUtils
