/*
 * Provides one reading interface over a byte vector or a regular file, with little-endian integer
 * reads built on Read. Both streams keep their own position and accept a seek up to and including
 * the end, not beyond. A failed integer read sets mFailed, and while that is set further integer
 * reads fail too, so a run of fields can be read and the last result checked.
 */
#include "brellcore/filesupport/IPlatformByteStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "brellcore/filesupport/PathText.h"

namespace brellcore {
namespace filesupport {
namespace {

class MemoryByteStream final : public IPlatformByteStream {
public:
    explicit MemoryByteStream(std::vector<std::uint8_t> bytes) : mBytes(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override
    {
        // Seek and Read keep mPosition at or below the size, so the subtraction cannot wrap. With
        // 10 bytes and position 8, asking for 4 gives 2.
        const std::size_t n = std::min<std::size_t>(count, mBytes.size() - mPosition);
        // An empty vector may have a null data pointer, which memcpy does not accept even for zero
        // bytes.
        if (n)
            std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return n;
    }
    bool Seek(std::uint64_t position) override
    {
        if (position > mBytes.size())
            return false;
        mPosition = static_cast<std::size_t>(position);
        return true;
    }
    std::uint64_t Position() const override { return mPosition; }
    std::uint64_t Size() const override { return mBytes.size(); }

private:
    std::vector<std::uint8_t> mBytes;
    std::size_t mPosition = 0;
};

// Owns the FILE and closes it when destroyed. mSize is the size measured at opening: Seek checks
// against it, while Read goes by the file itself.
class FileByteStream final : public IPlatformByteStream {
public:
    FileByteStream(std::FILE* file, std::uint64_t size) : mFile(file), mSize(size) {}
    ~FileByteStream() override { std::fclose(mFile); }

    std::size_t Read(void* buffer, std::size_t count) override
    {
        const std::size_t n = std::fread(buffer, 1, count, mFile);
        mPosition += n;
        return n;
    }
    bool Seek(std::uint64_t position) override
    {
        // The position is updated only after fseeko succeeds, so a refused seek leaves Position
        // unchanged.
        if (position > mSize || ::fseeko(mFile, static_cast<off_t>(position), SEEK_SET) != 0)
            return false;
        mPosition = position;
        return true;
    }
    std::uint64_t Position() const override { return mPosition; }
    std::uint64_t Size() const override { return mSize; }

private:
    std::FILE* mFile;
    std::uint64_t mSize;
    std::uint64_t mPosition = 0;
};

}  // namespace

IPlatformByteStream::~IPlatformByteStream() = default;

// Size must be 1 to 4, the room in bytes. Reading 0x34 0x12 with size 2 gives 0x1234 whatever the
// host's byte order. On failure value is 0, though a short read has already moved the position.
bool IPlatformByteStream::ReadLE(std::uint32_t& value, std::size_t size)
{
    value = 0;
    std::uint8_t bytes[4] = {};
    if (mFailed || Read(bytes, size) != size) {
        mFailed = true;
        return false;
    }
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return true;
}

bool IPlatformByteStream::ReadU8(std::uint8_t& value)
{
    std::uint32_t wide = 0;
    const bool ok = ReadLE(wide, 1);
    value = static_cast<std::uint8_t>(wide);
    return ok;
}

bool IPlatformByteStream::ReadU16(std::uint16_t& value)
{
    std::uint32_t wide = 0;
    const bool ok = ReadLE(wide, 2);
    value = static_cast<std::uint16_t>(wide);
    return ok;
}

bool IPlatformByteStream::ReadU32(std::uint32_t& value) { return ReadLE(value, 4); }

std::unique_ptr<IPlatformByteStream> IPlatformByteStream::OpenForReading(std::u16string_view path)
{
    std::FILE* file = std::fopen(ToNativePath(path).c_str(), "rb");
    if (!file)
        return nullptr;
    struct stat info {};
    // fopen can succeed on a folder, so the mode check is what turns away anything but regular
    // files. No stream owns the FILE yet, hence the explicit close.
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<FileByteStream>(file, static_cast<std::uint64_t>(info.st_size));
}

std::unique_ptr<IPlatformByteStream> IPlatformByteStream::FromBytes(std::vector<std::uint8_t> bytes)
{
    return std::make_unique<MemoryByteStream>(std::move(bytes));
}

}  // namespace filesupport
}  // namespace brellcore
