#include "Tolvar/AsyncFileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "brellcore/filesupport/PathText.h"

namespace Tolvar {
namespace {

int OpenForReading(const std::u16string& path)
{
    return ::open(brellcore::filesupport::ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

AsyncFileReader::~AsyncFileReader() = default;

std::int32_t AsyncFileReader::Open(std::u16string_view path)
{
    const std::u16string text(path);
    const int descriptor = text.empty() ? -1 : OpenForReading(text);
    if (descriptor < 0)
        return -1;
    ::close(descriptor);
    std::lock_guard<std::mutex> lock(mLock);
    mPath = text;
    mOpen = true;
    return 0;
}

void AsyncFileReader::Close()
{
    std::lock_guard<std::mutex> lock(mLock);
    mOpen = false;
}

bool AsyncFileReader::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mOpen;
}

std::int32_t AsyncFileReader::QueueReadRequest(std::uint64_t offset, std::uint32_t length, void* buffer,
                                               Completion completion)
{
    std::u16string path;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mOpen)
            return -1;
        path = mPath;
    }
    if ((!buffer && length > 0) || offset > static_cast<std::uint64_t>(INT64_MAX))
        return -1;
    std::int64_t total = -1;
    const int descriptor = OpenForReading(path);
    if (descriptor >= 0) {
        total = 0;
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        while (total < length) {
            const ssize_t got = ::pread(descriptor, bytes + total, length - static_cast<std::uint32_t>(total),
                                        static_cast<off_t>(offset + static_cast<std::uint64_t>(total)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                total = -1;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
        ::close(descriptor);
    }
    if (completion)
        completion(total);
    return 0;
}

}  // namespace Tolvar
