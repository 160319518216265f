/*
 * Wraps one POSIX file descriptor in an object and adds path-based queries, renames, deletes and a
 * chunked copy. An object gets its descriptor in Create, to which Open forwards; the read, write,
 * seek and size calls answer an error while it has none. Paths arrive as UTF-16 and pass through
 * ToNativePath before a system call. CopyWithProgress joins two such objects with Delete, and
 * reads the two atomics that SetCopyFailureForTests sets.
 */
#include "Tolvar/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <vector>

#include "brellcore/filesupport/PathText.h"

namespace Tolvar {
namespace {

using brellcore::filesupport::ToNativePath;

std::atomic<std::int32_t> sCopyFailure{0};
std::atomic<std::uint64_t> sCopyFailureAfter{0};

// Answers -1 for an unknown disposition, which Create turns into an error. With neither access bit
// set the result is read-only, so Create tests for that case itself. O_CLOEXEC keeps the
// descriptor out of programs started with exec.
int OpenFlags(std::uint32_t access, std::uint32_t disposition)
{
    int flags = O_CLOEXEC;
    const bool read = access & File::kAccessRead;
    const bool write = access & File::kAccessWrite;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case File::kCreateNew:
        // O_EXCL makes the open fail when the name exists; CopyWithProgress relies on this to
        // leave an existing destination alone.
        return flags | O_CREAT | O_EXCL;
    case File::kCreateAlways:
        return flags | O_CREAT | O_TRUNC;
    case File::kOpenAlways:
        return flags | O_CREAT;
    case File::kOpenExisting:
        return flags;
    default:
        return -1;
    }
}

// Follows symbolic links, so the answer concerns a link's target. An empty path counts as missing.
bool StatPath(std::u16string_view path, struct stat& info)
{
    return !path.empty() && ::stat(ToNativePath(path).c_str(), &info) == 0;
}

std::uint64_t ModificationNanoseconds(const struct stat& info)
{
    // The seconds are widened before the multiplication; 2 s and 5 ns give 2000000005.
    return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
}

// One write call may take just part of the data, so the rest is offered again. A call interrupted
// by a signal is retried, while a result of 0 counts as failure so that the loop cannot spin. Size
// 0 succeeds without a system call.
bool WriteFully(int descriptor, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

File::~File() { Close(); }

std::int32_t File::Create(std::u16string_view path, std::uint32_t access, std::uint32_t /*share*/,
                          std::uint32_t disposition, std::uint32_t /*attributes*/, bool /*flag*/)
{
    // Comes before the checks, so a failed Create leaves the object closed rather than on its
    // former file.
    Close();
    const int flags = OpenFlags(access, disposition);
    if (path.empty() || flags < 0 || !(access & (kAccessRead | kAccessWrite)))
        return kError;
    const int descriptor = ::open(ToNativePath(path).c_str(), flags, 0666);
    if (descriptor < 0)
        return kError;
    struct stat info {};
    // Opening a directory for reading succeeds on POSIX, so directories are turned away here,
    // before the descriptor is stored.
    if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return kError;
    }
    mDescriptor = descriptor;
    return 0;
}

std::int32_t File::Open(std::u16string_view path)
{
    return Create(path, kAccessRead, kShareRead | kShareWrite, kOpenExisting, kAttributeNormal);
}

void File::Close()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    // Makes a second Close do nothing; the old number may by then belong to another open file.
    mDescriptor = -1;
}

// Reads on until COUNT bytes or the end of the file, so a smaller total means the end was reached.
// An error after some bytes answers kError instead of the partial total, although the file
// position has moved.
std::int64_t File::Read(void* buffer, std::uint32_t count)
{
    if (!IsOpen())
        return kError;
    std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t total = 0;
    while (count > 0) {
        const ssize_t n = ::read(mDescriptor, out, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return kError;
        if (n == 0)
            break;
        out += n;
        total += n;
        count -= static_cast<std::uint32_t>(n);
    }
    return total;
}

std::int64_t File::Write(const void* buffer, std::uint32_t count)
{
    if (!IsOpen() || !WriteFully(mDescriptor, static_cast<const std::uint8_t*>(buffer), count))
        return kError;
    return count;
}

std::int32_t File::Flush()
{
    if (!IsOpen())
        return kError;
    return ::fsync(mDescriptor) == 0 ? 0 : kError;
}

bool File::SetFilePointer(std::int64_t offset, SeekOrigin origin)
{
    if (!IsOpen())
        return false;
    // The target becomes an absolute position so that it can be checked before the file position
    // moves. From position 100 an offset of -101 is refused, and -100 leads to 0.
    std::int64_t base = 0;
    if (origin == SeekOrigin::kCurrent)
        base = GetFilePointer();
    else if (origin == SeekOrigin::kEnd)
        base = GetSize();
    if (base < 0)
        return false;
    // A base of at least 0 plus a negative offset cannot overflow, so that sum is taken directly;
    // for a positive offset the limit is tested by subtraction.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return false;
    return ::lseek(mDescriptor, static_cast<off_t>(base + offset), SEEK_SET) >= 0;
}

std::int64_t File::GetFilePointer() const
{
    if (!IsOpen())
        return kError;
    const off_t position = ::lseek(mDescriptor, 0, SEEK_CUR);
    return position < 0 ? kError : static_cast<std::int64_t>(position);
}

std::int64_t File::GetSize() const
{
    struct stat info {};
    if (!IsOpen() || ::fstat(mDescriptor, &info) != 0)
        return kError;
    return static_cast<std::int64_t>(info.st_size);
}

bool File::Exists(std::u16string_view path)
{
    struct stat info {};
    return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool File::SizeOnDisk(std::u16string_view path, std::uint64_t& size)
{
    struct stat info {};
    if (!StatPath(path, info) || !S_ISREG(info.st_mode))
        return false;
    // This is the logical length, not the space of the allocated blocks. SIZE keeps its value when
    // the call fails.
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool File::GetLastModificationTime(std::u16string_view path, std::uint64_t& time)
{
    struct stat info {};
    if (!StatPath(path, info) || !S_ISREG(info.st_mode))
        return false;
    time = ModificationNanoseconds(info);
    return true;
}

bool File::GetLastModificationTimeForFolder(std::u16string_view path, std::uint64_t& time)
{
    struct stat info {};
    if (!StatPath(path, info) || !S_ISDIR(info.st_mode))
        return false;
    time = ModificationNanoseconds(info);
    return true;
}

bool File::Delete(std::u16string_view path)
{
    return !path.empty() && ::unlink(ToNativePath(path).c_str()) == 0;
}

bool File::Move(std::u16string_view from, std::u16string_view to)
{
    // Exists limits moves to regular files. The rename replaces a file already at TO and fails
    // between file systems.
    if (from.empty() || to.empty() || !Exists(from))
        return false;
    return ::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0;
}

// Appends ".tmp" and eight random hex digits, lowest digit first: 0x1234ABCD gives ".tmpdcba4321".
// The name stays in the folder of PATH, and nothing is created, so making the file is up to the
// caller.
std::u16string File::MakeUniqueTempPath(std::u16string_view path)
{
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::random_device random;
    for (;;) {
        std::u16string candidate(path);
        candidate += u".tmp";
        std::uint32_t value = random();
        for (int i = 0; i < 8; ++i, value >>= 4)
            candidate += kDigits[value & 0xF];
        struct stat info {};
        if (!StatPath(candidate, info))
            return candidate;
    }
}

std::int32_t File::Copy(std::u16string_view source, std::u16string_view destination)
{
    return CopyWithProgress(source, destination, nullptr, nullptr);
}

std::int32_t File::CopyWithProgress(std::u16string_view source, std::u16string_view destination,
                                    CopyProgress progress, void* record)
{
    File in;
    if (in.Open(source) < 0)
        return kError;
    const std::int64_t size = in.GetSize();
    File out;
    // A failure here returns without Delete, so a file that already stood at the destination
    // survives.
    if (size < 0 || out.Create(destination, kAccessWrite, 0, kCreateNew, kAttributeNormal) < 0)
        return kError;
    // Both values are read once, so a change during the copy does not affect it.
    const std::int32_t failure = sCopyFailure.load();
    const std::uint64_t failAfter = sCopyFailureAfter.load();
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t copied = 0;
    std::int32_t result = 0;
    for (;;) {
        if (failure != 0 && copied >= failAfter) {
            result = failure;
            break;
        }
        // An empty source reports 0 instead of dividing by zero. The callback cancels by answering
        // false.
        if (progress && !progress(size > 0 ? static_cast<float>(copied) / static_cast<float>(size) : 0.0f, record)) {
            result = kCopyCancelled;
            break;
        }
        std::uint32_t want = static_cast<std::uint32_t>(buffer.size());
        // Cuts the chunk so that the set failure comes after exactly failAfter bytes: 1500000
        // gives chunks of 1048576 and 451424. WANT cannot become 0, because that case left the
        // loop above; a read of 0 bytes would pass for the end of the file.
        if (failure != 0 && failAfter - copied < want)
            want = static_cast<std::uint32_t>(failAfter - copied);
        const std::int64_t n = in.Read(buffer.data(), want);
        if (n < 0) {
            result = kError;
            break;
        }
        if (n == 0)
            break;
        if (out.Write(buffer.data(), static_cast<std::uint32_t>(n)) != n) {
            result = kError;
            break;
        }
        copied += static_cast<std::uint64_t>(n);
    }
    // Cancelling at this last report still discards the finished copy.
    if (result == 0 && progress && !progress(1.0f, record))
        result = kCopyCancelled;
    out.Close();
    // The destination was created by this call, so removing it cannot lose an earlier file.
    if (result != 0)
        Delete(destination);
    return result;
}

void File::SetCopyFailureForTests(std::int32_t result, std::uint64_t afterBytes)
{
    // The threshold goes first and CopyWithProgress loads in the opposite order, so a copy that
    // sees the new result also sees its threshold.
    sCopyFailureAfter.store(afterBytes);
    sCopyFailure.store(result);
}

}  // namespace Tolvar
