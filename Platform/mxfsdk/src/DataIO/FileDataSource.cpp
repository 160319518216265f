/*
 * Reads a file through a POSIX descriptor with one read-ahead buffer. read serves what the buffer
 * holds, then either goes straight to the file or refills the buffer, with readAt doing the file
 * access in both cases. The logical position is mPosition alone, so seek and skip neither touch
 * the descriptor nor empty the buffer.
 */
#include "MXF/SDK/DataIO/FileDataSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Exceptions/TextConversion.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace File {

FileDataSource::FileDataSource(const std::u16string& path, std::uint32_t blockSize)
    : mPath(Types::TextConversion::toUTF8(path)), mBuffer(blockSize)
{
    open();
}

FileDataSource::FileDataSource(const std::string& utf8Path, std::uint32_t blockSize)
    : mPath(utf8Path), mBuffer(blockSize)
{
    open();
}

FileDataSource::~FileDataSource()
{
    if (mFd >= 0)
        ::close(mFd);
}

void FileDataSource::open()
{
    mFd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0)
        throw Exceptions::IOError("cannot open '" + mPath + "': " + std::strerror(errno), __FILE__, __LINE__);
}

std::uint64_t FileDataSource::size()
{
    struct stat info {};
    if (::fstat(mFd, &info) != 0)
        throw Exceptions::IOError("cannot stat '" + mPath + "': " + std::strerror(errno), __FILE__, __LINE__);
    return static_cast<std::uint64_t>(info.st_size);
}

// The size is asked of the file on each call, so growth is seen. A position past the end gives 0
// instead of wrapping round.
std::uint64_t FileDataSource::remaining()
{
    const std::uint64_t end = size();
    return mPosition >= end ? 0 : end - mPosition;
}

std::uint64_t FileDataSource::readAt(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t count)
{
    std::uint64_t done = 0;
    while (done < count) {
        // One request asks for at most 1 GiB; the loop joins the pieces of a larger read.
        const std::uint64_t chunk = std::min<std::uint64_t>(count - done, 1u << 30);
        const ssize_t got = ::pread(mFd, buffer + done, chunk, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Exceptions::IOError("cannot read '" + mPath + "': " + std::strerror(errno), __FILE__, __LINE__);
        }
        // End of file is no error here: the caller gets a count smaller than it asked for.
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

std::uint64_t FileDataSource::read(std::uint8_t* buffer, std::uint64_t count)
{
    std::uint64_t done = 0;
    // Whatever the read-ahead buffer already holds.
    if (mPosition >= mBufferStart && mPosition < mBufferStart + mBufferLength) {
        // With 50 bytes buffered from offset 100 and mPosition at 130, 20 are available; a request
        // for 30 takes those and leaves 10 for the code below.
        const std::uint64_t available = mBufferStart + mBufferLength - mPosition;
        const std::uint64_t n = std::min(available, count);
        std::memcpy(buffer, mBuffer.data() + (mPosition - mBufferStart), n);
        done = n;
        mPosition += n;
    }
    if (done == count)
        return done;
    // A remainder at least as large as the buffer gains nothing from read-ahead and goes directly
    // into the caller's memory. With a block size of 0 this branch takes each unfinished read.
    if (count - done >= mBuffer.size()) {
        const std::uint64_t got = readAt(mPosition, buffer + done, count - done);
        mPosition += got;
        return done + got;
    }
    // A small read: fill the buffer from here. Only bytes that were really read are
    // kept, so a file that grows later is not mistaken for a shorter one.
    mBufferStart = mPosition;
    mBufferLength = readAt(mPosition, mBuffer.data(), mBuffer.size());
    const std::uint64_t n = std::min(mBufferLength, count - done);
    std::memcpy(buffer + done, mBuffer.data(), n);
    mPosition += n;
    return done + n;
}

std::uint64_t FileDataSource::skip(std::uint64_t count)
{
    const std::uint64_t n = std::min(count, remaining());
    mPosition += n;
    return n;
}

// Forgets the buffered bytes but keeps mPosition, so the next read fetches from the file again.
void FileDataSource::discard() { mBufferLength = 0; }

std::uint64_t FileDataSource::seek(std::uint64_t position)
{
    mPosition = position;
    return mPosition;
}

}  // namespace File
}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
