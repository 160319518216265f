/*
 * Writes a file through a POSIX descriptor. Both constructors create or empty the file at once and
 * throw IOError if that fails. The write position lives in mPosition, so seek touches no
 * descriptor and write passes explicit offsets.
 */
#include "MXF/SDK/DataIO/FileDataSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "Exceptions/TextConversion.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace File {

FileDataSink::FileDataSink(const std::u16string& path) : mPath(Types::TextConversion::toUTF8(path)) { open(); }

FileDataSink::FileDataSink(const std::string& utf8Path) : mPath(utf8Path) { open(); }

FileDataSink::~FileDataSink() { close(); }

void FileDataSink::open()
{
    mFd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mFd < 0)
        throw Exceptions::IOError("cannot create '" + mPath + "': " + std::strerror(errno), __FILE__, __LINE__);
}

void FileDataSink::close()
{
    if (mFd >= 0) {
        ::close(mFd);
        // The -1 marks the sink closed, so the destructor can follow an explicit close without
        // closing a reused descriptor.
        mFd = -1;
    }
}

std::uint64_t FileDataSink::write(const std::uint8_t* buffer, std::uint64_t count)
{
    if (mFd < 0)
        throw Exceptions::IOError("write to closed file '" + mPath + "'", __FILE__, __LINE__);
    std::uint64_t done = 0;
    while (done < count) {
        // pwrite may accept only part of the data, so each pass continues at mPosition + done.
        const ssize_t n = ::pwrite(mFd, buffer + done, count - done, static_cast<off_t>(mPosition + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Exceptions::IOError("cannot write '" + mPath + "': " + std::strerror(errno), __FILE__, __LINE__);
        }
        done += static_cast<std::uint64_t>(n);
    }
    // Reached only after the full count; a throw leaves mPosition where the write began.
    mPosition += count;
    return count;
}

std::uint64_t FileDataSink::seek(std::uint64_t position)
{
    mPosition = position;
    return mPosition;
}

void FileDataSink::flush()
{
    if (mFd >= 0)
        ::fsync(mFd);
}

}  // namespace File
}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
